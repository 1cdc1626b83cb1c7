// A project saved and opened again, through the built plug-in: parameters, crossover memory and
// band slots with hosted plug-ins and their states.
#include "tests/Slots.h"
#include "tests/TestHost.h"
#include "tests/helpers/XmlTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <tuple>

namespace
{
juce::AudioBuffer<float> playNoise (test::PluginHost& host, int blocks)
{
    auto all = test::randomBuffer (2, 256 * blocks, 11, 0.5f, -0.25f);
    for (int k = 0; k < blocks; ++k)
    {
        juce::AudioBuffer<float> block (all.getArrayOfWritePointers(), 2, k * 256, 256);
        host.process (block);
    }
    return all;
}

void expectFiniteAndAudible (const juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (c, i))) << "channel " << c << " sample " << i;
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.01f);
}
}

TEST (StatePlugin, ProjectRoundTripThroughTheBuiltPlugin)
{
    test::TemporaryHome home;
    test::PluginHost original;
    ASSERT_TRUE (original.loaded()) << original.error;

    // Every parameter away from its default (DELTA switches on as well), and 4 then 5 bands so
    // that the crossover memory has entries.
    auto& parameters = original->getParameters();
    // (The band-count change is the message thread's, before the host prepares.)
    parameters[4]->setValueNotifyingHost (2.0f / 3.0f);
    ASSERT_TRUE (test::pumpUntil ([&] { return test::documentOf (original.processorState())->getChildByName ("CORTES")->getNumChildElements() > 0; }));
    original.prepare (48000.0, 256);
    playNoise (original, 4);
    for (int i = 0; i < parameters.size(); ++i)
    {
        if (i == 4 || i == 5)
            continue;
        auto* p = parameters[i];
        p->setValueNotifyingHost (p->getDefaultValue() > 0.5f ? 0.31f + 0.01f * (float) (i % 7) : 0.61f + 0.01f * (float) (i % 5));
    }
    playNoise (original, 2);

    // Three plug-ins in the slots: a gain, a delay with 1000 samples of latency (off), one of the
    // system's own (a Zam; Windows has none here: the stereo-only gain).
    auto blob = original.processorState();
    auto document = test::documentOf (blob);
    ASSERT_NE (document, nullptr);
    auto* bands = document->getChildByName ("BANDS");
    ASSERT_NE (bands, nullptr);
    test::addSlot (*bands, 0, 1, true, test::fixtures::gain(), test::pluginState (test::fixtures::gain(), "gain", -3.0f));
    test::addSlot (*bands, 2, 3, false, test::fixtures::delay(), test::pluginState (test::fixtures::delay(), "latency", 1000.0f));
#if JUCE_WINDOWS
    test::addSlot (*bands, 3, 0, true, test::fixtures::stereoOnly(), {});
#else
    test::addSlot (*bands, 3, 0, true, test::systemPlugin ("ZamCompX2"), {});
#endif
    juce::MemoryBlock withSlots;
    juce::AudioProcessor::copyXmlToBinary (*document, withSlots);
    original.setProcessorState (withSlots);
    EXPECT_EQ (original.latencyAfter (1000), 1000);

    const auto saved = original.processorState();
    auto savedDocument = test::documentOf (saved);
    ASSERT_NE (savedDocument, nullptr);

    // A fresh instance in a fresh host opens the project.
    test::PluginHost reopened;
    ASSERT_TRUE (reopened.loaded()) << reopened.error;
    reopened.setProcessorState (saved);
    reopened.prepare (48000.0, 256);
    EXPECT_EQ (reopened.latencyAfter (1000), 1000);

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* before = parameters[i];
        auto* after = reopened->getParameters()[i];
        const bool isDelta = before->getName (100).startsWith ("Delta");
        if (isDelta)
            EXPECT_EQ (after->getCurrentValueAsText(), "Off") << "DELTA comes back off: " << before->getName (100);
        else
            EXPECT_EQ (after->getCurrentValueAsText(), before->getCurrentValueAsText()) << before->getName (100);
    }

    // The same slots, on flags and plug-in states.
    auto reopenedDocument = test::documentOf (reopened.processorState());
    ASSERT_NE (reopenedDocument, nullptr);
    // The descriptions come from the plug-ins themselves, with the time they were read.
    for (auto* each : { reopenedDocument.get(), savedDocument.get() })
        for (auto* band : each->getChildByName ("BANDS")->getChildIterator())
            for (auto* slot : band->getChildIterator())
                slot->getChildByName ("PLUGIN")->removeAttribute ("infoUpdateTime");
    EXPECT_TRUE (reopenedDocument->getChildByName ("BANDS")->isEquivalentTo (savedDocument->getChildByName ("BANDS"), false))
        << reopenedDocument->getChildByName ("BANDS")->toString() << "\n----\n"
        << savedDocument->getChildByName ("BANDS")->toString();
    EXPECT_TRUE (reopenedDocument->getChildByName ("CORTES")->isEquivalentTo (savedDocument->getChildByName ("CORTES"), false));
    int slots = 0;
    for (auto* band : reopenedDocument->getChildByName ("BANDS")->getChildIterator())
        slots += band->getNumChildElements();
    EXPECT_EQ (slots, 3);
    // The on flags as the project gave them (the delay switched off), not only as a save after
    // the same restore has them.
    for (auto [band, slot, on] : { std::tuple { 0, 1, "1" }, { 2, 3, "0" }, { 3, 0, "1" } })
    {
        auto* slotXml = reopenedDocument->getChildByName ("BANDS")->getChildElement (band)->getChildByAttribute ("index", juce::String (slot));
        ASSERT_NE (slotXml, nullptr) << "band " << band << " slot " << slot;
        EXPECT_EQ (slotXml->getStringAttribute ("on"), juce::String (on)) << "band " << band << " slot " << slot;
    }

    // The same output, bit for bit, once both start from a fresh preparation. The one thing a
    // preparation keeps is each band's last mix, from which the first block ramps to the mix
    // parameter; that block leaves the 1000-sample compensation delay at sample 1256, so the
    // comparison starts there.
    original.setProcessorState (saved);
    EXPECT_EQ (original.latencyAfter (1000), 1000);
    test::pump (200);
    for (auto* host : { &original, &reopened })
    {
        (*host)->releaseResources();
        host->prepare (48000.0, 256);
    }
    const auto a = playNoise (original, 40);
    const auto b = playNoise (reopened, 40);
    for (int c = 0; c < 2; ++c)
        for (int i = 1000 + 256; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << " sample " << i;
    EXPECT_GT (a.getMagnitude (1256, a.getNumSamples() - 1256), 0.01f);
}

