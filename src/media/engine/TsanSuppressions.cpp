// ThreadSanitizer's default suppressions for programs that use the engine.
// FFmpeg's frame threads hand pictures over through C11 atomics in libraries
// built without ThreadSanitizer, which it cannot see, so it reports races
// inside FFmpeg that are none. FFmpeg's slice-thread pool (MPEG-1/2, VP9)
// waits on its own two mutexes in both orders by design, and its workers'
// mutexes, which never leave libavutil, are reported as locked twice and
// destroyed locked. FluidSynth loads a soundfont on OpenMP threads, whose
// runtime is just as invisible to it. Only those libraries' own frames are
// suppressed: the engine's and the sequencer's code stays checked.
extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libavcodec.so\n"
           "race:libavcodec.so\n"
           "race:libavutil.so\n"
           "race:libgomp.so\n"
           "deadlock:avpriv_slicethread_execute\n"
           "mutex:libavutil.so\n";
}
