#include "engine/XmlFiles.h"
#include "engine/Platform.h"

namespace ov
{
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, size_t maxBytes)
{
    juce::MemoryBlock data;
    if (! platform::readRegularFile (file, maxBytes, data))
        return nullptr;
    return parseXmlText (juce::String::createStringFromData (data.getData(), (int) data.getSize()));
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    if (text.containsIgnoreCase ("<!DOCTYPE"))
        return nullptr;
    return juce::XmlDocument (text).getDocumentElement();
}
}
