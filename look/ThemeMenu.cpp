/*
 * Builds and shows the theme popup menu and the About box that leads to it, both asynchronously.
 * showAboutBox's first button calls showThemeMenu. showThemeMenu lists the theme files once,
 * builds the menu from that list and gives a ThemeMenuChoice holding the same list, so a result ID
 * maps back to the file the user saw even if the folder changes while the menu is open. Results
 * act only while the target or owner component still exists.
 */
#include "look/ThemeMenu.h"
#include "engine/AppSettings.h"
#include "look/ThemeFiles.h"

namespace
{
// What the menu's result acts on, kept from the moment the menu was shown.
struct ThemeMenuChoice
{
    AppSettings& settings;
    juce::Component::SafePointer<juce::Component> target;
    // The list the menu was built from; item IDs index into it.
    juce::Array<juce::File> themeFiles;
    std::function<void()> onNewTheme, onApplied;

    void operator() (int itemId) const
    {
        // The menu can outlive the component it was shown beside; then the choice is dropped.
        if (target == nullptr)
            return;

        if (itemId == builtInThemeItem)
        {
            applyBuiltInTheme (settings);
            applied();
        }
        else if (itemId >= firstThemeFileItem && itemId < firstThemeFileItem + themeFiles.size())
        {
            // A file that no longer reads leaves the palette as it is and skips onApplied.
            if (applyThemeFile (settings, themeFiles.getReference (itemId - firstThemeFileItem)))
                applied();
        }
        else if (itemId == newThemeItem)
        {
            if (onNewTheme)
                onNewTheme();
        }
        else if (itemId == themesFolderItem)
        {
            openThemesFolder();
        }
    }

    void applied() const
    {
        if (onApplied)
            onApplied();
    }
};
}

juce::PopupMenu makeThemeMenu (const juce::Array<juce::File>& themeFiles)
{
    juce::PopupMenu menu;
    const auto& current = currentThemeFileName();
    // An empty current file name means the built-in theme is in use, so it gets the tick.
    menu.addItem (builtInThemeItem, tr ("Turquesa (de serie)", "Turquoise (default)"), true, current.isEmpty());

    if (! themeFiles.isEmpty())
    {
        menu.addSeparator();
        menu.addSectionHeader (tr ("Mis temas", "My themes"));
        // Files past maxListedThemeFiles get no item.
        for (int i = 0; i < juce::jmin (themeFiles.size(), maxListedThemeFiles); ++i)
        {
            const auto& file = themeFiles.getReference (i);
            // Ticked when its full file name, extension included, is the current one.
            menu.addItem (firstThemeFileItem + i, file.getFileNameWithoutExtension(), true,
                          file.getFileName() == current);
        }
    }

    menu.addSeparator();
    menu.addItem (newThemeItem, tr ("Crear tema con estos colores...", "New theme from these colours..."));
    menu.addItem (themesFolderItem, tr ("Abrir la carpeta de temas", "Open the themes folder"));
    return menu;
}

void showThemeMenu (AppSettings& settings, juce::Component& target, std::function<void()> onNewTheme,
                    std::function<void()> onApplied)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const auto files = listThemeFiles();
    // The choice is copied into the menu's callback and keeps the file list alive until a result
    // arrives.
    const std::function<void (int)> choose = ThemeMenuChoice { settings, &target, files, std::move (onNewTheme),
                                                               std::move (onApplied) };
    makeThemeMenu (files).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), choose);
}

void showAboutBox (AppSettings& settings, const juce::String& title, const juce::String& message,
                   juce::Component& owner, std::function<void()> onNewTheme, std::function<void()> onApplied)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::NoIcon)
                             .withTitle (title)
                             .withMessage (message)
                             .withButton (tr ("Temas", "Themes"))
                             .withButton (tr ("Cerrar", "Close"));

    // 1 is the first button; the second, Escape and a box closed by other means give 0.
    const std::function<void (int)> closed = [&settings, owner = juce::Component::SafePointer<juce::Component> (&owner),
                                              onNewTheme = std::move (onNewTheme),
                                              onApplied = std::move (onApplied)] (int result) {
        // Only the "Themes" button shows the menu. The callbacks are copied into it, since this
        // lambda is const.
        if (result == 1 && owner != nullptr)
            showThemeMenu (settings, *owner, onNewTheme, onApplied);
    };
    juce::AlertWindow::showAsync (options, closed);
}
