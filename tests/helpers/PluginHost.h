#pragma once

#include "tests/helpers/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A VST3 bundle, by default the built ORVANTEL.vst3, loaded through JUCE's VST3 hosting as a host
// loads it: what the tests and the benchmarks both host.
namespace test
{
// The bundle (.../X.vst3) that holds a built module file (.../X.vst3/Contents/<machine>-linux/X.so,
// or .../X.vst3/Contents/x86_64-win/X.vst3).
juce::File bundleOf (const char* moduleFile);

// The file by which JUCE's VST3 hosting knows a bundle: the bundle itself, or on Windows, where
// JUCE 7 takes only the module file, .../X.vst3/Contents/x86_64-win/X.vst3 (a scan finds that).
juce::File hostedFile (const juce::File& bundle);

// The built ORVANTEL.vst3 bundle.
juce::File pluginBundle();

// A bus layout of one main input and one main output.
juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out);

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
    int latencyAfter (int expected, int timeoutMs = hangTimeoutMs);

private:
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MidiBuffer midi;
};
}
