#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace ov
{
// Every XML text that the program reads, from a file, a project or the scanner, passes a guard
// before JUCE's parser sees it. JUCE's parser recurses once per nested element, goes on after
// many of its errors and expands a document type's entities into elements, so a deep document,
// damaged or crafted, would overflow the stack before anything could look at what it holds.
//
// The guard reads the text once, without recursion, and passes it only when it holds one
// well-formed element nested at most maxXmlNesting deep, as every file and message of the
// program does: valid UTF-8; before the element only white space, comments and processing
// instructions (the XML declaration); inside it only elements with quoted attributes, text with
// plain character and entity references, comments and CDATA sections; no document type
// declaration. What follows the element is not read, by the guard or by JUCE. Two things take
// JUCE's parser time that grows with the square of their size, and are bounded as well: the
// references of an attribute value, each of which has it copy the value read so far, and the
// distinct names of elements and attributes, each of which it puts into one sorted pool.
constexpr int maxXmlNesting = 64;

// Whether JUCE's parser may be given this text.
bool isSafeXmlText (const juce::String& text, int maxNesting = maxXmlNesting);

// The same for a file's bytes, read as JUCE's XmlDocument reads a file: UTF-16 behind its
// byte-order mark, else UTF-8, with or without one.
bool isSafeXmlFileContent (const void* data, size_t numBytes, int maxNesting = maxXmlNesting);

// The same for a file that JUCE reads with juce::parseXMLIfTagMatches, as juce::PropertiesFile
// does: first only its first 8192 bytes, for the root element's name, then all of it. The root
// element's start tag has to end within those bytes: cut inside a multi-byte sequence or a
// character reference of that tag, they would have the parser step past their end.
bool isSafeXmlFileContentIfTagMatches (const void* data, size_t numBytes, int maxNesting = maxXmlNesting);

// The same for a state block: the text inside JUCE's binary wrapping
// (juce::AudioProcessor::copyXmlToBinary), the part that getXmlFromBinary parses. A block
// without the wrapping passes: JUCE parses nothing of it.
bool isSafeXmlBlock (const void* data, size_t numBytes, int maxNesting = maxXmlNesting);

// That text, up to its first zero byte, where the String that JUCE makes of it ends; nothing past
// it is read. (getXmlFromBinary copies all the bytes that the wrapping and the size claim, and
// JUCE's VST3 wrapper hands a plug-in a size far beyond the state it was given when that state
// ends in a forged size of JUCE's own data, "JUCEPrivateData".) Empty without the wrapping, and
// when the text is not valid UTF-8.
juce::String xmlBlockText (const void* data, size_t numBytes);

// Reads the XML files that the user's folders hold. Only a regular file of at most maxBytes
// bytes is read, and it is read without waiting on what is not one (a FIFO, a device). A
// document type declaration is refused as a whole: JUCE follows its SYSTEM files and expands its
// entities without bounds. Null when the file is refused or holds no XML element.
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, size_t maxBytes);

// The same parse for text already in memory.
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);
}
