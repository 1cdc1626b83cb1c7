/*
 * Keeps crossover frequencies in range and spaced, and chooses crossovers for a new band count.
 */
#include "engine/CrossoverRules.h"

#include <algorithm>
#include <cmath>

void constrainCrossovers (double* f, int count, int pinnedIndex)
{
    if (count <= 0)
        return;
    const double ratio = std::pow (2.0, 0.5);
    const int p = std::clamp (pinnedIndex, 0, count - 1);
    for (int i = 0; i < count; ++i)
        f[i] = std::clamp (f[i], 20.0, 20000.0);
    // From {1000, 1100} pinned at 0: {1000, about 1414}.
    for (int k = p + 1; k < count; ++k)
        f[k] = std::max (f[k - 1] * ratio, f[k]);
    for (int k = p - 1; k >= 0; --k)
        f[k] = std::min (f[k + 1] / ratio, f[k]);
    // A push past 20 kHz pins the top at 20 kHz and respaces downward; then the bottom gets the
    // same check.
    if (f[count - 1] > 20000.0)
    {
        f[count - 1] = 20000.0;
        for (int k = count - 2; k >= 0; --k)
            f[k] = std::min (f[k + 1] / ratio, f[k]);
    }
    if (f[0] < 20.0)
    {
        f[0] = 20.0;
        for (int k = 1; k < count; ++k)
            f[k] = std::max (f[k - 1] * ratio, f[k]);
    }
}

void redistributeCrossovers (const double* current, int oldCount, int newCount, const double*, double* out)
{
    // 5 to 3 bands keeps the lowest two crossovers; the other entries become 20000 Hz.
    const int keep = std::min (std::clamp (oldCount, 2, 5), std::clamp (newCount, 2, 5)) - 1;
    for (int i = 0; i < 4; ++i)
        out[i] = i < keep ? current[i] : 20000.0;
}
