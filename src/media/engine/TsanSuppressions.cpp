// ThreadSanitizer's default suppressions for programs that use the engine
// (media/engine/TsanSuppressionList.h says why each is there).
#include "media/engine/TsanSuppressionList.h"

extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions()
{
    return kEngineTsanSuppressions;
}
