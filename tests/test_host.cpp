// The band host's slots, through real plug-ins: fixtures built with the project and zam-plugins.
#include "tests/TestHost.h"
#include "engine/AppSettings.h"
#include "engine/PluginProcessor.h"
#include "hosting/Host.h"
#include "hosting/Library.h"
#include "tests/HostRig.h"
#include "tests/fixtures/PlainProcessor.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace
{
// A plug-in with an output bus only, as instruments have.
class Instrument final : public fixture::PlainProcessor<juce::AudioPluginInstance>
{
public:
    // A processor with a stereo output bus and no input bus. Every method is a no-op; the host
    // must refuse it on the layout alone.
    Instrument() : PlainProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)) {}

    void fillInPluginDescription (juce::PluginDescription& description) const override { description.name = getName(); }
    const juce::String getName() const override { return "Instrument"; }
    void prepareToPlay (double, int) override {}
    using PlainProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// Sets the cached "lang" flag; true selects the English texts these tests expect. Tests that
// change it set it back to true at the end, so later tests still see English.
void setEnglish (bool english)
{
    AppSettings::setFlag (appSettings.languageCache, "lang", english);
}

juce::MemoryBlock stateOf (juce::AudioProcessor& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

// The normalised value (0 to 1) lets two instances be compared without knowing the parameter's
// range.
float normalisedGain (juce::AudioProcessor& plugin)
{
    return test::parameter (plugin, "gain")->getValue();
}
}

// Whatever is asked, numBands ends up between 2 and 5: 7 and 6 give 5; 1, 0 and -3 give 2. One
// host is reused for every case, so each result is shown not to depend on the value before it.
TEST (Host, SetNumBandsKeepsTwoToFive)
{
    struct Case
    {
        int given, expected;
    };
    ov::Host host;
    for (const auto& c : { Case { 7, 5 }, Case { 0, 2 }, Case { 1, 2 }, Case { 6, 5 }, Case { 2, 2 },
                           Case { 5, 5 }, Case { 4, 4 }, Case { -3, 2 }, Case { 3, 3 } })
    {
        host.setNumBands (c.given);
        EXPECT_EQ (host.numBands, c.expected) << c.given;
    }
}

TEST (Host, InstallChecksTheBusLayout)
{
    struct Case
    {
        juce::File bundle;
        int channels;
        bool accepted;
    };
    // Stereo rigs take the X2 plug-ins and the gain fixture but refuse the mono-only ones. Mono
    // rigs take the mono ones and the gain fixture but refuse the stereo-only fixture and
    // ZamCompX2.
    const Case cases[] = {
        { test::systemPlugin ("ZamCompX2"), 2, true },
        { test::systemPlugin ("ZamGateX2"), 2, true },
        { test::systemPlugin ("ZaMultiCompX2"), 2, true },
        { test::systemPlugin ("ZaMaximX2"), 2, true },
        { test::fixtures::gain(), 2, true },
        { test::fixtures::stereoOnly(), 2, true },
        { test::systemPlugin ("ZamComp"), 2, false },
        { test::systemPlugin ("ZamEQ2"), 2, false },
        { test::systemPlugin ("ZamDelay"), 2, false },
        { test::systemPlugin ("ZamTube"), 2, false },
        { test::systemPlugin ("ZamComp"), 1, true },
        { test::systemPlugin ("ZamEQ2"), 1, true },
        { test::systemPlugin ("ZamDelay"), 1, true },
        { test::systemPlugin ("ZamTube"), 1, true },
        { test::fixtures::gain(), 1, true },
        { test::fixtures::stereoOnly(), 1, false },
        { test::systemPlugin ("ZamCompX2"), 1, false },
    };

    for (const auto& c : cases)
    {
        const auto what = c.bundle.getFileName() + " with " + juce::String (c.channels) + " channels";
        test::Rig rig (c.channels);
        // Names the slot beforehand, so a refused install can be seen to leave it untouched.
        rig.slot (1, 2).description.name = "Previous";

        auto instance = rig.create (c.bundle);
        ASSERT_NE (instance, nullptr) << what;
        auto* plugin = instance.get();
        juce::String error;
        // install takes the unique_ptr by reference and empties it whether or not it accepts the
        // plug-in.
        EXPECT_EQ (rig.host.install (1, 2, instance, &error, true), c.accepted) << what;
        EXPECT_EQ (instance, nullptr) << what << ": the host takes the instance or destroys it";

        const auto& slot = rig.slot (1, 2);
        if (c.accepted)
        {
            EXPECT_TRUE (error.isEmpty()) << what;
            ASSERT_EQ (slot.instance.get(), plugin) << what;
            // Accepted installs take their description from the bundle and start on, with an empty
            // saved state.
            EXPECT_EQ (slot.description.name, c.bundle.getFileNameWithoutExtension()) << what;
            EXPECT_EQ (slot.description.fileOrIdentifier, c.bundle.getFullPathName()) << what;
            EXPECT_TRUE (slot.on) << what;
            EXPECT_EQ (slot.state.getSize(), 0u) << what;
            // The plug-in's buses are set to the rig's channel count, and it is prepared at the
            // rate and block size this rig is expected to use: 48000 and 256.
            EXPECT_EQ (plugin->getTotalNumInputChannels(), c.channels) << what;
            EXPECT_EQ (plugin->getTotalNumOutputChannels(), c.channels) << what;
            EXPECT_EQ (plugin->getSampleRate(), 48000.0) << what;
            EXPECT_EQ (plugin->getBlockSize(), 256) << what;
        }
        else
        {
            // The refusal names the rig's layout: a mono rig reports mono, a stereo rig reports
            // stereo.
            EXPECT_EQ (error, c.channels == 1 ? "This plugin doesn't support mono" : "This plugin doesn't support stereo") << what;
            EXPECT_EQ (slot.description.name, "Previous") << what;
            EXPECT_EQ (slot.instance, nullptr) << what;
        }
    }
}

