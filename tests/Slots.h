#pragma once

// Band slots put into ORVANTEL's own state blob: a `BANDS` element of `BAND`s holding `SLOT`s,
// each with the `PLUGIN` description and state of a hosted plug-in.
#include "tests/TestHost.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace test
{
// The state of a fixture or other VST3 plug-in with some parameters set to plain values. A block
// is played first: JUCE's VST3 hosting hands a parameter change to the plug-in's processor only
// with the next block, and a plug-in may save what its processor holds.
inline juce::MemoryBlock pluginState (const juce::File& bundle, std::initializer_list<std::pair<const char*, float>> values)
{
    PluginHost plugin (bundle);
    if (! plugin.loaded())
        return {};
    for (auto& [id, value] : values)
        setParameter (plugin.plugin(), id, value);
    plugin.prepare (48000.0, 64);
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    plugin.process (block);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    return state;
}

inline juce::MemoryBlock pluginState (const juce::File& bundle, const char* parameterId, float value)
{
    return pluginState (bundle, { { parameterId, value } });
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
    juce::MemoryBlock state {};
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
