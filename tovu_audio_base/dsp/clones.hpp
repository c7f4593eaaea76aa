// Hot loops compiled twice, for AVX2 and for any x86-64 processor; the loader
// picks one when the program starts (internal to the DSP code).
//
// The thread sanitizer's builds get the one plain version: the loader runs the
// choice before the sanitizer's runtime is ready, and the instrumented chooser
// would crash the program.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define TOVU_AVX2_CLONES
#else
#define TOVU_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#endif