TEST (Host, RefusalTextsInBothLanguages)
{
    struct Case
    {
        bool english;
        int channels;
        std::optional<juce::File> bundle;
        const char* expected;
    };
    // Cases without a bundle pass an empty instance, which gives the "couldn't open" text in
    // either language.
    const Case cases[] = {
        { true, 2, test::systemPlugin ("ZamComp"), "This plugin doesn't support stereo" },
        { false, 2, test::systemPlugin ("ZamComp"), "Este plugin no acepta estéreo" },
        { true, 1, test::fixtures::stereoOnly(), "This plugin doesn't support mono" },
        { false, 1, test::fixtures::stereoOnly(), "Este plugin no acepta mono" },
        { true, 2, std::nullopt, "Couldn't open the plugin" },
        { false, 2, std::nullopt, "No se pudo abrir el plugin" },
    };

    for (const auto& c : cases)
    {
        test::Rig rig (c.channels);
        setEnglish (c.english);
        std::unique_ptr<juce::AudioPluginInstance> instance;
        if (c.bundle)
            instance = rig.create (*c.bundle);
        juce::String error;
        EXPECT_FALSE (rig.host.install (0, 0, instance, &error, true));
        EXPECT_EQ (error, juce::String::fromUTF8 (c.expected));
        // One character per slot, with '.' for an empty slot: band 0 stays empty after every
        // refusal.
        EXPECT_EQ (rig.layout (0), "........");
    }
    // Restores English for the tests that follow.
    setEnglish (true);
}

TEST (Host, InstallRefusesAPluginWithoutInput)
{
    for (int channels : { 1, 2 })
    {
        test::Rig rig (channels);
        // A plug-in is put in the slot first, so the refusal can be shown to keep it.
        ASSERT_TRUE (rig.install (0, 6, test::fixtures::gain()));
        auto* previous = rig.slot (0, 6).instance.get();

        // Assigned to the base pointer type because install takes a unique_ptr to
        // AudioPluginInstance by reference.
        std::unique_ptr<juce::AudioPluginInstance> instrument = std::make_unique<Instrument>();
        juce::String error;
        EXPECT_FALSE (rig.host.install (0, 6, instrument, &error, true));
        EXPECT_EQ (error, channels == 1 ? "This plugin doesn't support mono" : "This plugin doesn't support stereo");
        EXPECT_EQ (instrument, nullptr);
        EXPECT_EQ (rig.slot (0, 6).instance.get(), previous);
    }
}

