#pragma once

// Plug-ins living in the test process, for the real-time tests: JUCE's VST3 hosting allocates
// and locks on every call into a hosted VST3 plug-in, so whatever such a test counts on the audio
// thread with these is the program's own.
#include "hosting/Host.h"
#include "tests/TestHost.h"
#include "tests/fixtures/PlainProcessor.h"

#include <gtest/gtest.h>

#include <functional>

namespace test
{
// A gain of one half that allocates, frees and locks nothing while it processes.
class InProcessGain final : public fixture::PlainProcessor<juce::AudioPluginInstance>
{
public:
    InProcessGain()
        : PlainProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    static juce::PluginDescription describe()
    {
        juce::PluginDescription d;
        d.name = "InProcessGain";
        d.pluginFormatName = "Test";
        d.fileOrIdentifier = "InProcessGain";
        return d;
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override { d = describe(); }
    const juce::String getName() const override { return "InProcessGain"; }
    void prepareToPlay (double, int) override {}
    using PlainProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.applyGain (0.5f); }
    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        return layout.getMainInputChannelSet() == layout.getMainOutputChannelSet()
               && ! layout.getMainInputChannelSet().isDisabled();
    }
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// A band host whose copies are in-process gains too.
inline void createInProcess (ov::Host& host)
{
    host.instanceFactory = [] (const juce::PluginDescription&) -> std::unique_ptr<juce::AudioPluginInstance> {
        return std::make_unique<InProcessGain>();
    };
}

inline bool installInProcess (ov::Host& host, int band, int slot, int latency)
{
    std::unique_ptr<juce::AudioPluginInstance> instance = std::make_unique<InProcessGain>();
    instance->setLatencySamples (latency);
    juce::String error;
    return host.install (band, slot, instance, &error, true);
}

// From the message thread while the audio thread plays: rounds of installing, switching off,
// moving, copying and removing in-process gains in bands 1 and 3, and of changing the latency of
// the plug-in in band 2, slot 0 (which must be live), with the message loop pumped in between;
// afterEachRound, when given, runs at the end of every round.
inline void changeChains (ov::Host& host, int rounds = 6, const std::function<void (int)>& afterEachRound = {})
{
    for (int round = 0; round < rounds; ++round)
    {
        ASSERT_TRUE (installInProcess (host, 1, round % 8, round * 64));
        pump (30);
        host.setSlotOn (1, round % 8, false);
        pump (30);
        host.moveSlot (1, round % 8, (round + 3) % 8);
        pump (30);
        juce::String error;
        ASSERT_TRUE (host.copyToBand (1, (round + 3) % 8, 3, 0, error)) << error;
        pump (30);
        host.removeSlot (1, (round + 3) % 8);
        host.removeSlot (3, 0);
        host.slots[2][0].instance->setLatencySamples (round * 100);
        pump (60);
        if (afterEachRound)
            afterEachRound (round);
    }
}
}
