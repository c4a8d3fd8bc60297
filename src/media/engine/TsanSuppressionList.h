#pragma once

// ThreadSanitizer's suppressions for programs that use the engine (its
// TsanSuppressions.cpp gives them; a test program with its own adds them).
// FFmpeg's frame and slice threads hand pictures and tables over through C11
// atomics in libraries built without ThreadSanitizer, which it cannot see, so
// it reports races inside FFmpeg that are none. Each entry names the FFmpeg
// code whose memory or lock is handed over; the engine's and the sequencer's
// code stays checked:
// - av_malloc, av_frame_new_side_data_from_buf: a frame thread allocates a
//   picture's buffers and side data, which the engine reads and frees later.
// - av_buffer_unref: the last reference to a packet or picture, counted with
//   an atomic, is dropped by whichever thread holds it then, often a frame
//   thread freeing what the engine's thread wrote.
// - libavcodec's own calls: the decoders' tables, written by a frame or slice
//   thread and freed by a flush, and the frame threads' locks at close. The
//   functions that make these calls are not exported, so no name finer than
//   the library shows in the stripped stacks CI has.
// - avpriv_slicethread_execute, libavutil's mutexes: the slice-thread pool
//   (MPEG-1/2, VP9) waits on its two mutexes in both orders by design, and its
//   workers (not exported either) are reported as locking a held mutex, which
//   is then reported as destroyed locked.
// - libgomp's own calls: FluidSynth loads a soundfont on OpenMP threads, whose
//   teams libgomp allocates and frees in functions it does not export.
inline constexpr char kEngineTsanSuppressions[] = "race:av_malloc\n"
                                                  "race:av_frame_new_side_data_from_buf\n"
                                                  "race:av_buffer_unref\n"
                                                  "called_from_lib:libavcodec.so\n"
                                                  "deadlock:avpriv_slicethread_execute\n"
                                                  "mutex:libavutil.so\n"
                                                  "called_from_lib:libgomp.so\n";
