#pragma once

// Ratios of two benchmarks of the same run, printed when the run ends.
namespace bench
{
// Registers "name / reference" (their CPU times per iteration) with the ratio it should stay under.
bool compareAtEnd (const char* name, const char* reference, double limit);
}
