// ThreadSanitizer's default suppressions for programs that use the engine.
// FFmpeg's frame threads hand pictures over through C11 atomics in libraries
// built without ThreadSanitizer, which it cannot see, so it reports races
// inside FFmpeg that are none. FluidSynth loads a soundfont on OpenMP
// threads, whose runtime is just as invisible to it. Only those libraries'
// own frames are suppressed: the engine's and the sequencer's code stays
// checked.
extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libavcodec.so\n"
           "race:libavcodec.so\n"
           "race:libavutil.so\n"
           "race:libgomp.so\n";
}
