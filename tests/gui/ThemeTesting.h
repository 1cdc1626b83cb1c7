#pragma once

// The plug-in window on the screen with theme files to choose from, and the steps a musician
// takes to reach the theme menu and the theme editor.

#include "engine/PluginProcessor.h"
#include "look/ThemeEditor.h"
#include "look/ThemeMenu.h"
#include "look/ThemeWindow.h"
#include "tests/gui/EditorFrame.h"
#include "tests/gui/GuiTest.h"
#include "tests/gui/PluginLists.h"

#include <array>
#include <cmath>

namespace gui
{
using ThemeColours = std::array<juce::Colour, ui::Palette::numColours>;

// Eight opaque colours of one hue per seed, dark backgrounds and light texts, none of them the
// built-in theme's.
inline ThemeColours coloursOf (int seed)
{
    constexpr float saturation[] { 0.45f, 0.4f, 0.35f, 0.7f, 0.35f, 0.08f, 0.2f, 0.25f };
    constexpr float brightness[] { 0.1f, 0.16f, 0.24f, 0.8f, 0.85f, 0.93f, 0.6f, 0.5f };
    ThemeColours colours;
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = juce::Colour (std::fmod (0.62f + 0.137f * (float) seed, 1.0f), saturation[i], brightness[i], 1.0f);
    return colours;
}

inline juce::String hexOf (const ThemeColours& colours)
{
    juce::StringArray texts;
    for (auto c : colours)
        texts.add (hex (c));
    return texts.joinIntoString (" ");
}

// A theme file of the themes folder with the colours of a seed.
inline juce::File writeTheme (const juce::String& fileName, int seed)
{
    const auto file = themeFileNamed (fileName);
    EXPECT_TRUE (writeThemeFile ({ fileName.upToLastOccurrenceOf (".", false, false), coloursOf (seed) }, file)) << fileName;
    return file;
}

// Every component of type T below root, depth first.
template <typename T>
std::vector<T*> descendantsOf (juce::Component& root)
{
    std::vector<T*> found;
    for (auto* child : root.getChildren())
    {
        if (auto* c = dynamic_cast<T*> (child))
            found.push_back (c);
        for (auto* c : descendantsOf<T> (*child))
            found.push_back (c);
    }
    return found;
}

struct ThemeTest : Test
{
    OrvantelAudioProcessor processor;
    std::unique_ptr<EditorFrame> frame;

    // Something scanned before: the window opens without the plug-in manager's intro over it.
    ThemeTest() { processor.library->knownPlugins.addType (listedPlugin ("Listed")); }

    ~ThemeTest() override { frame.reset(); }

    OrvantelEditor& open()
    {
        frame.reset();
        frame = std::make_unique<EditorFrame> (processor);
        show (*frame);
        return editor();
    }

    OrvantelEditor& editor() { return frame->editor(); }

    // Gives the plug-in window the keyboard focus back: pop-up menus and call-out boxes close
    // while none of the process's windows has it (a closing message box took it along).
    void refocus()
    {
        if (auto* peer = frame->getPeer(); peer != nullptr && ! peer->isFocused())
            peer->grabFocus();
    }

    juce::AlertWindow* openAboutBox()
    {
        click (editor().aboutZone);
        EXPECT_TRUE (pumpUntil ([] { return findAlert() != nullptr; }));
        return findAlert();
    }

    // Through the About box's first button, as the mouse does; the open menu, or nullptr.
    juce::Component* openThemeMenu()
    {
        auto* box = openAboutBox();
        if (box == nullptr)
            return nullptr;
        auto* themes = findButton (*box, AppSettings::isEnglish() ? "Themes" : "Temas");
        EXPECT_NE (themes, nullptr);
        if (themes == nullptr)
            return nullptr;
        click (*themes);
        pumpUntil ([this] {
            refocus();
            return findOpenMenu() != nullptr && findAlert() == nullptr;
        });
        pumpUntil ([this] {
            refocus();
            return frame->getPeer()->isFocused();
        });
        return findOpenMenu();
    }

    // Picks the menu's selectable item at index (0: the first), with the keys.
    void chooseMenuItem (juce::Component& menu, int index)
    {
        for (int i = 0; i <= index; ++i)
            pressKey (menu, juce::KeyPress (juce::KeyPress::downKey));
        pressKey (menu, juce::KeyPress (juce::KeyPress::returnKey));
        pumpUntil ([] { return findOpenMenu() == nullptr; });
        pump (20);
    }

    // The open colour picker, or nullptr.
    static ui::tema::Editor::LivePicker* openPicker()
    {
        auto* box = findCallOut();
        if (box == nullptr)
            return nullptr;
        auto pickers = descendantsOf<ui::tema::Editor::LivePicker> (*box);
        return pickers.empty() ? nullptr : pickers.front();
    }

    // Clicks a swatch of the theme editor and waits for its picker.
    ui::tema::Editor::LivePicker* clickSwatch (int index)
    {
        click (editor().themeEditor->swatches[(size_t) index]);
        pumpUntil ([] { return openPicker() != nullptr && openPicker()->isShowing(); });
        return openPicker();
    }

    // The theme editor and its window, through the menu's "New theme from these colours...".
    ui::tema::Editor* openThemeEditor()
    {
        auto* menu = openThemeMenu();
        if (menu == nullptr)
            return nullptr;
        chooseMenuItem (*menu, 1 + juce::jmin (listThemeFiles().size(), maxListedThemeFiles));
        EXPECT_TRUE (pumpUntil ([this] { return editor().themeWindow != nullptr && editor().themeWindow->isShowing(); }));
        return editor().themeEditor.get();
    }
};
}
