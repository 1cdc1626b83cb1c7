// The settings file and the two-language texts.
#include "engine/AppSettings.h"
#include "engine/Platform.h"
#include "tests/TestHost.h"

#include <gtest/gtest.h>

namespace
{
struct SettingsTest : ::testing::Test
{
    test::TemporaryHome home { "en_GB.UTF-8" };
    void SetUp() override { forget(); }
    void TearDown() override { forget(); }

    static void forget()
    {
        appSettings.languageCache = AppSettings::Flag::notRead;
        appSettings.tipsCache = AppSettings::Flag::notRead;
        appSettings.languageSource = nullptr;
    }

    juce::File file() const { return home.settingsFolder().getChildFile ("Orvantel.settings"); }

    void writeSettings (const juce::String& body) const
    {
        file().getParentDirectory().createDirectory();
        file().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + body + "</PROPERTIES>\n");
    }
};

juce::String currentLanguage;
juce::String injectedLanguage() { return currentLanguage; }
}

TEST_F (SettingsTest, FileLivesInTheUsersConfigFolder)
{
    EXPECT_EQ (AppSettings::settingsFile(), file());
    EXPECT_EQ (AppSettings::openFile()->getFile(), file());
    EXPECT_FALSE (file().exists()) << "reading creates nothing";
    EXPECT_TRUE (AppSettings::isEnglish());
    EXPECT_TRUE (AppSettings::tipsEnabled());
    EXPECT_FALSE (file().exists()) << "a default is never written back";

    AppSettings::setFlag (appSettings.languageCache, "lang", false);
    EXPECT_EQ (tr ("Bandas", "Bands"), "Bandas") << "at once, from the cache";
    ASSERT_TRUE (file().existsAsFile());
    auto xml = juce::parseXML (file());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    auto* lang = xml->getChildByAttribute ("name", "lang");
    ASSERT_NE (lang, nullptr);
    EXPECT_EQ (lang->getStringAttribute ("val"), "0");

    AppSettings::setFlag (appSettings.tipsCache, "tips", false);
    EXPECT_FALSE (AppSettings::tipsEnabled());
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
    appSettings.languageSource = injectedLanguage;
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.body) + " / " + c.system);
        writeSettings (c.body);
        currentLanguage = c.system;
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

TEST_F (SettingsTest, UnreadableFileMeansDefaults)
{
    file().getParentDirectory().createDirectory();
    file().replaceWithText ("this is not XML <<<");
    EXPECT_TRUE (AppSettings::isEnglish());
    EXPECT_TRUE (AppSettings::tipsEnabled());
}

TEST_F (SettingsTest, TrPicksTheTextOfTheLanguage)
{
    test::ScopedLanguage language (false);
    EXPECT_EQ (tr ("Bandas", "Bands"), "Bandas");
    EXPECT_EQ (tr (nullptr, "Bands"), "");
    EXPECT_EQ (tr ("Atenuación", "Attenuation"), juce::String::fromUTF8 ("Atenuación"));
    language.setEnglish (true);
    EXPECT_EQ (tr ("Bandas", "Bands"), "Bands");
    EXPECT_EQ (tr ("Bandas", nullptr), "");
}