TEST (Host, ProcessorBandsFollowItsChannelCount)
{
    // Gives the processor's settings and list file a fresh folder.
    test::TemporaryHome home;
    OrvantelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto& host = processor.host;
    // prepareToPlay on the default processor leaves the host in stereo.
    ASSERT_EQ (host.numChannels, 2);

    // A stereo ORVANTEL refuses a plug-in that is mono on its main buses.
    auto comp = processor.library->createInstance (test::describe (test::systemPlugin ("ZamComp")));
    juce::String error;
    EXPECT_FALSE (host.install (0, 0, comp, &error, true));
    EXPECT_EQ (error, "This plugin doesn't support stereo");
    auto compX2 = processor.library->createInstance (test::describe (test::systemPlugin ("ZamCompX2")));
    ASSERT_TRUE (host.install (0, 0, compX2, &error, true)) << error;

    // Mono: the stereo compressor no longer fits and is kept as missing; the mono one fits.
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor.setBusesLayout (mono));
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (host.numChannels, 1);
    EXPECT_EQ (host.slots[0][0].description.name, "ZamCompX2");
    EXPECT_EQ (host.slots[0][0].instance, nullptr);
    EXPECT_GT (host.slots[0][0].state.getSize(), 0u);

    comp = processor.library->createInstance (test::describe (test::systemPlugin ("ZamComp")));
    EXPECT_TRUE (host.install (0, 1, comp, &error, true)) << error;
}

TEST (Host, PrepareDropsAPluginThatNoLongerFitsToAMissingSlot)
{
    test::Rig rig (2);
    auto stereo = rig.create (test::fixtures::stereoOnly());
    test::setParameter (*stereo, "gain", -6.0f);
    const auto gainValue = normalisedGain (*stereo);
    const auto state = stateOf (*stereo);
    juce::String error;
    ASSERT_TRUE (rig.host.install (0, 3, stereo, &error, false)) << error;
    ASSERT_TRUE (rig.install (0, 4, test::fixtures::gain()));
    // Weak, so expiry shows the dropped instance was destroyed, not merely detached from the slot.
    const std::weak_ptr<juce::AudioPluginInstance> dropped = rig.slot (0, 3).instance;

    // Preparing for one channel turns the stereo-only slot into a missing slot: switched off,
    // holding the plug-in's state as it was before install. The gain fixture fits mono, so it
    // stays live and is re-prepared at 44100 Hz, block 128, with one channel.
    rig.host.prepare (44100.0, 128, 1);

    const auto& missing = rig.slot (0, 3);
    EXPECT_EQ (missing.description.name, "OrvantelStereo");
    EXPECT_EQ (missing.instance, nullptr);
    EXPECT_FALSE (missing.on);
    EXPECT_EQ (missing.state, state);
    EXPECT_TRUE (dropped.expired());

    auto& kept = *rig.slot (0, 4).instance;
    EXPECT_EQ (kept.getTotalNumInputChannels(), 1);
    EXPECT_EQ (kept.getTotalNumOutputChannels(), 1);
    EXPECT_EQ (kept.getSampleRate(), 44100.0);
    EXPECT_EQ (kept.getBlockSize(), 128);

    // Back to stereo the slot stays missing, and its state is the plug-in's own.
    rig.host.prepare (48000.0, 256, 2);
    // Returning to stereo does not recreate a missing plug-in.
    EXPECT_EQ (rig.slot (0, 3).instance, nullptr);
    auto reloaded = rig.create (test::fixtures::stereoOnly());
    // Loading the saved state into a fresh instance brings back the -6 dB setting, so the state
    // kept is the plug-in's own.
    reloaded->setStateInformation (missing.state.getData(), (int) missing.state.getSize());
    EXPECT_NEAR (normalisedGain (*reloaded), gainValue, 1.0e-6f);
}

TEST (Host, PrepareWithTheSameChannelsPreparesEveryPluginAgain)
{
    test::Rig rig (2);
    ASSERT_TRUE (rig.install (2, 0, test::systemPlugin ("ZaMaximX2")));
    ASSERT_TRUE (rig.install (4, 7, test::fixtures::stereoOnly()));

    // The channel count is the same as before, yet both plug-ins are prepared again at the new
    // rate and block size.
    rig.host.prepare (96000.0, 64, 2);
    for (auto* plugin : { rig.slot (2, 0).instance.get(), rig.slot (4, 7).instance.get() })
    {
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->getSampleRate(), 96000.0);
        EXPECT_EQ (plugin->getBlockSize(), 64);
    }
    // The latency ZaMaximX2 reports after being prepared at 96 kHz.
    EXPECT_EQ (rig.slot (2, 0).instance->getLatencySamples(), 480);
}

