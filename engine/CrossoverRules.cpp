#include "engine/CrossoverRules.h"

#include <algorithm>

void constrainCrossovers (double* f, int count, int)
{
    for (int i = 0; i < count; ++i)
        f[i] = std::clamp (f[i], 20.0, 20000.0);
}

void redistributeCrossovers (const double* current, int oldCount, int newCount, const double*, double* out)
{
    const int keep = std::min (std::clamp (oldCount, 2, 5), std::clamp (newCount, 2, 5)) - 1;
    for (int i = 0; i < 4; ++i)
        out[i] = i < keep ? current[i] : 20000.0;
}
