#pragma once

// Band slots put into ORVANTEL's own state blob: a `BANDS` element of `BAND`s holding `SLOT`s,
// each with the `PLUGIN` description and state of a hosted plug-in.
#include "tests/TestHost.h"

#include <initializer_list>
#include <limits>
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

// The `SLOT` element of a band's slot in ORVANTEL's state (as documentOf reads it), null when the
// state has none.
inline const juce::XmlElement* savedSlot (const juce::XmlElement& state, int band, int slot)
{
    if (auto* bands = state.getChildByName ("BANDS"))
        for (auto* b : bands->getChildWithTagNameIterator ("BAND"))
            if (b->getIntAttribute ("index") == band)
                for (auto* s : b->getChildWithTagNameIterator ("SLOT"))
                    if (s->getIntAttribute ("index") == slot)
                        return s;
    return nullptr;
}

// The state that a JUCE fixture in a band's slot saved itself (its getStateInformation's XML, out
// of the VST3 component state that JUCE's hosting wraps it in), null when there is none.
inline std::unique_ptr<juce::XmlElement> savedFixtureState (const juce::XmlElement& state, int band, int slot)
{
    const auto* slotXml = savedSlot (state, band, slot);
    const auto* plugin = slotXml != nullptr ? slotXml->getChildByName ("PLUGIN") : nullptr;
    if (plugin == nullptr)
        return {};
    juce::MemoryBlock wrapped;
    wrapped.fromBase64Encoding (plugin->getStringAttribute ("state"));
    return documentOf (PluginHost::unwrappedState (wrapped));
}

// A parameter's value in that state, NaN when there is none.
inline float savedParameter (const juce::XmlElement& state, int band, int slot, const juce::String& id)
{
    if (const auto fixture = savedFixtureState (state, band, slot))
        for (auto* parameter : fixture->getChildWithTagNameIterator ("PARAM"))
            if (parameter->getStringAttribute ("id") == id)
                return (float) parameter->getDoubleAttribute ("value");
    return std::numeric_limits<float>::quiet_NaN();
}
}