TEST (Host, MoveSlotRotatesTheBand)
{
    struct Case
    {
        int from, to;
        const char* expected;
    };
    test::Rig rig;
    // Each move takes the slot out and reinserts it at the target, shifting the slots between. For
    // 2 to 5 on ABCDEFGH, C leaves (ABDEFGH) and goes back in at 5, giving ABDEFCGH. Moving a slot
    // onto itself changes nothing.
    for (const auto& c : { Case { 0, 7, "BCDEFGHA" }, Case { 7, 0, "HABCDEFG" }, Case { 2, 5, "ABDEFCGH" },
                           Case { 5, 2, "ABFCDEGH" }, Case { 3, 3, "ABCDEFGH" }, Case { 6, 7, "ABCDEFHG" } })
    {
        // Refilled each time, so every case starts from ABCDEFGH.
        rig.fill (3, "ABCDEFGH");
        rig.host.moveSlot (3, c.from, c.to);
        EXPECT_EQ (rig.layout (3), c.expected) << c.from << " to " << c.to;
    }

    // Live plug-ins move whole, nothing is created again.
    ASSERT_TRUE (rig.install (1, 0, test::fixtures::gain(), false));
    auto* plugin = rig.slot (1, 0).instance.get();
    // The same instance lands at slot 6; it keeps being off, as installed with the trailing false.
    rig.host.moveSlot (1, 0, 6);
    EXPECT_EQ (rig.slot (1, 6).instance.get(), plugin);
    EXPECT_FALSE (rig.slot (1, 6).on);
    EXPECT_EQ (rig.layout (1), "......O.");
}

TEST (Host, CopyToBandMakesRoomAtTheTarget)
{
    struct Case
    {
        const char* before;
        int target;
        const char* after;
    };
    test::Rig rig;
    // The copy goes in at the target, and the occupied run up to the nearest empty slot shifts
    // toward it. For ABCDEF.H at 5, F moves into slot 6 (ABCDEXFH). For .BCDEFGH at 7, the free
    // slot is before the target, so B to H shift left and X lands at 7.
    for (const auto& c : { Case { "A.CDEFGH", 5, "ACDEFXGH" }, Case { "ABCDEF.H", 5, "ABCDEXFH" },
                           Case { "........", 3, "...X...." }, Case { "ABC.....", 1, "AXBC...." },
                           Case { "ABCDEFG.", 7, "ABCDEFGX" }, Case { ".BCDEFGH", 7, "BCDEFGHX" } })
    {
        // The source is a missing plug-in: saved state "abc", switched off, no instance.
        rig.fill (0, "X.......");
        rig.slot (0, 0).state.append ("abc", 3);
        rig.slot (0, 0).on = false;
        rig.fill (2, c.before);

        juce::String error;
        ASSERT_TRUE (rig.host.copyToBand (0, 0, 2, c.target, error)) << c.before;
        EXPECT_EQ (rig.layout (2), c.after) << c.before;

        // A missing plug-in is copied with its state; nothing is created.
        const auto& copy = rig.slot (2, c.target);
        EXPECT_EQ (copy.state, juce::MemoryBlock ("abc", 3));
        EXPECT_FALSE (copy.on);
        EXPECT_EQ (copy.instance, nullptr);
        // Copying leaves the source band unchanged.
        EXPECT_EQ (rig.layout (0), "X.......");
    }
}

TEST (Host, CopyToAFullBandFails)
{
    struct Case
    {
        bool english;
        const char* source;
        const char* expected;
    };
    test::Rig rig;
    for (const auto& c : { Case { true, "X.......", "The band is full" }, Case { false, "X.......", "La banda está llena" },
                           Case { true, "........", "The band is full" }, Case { false, "........", "La banda está llena" } })
    {
        setEnglish (c.english);
        rig.fill (0, c.source);
        // A source holding a plug-in meets a full band; an empty source meets a band with free
        // slots. Both cases expect the same error and an unchanged target band.
        const char* target = juce::String (c.source).startsWith (".") ? "A.C....." : "ABCDEFGH";
        rig.fill (4, target);

        juce::String error;
        EXPECT_FALSE (rig.host.copyToBand (0, 0, 4, 1, error)) << c.source;
        EXPECT_EQ (error, juce::String::fromUTF8 (c.expected));
        EXPECT_EQ (rig.layout (4), target);
    }
    setEnglish (true);
}

