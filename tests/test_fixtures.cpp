// The plug-ins built for the tests behave as the other tests rely on.
#include "tests/TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

// Declared by hand for POSIX; posix_spawn passes it on so the probe runs with this process's
// environment variables.
extern char** environ;

namespace
{
// Makes a unit impulse: every channel is zero except a 1.0 at sample 0. A plug-in's gain then
// shows in that sample's value, and its delay shows in where the 1.0 ends up.
juce::AudioBuffer<float> impulse (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    // AudioBuffer's constructor leaves the samples undefined, so they are zeroed before the
    // impulse is written.
    buffer.clear();
    for (int ch = 0; ch < channels; ++ch)
        buffer.setSample (ch, 0, 1.0f);
    return buffer;
}

// Loads a bundle in a child process (the probe program) and gives its wait status.
int probeInChildProcess (const juce::File& bundle)
{
    const auto path = bundle.getFullPathName();
    // posix_spawn takes non-const strings. The list holds the probe's own path, then the bundle
    // path, then the null terminator. The bundle string belongs to path, which lives until the
    // function returns.
    char* argv[] = { const_cast<char*> (ORVANTEL_PROBE), const_cast<char*> (path.toRawUTF8()), nullptr };
    pid_t pid = 0;
    // If the spawn fails, -1 comes back instead of a wait status, and the caller's assertion
    // prints it.
    if (posix_spawn (&pid, ORVANTEL_PROBE, nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    // Blocks until the child ends. The status records whether it exited normally or was ended by a
    // signal.
    waitpid (pid, &status, 0);
    return status;
}
}

// An impulse through the gain fixture at -20 dB comes out as 0.1 on both channels, because
// 10^(-20/20) = 0.1. Restoring its saved state into a second instance brings back the same
// parameter.
TEST (Fixtures, GainScalesByItsParameterAndKeepsItInItsState)
{
    test::PluginHost gain (test::fixtures::gain());
    ASSERT_TRUE (gain.loaded()) << gain.error;
    EXPECT_EQ (gain->getName(), "OrvantelGain");
    gain.prepare (48000.0, 64);
    gain.setParameter ("gain", -20.0f);

    auto buffer = impulse (2, 64);
    gain.process (buffer);
    EXPECT_NEAR (buffer.getSample (0, 0), 0.1f, 1.0e-4f);
    EXPECT_NEAR (buffer.getSample (1, 0), 0.1f, 1.0e-4f);

    juce::MemoryBlock state;
    gain->getStateInformation (state);
    test::PluginHost copy (test::fixtures::gain());
    ASSERT_TRUE (copy.loaded()) << copy.error;
    copy->setStateInformation (state.getData(), (int) state.getSize());
    // Compares normalised values (0 to 1), so the check holds whatever unit the parameter uses.
    EXPECT_NEAR (copy.parameter ("gain")->getValue(), gain.parameter ("gain")->getValue(), 1.0e-6f);
}

TEST (Fixtures, ControlsMoveTheirMeterWhilePlayingAndStillGain)
{
    // What the host hears of the parameters: value changes and gestures.
    struct Heard : juce::AudioProcessorListener
    {
        // Atomic because the counts may be raised from the thread that processes as well as from
        // the message thread.
        std::atomic<int> changes { 0 }, gestures { 0 };
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }
    };
    // The meter in the plug-in's own state, out of the VST3 host's wrapping.
    const auto savedMeter = [] (test::PluginHost& plugin) {
        juce::MemoryBlock wrapped, blob;
        plugin->getStateInformation (wrapped);
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize()))
            if (auto* component = xml->getChildByName ("IComponent"))
                blob.fromBase64Encoding (component->getAllSubText());
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
            for (auto* parameter : xml->getChildWithTagNameIterator ("PARAM"))
                if (parameter->getStringAttribute ("id") == "meter")
                    return (float) parameter->getDoubleAttribute ("value");
        // Returned when any layer is missing. No expectation accepts it, so a changed state format
        // fails the test.
        return -1.0f;
    };

    test::PluginHost controls (test::fixtures::controls());
    ASSERT_TRUE (controls.loaded()) << controls.error;
    EXPECT_EQ (controls->getName(), "OrvantelControls");
    // Asserted first: the meter must exist before anything reads it.
    ASSERT_NE (controls.parameter ("meter"), nullptr);
    controls.prepare (48000.0, 64);
    controls.setParameter ("gain", -20.0f);
    // Nothing has been processed yet, so the meter starts at zero.
    EXPECT_EQ (savedMeter (controls), 0.0f);

    Heard heard;
    controls->addListener (&heard);
    // Three blocks each move the meter by a thousandth, giving 0.003. Meanwhile the -20 dB gain
    // still turns the impulse into 0.1.
    for (int block = 0; block < 3; ++block)
    {
        auto buffer = impulse (2, 64);
        controls.process (buffer);
        EXPECT_NEAR (buffer.getSample (0, 0), 0.1f, 1.0e-4f);
    }
    // Lets queued message-thread work arrive before the counts are read. Zero counts then mean
    // nothing was sent, not merely that nothing had been delivered yet.
    test::pump (100);
    // Removed before heard leaves scope, so the processor keeps no dangling listener.
    controls->removeListener (&heard);

    // A thousandth a block, none of it a gesture or a change that JUCE's hosting passes on.
    EXPECT_NEAR (savedMeter (controls), 0.003f, 1.0e-6f);
    EXPECT_EQ (heard.gestures.load(), 0);
    EXPECT_EQ (heard.changes.load(), 0);

    // Asked last: JUCE's hosting finds out by opening the plug-in's editor for a moment, and the
    // editor's timer may tick meanwhile (on a busy machine), which moves the meter.
    EXPECT_TRUE (controls->hasEditor());
}

