// ThreadSanitizer's default suppressions for the media control's thread tests.
// Qt's libraries are built without it, and the event queue that carries a
// posted event or call from a device thread to the GUI thread is guarded by
// Qt's own mutex, a futex it cannot see. So:
// - libQt6Core's own calls: the queue's storage, grown and freed under that
//   mutex, and the events it allocates.
// - QEvent::type: the GUI thread reading an event that a device thread made
//   and Qt's queue handed over.
// Our own hand-overs (the mailbox's picture, the scaler's request and picture)
// go through our mutexes and stay checked.
extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so\n"
           "race:QEvent::type\n";
}