TEST (Host, CopyingALivePluginMakesADuplicate)
{
    test::Rig rig;
    auto gain = rig.create (test::fixtures::gain());
    test::setParameter (*gain, "gain", -12.0f);
    const auto gainValue = normalisedGain (*gain);
    juce::String error;
    // Installed with the trailing false; the copy at 567 is off.
    ASSERT_TRUE (rig.host.install (0, 0, gain, &error, false)) << error;
    auto* source = rig.slot (0, 0).instance.get();

    // The duplicate is a new instance carrying the source's parameter state. The source stays in
    // place.
    ASSERT_TRUE (rig.host.copyToBand (0, 0, 3, 4, error)) << error;
    const auto& copy = rig.slot (3, 4);
    ASSERT_NE (copy.instance, nullptr);
    EXPECT_NE (copy.instance.get(), source);
    EXPECT_EQ (copy.description.name, "OrvantelGain");
    EXPECT_FALSE (copy.on);
    EXPECT_NEAR (normalisedGain (*copy.instance), gainValue, 1.0e-6f);
    EXPECT_EQ (rig.slot (0, 0).instance.get(), source);

    // Within its own band: the original moves aside for its duplicate.
    ASSERT_TRUE (rig.host.copyToBand (0, 0, 0, 0, error)) << error;
    EXPECT_EQ (rig.layout (0), "OO......");
    EXPECT_EQ (rig.slot (0, 1).instance.get(), source);
    ASSERT_NE (rig.slot (0, 0).instance, nullptr);
    EXPECT_NE (rig.slot (0, 0).instance.get(), source);
}

TEST (Host, CopyFailsWhenTheDuplicateCannotBeCreated)
{
    test::Rig rig;
    ASSERT_TRUE (rig.install (0, 0, test::fixtures::gain()));
    ASSERT_TRUE (rig.install (2, 1, test::systemPlugin ("ZaMultiCompX2")));
    rig.slot (2, 0).description.name = "A";
    auto* multiComp = rig.slot (2, 1).instance.get();

    // Two factories that fail: an empty std::function, and one that returns no instance. Either
    // way the copy fails before the target band shifts, so AZ...... (Z being the multi-compressor)
    // and its instance stay as they were.
    for (auto factory : { decltype (rig.host.instanceFactory)(), decltype (rig.host.instanceFactory) (
                                                                     [] (const juce::PluginDescription&) { return std::unique_ptr<juce::AudioPluginInstance>(); }) })
    {
        rig.host.instanceFactory = factory;
        juce::String error;
        EXPECT_FALSE (rig.host.copyToBand (0, 0, 2, 1, error));
        EXPECT_EQ (error, "Couldn't open the plugin");
        EXPECT_EQ (rig.layout (2), "AZ......");
        EXPECT_EQ (rig.slot (2, 1).instance.get(), multiComp);
    }
}

TEST (Host, SwitchOffAndRemove)
{
    test::Rig rig;
    ASSERT_TRUE (rig.install (1, 5, test::systemPlugin ("ZamGateX2")));
    const std::weak_ptr<juce::AudioPluginInstance> plugin = rig.slot (1, 5).instance;

    // Switching off keeps the same instance.
    rig.host.setSlotOn (1, 5, false);
    EXPECT_FALSE (rig.slot (1, 5).on);
    EXPECT_EQ (rig.slot (1, 5).instance, plugin.lock());
    rig.host.setSlotOn (1, 5, true);
    EXPECT_TRUE (rig.slot (1, 5).on);

    rig.host.setSlotOn (1, 5, false);
    // Removal returns the slot to its defaults (no name, no instance, on, empty state) and
    // destroys the instance.
    rig.host.removeSlot (1, 5);
    const auto& slot = rig.slot (1, 5);
    EXPECT_TRUE (slot.description.name.isEmpty());
    EXPECT_EQ (slot.instance, nullptr);
    EXPECT_TRUE (slot.on);
    EXPECT_EQ (slot.state.getSize(), 0u);
    EXPECT_TRUE (plugin.expired());
}

