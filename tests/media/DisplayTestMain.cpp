#include "support/PrivateHome.h"
#include "ui/TApplication.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

// Mesa unloads its GL driver when Qt closes the display; LeakSanitizer then no
// longer sees the driver's globals that hold its process-lifetime allocations
// and reports them as leaks of an unknown module. Loaded drivers stay mapped.
void keepGlDriversLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* module, size_t, void*) {
            if (module->dlpi_name && std::strstr(module->dlpi_name, "_dri.so"))
                dlopen(module->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

} // namespace

// Runs on the X display that tests/with-xvfb.sh starts, so that the video
// surface draws through OpenGL and the screen's pixels can be read back.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const PrivateHome home("tarnview-display-tests");
    TApplication application(argc, argv);
    const int result = RUN_ALL_TESTS();
    keepGlDriversLoaded();
    return result;
}
