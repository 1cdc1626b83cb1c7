#pragma once

#include "engine/dsp/CrossoverRules.h"
#include "tests/helpers/BandBuffers.h"
#include "tests/helpers/Signals.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

// What the benchmarks share: the 5-band stereo split at 48 kHz in 512-sample blocks of noise, and
// the reference it is measured against, a network of JUCE's Linkwitz-Riley filters that produces
// the same bands as the ZERO LATENCY engine.
namespace bench
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numBands = maxBands;
inline constexpr const auto& crossovers = defaultCrossovers;

// One block of stereo noise in (both channels from one generator, the left first), five stereo
// bands out.
struct StereoBlocks
{
    StereoBlocks()
    {
        const auto noise = test::uniformNoise (2 * blockSize, 1, -1.0f, 1.0f);
        input[0].assign (noise.begin(), noise.begin() + blockSize);
        input[1].assign (noise.begin() + blockSize, noise.end());
        inputPointers = { input[0].data(), input[1].data() };
    }

    std::array<std::vector<float>, 2> input;
    std::array<const float*, 2> inputPointers {};
    test::BandBuffers output { blockSize };
};

// Low/high pairs for the split from the lowest crossover up, and all-passes that align each
// lower band with the crossovers above it.
class LinkwitzRileyNetwork
{
public:
    LinkwitzRileyNetwork()
    {
        const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 2 };
        for (int c = 0; c < numBands - 1; ++c)
        {
            splits[(size_t) c].prepare (spec);
            splits[(size_t) c].setCutoffFrequency (crossovers[(size_t) c]);
            for (int b = 0; b < c; ++b)
            {
                auto& a = allPasses[(size_t) b][(size_t) c];
                a.prepare (spec);
                a.setType (Filter::Type::allpass);
                a.setCutoffFrequency (crossovers[(size_t) c]);
            }
        }
    }

    void process (StereoBlocks& blocks)
    {
        float* out[numBands][2];
        for (int b = 0; b < numBands; ++b)
            for (int ch = 0; ch < 2; ++ch)
                out[b][ch] = blocks.output.bands[b][ch];
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                double x = blocks.input[(size_t) ch][(size_t) i];
                for (int c = 0; c < numBands - 1; ++c)
                {
                    double low, high;
                    splits[(size_t) c].processSample (ch, x, low, high);
                    for (int d = c + 1; d < numBands - 1; ++d)
                        low = allPasses[(size_t) c][(size_t) d].processSample (ch, low);
                    out[c][ch][i] = (float) low;
                    x = high;
                }
                out[numBands - 1][ch][i] = (float) x;
            }
    }

private:
    using Filter = juce::dsp::LinkwitzRileyFilter<double>;
    std::array<Filter, numBands - 1> splits;
    std::array<std::array<Filter, numBands - 1>, numBands - 2> allPasses; // [band][crossover]
};

// Time per stereo sample, for benchmarks that process one block an iteration.
inline void reportPerStereoSample (benchmark::State& state)
{
    state.counters["per_stereo_sample"] = benchmark::Counter ((double) blockSize,
                                                              benchmark::Counter::kIsIterationInvariantRate
                                                                  | benchmark::Counter::kInvert);
}
}
