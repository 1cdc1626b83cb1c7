#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

struct AppSettings;

// The About box and the theme menu it leads to: the one place where the user picks a colour
// theme (the built-in one, a theme file of the themes folder, a new one from the colours in use,
// or the folder itself).
//
// Threading: message thread only; the callbacks run there too.

// The theme menu's item IDs. The theme files take firstThemeFileItem + their index in the list,
// at most maxListedThemeFiles of them.
enum ThemeMenuItem
{
    builtInThemeItem = 200,
    firstThemeFileItem = 300,
    newThemeItem = 400,
    themesFolderItem = 401
};
inline constexpr int maxListedThemeFiles = 100;

// The theme menu for these theme files (in listThemeFiles order), in the language and with the
// ticks of this moment.
juce::PopupMenu makeThemeMenu (const juce::Array<juce::File>& themeFiles);

// Shows the theme menu beside target and returns at once. The chosen item applies its theme
// (then onApplied), asks for a new theme (onNewTheme) or shows the themes folder; nothing happens
// once target is gone. Either callback may be empty.
void showThemeMenu (AppSettings& settings, juce::Component& target, std::function<void()> onNewTheme,
                    std::function<void()> onApplied);

// Shows a message box of its own with the buttons "Themes" and "Close" and returns at once.
// "Themes" opens the theme menu beside owner, while owner exists.
void showAboutBox (AppSettings& settings, const juce::String& title, const juce::String& message,
                   juce::Component& owner, std::function<void()> onNewTheme, std::function<void()> onApplied);
