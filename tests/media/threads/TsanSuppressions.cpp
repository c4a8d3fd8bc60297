// ThreadSanitizer's default suppressions for the media control's thread tests.
// Qt's libraries are built without it, and the event queue that carries a
// posted event or call from a device thread to the GUI thread is guarded by
// Qt's own mutex, a futex it cannot see. So:
// - libQt6Core's own calls: the queue's storage, grown and freed under that
//   mutex, and the events it allocates.
// - QEvent::type: the GUI thread reading an event that a device thread made
//   and Qt's queue handed over.
// Our own hand-overs (the mailbox's picture, the scaler's request and picture)
// go through our mutexes and stay checked. And the engine's own, for the
// preview's engine that these tests run too.
#include "media/engine/TsanSuppressionList.h"

#include <array>
#include <cstddef>

namespace {

// The two lists as one, made by the compiler: the checker asks for them
// before anything runs.
template <std::size_t First, std::size_t Second>
constexpr std::array<char, First + Second - 1> joined(const char (&first)[First],
                                                      const char (&second)[Second])
{
    std::array<char, First + Second - 1> both{};
    for (std::size_t i = 0; i + 1 < First; ++i)
        both[i] = first[i];
    for (std::size_t i = 0; i < Second; ++i)
        both[First - 1 + i] = second[i];
    return both;
}

constexpr char kQtSuppressions[] = "called_from_lib:libQt6Core.so\n"
                                   "race:QEvent::type\n";
constexpr auto kSuppressions = joined(kQtSuppressions, kEngineTsanSuppressions);

} // namespace

extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions()
{
    return kSuppressions.data();
}