TEST (Host, ListensToTheLatencyOfItsLivePlugins)
{
    test::Rig rig;
    // With the timer stopped, only the explicit timerCallback below can clear the pending latency
    // change.
    rig.host.stopTimer();
    ASSERT_TRUE (rig.install (0, 0, test::fixtures::delay()));
    // A shared_ptr held by the test keeps this instance alive after it leaves the slot, so its
    // latency can still be changed.
    auto delay = rig.slot (0, 0).instance;

    test::setParameter (*delay, "latency", 480.0f);
    ASSERT_TRUE (test::pumpUntil ([&] { return rig.host.isLatencyChangePending(); }));
    EXPECT_EQ (delay->getLatencySamples(), 480);
    rig.host.timerCallback();
    EXPECT_FALSE (rig.host.isLatencyChangePending());

    // Replaced and removed plug-ins are no longer heard.
    ASSERT_TRUE (rig.install (0, 0, test::fixtures::delay()));
    auto second = rig.slot (0, 0).instance;
    // The second delay replaces the first at 0,0 and is then removed. The latency changes that
    // follow come from plug-ins the host no longer holds, so none may mark a change pending.
    rig.host.removeSlot (0, 0);
    test::setParameter (*delay, "latency", 960.0f);
    test::setParameter (*second, "latency", 960.0f);
    ASSERT_TRUE (test::pumpUntil ([&] { return delay->getLatencySamples() == 960 && second->getLatencySamples() == 960; }));
    // Whatever the hosting posted for them is delivered too.
    ASSERT_TRUE (test::pumpPostedMessages());
    EXPECT_FALSE (rig.host.isLatencyChangePending());
}

TEST (Host, NonRealtimeReachesEveryPlugin)
{
    test::Rig rig;
    ASSERT_TRUE (rig.install (0, 0, test::fixtures::gain()));
    rig.host.setNonRealtime (true);
    // Installed after the flag was set, and it still receives it: the host passes the flag to new
    // plug-ins as well.
    ASSERT_TRUE (rig.install (3, 2, test::systemPlugin ("ZaMultiCompX2")));
    EXPECT_TRUE (rig.slot (0, 0).instance->isNonRealtime());
    EXPECT_TRUE (rig.slot (3, 2).instance->isNonRealtime());

    rig.host.setNonRealtime (false);
    EXPECT_FALSE (rig.slot (0, 0).instance->isNonRealtime());
    EXPECT_FALSE (rig.slot (3, 2).instance->isNonRealtime());
}

TEST (Host, ProcessorHandsTheOfflineFlagToItsPluginsOnTheMessageThread)
{
    test::TemporaryHome home;
    OrvantelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto gain = processor.library->createInstance (test::describe (test::fixtures::gain()));
    juce::String error;
    ASSERT_TRUE (processor.host.install (0, 0, gain, &error, true)) << error;
    auto& plugin = *processor.host.slots[0][0].instance;

    // The VST3 wrapper also calls this from the audio thread: the slots are left alone there.
    std::thread ([&] { processor.setNonRealtime (true); }).join();
    EXPECT_TRUE (processor.isNonRealtime());
    EXPECT_FALSE (plugin.isNonRealtime());

    processor.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (plugin.isNonRealtime());

    processor.setNonRealtime (false);
    EXPECT_FALSE (plugin.isNonRealtime());
}

TEST (Host, DestructionReleasesEveryPlugin)
{
    test::TemporaryHome home;
    ov::Library library (ov::Library::defaultListFile());
    std::weak_ptr<juce::AudioPluginInstance> plugins[2];
    {
        // The host lives in this inner scope. After it ends, both weak pointers have expired, so
        // the host held the last reference to each plug-in.
        ov::Host host;
        host.prepare (48000.0, 256, 2);
        for (int i = 0; i < 2; ++i)
        {
            auto instance = library.createInstance (test::describe (test::fixtures::gain()));
            juce::String error;
            ASSERT_TRUE (host.install (i, 7, instance, &error, true)) << error;
            plugins[i] = host.slots[i][7].instance;
        }
    }
    EXPECT_TRUE (plugins[0].expired());
    EXPECT_TRUE (plugins[1].expired());
}
