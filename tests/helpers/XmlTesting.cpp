/*
 * Builds XML inputs for tests and runs work on a thread with a small stack. xmlBlock and
 * textOfXmlBlock are a pair: the first writes an int tag, the byte length and the raw bytes, and
 * the second reads the length back from offset 4 and clamps it to the block. runOnSmallStack pumps
 * the message loop while the worker runs and, off Windows, joins it only once the worker has set
 * its flag.
 */
#include "tests/helpers/XmlTesting.h"

#include <atomic>
#include <cstring>

namespace test
{
juce::String nestedXml (int depth, const juce::String& tag)
{
    juce::MemoryOutputStream text;
    for (int i = 0; i < depth; ++i)
        text << "<" << tag << ">";
    for (int i = 0; i < depth; ++i)
        text << "</" << tag << ">";
    return text.toUTF8();
}

juce::String escapedXml (const juce::String& text)
{
    // (String::replace takes time that grows with the square of the count.)
    juce::MemoryOutputStream escaped;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (*p == '<')
            escaped << "&lt;";
        else if (*p == '>')
            escaped << "&gt;";
        else
            escaped.appendUTF8Char (*p);
    }
    return escaped.toUTF8();
}

juce::MemoryBlock xmlBlock (const juce::String& text)
{
    // The bytes as they are (getNumBytesAsUTF8 would count an over-long encoding short).
    const auto* bytes = text.toRawUTF8();
    const auto length = std::strlen (bytes);
    juce::MemoryOutputStream block;
    block.writeInt (0x21324356); // "VC2!"
    block.writeInt ((int) length);
    block.write (bytes, length);
    block.writeByte (0);
    return block.getMemoryBlock();
}

juce::String textOfXmlBlock (const juce::MemoryBlock& block)
{
    // A block of only a header, or less, holds no text, so the empty string comes back.
    if (block.getSize() <= 8)
        return {};
    const auto* bytes = static_cast<const char*> (block.getData());
    // The clamp keeps a stored length inside the block. For "ab" the block is 11 bytes, size minus
    // 8 is 3, and the stored 2 wins.
    const auto length = juce::jmin ((int) block.getSize() - 8, (int) juce::ByteOrder::littleEndianInt (bytes + 4));
    return juce::String::fromUTF8 (bytes + 8, length);
}

bool runOnSmallStack (std::function<void()> work, int timeoutMs)
{
#if JUCE_WINDOWS
    juce::ignoreUnused (timeoutMs);
    work();
    return true;
#else
    struct Runner : juce::Thread
    {
        explicit Runner (std::function<void()> w) : juce::Thread ("small stack", smallStackBytes), work (std::move (w)) {}

        void run() override
        {
            work();
            done = true;
        }

        std::function<void()> work;
        std::atomic<bool> done { false };
    };

    auto runner = std::make_unique<Runner> (std::move (work));
    if (! runner->startThread())
        return false;
    // done is set as run's last step, after work returns.
    if (! pumpUntil ([&] { return runner->done.load(); }, timeoutMs))
    {
        // Still running: it stays, and the test fails.
        runner.release();
        return false;
    }
    runner->waitForThreadToExit (-1);
    return true;
#endif
}
}