// A project whose slot names a file on the blacklist (it crashed or hung the scanner program):
// the file is not loaded (the gain fixture logs every instance made of it, and the log stays
// empty), the slot stays missing with its description, on flag and state, and the project is
// saved again as it came.
TEST (StatePlugin, BlacklistedPluginIsNeitherLoadedNorLost)
{
    test::TemporaryHome home;
    const auto gain = test::fixtures::gain();
    {
        juce::KnownPluginList list;
        list.addToBlacklist (gain.getFullPathName());
        juce::XmlElement root ("ORVANTELPLUGINS");
        root.addChildElement (list.createXml().release());
        home.settingsFolder().createDirectory();
        ASSERT_TRUE (root.writeTo (home.settingsFolder().getChildFile ("Orvantel-plugins.xml")));
    }

    test::PluginHost host;
    ASSERT_TRUE (host.loaded()) << host.error;
    const auto project = test::withSlots (host.processorState(), { { 1, 2, gain, test::pluginState (gain, "gain", -20.0f) } });
    const auto loads = home.home().getChildFile ("loads.log");
    juce::MemoryBlock saved;
    {
        const test::ScopedVariable logLoads ("ORVANTEL_FIXTURE_LOG", loads.getFullPathName());
        host.setProcessorState (project);
        host.prepare (48000.0, 256);
        playNoise (host, 8);
        saved = host.processorState();
    }
    EXPECT_FALSE (loads.exists()) << loads.loadFileAsString();

    auto given = test::documentOf (project), again = test::documentOf (saved);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getChildByName ("BANDS")->toString(), given->getChildByName ("BANDS")->toString());
}

