/*
 * Holds, for every band, numChannels sample vectors filled with the initial value, plus pointer
 * tables so bands[b][ch][t] reaches a sample directly. from() rebuilds a second set of tables
 * shifted by an offset, and sum() adds one sample across bands. Moving keeps the vectors' heap
 * blocks, so only bands must be re-aimed at the new table.
 */
#include "tests/helpers/BandBuffers.h"

#include <utility>

namespace test
{
BandBuffers::BandBuffers (int numSamples, float initial, int numChannels)
{
    for (std::size_t b = 0; b < samples.size(); ++b)
    {
        samples[b].assign ((std::size_t) numChannels, std::vector<float> ((std::size_t) numSamples, initial));
        for (auto& channel : samples[b])
            channels[b].push_back (channel.data());
        offsetChannels[b] = channels[b];
        // Pointers are taken only after assign has built every channel vector, so resizing cannot
        // move them afterwards.
        table[b] = channels[b].data();
    }
    bands = table.data();
}

BandBuffers::BandBuffers (BandBuffers&& other) noexcept
    : samples (std::move (other.samples)), channels (std::move (other.channels)),
      offsetChannels (std::move (other.offsetChannels)), table (other.table), offsetTable (other.offsetTable),
      bands (table.data())
{
}

float* const* const* BandBuffers::from (int offset) noexcept
{
    for (std::size_t b = 0; b < samples.size(); ++b)
    {
        for (std::size_t ch = 0; ch < channels[b].size(); ++ch)
            offsetChannels[b][ch] = channels[b][ch] + offset;
        offsetTable[b] = offsetChannels[b].data();
    }
    return offsetTable.data();
}

float BandBuffers::sum (int ch, int numBands, std::size_t t) const
{
    // Summed in double so adding up to maxBands floats loses less precision than float additions
    // would.
    double s = 0.0;
    for (int b = 0; b < numBands; ++b)
        s += samples[(std::size_t) b][(std::size_t) ch][t];
    return (float) s;
}
}
