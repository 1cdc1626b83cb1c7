// The settings file and the two-language texts.
#include "engine/AppSettings.h"
#include "engine/Platform.h"
#include "tests/TestHost.h"
#include "tests/helpers/XmlTesting.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct SettingsTest : ::testing::Test
{
    // Each test gets a fresh TemporaryHome built with the text en_GB.UTF-8, so files written here
    // never reach the real settings folder.
    test::TemporaryHome home { "en_GB.UTF-8" };
    // SetUp and TearDown both call forget, so the global appSettings starts and ends each test
    // unread, whatever the test did in between.
    void SetUp() override { forget(); }
    void TearDown() override { forget(); }

    // Puts the process-wide caches back to notRead and drops any injected language source, so the
    // next isEnglish or tipsEnabled call reads the file again instead of reusing a value from an
    // earlier step or test.
    static void forget()
    {
        appSettings.languageCache = AppSettings::Flag::notRead;
        appSettings.tipsCache = AppSettings::Flag::notRead;
        appSettings.languageSource = nullptr;
    }

    // The path the code under test is expected to use, inside the temporary home's settings
    // folder.
    juce::File file() const { return home.settingsFolder().getChildFile ("Orvantel.settings"); }

    // Replaces the file with a PROPERTIES document holding body; an empty body gives a valid file
    // with no values, which is how the cases reach the system-language and default fallbacks.
    void writeSettings (const juce::String& body) const
    {
        // In a fresh home the folder may not exist, and replaceWithText needs it.
        file().getParentDirectory().createDirectory();
        file().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + body + "</PROPERTIES>\n");
    }
};

// What the injected source reports as the system language; a plain function so it can be stored in
// appSettings.languageSource.
juce::String currentLanguage;
juce::String injectedLanguage() { return currentLanguage; }
}

TEST_F (SettingsTest, FileLivesInTheUsersConfigFolder)
{
    EXPECT_EQ (AppSettings::settingsFile(), file());
    EXPECT_EQ (AppSettings::openFile()->getFile(), file());
    EXPECT_FALSE (file().exists()) << "reading creates nothing";
    // With no file, both flags fall back to their defaults.
    EXPECT_TRUE (AppSettings::isEnglish());
    EXPECT_TRUE (AppSettings::tipsEnabled());
    EXPECT_FALSE (file().exists()) << "a default is never written back";

    // setFlag writes the lang value and also updates languageCache, which is why tr answers in the
    // first text at once without another read.
    AppSettings::setFlag (appSettings.languageCache, "lang", false);
    EXPECT_EQ (tr ("Bandas", "Bands"), "Bandas") << "at once, from the cache";
    ASSERT_TRUE (file().existsAsFile());
    // Parsed with JUCE's own XML reader to pin the layout: a PROPERTIES root, one VALUE per name,
    // false stored as "0".
    auto xml = juce::parseXML (file());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    auto* lang = xml->getChildByAttribute ("name", "lang");
    ASSERT_NE (lang, nullptr);
    EXPECT_EQ (lang->getStringAttribute ("val"), "0");

    AppSettings::setFlag (appSettings.tipsCache, "tips", false);
    EXPECT_FALSE (AppSettings::tipsEnabled());
    // Dropping the caches makes the next two reads come from the file that setFlag wrote.
    forget();
    EXPECT_FALSE (AppSettings::isEnglish()) << "read back from the file";
    EXPECT_FALSE (AppSettings::tipsEnabled());
}

TEST_F (SettingsTest, LanguageFromFileOrSystem)
{
    struct Case
    {
        const char* body;
        const char* system;
        bool english;
    };
    // A lang value in the file wins over the system language: only "1" means English, and "0",
    // "abc" and "2" all mean the other language. With no value the system decides: es, ES and
    // es_AR give the other language; anything else, even empty, gives English.
    const Case cases[] = {
        { "<VALUE name=\"lang\" val=\"1\"/>", "es", true },
        { "<VALUE name=\"lang\" val=\"0\"/>", "en", false },
        { "<VALUE name=\"lang\" val=\"abc\"/>", "en", false },
        { "<VALUE name=\"lang\" val=\"2\"/>", "en", false },
        { "", "es", false },
        { "", "ES", false },
        { "", "es_AR", false },
        { "", "en", true },
        { "", "fr", true },
        { "", "", true },
    };
    // Injected so the cases do not depend on the machine's locale; TearDown's forget removes it.
    appSettings.languageSource = injectedLanguage;
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.body) + " / " + c.system);
        writeSettings (c.body);
        currentLanguage = c.system;
        // Only languageCache is reset, so each case reads its own file together with its own
        // system language.
        appSettings.languageCache = AppSettings::Flag::notRead;
        EXPECT_EQ (AppSettings::isEnglish(), c.english);
        EXPECT_EQ (tr ("Bandas", "Bands"), c.english ? "Bands" : "Bandas");
    }
}

