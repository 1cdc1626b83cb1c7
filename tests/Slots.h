#pragma once

// Band slots put into ORVANTEL's own state blob: a `BANDS` element of `BAND`s holding `SLOT`s,
// each with the `PLUGIN` description and state of a hosted plug-in.
#include "tests/TestHost.h"

#include <vector>

namespace test
{
// The state of a fixture or other VST3 plug-in with one parameter set to a plain value.
inline juce::MemoryBlock pluginState (const juce::File& bundle, const char* parameterId, float value)
{
    PluginHost plugin (bundle);
    if (! plugin.loaded())
        return {};
    setParameter (plugin.plugin(), parameterId, value);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    return state;
}

inline std::unique_ptr<juce::XmlElement> documentOf (const juce::MemoryBlock& blob)
{
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

inline void addSlot (juce::XmlElement& bands, int band, int slot, bool on, const juce::File& bundle,
                     const juce::MemoryBlock& state)
{
    auto* slotXml = bands.getChildElement (band)->createNewChildElement ("SLOT");
    slotXml->setAttribute ("index", slot);
    slotXml->setAttribute ("on", on ? 1 : 0);
    auto plugin = describe (bundle).createXml();
    plugin->setAttribute ("state", state.toBase64Encoding());
    slotXml->addChildElement (plugin.release());
}

struct SlotContent
{
    int band, slot;
    juce::File bundle;
    juce::MemoryBlock state;
    bool on = true;
};

// A copy of ORVANTEL's state blob whose slots hold exactly the given plug-ins (every other slot
// free); empty when the blob has no `BANDS` element.
inline juce::MemoryBlock withSlots (const juce::MemoryBlock& blob, const std::vector<SlotContent>& slots)
{
    auto document = documentOf (blob);
    auto* bands = document != nullptr ? document->getChildByName ("BANDS") : nullptr;
    if (bands == nullptr)
        return {};
    for (auto* band : bands->getChildIterator())
        band->deleteAllChildElements();
    for (auto& s : slots)
        addSlot (*bands, s.band, s.slot, s.on, s.bundle, s.state);
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*document, result);
    return result;
}
}
