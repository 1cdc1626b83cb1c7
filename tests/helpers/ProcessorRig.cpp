/*
 * Drives an in-process ORVANTEL processor from the test thread: parameters are set through the
 * tree with host notification and read back as raw plain values, state goes in and out, and each
 * play call runs one block.
 */
#include "tests/helpers/ProcessorRig.h"

namespace test
{
void setPlain (OrvantelAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

float plainValue (const OrvantelAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

bool ProcessorRig::setBandCount (int count)
{
    // The choice index is the count less minBands, so the smallest count is index 0.
    set ("bands", (float) (count - minBands));
    // Read before the update runs, because running it clears the pending flag.
    const bool asked = processor.isUpdatePending();
    processor.handleUpdateNowIfNeeded();
    return asked;
}

juce::MemoryBlock ProcessorRig::state()
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void ProcessorRig::setState (const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

void ProcessorRig::play (juce::AudioBuffer<float>& block, bool hostBypass)
{
    if (hostBypass)
        processor.processBlockBypassed (block, midi);
    else
        processor.processBlock (block, midi);
}
}
