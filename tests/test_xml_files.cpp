// The guard of every XML text that the program reads (engine/XmlFiles.h): which texts JUCE's
// parser is given, and what it makes of them, on a stack as small as a thread's on Windows.
#include "engine/AppSettings.h"
#include "engine/PluginProcessor.h"
#include "engine/XmlFiles.h"
#include "hosting/Library.h"
#include "look/ThemeFiles.h"
#include "tests/Slots.h"
#include "tests/TestHost.h"
#include "tests/helpers/XmlTesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace
{
// Enough nested elements to overflow the small stack many times over.
constexpr int deep = 5000;

// How deep an element tree goes, text left out: 1 for an element without child elements.
int depthOf (const juce::XmlElement& xml)
{
    int deepest = 0;
    for (auto* child : xml.getChildIterator())
        if (! child->isTextElement())
            deepest = std::max (deepest, depthOf (*child));
    return deepest + 1;
}

// Bytes as they are, in a String (which holds UTF-8): even bytes that are no UTF-8.
juce::String bytesOf (const char* bytes)
{
    return juce::String::fromUTF8 (bytes, (int) std::strlen (bytes));
}

juce::String repeated (const char* bytes, int times)
{
    return juce::String::repeatedString (bytesOf (bytes), times);
}

// The same document behind the XML declaration, a comment and another processing instruction.
juce::String withPrologue (const juce::String& text)
{
    auto body = text.trimStart();
    if (body.startsWith ("<?xml"))
        body = body.fromFirstOccurrenceOf ("?>", false, false).trimStart();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- kept by hand: <a><a><a> -->\n<?other instruction?>\n" + body;
}

// `count` empty elements, each with a name of its own: "<e0/><e1/>..."; or as many attributes,
// " a0='' a1=''...".
juce::String distinctElements (int count)
{
    juce::MemoryOutputStream text;
    for (int i = 0; i < count; ++i)
        text << "<e" << i << "/>";
    return text.toUTF8();
}

juce::String distinctAttributes (int count)
{
    juce::MemoryOutputStream text;
    for (int i = 0; i < count; ++i)
        text << " a" << i << "=''";
    return text.toUTF8();
}

juce::MemoryBlock utf16WithMark (const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    bytes.writeByte ((char) 0xff);
    bytes.writeByte ((char) 0xfe);
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        bytes.writeShort ((short) *p);
    return bytes.getMemoryBlock();
}

// The program's own files and messages, each as the program writes it.
struct OwnTexts
{
    juce::String state, hostedState, listFile, settingsFile, themeFile, scannerReply;
};

OwnTexts ownTexts()
{
    OwnTexts texts;
    const auto gain = test::fixtures::gain();

    // ORVANTEL's state with the gain fixture in a slot; the gain's own state.
    {
        OrvantelAudioProcessor processor;
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        const auto hosted = test::pluginState (gain, "gain", -6.0f);
        texts.hostedState = test::textOfXmlBlock (hosted);
        const auto project = test::withSlots (block, { { 1, 2, gain, hosted } });
        processor.setStateInformation (project.getData(), (int) project.getSize());
        processor.getStateInformation (block);
        texts.state = test::textOfXmlBlock (block);
    }

    // The list file with two plug-ins, a blacklisted file, a favourite and a search path.
    {
        ov::Library library (ov::Library::defaultListFile());
        library.knownPlugins.addType (test::describe (gain));
        library.knownPlugins.addType (test::describe (test::fixtures::delay()));
        library.knownPlugins.addToBlacklist ("/opt/plugins/Broken.vst3");
        library.knownPlugins.dispatchPendingMessages();
        library.setFavourite (test::describe (gain), true);
        library.setSearchPath ("VST3", juce::FileSearchPath ("/opt/plugins;/home/someone/vst3"));
        texts.listFile = library.listFile.loadFileAsString();
    }

    // The settings file with every setting the program writes.
    AppSettings::setFlag (appSettings.languageCache, "lang", false);
    AppSettings::setFlag (appSettings.tipsCache, "tips", false);
    storeThemeFileName (appSettings, "Noche.qftema");
    appSettings.languageCache = AppSettings::Flag::notRead;
    appSettings.tipsCache = AppSettings::Flag::notRead;
    texts.settingsFile = AppSettings::settingsFile().loadFileAsString();

    const auto themeFile = getThemesFolder().getChildFile ("Noche.qftema");
    writeThemeFile ({ "Noche", ui::builtInColours() }, themeFile);
    texts.themeFile = themeFile.loadFileAsString();

    // A reply of the scanner program.
    juce::XmlElement list ("LIST");
    list.addChildElement (test::describe (gain).createXml().release());
    list.addChildElement (test::describe (test::fixtures::delay()).createXml().release());
    texts.scannerReply = list.toString (juce::XmlElement::TextFormat());
    return texts;
}
}

