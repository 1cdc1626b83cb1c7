#pragma once

#include "engine/AppSettings.h"
#include "look/Palette.h"
#include "look/ThemeFiles.h"
#include "look/TurquesaLookAndFeel.h"
#include "tests/TestHost.h"
#include "tests/gui/Gui.h"

#include <gtest/gtest.h>

namespace gui
{
// A window test: a temporary HOME (settings and theme files of its own), English texts, the
// built-in theme in the palette, and nothing left open on the display at the end.
class Test : public ::testing::Test
{
protected:
    Test() { resetModuleState(); }

    ~Test() override
    {
        closeEverything();
        resetModuleState();
    }

    static void resetModuleState()
    {
        appSettings.tipsCache = AppSettings::Flag::notRead;
        ui::Palette::setColours (ui::builtInColours());
        currentThemeFileName() = {};
    }

    // The settings file's value of a key, as a new reader sees it.
    static juce::String storedSetting (const char* key) { return AppSettings::openFile()->getValue (key); }

    test::TemporaryHome home;
    test::ScopedLanguage language; // English unless a test says otherwise
};

// The names in a folder, hidden ones too, in order and joined by "|"; names of digits alone (the
// processes of /proc) left out.
inline juce::String entriesOf (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        if (const auto name = entry.getFile().getFileName(); ! name.containsOnly ("0123456789"))
            names.add (name);
    names.sort (false);
    return names.joinIntoString ("|");
}

// A window in the window's look and background colour, for the controls under test.
struct LookWindow : juce::Component
{
    ui::TurquesaLookAndFeel look;

    LookWindow() { setLookAndFeel (&look); }
    ~LookWindow() override { setLookAndFeel (nullptr); }
    void paint (juce::Graphics& g) override { g.fillAll (ui::Palette::fondo); }
};
}
