#pragma once

// The x86-64 vector paths: compiled with GCC or Clang for x86-64 and taken only when the
// processor runs AVX; elsewhere the plain loops do the same arithmetic.
#if defined(__GNUC__) && defined(__x86_64__)
 #define ORVANTEL_X86_SIMD 1
#else
 #define ORVANTEL_X86_SIMD 0
#endif

// Whether this processor runs AVX instructions; found once when the library is loaded.
bool cpuHasAvx() noexcept;
