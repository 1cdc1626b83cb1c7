/*
 * Detects AVX support once, during static initialisation, and answers cpuHasAvx from that flag.
 */
#include "engine/dsp/Simd.h"

namespace
{
bool detectAvx() noexcept
{
#if ORVANTEL_X86_SIMD
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
#else
    return false;
#endif
}

const bool hasAvx = detectAvx();
} // namespace

bool cpuHasAvx() noexcept
{
    return hasAvx;
}
