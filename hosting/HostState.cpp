// The band host's slots in the plug-in state: which plug-in sits where, switched on or off, and
// the plug-in's own state.
#include "hosting/Host.h"
#include "engine/XmlFiles.h"

namespace ov
{
namespace
{
// JUCE's base-64 text is "<byte count>.<6-bit characters>"; its decoder trusts the count. A count
// that is not a plain number, or promises more bytes than the characters hold, makes an empty
// state instead of a huge or failing allocation.
juce::MemoryBlock decodeState (const juce::String& text)
{
    juce::MemoryBlock block;
    const int dot = text.indexOfChar ('.');
    if (dot <= 0)
        return block;

    const auto count = text.substring (0, dot);
    if (! count.containsOnly ("0123456789") || count.length() > 10)
        return block;

    const auto bytes = (juce::int64) count.getLargeIntValue();
    const auto characters = (juce::int64) (text.length() - dot - 1);
    if (bytes > (characters * 6 + 7) / 8)
        return block;

    block.fromBase64Encoding (text);
    return block;
}
}

std::unique_ptr<juce::XmlElement> Host::createXml() const
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto bands = std::make_unique<juce::XmlElement> ("BANDS");
    for (int b = 0; b < numSlotBands; ++b)
    {
        auto* band = bands->createNewChildElement ("BAND");
        band->setAttribute ("index", b);
        for (int s = 0; s < slotsPerBand; ++s)
        {
            const auto& slot = slots[b][s];
            if (slot.description.name.isEmpty())
                continue;

            auto* slotXml = band->createNewChildElement ("SLOT");
            slotXml->setAttribute ("index", s);
            slotXml->setAttribute ("on", slot.on ? 1 : 0);

            auto plugin = slot.description.createXml();
            juce::MemoryBlock state (slot.state);
            if (slot.instance != nullptr)
                slot.instance->getStateInformation (state);
            plugin->setAttribute ("state", state.toBase64Encoding());
            slotXml->addChildElement (plugin.release());
        }
    }
    return bands;
}

void Host::restoreFromXml (const juce::XmlElement& bands)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    for (auto& band : slots)
        for (auto& slot : band)
        {
            releaseInstance (slot);
            slot = Slot();
        }

    // The SLOT elements that name a slot in range and a plug-in, in the order of the document.
    const auto forEachSlotXml = [&bands] (auto&& use) {
        for (auto* band : bands.getChildWithTagNameIterator ("BAND"))
        {
            const int b = band->getIntAttribute ("index", -1);
            for (auto* slotXml : band->getChildWithTagNameIterator ("SLOT"))
            {
                const int s = slotXml->getIntAttribute ("index", -1);
                auto* plugin = slotXml->getChildByName ("PLUGIN");
                if (b >= 0 && b < numSlotBands && s >= 0 && s < slotsPerBand && plugin != nullptr)
                    use (b, s, *slotXml, *plugin);
            }
        }
    };

    // A project may name a slot more than once: the last element that names it is the slot's,
    // and only its plug-in is created.
    const juce::XmlElement* chosen[numSlotBands][slotsPerBand] {};
    forEachSlotXml ([&chosen] (int b, int s, const juce::XmlElement& slotXml, const juce::XmlElement&) {
        chosen[b][s] = &slotXml;
    });

    forEachSlotXml ([&] (int b, int s, const juce::XmlElement& slotXml, const juce::XmlElement& plugin) {
        if (chosen[b][s] != &slotXml)
            return;

        Slot record;
        record.description.loadFromXml (plugin);
        record.on = slotXml.getBoolAttribute ("on", true);
        record.state = decodeState (plugin.getStringAttribute ("state"));

        // JUCE's hosting parses a hosted plug-in's state as XML: one that does not pass the
        // guard leaves the slot missing, with its state kept as it came.
        std::unique_ptr<juce::AudioPluginInstance> instance;
        if (instanceFactory && isSafeXmlBlock (record.state.getData(), record.state.getSize()))
            instance = instanceFactory (record.description);
        if (instance != nullptr)
            instance->setStateInformation (record.state.getData(), (int) record.state.getSize());

        juce::String error;
        if (instance == nullptr || ! place (b, s, instance, &error, record.on))
            slots[b][s] = std::move (record);
    });

    rebuildChains (false);
}
}
