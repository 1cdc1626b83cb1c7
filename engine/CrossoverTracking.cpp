/*
 * Turns crossover parameters into spaced applied crossovers on the audio thread, keeping unchanged
 * ones where they were pushed, and keeps one spaced set per band count for the message thread.
 */
#include "engine/CrossoverTracking.h"

#include <algorithm>

bool CrossoverTracking::update (const Set& parameterValues, int numBands) noexcept
{
    Set work;
    int pinned = -1;
    for (int i = 0; i < maxCrossovers; ++i)
    {
        const double value = parameterValues[(size_t) i];
        // An unchanged value keeps its applied, possibly pushed position; after reset (band count
        // 0) every value is taken afresh.
        if (appliedBandCount != 0 && value == lastParameterValues[(size_t) i])
        {
            work[(size_t) i] = applied[(size_t) i];
        }
        else
        {
            work[(size_t) i] = value;
            if (pinned < 0)
                pinned = i;
        }
        lastParameterValues[(size_t) i] = value;
    }

    if (pinned < 0 && numBands == appliedBandCount)
        return false;

    appliedBandCount = numBands;
    // With only the band count changed, pinned stays -1 and constrainCrossovers clamps it to 0,
    // pinning the lowest.
    constrainCrossovers (work.data(), numBands - 1, pinned);
    applied = work;
    return true;
}

CrossoverTracking::Set CrossoverTracking::changeBandCount (const Set& parameterValues, int oldCount, int newCount)
{
    Set current = parameterValues;
    // Spaced with the lowest pinned before being remembered for the old count.
    constrainCrossovers (current.data(), oldCount - 1, 0);
    remembered[(size_t) (oldCount - minBands)] = current;

    Set result = current;
    const auto& rememberedForNew = remembered[(size_t) (newCount - minBands)];
    redistributeCrossovers (current.data(), oldCount, newCount,
                            rememberedForNew ? rememberedForNew->data() : nullptr, result.data());
    return result;
}

const std::optional<CrossoverTracking::Set>& CrossoverTracking::getRemembered (int bandCount) const noexcept
{
    return remembered[(size_t) (std::clamp (bandCount, minBands, maxBands) - minBands)];
}

void CrossoverTracking::remember (int bandCount, const Set& crossovers)
{
    auto& set = remembered[(size_t) (bandCount - minBands)];
    // Entries past bandCount - 1 keep their earlier remembered values, or zero when none was
    // remembered.
    Set values = set.value_or (Set {});
    std::copy (crossovers.begin(), crossovers.begin() + (bandCount - 1), values.begin());
    constrainCrossovers (values.data(), bandCount - 1, 0);
    set = values;
}

void CrossoverTracking::forgetRemembered()
{
    for (auto& set : remembered)
        set.reset();
}
