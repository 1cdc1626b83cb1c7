#pragma once

#include "tests/helpers/Home.h"
#include "tests/helpers/MessageLoop.h"
#include "tests/helpers/Signals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

// The test program's host side: fixtures, the built plug-in in JUCE's VST3 hosting, fresh
// processes. (What the benchmarks share too lives in tests/helpers.)
namespace test
{
// Runs the tests matching filter in a fresh copy of this test program, with the given extra
// environment ("NAME=value" each) and ORVANTEL_CHILD=1; returns true when they all passed.
// Tests meant only for such a child start with ORVANTEL_CHILD_ONLY.
bool runInFreshProcess (const juce::String& filter, const juce::StringArray& environment,
                        juce::String* output = nullptr);
bool isChildProcess();
// clang-format off
#define ORVANTEL_CHILD_ONLY \
    if (! test::isChildProcess()) GTEST_SKIP() << "runs in a fresh process of its parent test"
// clang-format on
// The bundle (.../X.vst3) that holds a built module file (.../X.vst3/Contents/<machine>-linux/X.so,
// or .../X.vst3/Contents/x86_64-win/X.vst3).
juce::File bundleOf (const char* moduleFile);

// The file by which JUCE's VST3 hosting knows a bundle: the bundle itself, or on Windows, where
// JUCE 7 takes only the module file, .../X.vst3/Contents/x86_64-win/X.vst3 (a scan finds that).
juce::File hostedFile (const juce::File& bundle);

// The built ORVANTEL.vst3 bundle.
juce::File pluginBundle();
// The built scanner program inside that bundle.
juce::File scannerProgram();

// The plug-ins built for the tests: a gain (parameter "gain" in dB) for mono and stereo, the
// same gain for stereo only, a delay whose latency is its parameter "latency" in samples, the
// gain with controls (a slider for "gain" and a button "Next preset" in its editor, where
// tests/fixtures/Controls.h says; a parameter "meter" that every block, and every tick of the open
// editor's timer, moves without a gesture; the button counts up a preset in its saved state that
// is no parameter and tells the host its state changed), and bare modules whose factory kills the
// process, hangs, holds no plug-in, or holds no plug-in after printing 4 MiB to standard output
// and standard error.
namespace fixtures
{
juce::File gain();
juce::File stereoOnly();
juce::File delay();
juce::File controls();
juce::File crash();
juce::File hang();
juce::File empty();
juce::File loud();
}

// An installed VST3 bundle of the system, by name ("ZamCompX2" for /usr/lib/vst3/ZamCompX2.vst3).
juce::File systemPlugin (const juce::String& name);

// The first plug-in description a bundle holds, as JUCE's VST3 hosting reads it (empty name when
// there is none).
juce::PluginDescription describe (const juce::File& bundle);

// A hosted plug-in's parameter by its ID, null when it has none.
juce::AudioProcessorParameter* parameter (juce::AudioProcessor& plugin, const juce::String& id);
// Sets a hosted plug-in's parameter to a plain value (through the plug-in's own text parser).
void setParameter (juce::AudioProcessor& plugin, const juce::String& id, float plainValue);

// Loads a VST3 bundle through JUCE's VST3 hosting, as a host does.
class PluginHost
{
public:
    explicit PluginHost (const juce::File& bundle = pluginBundle(), int index = 0);

    juce::AudioPluginInstance& plugin() { return *instance; }
    juce::AudioPluginInstance* operator->() { return instance.get(); }
    bool loaded() const { return instance != nullptr; }
    juce::String error;
    juce::PluginDescription description;

    bool setLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out);
    void prepare (double sampleRate, int blockSize);
    void process (juce::AudioBuffer<float>& buffer);

    juce::AudioProcessorParameter* parameter (const juce::String& id);
    void setParameter (const juce::String& id, float plainValue);

    // The plug-in's own state blob, as its getStateInformation writes it, out of and into the
    // VST3 host's wrapping of the component state.
    juce::MemoryBlock processorState();
    void setProcessorState (const juce::MemoryBlock& blob);
    // That wrapping around a blob, as a host keeps it in its project, and the blob inside a
    // wrapping (empty when there is none).
    static juce::MemoryBlock wrappedState (const juce::MemoryBlock& blob);
    static juce::MemoryBlock unwrappedState (const juce::MemoryBlock& wrapped);

    // The latency the host was told, once the plug-in's notification has arrived.
    int latencyAfter (int expected, int timeoutMs = 3000);

private:
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MidiBuffer midi;
};
}
