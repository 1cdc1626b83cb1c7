#pragma once

#include "tests/helpers/MessageLoop.h"

#include <juce_core/juce_core.h>

#include <functional>

// What the tests of the XML texts that the program reads share: deep documents and a stack as
// small as a thread's on Windows to read them on.
namespace test
{
// `depth` elements, each inside the one before: "<a><a>...</a></a>".
juce::String nestedXml (int depth, const juce::String& tag = "a");

// A text as XML writes it inside an attribute value or text: "<" and ">" as references.
juce::String escapedXml (const juce::String& text);

// JUCE's binary wrapping of a state's XML text (juce::AudioProcessor::copyXmlToBinary) around a
// text as it is, so that it may hold what no XmlElement writes.
juce::MemoryBlock xmlBlock (const juce::String& text);

// The text inside such a wrapping.
juce::String textOfXmlBlock (const juce::MemoryBlock& block);

// A thread on Windows has 1 MB of stack, where JUCE's XML parser (~320 bytes a nested element)
// runs out after ~3 300 nested elements; on Linux 8 MB. runOnSmallStack gives its work 256 kB,
// so that a parse that would take a host down on Windows ends the test process here too.
constexpr size_t smallStackBytes = 256 * 1024;

// Runs work on a thread with a stack of smallStackBytes while this thread, the test's message
// thread, runs its message loop (work may wait for it); on Windows on this thread, with the stack
// Windows gave it. False when work had not returned within timeoutMs.
bool runOnSmallStack (std::function<void()> work, int timeoutMs = hangTimeoutMs);
}
