// Theme files in the user's Documents folder: writing, reading, listing, applying, restoring and
// showing the folder, through real files in a temporary HOME.
#include "tests/gui/FakeOpener.h"
#include "tests/gui/GuiTest.h"
#include "tests/gui/Watchdog.h"
#include "tests/helpers/XmlTesting.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using ThemeFiles = gui::Test;

// Eight opaque colours, one per palette key, each different from the built-in colour of the same
// key, so a palette restored from a file can be told apart from one that fell back to the built-in
// theme.
const std::array<juce::Colour, 8> nightColours { juce::Colour (0xff102030), juce::Colour (0xff203040),
                                                 juce::Colour (0xff304050), juce::Colour (0xffa0b0c0),
                                                 juce::Colour (0xffb0c0d0), juce::Colour (0xfff0f0f0),
                                                 juce::Colour (0xff708090), juce::Colour (0xff8090a0) };

// Builds the smallest theme document: an XML declaration and one self-closing root element. For
// example, themeXml ("a=\"1\"") gives the declaration, a newline and <QFTEMA a="1"/>. The tag can
// be changed to test how the root name is checked.
juce::String themeXml (const juce::String& attributes, const juce::String& tag = "QFTEMA")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + tag + " " + attributes + "/>\n";
}

// Writes one key="#RRGGBB" attribute per palette key, each followed by a space so the result can
// go straight before "/>" or ">". leaveOut drops that one index; the default of -1 matches no
// index, so all eight are written.
juce::String colourAttributes (const std::array<juce::Colour, 8>& colours, int leaveOut = -1)
{
    juce::String text;
    for (size_t i = 0; i < colours.size(); ++i)
        if ((int) i != leaveOut)
            text << ui::paletteKeys[i].key << "=\"#" << colours[i].toDisplayString (false) << "\" ";
    return text;
}

// Creates the parent folder first, because the themes folder does not exist when a test starts.
// The text is written as 8-bit bytes with no byte-order mark. A failed write is recorded as a
// failed expectation, and the file is still returned.
juce::File writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
    return file;
}

// Writes a theme the way the theme editor names its files.
juce::File saveTheme (const juce::String& typedName, const std::array<juce::Colour, 8>& colours)
{
    // Trims and filters the typed name first, then uses the result both as the file's stem and as
    // the name stored inside it. For example, "#  x" becomes "  x" and is saved as "  x.qftema".
    const auto name = sanitiseThemeName (typedName);
    const auto file = themeFileNamed (name + ".qftema");
    EXPECT_TRUE (writeThemeFile ({ name, colours }, file)) << typedName;
    return file;
}

// Puts the palette back to the built-in colours and clears the remembered file name, but leaves
// the stored setting alone. A later loadThemeFromSettings then has only the setting to restore
// from.
void resetPalette()
{
    ui::Palette::setColours (ui::builtInColours());
    currentThemeFileName() = {};
}
}

TEST (ThemeFilesInAFreshModule, PaletteStartsAsTheBuiltInTheme)
{
    // In the parent process the test only reruns itself in a fresh child process, so no earlier
    // test has touched the palette's static state. It passes if the child passes.
    if (! test::isChildProcess())
    {
        EXPECT_TRUE (test::runInFreshProcess ("ThemeFilesInAFreshModule.*", {}));
        return;
    }
    // A generation of 0 means nothing in this process has set the palette yet.
    EXPECT_EQ (ui::Palette::generation.load(), 0);
    EXPECT_TRUE (currentThemeFileName().isEmpty());
    const juce::uint32 expected[] { 0xff0c1112, 0xff131a1b, 0xff1f2a2b, 0xff3cc8b4,
                                    0xffd9c9a3, 0xffe9e4d8, 0xff82908f, 0xff82908f };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (gui::hex (ui::Palette::colour (i)), gui::hex (juce::Colour (expected[i]))) << ui::paletteKeys[(size_t) i].key;
    EXPECT_EQ (gui::hex (ui::Palette::warning), "ffff6a4d");
    // placa reads the same as the third built-in key, while warning is not one of the eight keys
    // and has its own value.
    EXPECT_EQ (gui::hex (ui::Palette::placa), "ff1f2a2b");
}

