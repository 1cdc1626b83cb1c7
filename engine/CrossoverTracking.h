#pragma once

#include "engine/dsp/BandLimits.h"
#include "engine/dsp/CrossoverRules.h"

#include <array>
#include <optional>

// The crossovers the engines apply, kept spaced as the crossover parameters move, and the set the
// user had at each band count, handed out again when that count comes back.
//
// The crossover parameters are free values; the engines apply them spaced (constrainCrossovers).
// Before each sub-block, changed parameters become applied crossovers: the lowest changed one is
// pinned, the others keep their applied (possibly pushed) positions, and spacing is never written
// back into the parameters.
//
// Threading: the applied crossovers (update, reset, getApplied) belong to the audio thread, and
// to prepareToPlay while it does not process; the remembered sets (changeBandCount, remember,
// forgetRemembered, getRemembered) to the message thread.
class CrossoverTracking
{
public:
    using Set = std::array<double, maxCrossovers>;

    //==============================================================================
    // Audio thread: the parameters' values as they stand before a sub-block at numBands bands.
    // True when the applied crossovers were computed anew (a value or the band count changed).
    bool update (const Set& parameterValues, int numBands) noexcept;

    // The next update computes every crossover anew from the parameters, the lowest one pinned.
    void reset() noexcept { appliedBandCount = 0; }

    // In Hz, ascending over the first band count - 1 entries; the rest hold whatever was last
    // written there.
    const Set& getApplied() const noexcept { return applied; }

    //==============================================================================
    // Message thread: the band count changes from oldCount to newCount while the crossover
    // parameters hold parameterValues. Remembers them (spaced) for oldCount and gives the
    // crossovers for newCount: the lowest ones kept, each added one from the set remembered for
    // newCount where it fits, else from the widest gap.
    Set changeBandCount (const Set& parameterValues, int oldCount, int newCount);

    // The set remembered for a band count (2..5), if any.
    const std::optional<Set>& getRemembered (int bandCount) const noexcept;
    // Remembers the first bandCount - 1 values of crossovers, spaced, for bandCount (2..5).
    void remember (int bandCount, const Set& crossovers);
    void forgetRemembered();

private:
    // Audio thread.
    Set lastParameterValues {};
    Set applied = defaultCrossovers;
    int appliedBandCount = 0; // 0: compute everything anew

    // Message thread: per band count from minBands on.
    std::array<std::optional<Set>, maxBands - minBands + 1> remembered {};
};
