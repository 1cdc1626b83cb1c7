#pragma once

#include "engine/PluginProcessor.h"
#include "tests/helpers/Home.h"

namespace test
{
// One of ORVANTEL's parameters set to a plain value, in its own unit (Hz, dB, %, or the index of
// a choice: `bands` 0 is two bands), as the window's controls set it; and read back.
void setPlain (OrvantelAudioProcessor& processor, const juce::String& id, float plainValue);
float plainValue (const OrvantelAudioProcessor& processor, const juce::String& id);

// ORVANTEL's processor in this process, driven from the test's message thread, with its settings
// in a temporary home and English texts.
struct ProcessorRig
{
    void set (const juce::String& id, float plainValue) { setPlain (processor, id, plainValue); }
    float get (const juce::String& id) const { return plainValue (processor, id); }

    // Sets the band count (2..5) as the window or a host does. The processor asks for its update
    // then; the update runs here at once. False when it was not asked for.
    bool setBandCount (int count);

    // ORVANTEL's own state blob, out and in.
    juce::MemoryBlock state();
    void setState (const juce::MemoryBlock& blob);

    // One host block: processBlock, or processBlockBypassed for the host's bypass.
    void play (juce::AudioBuffer<float>& block, bool hostBypass = false);

    TemporaryHome home;
    ScopedLanguage language;
    OrvantelAudioProcessor processor;
    juce::MidiBuffer midi;
};
}
