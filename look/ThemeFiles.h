#pragma once

#include "look/Palette.h"

#include <functional>
#include <optional>

struct AppSettings;

// Colour themes as files in the user's Documents folder ("Quimerafonte/Temas/*.qftema", one
// XML element QFTEMA each), the choice of one in the settings (`temaPropio`), and applying it to
// the palette.
//
// Threading: the message thread, or a thread holding its lock (JUCE's VST3 wrapper builds the
// editor that way on Linux).

// Documents/Quimerafonte/Temas. Not created here.
juce::File getThemesFolder();

// The file of the themes folder with the given plain file name. The name is joined to the
// folder as it is: "~x" names a file there, never one in the home folder.
juce::File themeFileNamed (const juce::String& fileName);

// Turns a typed name into a file name without extension: trimmed, characters that file names
// cannot hold removed, dots and spaces at the end removed, then the first 60 characters.
juce::String sanitiseThemeName (const juce::String& name);

// "#rrggbb" or "rrggbb", either case, white space around allowed: an opaque colour.
std::optional<juce::Colour> parseThemeColour (const juce::String& text);

// Writes a hidden temporary file beside the target and puts it in the target's place in one
// step; false when that fails (the temporary then goes). The current folder plays no part.
bool writeThemeFile (const ui::Theme& theme, const juce::File& file);
std::optional<ui::Theme> readThemeFile (const juce::File& file);

// The theme files directly in the themes folder, in compareThemeFiles order.
juce::Array<juce::File> listThemeFiles();
// File names in natural order (runs of digits by value), ignoring case.
bool compareThemeFiles (const juce::File& a, const juce::File& b);

// The file name, with extension, of the theme file the palette holds; empty for the built-in.
juce::String& currentThemeFileName();

ui::Theme themeFromPalette();

void storeThemeFileName (AppSettings& settings, const juce::String& fileName);

// Applies a readable theme file to the palette and remembers its name; false changes nothing.
bool applyThemeFile (AppSettings& settings, const juce::File& file);
void applyBuiltInTheme (AppSettings& settings);

// Applies the theme the settings remember, or the built-in one when it does not read.
void loadThemeFromSettings (AppSettings& settings);

// Creates the themes folder and shows it in the desktop's file browser.
void openThemesFolder();

// How openThemesFolder shows the folder; replaceable (the system's file browser by default).
std::function<void (const juce::File&)>& themesFolderOpener();