TEST_F (SettingsTest, UserLanguageFromTheLocaleVariables)
{
    struct Case
    {
        const char* all;
        const char* messages;
        const char* lang;
        const char* language;
    };
    // LC_ALL wins over LC_MESSAGES, which wins over LANG. The part before "_", "." or "@" is
    // returned with its case kept (ES_es gives ES), while C, POSIX or nothing set gives an empty
    // string.
    const Case cases[] = {
        { "", "", "es_ES.UTF-8", "es" },
        { "", "", "en_US.UTF-8", "en" },
        { "", "", "C", "" },
        { "", "", "POSIX", "" },
        { "", "", "", "" },
        { "", "es_MX", "en_US", "es" },
        { "en_GB.UTF-8", "es_ES", "es_ES", "en" },
        { "", "", "es@euro", "es" },
        { "", "", "ES_es", "ES" },
    };
    for (auto& c : cases)
    {
        auto set = [] (const char* name, const char* value) {
            // An empty string in the table means the variable is unset, not set to empty.
            if (*value == 0)
                unsetenv (name);
            else
                setenv (name, value, 1);
        };
        set ("LC_ALL", c.all);
        set ("LC_MESSAGES", c.messages);
        set ("LANG", c.lang);
        EXPECT_EQ (ov::platform::userLanguage(), c.language) << c.all << "|" << c.messages << "|" << c.lang;
    }
}

TEST_F (SettingsTest, TipsAreOnUnlessSwitchedOff)
{
    struct Case
    {
        const char* body;
        bool on;
    };
    // Only "0" turns tips off; no value or any other number, such as 7, leaves them on.
    const Case cases[] = {
        { "", true },
        { "<VALUE name=\"tips\" val=\"1\"/>", true },
        { "<VALUE name=\"tips\" val=\"0\"/>", false },
        { "<VALUE name=\"tips\" val=\"7\"/>", true },
    };
    for (auto& c : cases)
    {
        writeSettings (c.body);
        appSettings.tipsCache = AppSettings::Flag::notRead;
        EXPECT_EQ (AppSettings::tipsEnabled(), c.on) << c.body;
    }
}

// Text that cannot be parsed counts the same as no file.
TEST_F (SettingsTest, UnreadableFileMeansDefaults)
{
    file().getParentDirectory().createDirectory();
    file().replaceWithText ("this is not XML <<<");
    EXPECT_TRUE (AppSettings::isEnglish());
    EXPECT_TRUE (AppSettings::tipsEnabled());
}

