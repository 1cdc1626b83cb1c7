#include "engine/XmlFiles.h"
#include "engine/Platform.h"

#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <string_view>
#include <unordered_set>

namespace ov
{
namespace
{
using Char = juce::juce_wchar;

bool isSpace (Char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The ASCII characters that JUCE's parser takes for names; a name with any other is refused.
bool isNameChar (Char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':'
           || c == '.';
}

bool isDecimalDigit (Char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit (Char c)
{
    return isDecimalDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// JUCE's parser appends to an attribute's value at each reference in it, copying what it has of
// the value so far: the bytes that the references of a value may have it copy, counted up to each
// (~2 ms of copying; the program's own values hold a few references at most).
constexpr juce::int64 maxReferenceWork = 1 << 24;

// JUCE keeps every element and attribute name in one sorted pool of the process, and each new
// name moves the later ones: the distinct names of a text (the program's own texts use ~50).
constexpr size_t maxDistinctNames = 1024;

// One pass over a text, a code point at a time as JUCE's parser steps through it (so that an
// over-long encoding of '<' is a '<' here too), keeping only the count of open elements.
class Guard
{
public:
    Guard (juce::CharPointer_UTF8 text, int maxNesting) : p (text), limit (maxNesting) {}

    // Where the root element's start tag ends, once read.
    const char* rootTagEnd = nullptr;

    bool read()
    {
        // Before the element: white space, comments, and processing instructions such as the
        // XML declaration.
        for (;;)
        {
            skipSpaces();
            if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast (2, "?>"))
                    return false;
            }
            else
            {
                break;
            }
        }
        if (*p != '<')
            return false;

        int depth = 0;
        for (;;)
        {
            const auto c = *p;
            if (c == 0)
                return false; // the element never ends
            if (c == '&')
            {
                if (! readReference())
                    return false;
                continue;
            }
            if (c != '<')
            {
                ++p;
                continue;
            }

            if (p[1] == '/')
            {
                // JUCE takes any end tag for the innermost element's.
                p += 2;
                if (depth == 0 || ! readName())
                    return false;
                skipSpaces();
                if (*p != '>')
                    return false;
                ++p;
                if (--depth == 0)
                    return true;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast (9, "]]>"))
                    return false;
            }
            else if (p[1] == '!' || p[1] == '?')
            {
                // A document type declaration (its entities would become elements), or a
                // processing instruction inside the element (followed by text, JUCE's parser
                // loops for ever).
                return false;
            }
            else
            {
                if (++depth > limit)
                    return false;
                ++p;
                if (! readPooledName())
                    return false;
                const auto end = readAttributes();
                if (end == TagEnd::broken)
                    return false;
                if (depth == 1)
                    rootTagEnd = p.getAddress();
                if (end == TagEnd::selfClosed && --depth == 0)
                    return true;
            }
        }
    }

private:
    enum class TagEnd
    {
        opened,
        selfClosed,
        broken
    };

    // After a start tag's name: its attributes, each a name, "=" and a quoted value, up to the
    // tag's end.
    TagEnd readAttributes()
    {
        for (;;)
        {
            skipSpaces();
            const auto c = *p;
            if (c == '/')
            {
                if (p[1] != '>')
                    return TagEnd::broken;
                p += 2;
                return TagEnd::selfClosed;
            }
            if (c == '>')
            {
                ++p;
                return TagEnd::opened;
            }
            if (! readPooledName())
                return TagEnd::broken;
            skipSpaces();
            if (*p != '=')
                return TagEnd::broken;
            ++p;
            skipSpaces();
            const auto quote = *p;
            if (quote != '"' && quote != '\'')
                return TagEnd::broken;
            ++p;
            const auto* valueStart = p.getAddress();
            juce::int64 referenceWork = 0;
            for (;;)
            {
                const auto v = *p;
                // A '<' in a value is never written unescaped.
                if (v == 0 || v == '<')
                    return TagEnd::broken;
                if (v == quote)
                {
                    ++p;
                    break;
                }
                if (v == '&')
                {
                    referenceWork += p.getAddress() - valueStart;
                    if (referenceWork > maxReferenceWork || ! readReference())
                        return TagEnd::broken;
                }
                else
                {
                    ++p;
                }
            }
        }
    }

    // A reference as JUCE reads it to its ';': "&name;", "&#digits;" (at most 12) or "&#xhex;"
    // (at most 8). JUCE reads a reference it does not know up to the next ';' anywhere, so any
    // other form is refused.
    bool readReference()
    {
        ++p;
        if (*p == '#')
        {
            ++p;
            int digits = 0;
            if (*p == 'x' || *p == 'X')
            {
                ++p;
                for (; isHexDigit (*p); ++p)
                    ++digits;
                if (digits == 0 || digits > 8)
                    return false;
            }
            else
            {
                for (; isDecimalDigit (*p); ++p)
                    ++digits;
                if (digits == 0 || digits > 12)
                    return false;
            }
        }
        else if (! readName())
        {
            return false;
        }

        if (*p != ';')
            return false;
        ++p;
        return true;
    }

    bool readName()
    {
        if (! isNameChar (*p))
            return false;
        while (isNameChar (*p))
            ++p;
        return true;
    }

    // A start tag's or an attribute's name, which JUCE puts into its pool of names.
    bool readPooledName()
    {
        const auto* start = p.getAddress();
        if (! readName())
            return false;
        names.insert (std::string_view (start, (size_t) (p.getAddress() - start)));
        return names.size() <= maxDistinctNames;
    }

    void skipSpaces()
    {
        while (isSpace (*p))
            ++p;
    }

    bool startsWith (const char* ascii) const
    {
        return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (ascii), (int) std::strlen (ascii)) == 0;
    }