TEST_F (ThemeFiles, KeyLabelsInBothLanguages)
{
    const char* english[] { "Background", "Panel", "Plates", "Accent", "Highlight", "Text", "Labels", "Secondary" };
    const char* spanish[] { "Fondo", "Panel", "Placas", "Acento", "Destacado", "Texto", "R\xc3\xb3tulos", "Secundario" };
    for (int i = 0; i < 8; ++i)
    {
        // The language is switched back and forth for each index, so every label is checked in
        // both languages. The loop ends with English turned off.
        language.setEnglish (true);
        EXPECT_EQ (ui::paletteKeyLabel (i), english[i]);
        language.setEnglish (false);
        // The Spanish literals hold UTF-8 bytes, so they are converted with fromUTF8 before being
        // compared.
        EXPECT_EQ (ui::paletteKeyLabel (i), juce::String::fromUTF8 (spanish[i]));
    }
}

TEST_F (ThemeFiles, ThemesFolderIsInDocuments)
{
    // The folder lies under the fixture's temporary home, and asking for it does not create it.
    EXPECT_EQ (getThemesFolder(), home.home().getChildFile ("Documents/Quimerafonte/Temas"));
    EXPECT_FALSE (getThemesFolder().exists());
    // A name is joined to the folder as it is, even one that reads as a home path.
    EXPECT_EQ (themeFileNamed ("~abc.qftema").getParentDirectory(), getThemesFolder());
    EXPECT_EQ (themeFileNamed ("~abc.qftema").getFileName(), "~abc.qftema");
}

TEST_F (ThemeFiles, WritesExactlyThisTextAndReadsItBack)
{
    const auto file = getThemesFolder().getChildFile ("Noche.qftema");
    // The name holds <, >, & and double quotes, so the expected text below checks how each one is
    // escaped.
    const ui::Theme theme { "Noche <azul> & \"gris\"", nightColours };
    ASSERT_TRUE (writeThemeFile (theme, file));

    // The writer's exact layout: CRLF line endings, a blank line after the declaration, version
    // before nombre, attributes wrapped with an eight-space indent, and lower-case hex digits.
    // colourAttributes writes upper case, so the reader accepts both.
    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<QFTEMA version=\"1\" nombre=\"Noche &lt;azul&gt; &amp; &quot;gris&quot;\"\r\n"
        "        fondo=\"#102030\" panel=\"#203040\" placa=\"#304050\" acento=\"#a0b0c0\"\r\n"
        "        destacado=\"#b0c0d0\" texto=\"#f0f0f0\" rotulos=\"#708090\" secundario=\"#8090a0\"/>\r\n";
    juce::MemoryBlock bytes;
    // The raw bytes are compared rather than text read through JUCE, so line endings and escapes
    // are checked exactly as they sit on disk.
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), expected);

    const auto back = readThemeFile (file);
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->name, theme.name);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (gui::hex (back->colours[i]), gui::hex (theme.colours[i]));

    // Alpha is not stored: colours always read back opaque. A file of that name is replaced.
    auto translucent = theme;
    // Only the alpha byte differs from the stored colour.
    translucent.colours[0] = juce::Colour (0x80102030);
    ASSERT_TRUE (writeThemeFile (translucent, file));
    EXPECT_EQ (gui::hex (readThemeFile (file)->colours[0]), "ff102030");

    // A file that cannot be written is reported.
    writeText (getThemesFolder().getChildFile ("blocked"), "a file, not a folder");
    // "blocked" is a regular file, so a path beneath it cannot be created and the write must
    // return false.
    EXPECT_FALSE (writeThemeFile (theme, getThemesFolder().getChildFile ("blocked/x.qftema")));

    // ... as is a folder where the file belongs, and nothing is left beside it.
    const auto inTheWay = getThemesFolder().getChildFile ("Carpeta.qftema");
    // A folder with content now stands where the theme file would go.
    ASSERT_TRUE (inTheWay.getChildFile ("dentro").create());
    EXPECT_FALSE (writeThemeFile (theme, inTheWay));
    // Only the three entries made above remain, so the failed write left no extra file in the
    // folder.
    EXPECT_EQ (gui::entriesOf (getThemesFolder()), "Carpeta.qftema|Noche.qftema|blocked");
    EXPECT_TRUE (inTheWay.getChildFile ("dentro").existsAsFile());
}