// A table of bundles and which layouts each must accept. The gain fixture takes mono and stereo;
// the stereo-only fixture takes stereo alone. The file name in a failure message tells which case
// failed.
TEST (Fixtures, StereoOnlyGainRefusesMono)
{
    struct Case
    {
        juce::File bundle;
        bool mono, stereo;
    };
    for (const auto& c : { Case { test::fixtures::gain(), true, true },
                           Case { test::fixtures::stereoOnly(), false, true } })
    {
        test::PluginHost plugin (c.bundle);
        ASSERT_TRUE (plugin.loaded()) << plugin.error;
        EXPECT_EQ (plugin.setLayout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono()), c.mono)
            << c.bundle.getFileName();
        EXPECT_EQ (plugin.setLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()), c.stereo)
            << c.bundle.getFileName();
    }
}

// The latency parameter sets the reported latency. The same value must come back after the state
// is restored into a fresh instance.
TEST (Fixtures, DelayReportsTheLatencyOfItsParameterAndItsState)
{
    test::PluginHost delay (test::fixtures::delay());
    ASSERT_TRUE (delay.loaded()) << delay.error;
    delay.prepare (48000.0, 256);
    // With no latency set yet, the fixture reports none.
    EXPECT_EQ (delay->getLatencySamples(), 0);

    delay.setParameter ("latency", 300.0f);
    EXPECT_EQ (delay.latencyAfter (300), 300);

    // The impulse comes out 300 samples later, in the second block.
    auto first = impulse (2, 256);
    delay.process (first);
    // A 300-sample delay with 256-sample blocks leaves the whole first block silent.
    EXPECT_EQ (first.getMagnitude (0, 256), 0.0f);
    auto second = impulse (2, 256);
    // Cleared so the only non-zero sample can be the delayed impulse: sample 300 - 256 = 44 of the
    // second block.
    second.clear();
    delay.process (second);
    EXPECT_EQ (second.getSample (0, 300 - 256), 1.0f);
    EXPECT_EQ (second.getSample (1, 300 - 256), 1.0f);

    juce::MemoryBlock state;
    delay->getStateInformation (state);
    test::PluginHost restored (test::fixtures::delay());
    ASSERT_TRUE (restored.loaded()) << restored.error;
    restored->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.latencyAfter (300), 300);
}

// The empty bundle describes with an empty name. The crash bundle is loaded in a child process,
// because loading it ends that process with SIGKILL, and that would otherwise take the test
// program down too.
TEST (Fixtures, BareBundlesHoldNothingOrEndTheProcess)
{
    EXPECT_TRUE (test::describe (test::fixtures::empty()).name.isEmpty());

    const int status = probeInChildProcess (test::fixtures::crash());
    ASSERT_TRUE (WIFSIGNALED (status)) << status;
    EXPECT_EQ (WTERMSIG (status), SIGKILL);
}
