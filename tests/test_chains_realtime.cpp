// The band host's audio thread allocates, frees and locks nothing of its own while the message
// thread changes the chains under it. (JUCE's VST3 hosting allocates and locks on every call into
// a hosted VST3 plug-in; that is the framework's, so the plug-ins here live in this process.)
#include "tests/AllocationCounter.h"
#include "tests/HostRig.h"
#include "tests/fixtures/PlainProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// A gain plug-in living in this process: it allocates, frees and locks nothing while it
// processes, so whatever is counted on the audio thread is the band host's own.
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
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.applyGain (0.5f); }
    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        return layout.getMainInputChannelSet() == layout.getMainOutputChannelSet()
               && ! layout.getMainInputChannelSet().isDisabled();
    }
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

bool installInProcess (ov::Host& host, int band, int slot, int latency)
{
    std::unique_ptr<juce::AudioPluginInstance> instance = std::make_unique<InProcessGain>();
    instance->setLatencySamples (latency);
    juce::String error;
    return host.install (band, slot, instance, &error, true);
}
}

TEST (ChainsRealtime, ProcessAllocatesFreesAndLocksNothingWhileChainsChange)
{
    test::Rig rig (2, 256);
    rig.host.instanceFactory = [] (const juce::PluginDescription&) -> std::unique_ptr<juce::AudioPluginInstance>
    {
        return std::make_unique<InProcessGain>();
    };
    ASSERT_TRUE (installInProcess (rig.host, 0, 0, 0));
    ASSERT_TRUE (installInProcess (rig.host, 2, 0, 300));

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };
    test::allocations::Counts counts;
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> wet[5], dry[5];
        float* const* wetPointers[5];
        float* const* dryPointers[5];
        for (int b = 0; b < 5; ++b)
        {
            wet[b].setSize (2, 256);
            dry[b].setSize (2, 256);
            wetPointers[b] = wet[b].getArrayOfWritePointers();
            dryPointers[b] = dry[b].getArrayOfWritePointers();
        }
        const float mix[5] { 1.0f, 0.5f, 1.0f, 0.25f, 1.0f };
        const bool bypass[5] { false, false, true, false, false };

        test::allocations::startCounting();
        while (! stop.load())
        {
            for (int b = 0; b < 5; ++b)
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::fill (wet[b].getWritePointer (c), 0.1f * (float) (b + 1), 256);
            rig.host.process (wetPointers, 2, 256, mix, bypass, dryPointers, nullptr);
            ++blocks;
        }
        counts = test::allocations::stopCounting();
    });

    // Install, switch, move, copy and remove from the message thread while audio runs.
    for (int round = 0; round < 6; ++round)
    {
        ASSERT_TRUE (installInProcess (rig.host, 1, round % 8, round * 64));
        test::pump (30);
        rig.host.setSlotOn (1, round % 8, false);
        test::pump (30);
        rig.host.moveSlot (1, round % 8, (round + 3) % 8);
        test::pump (30);
        juce::String error;
        ASSERT_TRUE (rig.host.copyToBand (1, (round + 3) % 8, 3, 0, error)) << error;
        test::pump (30);
        rig.host.removeSlot (1, (round + 3) % 8);
        rig.host.removeSlot (3, 0);
        rig.slot (2, 0).instance->setLatencySamples (round * 100);
        test::pump (60);
    }
    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 100);
    if (! test::allocations::available())
        GTEST_SKIP() << "the sanitizer owns the allocator; the run above still checks the threads";
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);
    EXPECT_EQ (counts.locks, 0);
}