// The cases show the colour format: exactly six hex digits in any case, one optional leading '#',
// and white space trimmed only from the ends. Eight digits, a 0x prefix, a doubled '#', an inner
// space, a non-hex digit or empty text all give no colour.
TEST_F (ThemeFiles, ColourTexts)
{
    struct Case
    {
        const char* text;
        std::optional<juce::uint32> colour;
    };
    const Case cases[] {
        { "#0c1112", 0xff0c1112 },
        { "#ABCDEF", 0xffabcdef },
        { "abcdef", 0xffabcdef },
        { "  #aBcDeF \t", 0xffabcdef },
        { "\n123456\n", 0xff123456 },
        { "#000000", 0xff000000 },
        { "#12345", std::nullopt },
        { "#1234567", std::nullopt },
        { "##123456", std::nullopt },
        { "#ff123456", std::nullopt },
        { "0x123456", std::nullopt },
        { "#12345g", std::nullopt },
        { "", std::nullopt },
        { "#", std::nullopt },
        { "# 123456", std::nullopt },
        { "12 3456", std::nullopt },
    };
    for (auto& c : cases)
    {
        const auto colour = parseThemeColour (c.text);
        // ASSERT stops the loop before the value is dereferenced when presence does not match.
        ASSERT_EQ (colour.has_value(), c.colour.has_value()) << "\"" << c.text << "\"";
        if (colour)
        {
            EXPECT_EQ (gui::hex (*colour), gui::hex (juce::Colour (*c.colour))) << c.text;
        }
    }
}

TEST_F (ThemeFiles, NameRule)
{
    // One character over the 60-character limit, so it is cut to 60.
    const juce::String sixtyOne = juce::String::repeatedString ("n", 61);
    struct Case
    {
        juce::String typed, expected;
    };
    // Traced from the cases: outer white space is trimmed first, then the listed punctuation is
    // removed and trailing dots are dropped, and only then is the name cut to 60. So "#  x" keeps
    // its two spaces, and the 61-character name ending ".x" is cut to end in ".".
    const Case cases[] {
        { "  Noche azul  ", "Noche azul" },
        { " Noche/azul. ", "Nocheazul" },
        { "#  x", "  x" }, // white space after a removed first character stays
        { "Noche, azul", "Noche azul" },
        { "tema...", "tema" },
        { "a:b?c*d|e<f>g\"h\\i@j;k^l", "abcdefghijkl" },
        { "...", "" },
        { "~abc", "~abc" },
        { sixtyOne, sixtyOne.substring (0, 60) },
        { juce::String::repeatedString ("n", 59) + ".x", juce::String::repeatedString ("n", 59) + "." },
    };
    for (auto& c : cases)
        EXPECT_EQ (sanitiseThemeName (c.typed), c.expected) << "\"" << c.typed << "\"";
}

