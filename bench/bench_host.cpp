// The band host's processing of five stereo bands at 48 kHz in 512-sample blocks: with empty
// chains, and with eight gain plug-ins per band against calling the same 40 plug-ins directly.
#include "hosting/Host.h"
#include "tests/helpers/BandBuffers.h"
#include "tests/helpers/PluginHost.h"
#include "tests/helpers/Signals.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

std::unique_ptr<juce::AudioPluginInstance> createGain()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, test::bundleOf (ORVANTEL_FIXTURE_GAIN).getFullPathName());
    juce::String error;
    return types.isEmpty() ? nullptr : format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

// Five stereo bands of noise, band b from the seed b, and where the band host puts their dry copies.
struct Bands
{
    Bands()
    {
        for (int b = 0; b < ov::Host::numSlotBands; ++b)
        {
            const auto noise = test::randomBuffer (2, blockSize, b, 0.1f, 0.0f);
            for (int c = 0; c < 2; ++c)
                std::copy_n (noise.getReadPointer (c), blockSize, wet.bands[b][c]);
        }
    }

    test::BandBuffers wet { blockSize }, dry { blockSize };
    const float mix[ov::Host::numSlotBands] { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    const bool bypass[ov::Host::numSlotBands] {};
};

void runHost (benchmark::State& state, bool withPlugins)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ov::Host host;
    host.setNumBands (ov::Host::numSlotBands);
    host.prepare (sampleRate, blockSize, 2);
    if (withPlugins)
        for (int b = 0; b < ov::Host::numSlotBands; ++b)
            for (int s = 0; s < ov::Host::slotsPerBand; ++s)
            {
                auto instance = createGain();
                juce::String error;
                if (instance == nullptr || ! host.install (b, s, instance, &error, true))
                {
                    state.SkipWithError ("the gain fixture could not be installed");
                    return;
                }
            }

    Bands bands;
    for (int i = 0; i < 100; ++i) // past the first fade-in
        host.process (bands.wet.bands, 2, blockSize, bands.mix, bands.bypass, bands.dry.bands, nullptr);

    for (auto _ : state)
    {
        host.process (bands.wet.bands, 2, blockSize, bands.mix, bands.bypass, bands.dry.bands, nullptr);
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_HostEmptyChains (benchmark::State& state) { runHost (state, false); }
void BM_HostFortyGains (benchmark::State& state) { runHost (state, true); }

void BM_FortyGainsDirectly (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;
    for (int i = 0; i < ov::Host::numSlots; ++i)
    {
        plugins.push_back (createGain());
        if (plugins.back() == nullptr)
        {
            state.SkipWithError ("the gain fixture could not be loaded");
            return;
        }
        // Set up as the band host sets up what it installs.
        auto& plugin = *plugins.back();
        auto layout = plugin.getBusesLayout();
        for (auto* buses : { &layout.inputBuses, &layout.outputBuses })
            for (int b = 0; b < buses->size(); ++b)
                buses->getReference (b) = b == 0 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
        plugin.setBusesLayout (layout);
        plugin.setNonRealtime (false);
        plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
        plugin.prepareToPlay (sampleRate, blockSize);
    }

    Bands bands;
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        for (int b = 0; b < ov::Host::numSlotBands; ++b)
        {
            juce::AudioBuffer<float> buffer (bands.wet.bands[b], 2, blockSize);
            for (int s = 0; s < ov::Host::slotsPerBand; ++s)
                plugins[(size_t) (b * ov::Host::slotsPerBand + s)]->processBlock (buffer, midi);
        }
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
}

BENCHMARK (BM_HostEmptyChains)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_HostFortyGains)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FortyGainsDirectly)->Unit (benchmark::kMicrosecond);
