/*
 * Keeps the engine's sample rate and the latency it reports, and fills the band buffers by copying
 * the input into band 0 and silencing every other band. releaseKernels clears the applied
 * frequencies, and takeRetiredKernel always answers null.
 */
#include "engine/LinearPhaseCrossover.h"

#include <algorithm>
#include <cstring>

int LinearPhaseCrossover::latencyForRate (double rate)
{
    // Uses the same thresholds as linearPhaseRateFactor, so the result is 9216 times that factor:
    // 48000 gives 9216, 96000 gives 18432 and 192000 gives 36864.
    if (rate >= 176400.0)
        return 36864;
    if (rate >= 88200.0)
        return 18432;
    return 9216;
}

void LinearPhaseCrossover::prepare (double rate, int)
{
    sampleRate = rate;
    latency = latencyForRate (rate);
    kernelLength = 0;
}

void LinearPhaseCrossover::releaseKernels()
{
    std::fill (std::begin (appliedFrequencies), std::end (appliedFrequencies), 0.0);
}

void LinearPhaseCrossover::reset() {}

void LinearPhaseCrossover::process (const float* const* input, int numChannels, int numSamples,
                                    int numBands, float* const* const* bands)
{
    // Only the first two channels are written; any further channel buffers stay as they are.
    for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
        for (int b = 0; b < numBands; ++b)
        {
            if (b == 0)
                std::memcpy (bands[b][ch], input[ch], sizeof (float) * (size_t) numSamples);
            else
                std::fill (bands[b][ch], bands[b][ch] + numSamples, 0.0f);
        }
}

LinearPhaseCrossover::Kernel* LinearPhaseCrossover::takeRetiredKernel (int) { return nullptr; }