TEST_F (ThemeFiles, WhatReadsAsATheme)
{
    // All eight colour attributes. Each case below reads back these colours when it reads at all.
    const auto all = colourAttributes (nightColours);
    const juce::String seventy = juce::String::repeatedString ("x", 70);
    struct Case
    {
        const char* what;
        juce::String text;
        std::optional<juce::String> name;
    };
    // The cases show that the root name is matched ignoring case, version and extra attributes or
    // children are ignored, a missing nombre falls back to the file's stem, and a long nombre is
    // cut to 60. Key names must match case, and one bad or missing colour refuses the whole file.
    std::vector<Case> cases {
        { "a whole theme", themeXml ("version=\"1\" nombre=\"Uno\" " + all), juce::String ("Uno") },
        { "lower-case root", themeXml ("nombre=\"Dos\" " + all, "qftema"), juce::String ("Dos") },
        { "mixed-case root", themeXml ("nombre=\"Dos\" " + all, "QfTema"), juce::String ("Dos") },
        { "another root", themeXml ("nombre=\"Tres\" " + all, "TEMA"), std::nullopt },
        { "no nombre", themeXml (all), juce::String ("file") },
        { "empty nombre", themeXml ("nombre=\"\" " + all), juce::String() },
        { "nombre of 70", themeXml ("nombre=\"" + seventy + "\" " + all), seventy.substring (0, 60) },
        { "any version", themeXml ("version=\"zzz\" nombre=\"V\" " + all), juce::String ("V") },
        { "other attributes and children",
          "<QFTEMA nombre=\"C\" otro=\"1\" " + all + "><HIJO/>texto</QFTEMA>", juce::String ("C") },
        { "a key in another case", themeXml (all.replace ("acento=", "Acento=")), std::nullopt },
        { "a key that is no colour", themeXml (all.replace ("#A0B0C0", "#A0B0C")), std::nullopt },
        { "no XML", "not a theme", std::nullopt },
        { "empty", "", std::nullopt },
        { "UTF-16 with its mark", {}, juce::String::fromUTF8 ("\xc3\x9cn\xc3\xaf") },
    };
    // Eight more cases, each leaving out a different key.
    for (int i = 0; i < 8; ++i)
        cases.push_back ({ "a missing key", themeXml (colourAttributes (nightColours, i)), std::nullopt });

    for (auto& c : cases)
    {
        // Every case reuses this path, which is why the "no nombre" case expects the name "file".
        const auto file = getThemesFolder().getChildFile ("file.qftema");
        if (juce::String (c.what).startsWith ("UTF-16"))
        {
            file.getParentDirectory().createDirectory();
            // Written as UTF-16 with a byte-order mark, so the reader has to detect the encoding
            // from that mark. The case's own text is left empty for this reason.
            ASSERT_TRUE (file.replaceWithText (themeXml (juce::String::fromUTF8 ("nombre=\"\xc3\x9cn\xc3\xaf\" ") + all),
                                               true, true, nullptr));
        }
        else
        {
            writeText (file, c.text);
        }
        const auto theme = readThemeFile (file);
        ASSERT_EQ (theme.has_value(), c.name.has_value()) << c.what;
        if (theme)
        {
            EXPECT_EQ (theme->name, *c.name) << c.what;
            for (size_t k = 0; k < 8; ++k)
                EXPECT_EQ (gui::hex (theme->colours[k]), gui::hex (nightColours[k])) << c.what;
        }
    }
    // A path with no file behind it reads as none.
    EXPECT_FALSE (readThemeFile (getThemesFolder().getChildFile ("missing.qftema")).has_value());
}

TEST_F (ThemeFiles, SizeLimitIs65536Bytes)
{
    // The body is ASCII, so its UTF-8 byte count equals its length on disk.
    const auto body = themeXml ("nombre=\"Grande\" " + colourAttributes (nightColours));
    for (int size : { 65535, 65536, 65537, 200000 })
    {
        // Spaces after the root element pad the file to exactly size bytes. For example, 65536
        // gives the body followed by 65536 minus the body's bytes of spaces.
        const auto file = writeText (getThemesFolder().getChildFile ("big.qftema"),
                                     body + juce::String::repeatedString (" ", size - (int) body.getNumBytesAsUTF8()));
        // Confirms the padding arithmetic before the limit is judged: 65536 bytes still reads and
        // 65537 does not.
        ASSERT_EQ (file.getSize(), size);
        EXPECT_EQ (readThemeFile (file).has_value(), size <= 65536) << size;
    }
}

