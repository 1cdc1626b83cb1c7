#pragma once

#include "engine/dsp/BandLimits.h"

#include <array>
#include <cstddef>
#include <vector>

namespace test
{
// Five bands of float samples, each of numChannels channels, and the pointer tables that the
// splitting engines and the band host write through: bands[b][ch] is sample 0 of channel ch of
// band b.
class BandBuffers
{
public:
    explicit BandBuffers (int numSamples, float initial = 0.0f, int numChannels = 2);
    BandBuffers (BandBuffers&& other) noexcept;
    BandBuffers (const BandBuffers&) = delete;
    BandBuffers& operator= (const BandBuffers&) = delete;

    // The table of the samples from offset on, for an engine that writes part of the run.
    float* const* const* from (int offset) noexcept;
    // Sample t of channel ch of the first numBands bands, summed in double precision.
    float sum (int ch, int numBands, std::size_t t) const;

    // samples[b][ch][t]
    std::array<std::vector<std::vector<float>>, maxBands> samples;

private:
    std::array<std::vector<float*>, maxBands> channels, offsetChannels;
    std::array<float*const*, maxBands> table {}, offsetTable {};

public:
    float* const* const* bands = nullptr; // from (0)
};
}
