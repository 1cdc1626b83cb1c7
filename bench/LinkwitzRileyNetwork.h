#pragma once

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <random>
#include <vector>

// What the benchmarks share: the 5-band stereo split at 48 kHz in 512-sample blocks of noise, and
// the reference it is measured against, a network of JUCE's Linkwitz-Riley filters that produces
// the same bands as the ZERO LATENCY engine.
namespace bench
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numBands = 5;
constexpr double crossovers[4] = { 200.0, 2500.0, 8000.0, 16000.0 };

// One block of stereo noise in, five stereo bands out.
struct StereoBlocks
{
    StereoBlocks()
    {
        std::mt19937 random (1);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (auto& channel : input)
        {
            channel.resize (blockSize);
            for (auto& x : channel)
                x = noise (random);
        }
        for (int b = 0; b < numBands; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                output[(size_t) b][(size_t) ch].resize (blockSize);
                channelPointers[(size_t) b][(size_t) ch] = output[(size_t) b][(size_t) ch].data();
            }
            bandPointers[(size_t) b] = channelPointers[(size_t) b].data();
        }
        inputPointers = { input[0].data(), input[1].data() };
    }

    std::array<std::vector<float>, 2> input;
    std::array<std::array<std::vector<float>, 2>, numBands> output;
    std::array<std::array<float*, 2>, numBands> channelPointers {};
    std::array<float* const*, numBands> bandPointers {};
    std::array<const float*, 2> inputPointers {};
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
            splits[(size_t) c].setCutoffFrequency (crossovers[c]);
            for (int b = 0; b < c; ++b)
            {
                auto& a = allPasses[(size_t) b][(size_t) c];
                a.prepare (spec);
                a.setType (Filter::Type::allpass);
                a.setCutoffFrequency (crossovers[c]);
            }
        }
    }

    void process (StereoBlocks& blocks)
    {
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
                    blocks.output[(size_t) c][(size_t) ch][(size_t) i] = (float) low;
                    x = high;
                }
                blocks.output[numBands - 1][(size_t) ch][(size_t) i] = (float) x;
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