    // Steps over an opening of `length` characters and on past the first `end` after it.
    bool skipPast (int length, const char* end)
    {
        p += length;
        const int endLength = (int) std::strlen (end);
        for (; *p != 0; ++p)
        {
            if (startsWith (end))
            {
                p += endLength;
                return true;
            }
        }
        return false;
    }

    juce::CharPointer_UTF8 p;
    const int limit;
    std::unordered_set<std::string_view> names; // the bytes of each distinct name, in the text
};

// JUCE's binary wrapping of a state's XML text: a magic number, the text's length, the text.
constexpr juce::uint32 xmlBlockMagic = 0x21324356;
}

bool isSafeXmlText (const juce::String& text, int maxNesting)
{
    // Every byte up to the text's end. (getNumBytesAsUTF8 counts the code points as they would be
    // written again, fewer bytes than an over-long encoding takes, and would leave as many at the
    // end unchecked: a sequence cut short there would have the guard and JUCE read past the end.)
    const auto* bytes = text.toRawUTF8();
    if (! juce::CharPointer_UTF8::isValidString (bytes, std::numeric_limits<int>::max()))
        return false;
    return Guard (text.getCharPointer(), maxNesting).read();
}

namespace
{
// isSafeXmlFileContent, which also tells where the root element's start tag ends, in bytes from
// the file's start, when JUCE parses the file's bytes as they are (else 0).
bool checkFileContent (const void* data, size_t numBytes, int maxNesting, size_t& rootTagEnd)
{
    rootTagEnd = 0;
    // JUCE parses nothing of a file of two bytes or less.
    if (numBytes <= 2)
        return true;
    if (numBytes > (size_t) std::numeric_limits<int>::max() - 1)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
        || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes))
        return isSafeXmlText (juce::String::createStringFromData (data, (int) numBytes), maxNesting);

    // Otherwise JUCE parses the bytes themselves, behind a UTF-8 byte-order mark, up to the
    // first zero byte.
    juce::MemoryBlock text (data, numBytes);
    text.append ("", 1);
    auto* start = static_cast<char*> (text.getData());
    int length = (int) numBytes;
    if (juce::CharPointer_UTF8::isByteOrderMark (start))
    {
        start += 3;
        length -= 3;
    }
    if (! juce::CharPointer_UTF8::isValidString (start, length))
        return false;
    Guard guard (juce::CharPointer_UTF8 (start), maxNesting);
    if (! guard.read())
        return false;
    rootTagEnd = (size_t) (guard.rootTagEnd - static_cast<const char*> (text.getData()));
    return true;
}

// What juce::XmlDocument::getDocumentElementIfTagMatches reads of a file first.
constexpr size_t firstPartBytes = 8192;
}

bool isSafeXmlFileContent (const void* data, size_t numBytes, int maxNesting)
{
    size_t rootTagEnd = 0;
    return checkFileContent (data, numBytes, maxNesting, rootTagEnd);
}

bool isSafeXmlFileContentIfTagMatches (const void* data, size_t numBytes, int maxNesting)
{
    size_t rootTagEnd = 0;
    return checkFileContent (data, numBytes, maxNesting, rootTagEnd) && rootTagEnd <= firstPartBytes;
}

namespace
{
// Where a state block's text lies, as juce::AudioProcessor::getXmlFromBinary reads it, up to its
// first zero byte (where the String that JUCE makes of it ends); nothing without the wrapping.
std::optional<std::pair<const char*, int>> blockText (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes <= 8 || numBytes > (size_t) std::numeric_limits<int>::max())
        return std::nullopt;
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != xmlBlockMagic)
        return std::nullopt;
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return std::nullopt;
    const auto* text = bytes + 8;
    return std::make_pair (text, (int) ::strnlen (text, (size_t) juce::jmin ((int) numBytes - 8, length)));
}

// Whether the bytes are valid UTF-8: JUCE decodes a sequence cut short at the end past the end.
bool isValidUtf8 (const std::pair<const char*, int>& text)
{
    return juce::CharPointer_UTF8::isValidString (text.first, text.second);
}
}

juce::String xmlBlockText (const void* data, size_t numBytes)
{
    const auto text = blockText (data, numBytes);
    if (! text || ! isValidUtf8 (*text))
        return {};
    return juce::String::fromUTF8 (text->first, text->second);
}

bool isSafeXmlBlock (const void* data, size_t numBytes, int maxNesting)
{
    // JUCE parses nothing without the wrapping, or of an empty text.
    const auto text = blockText (data, numBytes);
    if (! text || text->second == 0)
        return true;
    return isValidUtf8 (*text) && isSafeXmlText (juce::String::fromUTF8 (text->first, text->second), maxNesting);
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, size_t maxBytes)
{
    juce::MemoryBlock data;
    if (! platform::readRegularFile (file, maxBytes, data))
        return nullptr;
    return parseXmlText (juce::String::createStringFromData (data.getData(), (int) data.getSize()));
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    if (text.containsIgnoreCase ("<!DOCTYPE") || ! isSafeXmlText (text))
        return nullptr;
    return juce::XmlDocument (text).getDocumentElement();
}
}