// Each text goes to the guard as text, as a file's bytes and inside a state blob, and to the
// program's two readers (the one for text in memory and the one for files) on the small stack:
// without the guard, every refused deep text below ends the test process there.
TEST (XmlFiles, WhatTheGuardPassesAndWhatJuceMakesOfIt)
{
    test::TemporaryHome home;
    test::ScopedLanguage language;
    const auto own = ownTexts();
    for (const auto* text : { &own.state, &own.hostedState, &own.listFile, &own.settingsFile, &own.themeFile, &own.scannerReply })
        ASSERT_TRUE (text->isNotEmpty());
    ASSERT_TRUE (own.state.contains ("<SLOT") && own.state.contains ("<PLUGIN")) << own.state;

    struct Case
    {
        const char* what;
        juce::String text;
        bool passes;
        int depth = 0;      // of what JUCE makes of a text that passes; 0: not checked
        bool utf16 = false; // the file's bytes in UTF-16 behind its byte-order mark
        // Whether the reader of files reads it: it takes bytes that are no UTF-8 for Windows-1252,
        // as JUCE does, and then reads the text that makes.
        std::optional<bool> fileReads = {};
    };
    const auto deepText = test::nestedXml (deep);
    const Case cases[] = {
        // The bound.
        { "64 deep", test::nestedXml (64), true, 64 },
        { "65 deep", test::nestedXml (65), false },
        { "5000 deep", deepText, false },
        { "64 deep in UTF-16", test::nestedXml (64), true, 64, true },
        { "65 deep in UTF-16", test::nestedXml (65), false, 0, true },
        { "63 deep around a self-closing element", repeated ("<a>", 63) + "<b x='1'/>" + repeated ("</a>", 63), true, 64 },
        { "64 deep around a self-closing element", repeated ("<a>", 64) + "<b x='1'/>" + repeated ("</a>", 64), false },
        { "5000 self-closing elements side by side", "<r>" + repeated ("<b x=\"1\" />", deep) + "</r>", true, 2 },

        // Nesting that is none: not counted.
        { "deep in a comment", "<r><!--" + deepText + "--></r>", true, 1 },
        { "deep in a comment before the root", "<!--" + deepText + "-->\n<r/>", true, 1 },
        { "deep in CDATA", "<r><![CDATA[" + deepText + "]]></r>", true, 1 },
        { "500 deep in an attribute value", "<r v=\"" + test::escapedXml (test::nestedXml (500)) + "\"/>", true, 1 },
        { "deep in text", "<r>" + test::escapedXml (deepText) + "</r>", true, 1 },

        // Cut short.
        { "cut short after the innermost element", test::nestedXml (10).dropLastCharacters (4), false },
        { "cut short inside a tag", "<r><a b=\"1", false },
        { "cut short inside a comment", "<r><!-- x -", false },
        { "cut short inside CDATA", "<r><![CDATA[ x ]]", false },

        // Document types and processing instructions.
        { "document type with an entity of elements",
          "<!DOCTYPE r [<!ENTITY e \"" + deepText + "\">]><r>&e;</r>", false },
        { "document type alone", "<!DOCTYPE r><r/>", false },
        { "document type inside the root", "<r><!DOCTYPE r></r>", false },
        { "processing instruction inside the root, then text", "<r><?x?> 9</r>", false },
        { "processing instructions before the root", "<?xml version=\"1.0\"?><?other x?>\n<r/>", true, 1 },

        // Code points as JUCE decodes them.
        // (\300\274 are the bytes C0 BC.)
        { "over-long '<' (C0 BC) opens an element", bytesOf ("<r>\300\274b/></r>"), true, 2 },
        { "over-long '<' 5000 deep", "<r>" + repeated ("\300\274a>", deep) + repeated ("</a>", deep) + "</r>", false },
        { "a byte that is no UTF-8", bytesOf ("<r>\xff</r>"), false, 1, false, true },
        { "a sequence cut short", bytesOf ("<r>\xc3</r>"), false, 1, false, true },
        { "a lone continuation byte", bytesOf ("<r>\x80</r>"), false, 1, false, true },
        { "a five-byte sequence", bytesOf ("<r>\xf8\x80\x80\x80\xbc</r>"), false, 1, false, true },
        { "over-long zero", bytesOf ("<r>\xc0\x80</r>"), false },
        // An over-long encoding takes more bytes than the code point needs: the whole text is
        // checked all the same, also past the root.
        { "a sequence cut short at the end, behind over-long encodings",
          "<r>" + repeated ("\xc1\x81", 7) + bytesOf ("\xf1"), false, 1, false, false },
        { "a byte that is no UTF-8 after the root, behind over-long encodings",
          "<r/>" + repeated ("\xc1\x81", 7) + bytesOf ("\xff"), false, 1, false, true },

        // References.
        { "references in their plain forms",
          "<r a=\"&amp;&lt;&#60;&#x3C;&quot;&apos;&gt;&#000000000060;&#x0000003c;\">&amp;&LT;&#60;&#x3c;&unknown;</r>", true, 1 },
        { "a reference read up to a far ';'", "<r><a>&x</a>;</r>", false },
        { "5000 references read up to a far ';'", "<r>" + repeated ("<a>&x</a>;", deep) + "</r>", false },
        { "a reference whose name holds elements", "<r>&" + deepText + ";</r>", false },
        { "a reference in a value read up to a far ';'", "<r a=\"&x\"/><b>;</b>", false },
        { "13 decimal digits", "<r>&#1234567890123;</r>", false },
        { "9 hex digits", "<r>&#x123456789;</r>", false },
        { "no digits", "<r>&#;</r>", false },
        { "no hex digits", "<r>&#x;</r>", false },
        { "no name", "<r>&;</r>", false },
        { "a bare '&'", "<r>a & b</r>", false },

        // What takes JUCE's parser time that grows with the square of its size.
        { "an attribute value of 100 000 references", "<r a=\"" + repeated ("&amp;", 100000) + "\"/>", false },
        { "5000 deep in an attribute value: 20 000 references", "<r v=\"" + test::escapedXml (deepText) + "\"/>", false },
        { "a long attribute value with a few references", "<r a=\"" + repeated ("x", 1000000) + "&amp;&lt;&gt;\"/>", true, 1 },
        { "text of 100 000 references", "<r>" + repeated ("&amp;x", 100000) + "</r>", true, 1 },
        { "1024 distinct names", "<r>" + distinctElements (1023) + "</r>", true, 2 },
        { "1025 distinct names", "<r>" + distinctElements (1024) + "</r>", false },
        { "1025 distinct names of attributes", "<r" + distinctAttributes (1024) + "/>", false },

        // Tags and attributes.
        { "unquoted attribute value", "<r a=1/>", false },
        { "'<' in an attribute value", "<r a=\"<\"/>", false },
        { "a name that is no name", bytesOf ("<r><\xc3\xa9/></r>"), false },
        { "space before the name", "<r>< a/></r>", false },
        { "an end tag first", "</r>", false },
        { "what follows the root is not read", "<r/>" + test::nestedXml (deep).dropLastCharacters (4) + "<?x?> 9", true, 1 },

        // The program's own texts, as written and behind a prologue.
        { "ORVANTEL's state", own.state, true },
        { "ORVANTEL's state behind a prologue", withPrologue (own.state), true },
        { "a hosted plug-in's state", own.hostedState, true },
        { "a hosted plug-in's state behind a prologue", withPrologue (own.hostedState), true },
        { "the list file", own.listFile, true },
        { "the list file behind a prologue", withPrologue (own.listFile), true },
        { "the settings file", own.settingsFile, true },
        { "the settings file behind a prologue", withPrologue (own.settingsFile), true },
        { "a theme file", own.themeFile, true },
        { "a theme file behind a prologue", withPrologue (own.themeFile), true },
        { "a reply of the scanner", own.scannerReply, true },
        { "a reply of the scanner behind a prologue", withPrologue (own.scannerReply), true },
    };

    const auto file = home.home().getChildFile ("case.xml");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto& text = c.text;
        const auto bytes = c.utf16 ? utf16WithMark (text) : juce::MemoryBlock (text.toRawUTF8(), std::strlen (text.toRawUTF8()));
        const auto block = test::xmlBlock (text);
        EXPECT_EQ (ov::isSafeXmlText (text), c.passes);
        EXPECT_EQ (ov::isSafeXmlFileContent (bytes.getData(), bytes.getSize()), c.passes);
        EXPECT_EQ (ov::isSafeXmlBlock (block.getData(), block.getSize()), c.passes);

        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        std::unique_ptr<juce::XmlElement> fromText, fromFile;
        ASSERT_TRUE (test::runOnSmallStack ([&] {
            fromText = ov::parseXmlText (text);
            fromFile = ov::readXmlFile (file, (size_t) 64 << 20);
        })) << "the parser never ended";

        EXPECT_EQ (fromText != nullptr, c.passes);
        EXPECT_EQ (fromFile != nullptr, c.fileReads.value_or (c.passes));
        for (auto* xml : { fromText.get(), fromFile.get() })
        {
            if (xml == nullptr)
                continue;
            EXPECT_LE (depthOf (*xml), ov::maxXmlNesting);
            if (c.depth > 0)
            {
                EXPECT_EQ (depthOf (*xml), c.depth);
            }
        }
        if (fromText != nullptr && fromFile != nullptr)
        {
            EXPECT_TRUE (fromText->isEquivalentTo (fromFile.get(), false));
        }
    }
}
