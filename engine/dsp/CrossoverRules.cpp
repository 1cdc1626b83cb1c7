/*
 * Keeps crossover frequencies inside 20..20000 Hz and at least a factor sqrt(2) apart.
 * clampCrossoverFrequency bounds one value; pushUp and pushDown sweep outward from an index, and
 * constrainCrossovers runs them from a pinned crossover. redistributeCrossovers builds a new set
 * from the kept ones, the remembered ones and gap centres.
 */
#include "engine/dsp/CrossoverRules.h"

#include <algorithm>
#include <cmath>

double clampCrossoverFrequency (double f) noexcept
{
    if (! (f >= crossoverLowEdge))
        return crossoverLowEdge;
    return f > crossoverHighEdge ? crossoverHighEdge : f;
}

namespace
{
// Each value from index from up is raised to at least sqrt(2) times its lower neighbour, so one
// raise can ripple through every later one.
void pushUp (double* f, int from, int count) noexcept
{
    for (int k = from; k < count; ++k)
        f[k] = std::max (f[k - 1] * crossoverSpacing, f[k]);
}

void pushDown (double* f, int from) noexcept
{
    for (int k = from; k >= 0; --k)
        f[k] = std::min (f[k + 1] / crossoverSpacing, f[k]);
}
}

void constrainCrossovers (double* f, int count, int pinnedIndex) noexcept
{
    if (count <= 0)
        return;

    const int p = std::clamp (pinnedIndex, 0, count - 1);

    for (int i = 0; i < count; ++i)
        f[i] = clampCrossoverFrequency (f[i]);

    // Pushes outward from the pin. The edges are checked only afterwards, so a push past 20000 Hz
    // pulls the whole set back down, the pin included. Example: {15000, 16000} pinned at 0 gives
    // 21213 for the top, clamped to 20000, then 14142 below it.
    pushUp (f, p + 1, count);
    pushDown (f, p - 1);

    if (f[count - 1] > crossoverHighEdge)
    {
        f[count - 1] = crossoverHighEdge;
        pushDown (f, count - 2);
    }

    if (f[0] < crossoverLowEdge)
    {
        f[0] = crossoverLowEdge;
        pushUp (f, 1, count);
    }
}

void redistributeCrossovers (const double* current, int oldCount, int newCount,
                             const double* remembered, double* out) noexcept
{
    const int c = std::clamp (newCount, minBands, maxBands);
    const int need = c - 1;
    const int keep = std::min (c, std::clamp (oldCount, minBands, maxBands)) - 1;

    std::copy (current, current + keep, out);
    constrainCrossovers (out, keep, 0);

    for (int i = keep; i < need; ++i)
    {
        const int remaining = need - 1 - i;

        // A remembered value is taken only if it clears its lower neighbour by sqrt(2) and still
        // leaves room for the remaining additions below 20000 Hz.
        if (remembered != nullptr && remembered[i] >= crossoverSpacing * out[i - 1]
            && std::pow (crossoverSpacing, remaining) * remembered[i] <= crossoverHighEdge)
        {
            out[i] = remembered[i];
            continue;
        }

        int widest = 0;
        double widestLower = 0.0, widestUpper = 0.0, widestWidth = 0.0;
        // Gaps are measured in octaves. On a tie the lower gap wins. Example: out = {200} gives
        // 3.32 versus 6.64 octaves, so 2000 Hz is inserted and the upper values shift up.
        for (int j = 0; j <= i; ++j)
        {
            const double lower = j == 0 ? crossoverLowEdge : out[j - 1];
            const double upper = j == i ? crossoverHighEdge : out[j];
            const double width = std::log2 (upper / lower);
            if (j == 0 || width > widestWidth)
            {
                widest = j;
                widestLower = lower;
                widestUpper = upper;
                widestWidth = width;
            }
        }

        for (int k = i; k > widest; --k)
            out[k] = out[k - 1];
        out[widest] = std::sqrt (widestLower * widestUpper);
    }
}