// A project that names one slot many times (band 1's slot 1: the gain fixture 50 times, with
// other gains and on flags each time, and another slot among them): the last mention is the
// slot's, and the restore creates its plug-in once, as for a project that names it once (the gain
// fixture logs every instance made of it, also any that JUCE's hosting makes for itself).
TEST (StatePlugin, SlotNamedManyTimesIsCreatedOnceFromItsLastMention)
{
    test::TemporaryHome home;
    test::PluginHost host;
    ASSERT_TRUE (host.loaded()) << host.error;
    const auto gain = test::fixtures::gain();
    const auto empty = test::withSlots (host.processorState(), {});
    const auto quieter = test::pluginState (gain, "gain", -6.0f), louder = test::pluginState (gain, "gain", 6.0f);
    const test::SlotContent other { 0, 3, gain, test::pluginState (gain, "gain", -3.0f) };
    const test::SlotContent last { 1, 1, gain, test::pluginState (gain, "gain", -20.0f), false };

    std::vector<test::SlotContent> mentions;
    for (int i = 0; i < 49; ++i)
    {
        mentions.push_back ({ 1, 1, gain, i % 2 == 0 ? quieter : louder, i % 3 != 1 }); // the one before the last on
        if (i == 20)
            mentions.push_back (other);
    }
    mentions.push_back (last);

    // How many instances the restore of a project makes, the band host emptied first.
    const auto loads = home.home().getChildFile ("loads.log");
    const auto instancesMadeRestoring = [&] (const juce::MemoryBlock& project) {
        host.setProcessorState (empty);
        EXPECT_TRUE (loads.deleteFile());
        const test::ScopedVariable logLoads ("ORVANTEL_FIXTURE_LOG", loads.getFullPathName());
        host.setProcessorState (project);
        juce::StringArray lines;
        lines.addLines (loads.loadFileAsString().trimEnd());
        lines.removeEmptyStrings();
        return lines.size();
    };
    const int once = instancesMadeRestoring (test::withSlots (host.processorState(), { other, last }));
    ASSERT_GE (once, 2);
    EXPECT_EQ (instancesMadeRestoring (test::withSlots (host.processorState(), mentions)), once);

    const auto saved = test::documentOf (host.processorState());
    ASSERT_NE (saved, nullptr);
    for (auto [band, slot, on, gainDb] : { std::tuple { 1, 1, "0", -20.0f }, { 0, 3, "1", -3.0f } })
    {
        SCOPED_TRACE (juce::String ("band ") + juce::String (band) + " slot " + juce::String (slot));
        const auto* slotXml = test::savedSlot (*saved, band, slot);
        ASSERT_NE (slotXml, nullptr);
        EXPECT_EQ (slotXml->getStringAttribute ("on"), juce::String (on));
        EXPECT_NEAR (test::savedParameter (*saved, band, slot, "gain"), gainDb, 1.0e-3f);
    }
    int slots = 0;
    for (auto* band : saved->getChildByName ("BANDS")->getChildIterator())
        slots += band->getNumChildElements();
    EXPECT_EQ (slots, 2);
}

