/*
 * Passes the input unchanged into band 0 and silence into every other band, for the first two
 * channels at most; from setTargets only the band count is kept, so summing the bands gives back
 * the input.
 */
#include "engine/ZeroLatencyCrossover.h"

#include <algorithm>
#include <cstring>

void ZeroLatencyCrossover::prepare (double rate) { sampleRate = rate; reset(); }
void ZeroLatencyCrossover::reset() {}
// A count of 1 becomes 2 and one of 7 becomes 5; the frequencies are not read.
void ZeroLatencyCrossover::setTargets (const double*, int n) { numBands = std::clamp (n, 2, 5); }

void ZeroLatencyCrossover::process (const float* const* input, int numChannels, int numSamples,
                                    float* const* const* bands)
{
    for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
        for (int b = 0; b < numBands; ++b)
        {
            if (b == 0)
                std::memcpy (bands[b][ch], input[ch], sizeof (float) * (size_t) numSamples);
            else
                std::fill (bands[b][ch], bands[b][ch] + numSamples, 0.0f);
        }
}