// Files that JUCE's parser must not be given: one nested 100 000 deep (it crashed the host as
// soon as ORVANTEL loaded); ones with a value of XML text nested too deep, which JUCE would parse
// when it saves the file, in XML and in JUCE's binary format; and ones whose root element's start
// tag runs past the 8192 bytes that JUCE reads first, for the root's name alone, and is cut there
// inside a multi-byte sequence or a character reference, where the parser would step past the end
// of what it read. Read on a stack as small as a thread's on Windows, they give the defaults (not
// the language or tips they name) and stay as they are until a setting changes, which replaces
// the file whole.
TEST_F (SettingsTest, FilesJucesParserMustNotReadGiveDefaultsAndStayUntilASettingChanges)
{
    // Values that would turn English and tips off; every case expects the defaults, which shows
    // these were never read.
    const juce::String named = "<VALUE name=\"lang\" val=\"0\"/><VALUE name=\"tips\" val=\"0\"/>";
    const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Copies the UTF-8 bytes without a terminating zero.
    auto bytesOf = [] (const juce::String& text) { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); };
    // The bytes of piece from the cut-th on start at byte 8192.
    auto cutAtFirstRead = [&] (const char* piece, int cut) {
        // The header and padding are all one-byte characters, so the loop stops at exactly 8192 -
        // cut bytes. With cut 4 and a six-byte piece, the padding ends at 8188, four bytes of the
        // piece fill 8188 to 8191, and the rest starts at 8192.
        juce::MemoryOutputStream text;
        text << header << "<PROPERTIES a=\"";
        while ((int) text.getDataSize() < 8192 - cut)
            text << "x";
        text.write (piece, std::strlen (piece));
        text << "\">" << named << "</PROPERTIES>\n";
        return text.getMemoryBlock();
    };
    // Writes the same lang and tips values, plus temaPropio holding theme, through JUCE's
    // PropertiesFile in binary storage; the check on the first four bytes confirms that format was
    // used rather than XML.
    auto inBinaryFormat = [&] (const juce::String& theme) {
        file().deleteFile();
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsBinary;
        juce::PropertiesFile properties (file(), options);
        properties.setValue ("lang", "0");
        properties.setValue ("tips", "0");
        properties.setValue ("temaPropio", theme);
        EXPECT_TRUE (properties.save());
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file().loadFileAsData (bytes));
        EXPECT_EQ (bytes.getSize() > 4 ? juce::String ((const char*) bytes.getData(), 4) : juce::String(), "PROP");
        return bytes;
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = {
        { "nested 100 000 deep", bytesOf (header + "<PROPERTIES>" + named + test::nestedXml (100000) + "</PROPERTIES>\n") },
        { "a value of XML nested 500 deep",
          bytesOf (header + "<PROPERTIES>" + named + "<VALUE name=\"temaPropio\" val=\""
                   + test::escapedXml (test::nestedXml (500)) + "\"/></PROPERTIES>\n") },
        { "JUCE's binary format, a value of XML nested 100 000 deep", inBinaryFormat (test::nestedXml (100000)) },
        { "the root's start tag cut inside a multi-byte sequence", cutAtFirstRead ("\xf1\x80\x80\x80", 1) },
        { "the root's start tag cut inside a character reference", cutAtFirstRead ("&#x41;", 4) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        forget();
        file().getParentDirectory().createDirectory();
        ASSERT_TRUE (file().replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        // Starting from the opposite of the defaults, with theme "?", lets each expectation prove
        // the read ran; an empty theme shows the file's values were not loaded.
        bool english = false, tips = false;
        juce::String theme = "?";
        ASSERT_TRUE (test::runOnSmallStack ([&] {
            english = AppSettings::isEnglish();
            tips = AppSettings::tipsEnabled();
            theme = AppSettings::openFile()->getValue ("temaPropio");
        }));
        EXPECT_TRUE (english);
        EXPECT_TRUE (tips);
        EXPECT_EQ (theme, "");
        juce::MemoryBlock after;
        ASSERT_TRUE (file().loadFileAsData (after));
        // An identical byte comparison shows reading wrote nothing back.
        EXPECT_TRUE (after == c.bytes) << "reading leaves the file as it is";

        ASSERT_TRUE (test::runOnSmallStack ([] { AppSettings::setFlag (appSettings.tipsCache, "tips", false); }));
        auto xml = juce::parseXML (file());
        ASSERT_NE (xml, nullptr);
        // The rewrite parses and holds the tips change alone; nothing from the unreadable file is
        // merged in.
        EXPECT_EQ (xml->getNumChildElements(), 1) << "only the change";
        auto* tipsValue = xml->getChildByAttribute ("name", "tips");
        ASSERT_NE (tipsValue, nullptr);
        EXPECT_EQ (tipsValue->getStringAttribute ("val"), "0");
        forget();
        EXPECT_FALSE (AppSettings::tipsEnabled()) << "read back";
        // Still the default, because the rewritten file holds no lang value.
        EXPECT_TRUE (AppSettings::isEnglish());
    }
}

TEST_F (SettingsTest, TrPicksTheTextOfTheLanguage)
{
    // ScopedLanguage(false) selects the first text and setEnglish(true) the second; a null text
    // for the chosen language gives an empty string, and the first text is taken as UTF-8.
    test::ScopedLanguage language (false);
    EXPECT_EQ (tr ("Bandas", "Bands"), "Bandas");
    EXPECT_EQ (tr (nullptr, "Bands"), "");
    EXPECT_EQ (tr ("Atenuación", "Attenuation"), juce::String::fromUTF8 ("Atenuación"));
    language.setEnglish (true);
    EXPECT_EQ (tr ("Bandas", "Bands"), "Bands");
    EXPECT_EQ (tr ("Bandas", nullptr), "");
}