// Damaged projects, each of which crashed the host: ORVANTEL's state nested 100 000 deep, refused
// with the plug-in keeping its parameters; and a state that ends in a forged size of JUCE's own
// data ("JUCEPrivateData"), for which JUCE's VST3 wrapper hands ORVANTEL a size of 2 GB, nearly
// all of which the state's header claims for its text: the text up to its end is read, and no
// further (a copy of the 2 GB that the size claims would read far past the state, and end the
// test process). Each on the host's thread, here one with a stack as small as a thread's on
// Windows (on Windows the test's own); the plug-in plays on. (How fast the deep one is refused:
// bench/bench_state.cpp.)
TEST (StatePlugin, DamagedProjectsLeaveTheHostUpAndThePluginPlaying)
{
    test::TemporaryHome home;
    test::PluginHost host;
    ASSERT_TRUE (host.loaded()) << host.error;
    host.setParameter ("level0", -6.0f);
    host.setParameter ("mix1", 40.0f);
    host.setParameter ("out", 3.0f);
    host.prepare (48000.0, 256);
    playNoise (host, 2);
    juce::StringArray before;
    for (auto* p : host->getParameters())
        before.add (p->getCurrentValueAsText());

    // The state of a fresh ORVANTEL, every value at its default.
    juce::String text;
    juce::StringArray defaults;
    {
        test::PluginHost fresh;
        ASSERT_TRUE (fresh.loaded()) << fresh.error;
        for (auto* p : fresh->getParameters())
            defaults.add (p->getCurrentValueAsText());
        text = test::textOfXmlBlock (fresh.processorState());
    }
    for (auto* id : { "level0", "mix1", "out" })
        ASSERT_NE (defaults[host.parameter (id)->getParameterIndex()], host.parameter (id)->getCurrentValueAsText()) << id;
    ASSERT_TRUE (text.contains ("</ORVANTEL>"));

    juce::MemoryOutputStream forged;
    forged.writeInt (0x21324356); // "VC2!"
    forged.writeInt (0x7ffff000);
    forged << text;
    {
        // The wrapper hands over the state's size less the forged one and 31, as a 64-bit number
        // cut to an int; the forged size's first byte is a zero.
        const auto size = (juce::uint64) forged.getDataSize() + 8 + 15;
        const auto handedOver = 0x7fffff00u | ((size - 31) & 0xff);
        forged.writeInt64 ((juce::int64) (size - 31 - handedOver));
        forged.write ("JUCEPrivateData", 15);
    }

    struct Project
    {
        const char* what;
        juce::MemoryBlock state;
        const juce::StringArray& values; // of the parameters afterwards
    };
    const Project projects[] = {
        { "nested 100 000 deep", test::xmlBlock (text.replace ("</ORVANTEL>", test::nestedXml (100000) + "</ORVANTEL>")), before },
        { "a forged size of JUCE's own data", forged.getMemoryBlock(), defaults },
    };
    for (const auto& [what, state, values] : projects)
    {
        SCOPED_TRACE (what);
        const auto project = test::PluginHost::wrappedState (state);
        ASSERT_TRUE (test::runOnSmallStack ([&] { host->setStateInformation (project.getData(), (int) project.getSize()); }));

        for (int i = 0; i < values.size(); ++i)
            EXPECT_EQ (host->getParameters()[i]->getCurrentValueAsText(), values[i]) << host->getParameters()[i]->getName (100);
        expectFiniteAndAudible (playNoise (host, 16));
    }
}

// A list file and a settings file nested 100 000 deep in the user's folder (each crashed the host
// as soon as ORVANTEL loaded): ORVANTEL loads, names its parameters in the system's language (the
// file names another, unread), plays, and leaves both files as they were. In a fresh process, so
// that ORVANTEL's module reads them anew.
TEST (StatePlugin, ListAndSettingsFilesNestedTooDeepLeaveThePluginPlaying)
{
    juce::String output;
    EXPECT_TRUE (test::runInFreshProcess ("StatePluginChild.ListAndSettingsFilesNestedTooDeepLeaveThePluginPlaying", {}, &output))
        << output;
}

TEST (StatePluginChild, ListAndSettingsFilesNestedTooDeepLeaveThePluginPlaying)
{
    ORVANTEL_CHILD_ONLY;
    test::TemporaryHome home;
    const auto folder = home.settingsFolder();
    ASSERT_TRUE (folder.createDirectory());
    const auto deep = test::nestedXml (100000);
    const auto settings = folder.getChildFile ("Orvantel.settings");
    const auto list = folder.getChildFile ("Orvantel-plugins.xml");
    ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"lang\" val=\"0\"/>"
                                           + deep + "</PROPERTIES>\n"));
    ASSERT_TRUE (list.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ORVANTELPLUGINS>" + deep + "</ORVANTELPLUGINS>\n"));
    juce::MemoryBlock settingsBefore, listBefore;
    ASSERT_TRUE (settings.loadFileAsData (settingsBefore) && list.loadFileAsData (listBefore));

    {
        test::PluginHost host;
        ASSERT_TRUE (host.loaded()) << host.error;
        EXPECT_EQ (host.parameter ("out")->getName (100), "Output");
        host.prepare (48000.0, 256);
        expectFiniteAndAudible (playNoise (host, 16));
    }
    test::pump (200);

    juce::MemoryBlock settingsAfter, listAfter;
    ASSERT_TRUE (settings.loadFileAsData (settingsAfter) && list.loadFileAsData (listAfter));
    EXPECT_TRUE (settingsAfter == settingsBefore);
    EXPECT_TRUE (listAfter == listBefore);
}
