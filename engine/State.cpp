// The plug-in state a host keeps in its project: parameters, window size, the band slots and
// the crossovers remembered per band count.
#include "engine/PluginProcessor.h"
#include "engine/XmlFiles.h"
#include "engine/dsp/CrossoverRules.h"

#include <cmath>

namespace
{
// The document of a state blob (JUCE's binary XML block). Two kinds of text that a state never
// holds are refused, like any blob that does not hold an XML document, because JUCE's XML parser
// cannot take them: text that is not valid UTF-8 (the parser reads past its end), and a
// processing instruction ("<?...?>") other than the declaration at the start (followed by text
// inside an element, the parser loops for ever). A document that does not pass the guard of
// every XML text (nested too deep for the parser's recursion, above all) is refused too. The
// text is read up to its first zero byte and no further, whatever size the host's side claims
// (engine/XmlFiles.h).
std::unique_ptr<juce::XmlElement> documentOf (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8)
        return {};
    const auto text = ov::xmlBlockText (data, (size_t) sizeInBytes);
    const auto trimmed = text.trimStart();
    const int afterDeclaration = trimmed.startsWith ("<?") ? trimmed.indexOf ("?>") : 0;
    if (afterDeclaration < 0 || trimmed.indexOf (afterDeclaration, "<?") >= 0)
        return {};
    return ov::parseXmlText (text);
}
}

void OrvantelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The slots and the remembered crossovers belong to the message thread.
    const juce::MessageManagerLock messageLock;

    auto xml = parameters.copyState().createXml();
    if (xml == nullptr)
        return;

    if (editorWidth.load() > 0 && editorHeight.load() > 0)
    {
        xml->setAttribute ("uiW", editorWidth.load());
        xml->setAttribute ("uiH", editorHeight.load());
    }

    if (auto bands = host.createXml())
        xml->addChildElement (bands.release());

    auto* cortes = xml->createNewChildElement ("CORTES");
    for (int count = minBands; count <= maxBands; ++count)
    {
        const auto& remembered = crossovers.getRemembered (count);
        if (! remembered)
            continue;
        auto* set = cortes->createNewChildElement ("N");
        set->setAttribute ("bandas", count);
        for (int i = 0; i < count - 1; ++i)
            set->setAttribute ("c" + juce::String (i), (*remembered)[(size_t) i]);
    }

    copyXmlToBinary (*xml, destData);
}

void OrvantelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = documentOf (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    // The slots, the remembered crossovers and the band count have one writer, the message
    // thread, and hosted plug-ins are created there: the host's thread hands the restore over and
    // waits for it. (Holding the message thread's lock instead would deadlock as soon as a
    // plug-in is created, since that asks the message thread to do it.)
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread()
        || messageManager->currentThreadHasLockedMessageManager())
    {
        restoreState (*xml);
        return;
    }

    juce::WaitableEvent done;
    if (! juce::MessageManager::callAsync ([this, &xml, &done] { restoreState (*xml); done.signal(); }))
        return;
    done.wait();
}

void OrvantelAudioProcessor::restoreState (juce::XmlElement& xml)
{
    if (xml.hasAttribute ("uiW") && xml.hasAttribute ("uiH"))
    {
        const int w = xml.getIntAttribute ("uiW"), h = xml.getIntAttribute ("uiH");
        if (w >= 1 && w <= 20000 && h >= 1 && h <= 20000)
        {
            editorWidth = w;
            editorHeight = h;
        }
    }

    if (auto* bands = xml.getChildByName ("BANDS"))
        host.restoreFromXml (*bands);

    crossovers.forgetRemembered();

    if (auto* cortes = xml.getChildByName ("CORTES"))
    {
        for (auto* set : cortes->getChildWithTagNameIterator ("N"))
        {
            const int count = set->getIntAttribute ("bandas", 0);
            if (count < minBands || count > maxBands)
                continue;
            CrossoverTracking::Set values {};
            for (int i = 0; i < count - 1; ++i)
            {
                const auto name = "c" + juce::String (i);
                values[(size_t) i] = set->hasAttribute (name) ? set->getDoubleAttribute (name) : 1000.0;
            }
            crossovers.remember (count, values);
        }
    }

    // Every copy goes, so that a duplicated element is not written back on the next save.
    xml.deleteAllChildElementsWithTagName ("BANDS");
    xml.deleteAllChildElementsWithTagName ("CORTES");

    // A project may carry values that are not numbers; such a parameter takes its default. JUCE
    // connects a parameter to any child element with its id, whatever the element's name.
    for (auto* param : xml.getChildIterator())
        if (auto* parameter = parameters.getParameter (param->getStringAttribute ("id")))
            if (! std::isfinite (param->getDoubleAttribute ("value")))
                param->setAttribute ("value", parameter->convertFrom0to1 (parameter->getDefaultValue()));

    parameters.replaceState (juce::ValueTree::fromXml (xml));

    for (auto* id : { "delta", "delta0", "delta1", "delta2", "delta3", "delta4" })
        if (auto* delta = parameters.getParameter (id))
            delta->setValueNotifyingHost (0.0f);

    host.setNumBands (readBandCount());
}