TEST_F (ThemeFiles, FilesThatWouldBlockOrNeverEndReadAsNone)
{
    const auto folder = getThemesFolder();
    folder.createDirectory();
    const auto fifo = folder.getChildFile ("fifo");
    // A named pipe with no writer. The first document below points its document type at this name.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const auto all = colourAttributes (nightColours);
    const auto systemFifo = writeText (folder.getChildFile ("system.qftema"),
                                       "<?xml version=\"1.0\"?>\n<!DOCTYPE QFTEMA SYSTEM \"fifo\">\n"
                                       "<QFTEMA nombre=\"&x;\" "
                                           + all + "/>\n");
    // Nested entities: JUCE 7.0.5 never finishes expanding these, even from text in memory.
    const juce::String entities = "<!DOCTYPE a [ <!ENTITY a0 \"x\"> <!ENTITY a1 \"&a0;&a0;&a0;&a0;&a0;\"> ]><a b=\"&a1;\"/>";
    const auto nested = writeText (folder.getChildFile ("entities.qftema"), entities);
    // Same SYSTEM reference, but with a lower-case doctype keyword and no XML declaration.
    const auto lowerCase = writeText (folder.getChildFile ("lower.qftema"),
                                      "<!doctype QFTEMA SYSTEM \"fifo\"><QFTEMA nombre=\"l\" " + all + "/>");
    const auto fifoTheme = folder.getChildFile ("pipe.qftema");
    // The theme file itself is a pipe, so opening it for reading would wait for a writer.
    ASSERT_EQ (mkfifo (fifoTheme.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zeroLink = folder.getChildFile ("zero.qftema");
    ASSERT_TRUE (zeroLink.getParentDirectory().exists());
    // A link to /dev/zero: a file that never ends.
    ASSERT_EQ (symlink ("/dev/zero", zeroLink.getFullPathName().toRawUTF8()), 0);
    const auto directory = folder.getChildFile ("folder.qftema");
    ASSERT_TRUE (directory.createDirectory());

    // The document type itself is what is refused, whatever else the file holds.
    const auto good = writeText (folder.getChildFile ("good.qftema"), themeXml ("nombre=\"Bien\" " + all));
    // An ordinary theme in the same folder still reads, so the refusals below come from each
    // file's own content or kind.
    ASSERT_TRUE (readThemeFile (good).has_value());

    const auto generation = ui::Palette::generation.load();
    for (auto& file : { systemFifo, nested, lowerCase, fifoTheme, zeroLink, directory })
    {
        // A Watchdog is set up with the hang timeout and a label naming the file for each pair of
        // calls. This ties a read that never returns to the file that caused it.
        const gui::Watchdog watchdog (test::hangTimeoutMs, ("reading " + file.getFileName()).toStdString());
        EXPECT_FALSE (readThemeFile (file).has_value()) << file.getFileName();
        // Applying goes through the same reader, so it must refuse each file too.
        EXPECT_FALSE (applyThemeFile (appSettings, file)) << file.getFileName();
    }
    EXPECT_EQ (ui::Palette::generation.load(), generation);
    EXPECT_TRUE (currentThemeFileName().isEmpty());
    EXPECT_EQ (gui::hex (ui::Palette::fondo), "ff0c1112");
    // Nothing was stored. applyBuiltInTheme, by contrast, writes the key with an empty value.
    EXPECT_TRUE (storedSetting ("temaPropio").isEmpty());
    EXPECT_FALSE (AppSettings::openFile()->containsKey ("temaPropio"));
}

// A theme file nested as deep as its 64 KiB allow (9 000 elements, more than a thread's stack on
// Windows takes): read on a stack as small as that, it reads as none, and is neither applied nor
// restored from the settings, while a good theme beside it reads.
TEST_F (ThemeFiles, AFileNestedTooDeepReadsAsNone)
{
    const auto all = colourAttributes (nightColours);
    // 9000 nested elements inside an otherwise complete theme.
    const auto deep = writeText (getThemesFolder().getChildFile ("deep.qftema"),
                                 "<QFTEMA nombre=\"Hondo\" " + all + ">" + test::nestedXml (9000) + "</QFTEMA>");
    // Stays within the size limit, so the file is refused for its depth and not its size.
    ASSERT_LE (deep.getSize(), 65536);
    const auto good = writeText (getThemesFolder().getChildFile ("good.qftema"), themeXml ("nombre=\"Bien\" " + all));

    const auto generation = ui::Palette::generation.load();
    std::optional<ui::Theme> fromGood, fromDeep;
    // Starts as true, so a lambda that never reaches the apply call cannot pass as a refusal.
    bool applied = true;
    ASSERT_TRUE (test::runOnSmallStack ([&] {
        // The good file is read on the same small stack first, showing that the small stack alone
        // does not make a read fail.
        fromGood = readThemeFile (good);
        fromDeep = readThemeFile (deep);
        // Applying is done while holding the message-manager lock, because the lambda may not run
        // on the message thread.
        const juce::MessageManagerLock messageThread;
        applied = applyThemeFile (appSettings, deep);
    }));
    EXPECT_TRUE (fromGood.has_value());
    EXPECT_FALSE (fromDeep.has_value());
    EXPECT_FALSE (applied);
    EXPECT_EQ (ui::Palette::generation.load(), generation);
    EXPECT_TRUE (currentThemeFileName().isEmpty());

    // Remembered by name (the user's own file of that name was good once).
    storeThemeFileName (appSettings, "deep.qftema");
    // The stored name points at the deep file, so restoring must read it, refuse it, and leave the
    // built-in palette in place.
    ASSERT_TRUE (test::runOnSmallStack ([&] {
        const juce::MessageManagerLock messageThread;
        loadThemeFromSettings (appSettings);
    }));
    EXPECT_TRUE (currentThemeFileName().isEmpty());
    EXPECT_EQ (gui::hex (ui::Palette::fondo), "ff0c1112");
}

TEST_F (ThemeFiles, ApplyingCountsGenerationsAndRemembersTheFileName)
{
    const auto file = saveTheme ("Noche", nightColours);
    auto generation = ui::Palette::generation.load();

    // Each successful apply raises the generation by exactly one. The pre-increment in the next
    // check moves the local count along with it.
    ASSERT_TRUE (applyThemeFile (appSettings, file));
    EXPECT_EQ (ui::Palette::generation.load(), ++generation);
    EXPECT_EQ (currentThemeFileName(), "Noche.qftema");
    EXPECT_EQ (storedSetting ("temaPropio"), "Noche.qftema");
    EXPECT_EQ (ui::Palette::colours(), nightColours);
    // The theme's name is the file name without its extension.
    EXPECT_EQ (themeFromPalette().name, "Noche");
    EXPECT_EQ (themeFromPalette().colours, nightColours);

    // Live edits change colours only; a file that does not read changes nothing.
    ui::Palette::acento = juce::Colour (0xff00ff00);
    EXPECT_EQ (ui::Palette::generation.load(), generation);
    // A missing file changes neither the live edit nor the remembered name.
    EXPECT_FALSE (applyThemeFile (appSettings, getThemesFolder().getChildFile ("missing.qftema")));
    EXPECT_EQ (ui::Palette::generation.load(), generation);
    EXPECT_EQ (gui::hex (ui::Palette::acento), "ff00ff00");
    EXPECT_EQ (currentThemeFileName(), "Noche.qftema");

    // The built-in theme also counts as a generation, and it stores the key with an empty value
    // instead of removing it.
    applyBuiltInTheme (appSettings);
    EXPECT_EQ (ui::Palette::generation.load(), ++generation);
    EXPECT_TRUE (currentThemeFileName().isEmpty());
    EXPECT_EQ (ui::Palette::colours(), ui::builtInColours());
    EXPECT_TRUE (AppSettings::openFile()->containsKey ("temaPropio"));
    EXPECT_TRUE (storedSetting ("temaPropio").isEmpty());
    EXPECT_TRUE (themeFromPalette().name.isEmpty());

    // The empty choice restores the built-in theme, and counts too.
    ui::Palette::fondo = juce::Colour (0xff123456);
    // An empty stored choice restores the built-in colours, which undoes the direct edit to fondo
    // above.
    loadThemeFromSettings (appSettings);
    EXPECT_EQ (ui::Palette::generation.load(), ++generation);
    EXPECT_EQ (ui::Palette::colours(), ui::builtInColours());

    // A name without an extension keeps all of it.
    currentThemeFileName() = "sin extension";
    EXPECT_EQ (themeFromPalette().name, "sin extension");
    // Only the last extension is removed, so "a.b.qftema" gives "a.b".
    currentThemeFileName() = "a.b.qftema";
    EXPECT_EQ (themeFromPalette().name, "a.b");
}

TEST_F (ThemeFiles, RestoresEveryPlainFileNameOfTheFolder)
{
    const juce::String sixty = juce::String::repeatedString ("m", 60);
    // Saved by the theme editor, or chosen from the menu among the user's own files.
    const juce::File restorable[] {
        // A 60-character name, a leading tilde and leading spaces all come from the sanitiser. The
        // comma name cannot come from the sanitiser, because it removes commas, so it stands for a
        // file picked from the menu.
        saveTheme (sixty, nightColours),
        saveTheme ("~abc", nightColours),
        saveTheme ("#  x", nightColours),
        writeText (themeFileNamed ("Noche, azul.qftema"), themeXml ("nombre=\"N\" " + colourAttributes (nightColours))),
    };
    EXPECT_EQ (restorable[0].getFileName(), sixty + ".qftema");
    EXPECT_EQ (restorable[2].getFileName(), "  x.qftema");

    for (auto& file : restorable)
    {
        // Applying stores the file name. resetPalette then clears everything except that setting,
        // so the restore below depends on the stored name alone.
        ASSERT_TRUE (applyThemeFile (appSettings, file)) << file.getFileName();
        resetPalette();
        const auto generation = ui::Palette::generation.load();
        loadThemeFromSettings (appSettings);
        EXPECT_EQ (currentThemeFileName(), file.getFileName());
        EXPECT_EQ (ui::Palette::colours(), nightColours) << file.getFileName();
        // Restoring is a single palette change, so it raises the generation by one.
        EXPECT_EQ (ui::Palette::generation.load(), generation + 1);
    }
    // The tilde name was used as a plain name in the folder and was not turned into a path under
    // home.
    EXPECT_FALSE (home.home().getChildFile ("abc.qftema").exists());
}

TEST_F (ThemeFiles, RestoresNothingOutsideTheFolder)
{
    // Readable themes beside and above the themes folder, and in the home folder.
    const auto theme = themeXml ("nombre=\"Fuera\" " + colourAttributes (nightColours));
    // Readable copies sit above the folder, in home and in the folder itself. A stored value that
    // resolved outside the folder would therefore find a real theme.
    writeText (getThemesFolder().getParentDirectory().getChildFile ("x.qftema"), theme);
    writeText (home.home().getChildFile ("x.qftema"), theme);
    writeText (themeFileNamed ("x.qftema"), theme);
    // Shows the copy in the folder is readable, so each fallback below comes from the stored value
    // and not from the file.
    ASSERT_TRUE (applyThemeFile (appSettings, themeFileNamed ("x.qftema")));

    // Relative climbs, an absolute path, a tilde path, a subfolder path, a backslash climb, a
    // missing name, "." and "..".
    for (juce::String stored : { juce::String ("../x.qftema"), home.home().getChildFile ("x.qftema").getFullPathName(),
                                 juce::String ("~/x.qftema"), juce::String ("Temas/x.qftema"), juce::String ("..\\x.qftema"),
                                 juce::String ("missing.qftema"), juce::String ("."), juce::String ("..") })
    {
        storeThemeFileName (appSettings, stored);
        ui::Palette::setColours (nightColours);
        // Sets up the state as if x.qftema had been applied, so a fallback visibly changes the
        // palette and the name.
        currentThemeFileName() = "x.qftema";
        const auto generation = ui::Palette::generation.load();
        loadThemeFromSettings (appSettings);
        EXPECT_EQ (ui::Palette::colours(), ui::builtInColours()) << stored;
        EXPECT_TRUE (currentThemeFileName().isEmpty()) << stored;
        // The stored value is left exactly as it was and is not cleared.
        EXPECT_EQ (storedSetting ("temaPropio"), stored);
        EXPECT_EQ (ui::Palette::generation.load(), generation + 1);
    }
}

TEST_F (ThemeFiles, ListsTheFolderInNaturalOrder)
{
    // The folder does not exist yet, and listing it gives nothing.
    EXPECT_TRUE (listThemeFiles().isEmpty());

    const auto theme = themeXml (colourAttributes (nightColours));
    for (auto* name : { "b.qftema", "A.qftema", "10.qftema", "2.qftema", "tema 10.qftema", "Tema 9.qftema",
                        ".oculto.qftema", "notas.txt", "x.QFTEMA", "x.qftema.bak" })
        writeText (themeFileNamed (name), theme);
    // Themes in a subfolder and a folder named like a theme are not listed.
    writeText (getThemesFolder().getChildFile ("sub/c.qftema"), theme);
    getThemesFolder().getChildFile ("carpeta.qftema").createDirectory();

    juce::StringArray names;
    // Hidden files are listed, .txt and .bak files are not, and the extension matches in any case.
    // Digits sort by value (2 before 10) and letters ignore case (A before b, Tema 9 before tema
    // 10).
    for (auto& file : listThemeFiles())
        names.add (file.getFileName());
    // JUCE's wildcards ignore case, on Linux too.
    EXPECT_EQ (names.joinIntoString ("|"),
               ".oculto.qftema|2.qftema|10.qftema|A.qftema|b.qftema|Tema 9.qftema|tema 10.qftema|x.QFTEMA");

    EXPECT_TRUE (compareThemeFiles (juce::File ("/t/2.qftema"), juce::File ("/t/10.qftema")));
    EXPECT_FALSE (compareThemeFiles (juce::File ("/t/10.qftema"), juce::File ("/t/2.qftema")));
    // "a" does not sort before "A", so the comparison treats names that differ only in case as
    // equal.
    EXPECT_FALSE (compareThemeFiles (juce::File ("/t/a.qftema"), juce::File ("/t/A.qftema")));
}

TEST_F (ThemeFiles, OpensTheFolderWithThePathAsItsOwnArgument)
{
    // A home folder whose name a shell would expand.
    const auto base = home.home().getChildFile ("base");
    // The folder name holds quotes and two kinds of command substitution. If the path passed
    // through a shell, files p or q would be created.
    const auto oddHome = base.getChildFile ("a \"b\" $(touch p) `touch q`");
    ASSERT_TRUE (oddHome.createDirectory());
    const test::ScopedVariable homeVariable ("HOME", oddHome.getFullPathName());
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    // The working directory is moved to base, where a shell's touch with a relative path would
    // leave its file.
    const test::ScopedWorkingDirectory inBase (base);

    const gui::FakeFolderOpener fakeOpener (home.home());
    const auto& log = fakeOpener.log;

    const auto folder = getThemesFolder();
    EXPECT_EQ (folder, oddHome.getChildFile ("Documents/Quimerafonte/Temas"));
    EXPECT_FALSE (folder.exists());

    // Opening creates the folder first, so there is something to show.
    openThemesFolder();
    EXPECT_TRUE (folder.isDirectory());
    // The fake opener's log appears later, so messages are pumped until it exists.
    ASSERT_TRUE (gui::pumpUntil ([&] { return log.existsAsFile(); }));
    // The log holds 1 and then the folder's full path, which shows the path arrived as one
    // argument, unchanged.
    EXPECT_EQ (log.loadFileAsString(), "1\n" + folder.getFullPathName() + "\n");

    // Each place a stray touch could have written to, including the starting working directory.
    for (auto& place : { base, oddHome, home.home(), workingDirectory })
    {
        EXPECT_FALSE (place.getChildFile ("p").exists()) << place.getFullPathName();
        EXPECT_FALSE (place.getChildFile ("q").exists()) << place.getFullPathName();
    }
    // The opener's child process has been reaped, and none is left as a zombie.
    EXPECT_TRUE (gui::pumpUntil ([] { return gui::zombieChildren() == 0; }));

    // The opener is replaceable, and it is not called without a folder to show.
    juce::Array<juce::File> opened;
    auto& opener = themesFolderOpener();
    // A copy of the system opener is kept so it can be put back for the tests that follow.
    const auto systemOpener = opener;
    opener = [&] (const juce::File& f) { opened.add (f); };
    openThemesFolder();
    // The folder now exists, so the replacement is called once, with that folder.
    EXPECT_EQ (opened, juce::Array<juce::File> { folder });
    opener = systemOpener;
}
