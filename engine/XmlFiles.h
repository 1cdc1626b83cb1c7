#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace ov
{
// Reads the small XML files that the user's folders hold (theme files, and any other file that
// the program reads back). Only a regular file of at most maxBytes bytes is read, and it is
// read without waiting on what is not one (a FIFO, a device). A document type declaration is
// refused as a whole: JUCE follows its SYSTEM files and expands its entities without bounds.
// Null when the file is refused or holds no XML element.
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, size_t maxBytes);

// The same parse for text already in memory.
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);
}
