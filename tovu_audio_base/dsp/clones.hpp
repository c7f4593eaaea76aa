// Hot loops compiled twice, for AVX2 and for any x86-64 processor; the loader
// picks one when the program starts (internal to the DSP code). Loops written
// with AVX2 instructions by hand choose by kHaveAvx2 instead.
//
// The thread sanitizer's builds get the one plain version: the loader runs the
// choice before the sanitizer's runtime is ready, and the instrumented chooser
// would crash the program.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define TOVU_AVX2_CLONES
#define TOVU_WIDE_CLONES
#else
#define TOVU_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
// Loops whose state fills more than AVX2's sixteen vector registers get a
// third version for processors with AVX-512, which have 32 of them (the
// vectors stay 256 bits wide, the operations and their order the same).
#define TOVU_WIDE_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif

#include <immintrin.h>

namespace tovu::dsp::detail {

// Whether the processor has AVX2. Set before main, while the library's
// statics are made: the processor's features are read here first, whatever
// order the statics run in.
inline const bool kHaveAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// (l0 + l1) + (l2 + l3) of the lanes l of lo + hi: the order in which the
// plain loops add their lanes.
[[gnu::target("avx2")]] inline double sum_lanes(__m256d lo, __m256d hi) {
    alignas(32) double l[4];
    _mm256_store_pd(l, _mm256_add_pd(lo, hi));
    return (l[0] + l[1]) + (l[2] + l[3]);
}

}  // namespace tovu::dsp::detail
