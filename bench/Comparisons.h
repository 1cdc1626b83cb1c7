#pragma once

// Ratios of two benchmarks of the same run, printed when the run ends.
namespace bench
{
// Registers "name / reference" (their CPU times per iteration, or their real times when realTime
// is set) with the ratio it should stay under.
bool compareAtEnd (const char* name, const char* reference, double limit, bool realTime = false);
}
