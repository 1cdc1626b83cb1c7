// Plug-in modules that ORVANTEL hosts stay loaded and initialised for the life of the process.
#include "tests/Slots.h"
#include "tests/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Stereo on the main buses, every other bus (a sidechain) off, as ORVANTEL's bands set it up.
bool setStereo (juce::AudioPluginInstance& plugin)
{
    auto layout = plugin.getBusesLayout();
    for (auto* buses : { &layout.inputBuses, &layout.outputBuses })
        for (int i = 0; i < buses->size(); ++i)
            buses->getReference (i) = i == 0 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
    return plugin.setBusesLayout (layout);
}

void play (test::PluginHost& host, juce::AudioBuffer<float>& audio, int from, int samples)
{
    for (int pos = from; pos < from + samples; pos += 512)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, pos, juce::jmin (512, from + samples - pos));
        host.process (block);
    }
}
}

// A host that runs ZamCompX2 on a track of its own while ORVANTEL hosts the same plug-in in a
// band: when the last ORVANTEL instance of the process goes, ORVANTEL's copy of JUCE shuts down,
// and the host's ZamCompX2 must play on and be described again as if ORVANTEL had never been
// there (the module was neither exited nor unloaded under it). In a fresh process, so that the
// ORVANTEL instance here is the only one and the last.
TEST (ModuleLifetime, HostedModuleOutlivesTheLastInstance)
{
    juce::String output;
    EXPECT_TRUE (test::runInFreshProcess ("ModuleLifetimeChild.HostedModuleOutlivesTheLastInstance", {}, &output)) << output;
}

TEST (ModuleLifetimeChild, HostedModuleOutlivesTheLastInstance)
{
    ORVANTEL_CHILD_ONLY;
    test::TemporaryHome home;
    const auto bundle = test::systemPlugin ("ZamCompX2");
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();

    // The host's own ZamCompX2, and its twin, which plays the whole stream before ORVANTEL comes:
    // the run without ORVANTEL. Both compress (threshold 7 at -30 dB).
    test::PluginHost own (bundle), twin (bundle);
    ASSERT_TRUE (own.loaded() && twin.loaded()) << own.error;
    for (auto* host : { &own, &twin })
    {
        ASSERT_TRUE (setStereo (host->plugin()));
        host->setParameter ("7", -30.0f);
        host->prepare (48000.0, 512);
    }
    constexpr int second = 48000;
    const auto input = test::stereoNoise (2 * second, 7);
    auto withOrvantel = input, without = input;
    play (twin, without, 0, 2 * second);
    play (own, withOrvantel, 0, second);

    {
        test::PluginHost orvantel;
        ASSERT_TRUE (orvantel.loaded()) << orvantel.error;
        orvantel.setProcessorState (test::withSlots (orvantel.processorState(), { { 0, 0, bundle, {} } }));
        orvantel.prepare (48000.0, 512);
        auto audio = test::stereoNoise (second, 8);
        play (orvantel, audio, 0, second);
        const auto document = test::documentOf (orvantel.processorState());
        ASSERT_NE (document, nullptr);
        auto* slot = document->getChildByName ("BANDS")->getChildElement (0)->getChildByName ("SLOT");
        ASSERT_NE (slot, nullptr);
        EXPECT_EQ (slot->getChildByName ("PLUGIN")->getStringAttribute ("name"), "ZamCompX2");
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < second; ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (c, i)));
    } // the last ORVANTEL instance of the process goes, and ORVANTEL's JUCE with it
    test::pump (50);

    play (own, withOrvantel, second, second);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2 * second; ++i)
            ASSERT_EQ (withOrvantel.getSample (c, i), without.getSample (c, i)) << "channel " << c << " sample " << i;
    EXPECT_LT (without.getRMSLevel (0, second, second), 0.9f * input.getRMSLevel (0, second, second)) << "it compresses";
    EXPECT_EQ (test::describe (bundle).name, "ZamCompX2");
}
