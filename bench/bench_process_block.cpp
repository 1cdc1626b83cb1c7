#include "bench/Comparisons.h"
#include "bench/LinkwitzRileyNetwork.h"
#include "engine/PluginProcessor.h"
#include "tests/helpers/ProcessorRig.h"

#include <algorithm>
#include <chrono>

// The whole block processing of the plug-in, in this process: 5 bands in ZERO LATENCY, no hosted
// plug-ins, stereo at 48 kHz in 512-sample blocks, with the window reading the spectrum as it
// goes. Reported as time per stereo sample and as the share of one core that real time takes, and
// compared with the bare split of JUCE's Linkwitz-Riley network.
namespace
{
void processBlockFiveBands (benchmark::State& state)
{
    {
        test::ProcessorRig rig;
        auto& processor = rig.processor;
        rig.setBandCount (maxBands);
        for (int i = 0; i < maxCrossovers; ++i)
            rig.set ("cut" + juce::String (i + 1), (float) bench::crossovers[(size_t) i]);
        processor.prepareToPlay (bench::sampleRate, bench::blockSize);

        bench::StereoBlocks blocks;
        juce::AudioBuffer<float> buffer (2, bench::blockSize);
        juce::MidiBuffer midi;
        float spectrum[1024];
        auto playBlock = [&] {
            for (int ch = 0; ch < 2; ++ch)
                std::copy (blocks.input[(size_t) ch].begin(), blocks.input[(size_t) ch].end(), buffer.getWritePointer (ch));
            processor.processBlock (buffer, midi);
            processor.readSpectrumSamples (spectrum);
        };
        for (int k = 0; k < 200; ++k) // past the crossovers' glide
            playBlock();

        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            playBlock();
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        const double blockSeconds = bench::blockSize / bench::sampleRate;
        state.counters["percent_of_a_core"] = 100.0 * elapsed.count() / ((double) state.iterations() * blockSeconds);
    }

    bench::reportPerStereoSample (state);
}

const bool processBlockCompared = bench::compareAtEnd ("processBlockFiveBands", "juceLinkwitzRileyNetwork", 1.5);
}

BENCHMARK (processBlockFiveBands);
