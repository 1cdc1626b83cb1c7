// The band host's processing of five stereo bands at 48 kHz in 512-sample blocks: with empty
// chains, and with eight gain plug-ins per band against calling the same 40 plug-ins directly.
// And its restore of a project that names band 1's slot 1 once, against one that names it 5000
// times.
#include "bench/Comparisons.h"
#include "hosting/Host.h"
#include "tests/helpers/BandBuffers.h"
#include "tests/helpers/PluginHost.h"
#include "tests/helpers/Signals.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
constexpr int hostBlockSize = 512;
constexpr double hostSampleRate = 48000.0;

// Takes the first type the VST3 format finds in the gain fixture's bundle; with none it returns an
// empty description, and the callers skip when no instance results from it.
juce::PluginDescription gainDescription()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, test::bundleOf (ORVANTEL_FIXTURE_GAIN).getFullPathName());
    return types.isEmpty() ? juce::PluginDescription() : *types[0];
}

// Each call builds a fresh plug-in at the benchmarks' rate and block size; on failure the pointer
// is null and the error text is dropped.
std::unique_ptr<juce::AudioPluginInstance> createInstance (const juce::PluginDescription& description)
{
    juce::VST3PluginFormat format;
    juce::String error;
    return format.createInstanceFromDescription (description, hostSampleRate, hostBlockSize, error);
}

std::unique_ptr<juce::AudioPluginInstance> createGain() { return createInstance (gainDescription()); }

// Five stereo bands of noise, band b from the seed b, and where the band host puts their dry copies.
struct Bands
{
    // Only wet is filled; dry is where the host writes its copies.
    Bands()
    {
        for (int b = 0; b < ov::Host::numSlotBands; ++b)
        {
            const auto noise = test::randomBuffer (2, hostBlockSize, b, 0.1f, 0.0f);
            for (int c = 0; c < 2; ++c)
                std::copy_n (noise.getReadPointer (c), hostBlockSize, wet.bands[b][c]);
        }
    }

    test::BandBuffers wet { hostBlockSize }, dry { hostBlockSize };
    // Full mix and no bypass on every band, so each band runs its whole chain.
    const float mix[ov::Host::numSlotBands] { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    const bool bypass[ov::Host::numSlotBands] {};
};

void runHost (benchmark::State& state, bool withPlugins)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ov::Host host;
    host.setNumBands (ov::Host::numSlotBands);
    host.prepare (hostSampleRate, hostBlockSize, 2);
    // Every slot of every band gets its own gain instance; a single failure skips the benchmark
    // rather than timing a partial set.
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
    // 100 untimed blocks, about 1.07 s of audio at 512 samples and 48 kHz.
    for (int i = 0; i < 100; ++i) // past the first fade-in
        host.process (bands.wet.bands, 2, hostBlockSize, bands.mix, bands.bypass, bands.dry.bands, nullptr);

    for (auto _ : state)
    {
        host.process (bands.wet.bands, 2, hostBlockSize, bands.mix, bands.bypass, bands.dry.bands, nullptr);
        benchmark::ClobberMemory();
    }
    // Sample frames processed over elapsed time, inverted: seconds per frame of a block, with all
    // bands and both channels in it.
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * hostBlockSize,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_HostEmptyChains (benchmark::State& state) { runHost (state, false); }
void BM_HostFortyGains (benchmark::State& state) { runHost (state, true); }

// The same plug-ins called with nothing in between, as the baseline that shows what the host adds.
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
        // Stereo on the first input and output bus, every other bus disabled.
        auto layout = plugin.getBusesLayout();
        for (auto* buses : { &layout.inputBuses, &layout.outputBuses })
            for (int b = 0; b < buses->size(); ++b)
                buses->getReference (b) = b == 0 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
        plugin.setBusesLayout (layout);
        plugin.setNonRealtime (false);
        plugin.setRateAndBufferSizeDetails (hostSampleRate, hostBlockSize);
        plugin.prepareToPlay (hostSampleRate, hostBlockSize);
    }

    Bands bands;
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        for (int b = 0; b < ov::Host::numSlotBands; ++b)
        {
            // Wraps the band's own channel pointers without copying, so the band's plug-ins run in
            // place one after another, and the wet data carries over from one iteration to the
            // next.
            juce::AudioBuffer<float> buffer (bands.wet.bands[b], 2, hostBlockSize);
            for (int s = 0; s < ov::Host::slotsPerBand; ++s)
                plugins[(size_t) (b * ov::Host::slotsPerBand + s)]->processBlock (buffer, midi);
        }
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * hostBlockSize,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The gain fixture named range(0) times in band 1's slot 1 of the band host's part of a project.
void BM_HostRestoreSlotNamedTimes (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto description = gainDescription();
    juce::MemoryBlock pluginState;
    // The plug-in's saved state, stored base64 in every slot entry for the restore to read.
    if (auto gain = createInstance (description))
        gain->getStateInformation (pluginState);
    if (pluginState.isEmpty())
    {
        state.SkipWithError ("the gain fixture could not be loaded");
        return;
    }

    // Every SLOT repeats index 1 inside BAND 1, so all range(0) entries name the same slot; with
    // 5000 that is 5000 copies of one plug-in and its state.
    juce::XmlElement bands ("BANDS");
    auto* band = bands.createNewChildElement ("BAND");
    band->setAttribute ("index", 1);
    for (int i = 0; i < state.range (0); ++i)
    {
        auto* slot = band->createNewChildElement ("SLOT");
        slot->setAttribute ("index", 1);
        slot->setAttribute ("on", 1);
        auto plugin = description.createXml();
        plugin->setAttribute ("state", pluginState.toBase64Encoding());
        slot->addChildElement (plugin.release());
    }

    ov::Host host;
    host.prepare (hostSampleRate, hostBlockSize, 2);
    // Restored slots get their instances from this factory, the one the setup uses.
    host.instanceFactory = createInstance;
    // Each iteration restores the same XML into the same host, so after the first the slot already
    // holds a plug-in.
    for (auto _ : state)
        host.restoreFromXml (bands);
    // A restore that left the slot empty would time no loading at all, so the result is marked as
    // failed.
    if (host.slots[1][1].instance == nullptr)
        state.SkipWithError ("the restore left the slot without its plug-in");
}

// Real time, so waiting outside this thread counts; the target holds when 5000 entries for one
// slot take under twice the time of a single entry.
const bool restoreCompared = bench::compareAtEnd ("BM_HostRestoreSlotNamedTimes/5000", "BM_HostRestoreSlotNamedTimes/1", 2.0, true);
}

BENCHMARK (BM_HostEmptyChains)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_HostFortyGains)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FortyGainsDirectly)->Unit (benchmark::kMicrosecond);
// The arguments give the names ending "/1" and "/5000" that the comparison above looks up.
BENCHMARK (BM_HostRestoreSlotNamedTimes)->Arg (1)->Arg (5000)->Unit (benchmark::kMillisecond);
