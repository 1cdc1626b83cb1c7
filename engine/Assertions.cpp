/*
 * Prints a failed assertion's file and line to standard error, flushes, then aborts.
 */
#include "engine/Assertions.h"

#include <cstdio>
#include <cstdlib>

#if ORVANTEL_FATAL_ASSERTIONS && ! defined(NDEBUG)
void ov::assertionFailed (const char* file, int line) noexcept
{
    std::fprintf (stderr, "Assertion failed at %s:%d\n", file, line);
    std::fflush (stderr);
    std::abort();
}
#endif
