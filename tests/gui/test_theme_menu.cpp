// The About box and the theme menu: what they show in both languages and what each item does,
// through the plug-in window on the screen, real theme files and the settings file.
#include "tests/gui/FakeOpener.h"
#include "tests/gui/ThemeTesting.h"
#include "tests/gui/Watchdog.h"

#include <sys/stat.h>

namespace
{
using ThemeMenu = gui::ThemeTest;

struct MenuEntry
{
    int id;
    juce::String text;
    bool ticked, separator, header;
};

// Collects only the menu's top-level items in order and, as a side check, expects every one of
// them to be enabled, naming the item's text on failure.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.itemID, item.text, item.isTicked, item.isSeparator, item.isSectionHeader });
        EXPECT_TRUE (item.isEnabled) << item.text;
    }
    return entries;
}

// Renders a whole menu as one comparable string, one line per entry: "---" for a separator,
// "[text]" for a section header, otherwise "id text" with " *" when ticked. For example, item 302
// "Noche, azul" ticked becomes "302 Noche, azul *".
juce::String describe (const std::vector<MenuEntry>& entries)
{
    juce::StringArray lines;
    for (auto& e : entries)
        lines.add (e.separator ? "---" : e.header ? "[" + e.text + "]"
                                                  : juce::String (e.id) + " " + e.text + (e.ticked ? " *" : ""));
    return lines.joinIntoString ("\n");
}

// Keeps the order of the given names, which the menu tests depend on.
juce::Array<juce::File> themeFilesNamed (const juce::StringArray& names)
{
    juce::Array<juce::File> files;
    for (auto& name : names)
        files.add (themeFileNamed (name));
    return files;
}

// Built with fromUTF8 because the Spanish text holds a non-ASCII letter. The box's description is
// expected to be "ORVANTEL 1.1.2. " followed by this text.
juce::String aboutText (bool english)
{
    return juce::String::fromUTF8 (english ? "Multiband container by Quimerafonte. Free.\n\nSplits the signal into 2 to 5 bands and runs "
                                             "each one through its own chain of up to 8 plugins, with latency compensated across bands. "
                                             "Drag the crossovers on the spectrum."
                                           : "Contenedor multibanda de Quimerafonte. Gratis.\n\nParte la señal en 2 a 5 bandas y pasa cada "
                                             "una por su propia cadena de hasta 8 plugins, con la latencia compensada entre bandas. "
                                             "Arrastra los cortes sobre el espectro.");
}
}

TEST_F (ThemeMenu, AboutBoxLeadsToTheMenuBesideTheLogo)
{
    auto& e = open();
    // One written theme file, so the menu's own-themes section has an entry to find.
    gui::writeTheme ("Noche.qftema", 1);
    for (bool english : { true, false })
    {
        SCOPED_TRACE (english ? "English" : "Spanish");
        // Clicks the language button only when the current language differs, so each pass runs in
        // the language it names.
        if (english != AppSettings::isEnglish())
            gui::click (e.languageButton);
        // Snapshots of the settings file and the palette generation, so closing the box can be
        // shown to change neither.
        const auto settingsBefore = AppSettings::settingsFile().loadFileAsString();
        const auto generation = ui::Palette::generation.load();

        // Escape and "Close" change nothing and open no menu.
        for (bool escape : { true, false })
        {
            auto* box = openAboutBox();
            ASSERT_NE (box, nullptr);
            EXPECT_EQ (box->getName(), "ORVANTEL 1.1.2");
            EXPECT_EQ (box->getDescription(), "ORVANTEL 1.1.2. " + aboutText (english));
            // A null parent means the box is a top-level window rather than a child of the plug-in
            // window.
            EXPECT_EQ (box->getParentComponent(), nullptr) << "a window of its own";
            ASSERT_EQ (box->getNumButtons(), 2);
            EXPECT_NE (gui::findButton (*box, english ? "Themes" : "Temas"), nullptr);
            EXPECT_NE (gui::findButton (*box, english ? "Close" : "Cerrar"), nullptr);
            if (english && escape)
                gui::saveScreenshot (gui::screenSnapshot (box->getScreenBounds().getUnion (frame->getScreenBounds())), "themes/about-box");

            if (escape)
                gui::pressKey (*box, juce::KeyPress (juce::KeyPress::escapeKey));
            else
                gui::click (*gui::findButton (*box, english ? "Close" : "Cerrar"));
            // After the alert goes, the extra 100 ms gives a menu that would open asynchronously
            // time to appear before checking that none did.
            EXPECT_TRUE (gui::pumpUntil ([] { return gui::findAlert() == nullptr; }));
            gui::pump (100);
            EXPECT_EQ (gui::findOpenMenu(), nullptr);
        }
        EXPECT_EQ (AppSettings::settingsFile().loadFileAsString(), settingsBefore);
        EXPECT_EQ (ui::Palette::generation.load(), generation);

        // "Themes" opens the menu beside the logo area, in the language of the moment.
        auto* menu = openThemeMenu();
        ASSERT_NE (menu, nullptr);
        // The menu must lie below, above or right of the logo zone with 1 px of slack, and its
        // top-left corner must be within 200 px of the zone's bottom-left corner.
        const auto zone = e.aboutZone.getScreenBounds(), shown = menu->getScreenBounds();
        EXPECT_TRUE (shown.getY() >= zone.getBottom() - 1 || shown.getBottom() <= zone.getY() + 1 || shown.getX() >= zone.getRight() - 1)
            << shown.toString() << " beside " << zone.toString();
        EXPECT_LT (shown.getPosition().getDistanceFrom (zone.getBottomLeft()), 200) << shown.toString();
        const auto texts = gui::textsOf (*menu);
        EXPECT_NE (gui::findText (texts, english ? "Turquoise (default)" : "Turquesa (de serie)"), nullptr);
        EXPECT_NE (gui::findText (texts, english ? "My themes" : "Mis temas"), nullptr);
        EXPECT_NE (gui::findText (texts, "Noche"), nullptr);
        // Closes the menu so the next language pass starts from a clean screen.
        gui::closeEverything();
    }
}

TEST_F (ThemeMenu, ItemsForNoneAFewAndManyFiles)
{
    // No files: no section header.
    EXPECT_EQ (describe (entriesOf (makeThemeMenu ({}))),
               "200 Turquoise (default) *\n---\n400 New theme from these colours...\n401 Open the themes folder");
    // Switches the menu texts to Spanish. The next call switches them back, so the checks after it
    // expect English.
    language.setEnglish (false);
    EXPECT_EQ (describe (entriesOf (makeThemeMenu ({}))),
               "200 Turquesa (de serie) *\n---\n400 Crear tema con estos colores...\n401 Abrir la carpeta de temas");
    language.setEnglish (true);

    // File names without their extension, in the list's order; a tick only for the exact name.
    const auto three = themeFilesNamed ({ "2.qftema", "10.qftema", "Noche, azul.qftema" });
    // Differs only in case. Expected is no tick on any file, and no tick on the built-in theme
    // either, because a file name is set.
    currentThemeFileName() = "noche, azul.qftema";
    EXPECT_EQ (describe (entriesOf (makeThemeMenu (three))),
               "200 Turquoise (default)\n---\n[My themes]\n300 2\n301 10\n302 Noche, azul\n---\n"
               "400 New theme from these colours...\n401 Open the themes folder");
    currentThemeFileName() = "Noche, azul.qftema";
    EXPECT_EQ (describe (entriesOf (makeThemeMenu (three))),
               "200 Turquoise (default)\n---\n[My themes]\n300 2\n301 10\n302 Noche, azul *\n---\n"
               "400 New theme from these colours...\n401 Open the themes folder");

    // The first 100 of 150, as the folder lists them.
    for (int i = 1; i <= 150; ++i)
        gui::writeTheme ("t" + juce::String (i) + ".qftema", i % 7);
    const auto files = listThemeFiles();
    ASSERT_EQ (files.size(), 150);
    const auto entries = entriesOf (makeThemeMenu (files));
    std::vector<MenuEntry> listed;
    // Keeps only theme-file items, ids from firstThemeFileItem up to but not including
    // newThemeItem (300 and 400 in the strings above). 100 files fill 300 to 399 exactly.
    std::copy_if (entries.begin(), entries.end(), std::back_inserter (listed),
                  [] (auto& e) { return e.id >= firstThemeFileItem && e.id < newThemeItem; });
    ASSERT_EQ (listed.size(), 100u);
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ (listed[(size_t) i].id, 300 + i);
        // Expects t1 to t100 in numeric order, so t10 does not come right after t1.
        EXPECT_EQ (listed[(size_t) i].text, "t" + juce::String (i + 1));
    }
    // The fixed items survive the cap: the last entry is still the folder item.
    EXPECT_EQ (entries.back().id, themesFolderItem);
}

TEST_F (ThemeMenu, ChoosingAThemeAppliesItEverywhere)
{
    auto& e = open();
    // Distinct seeds give each file distinct colours. Seed 4 is "Noche", compared below through
    // coloursOf(4).
    for (auto [name, seed] : { std::pair { "2.qftema", 2 }, { "10.qftema", 3 }, { "Noche.qftema", 4 } })
        gui::writeTheme (name, seed);

    // The third file: palette, settings, generation, and the window's looks and pixels.
    const int generation = ui::Palette::generation.load();
    auto* menu = openThemeMenu();
    ASSERT_NE (menu, nullptr);
    // The index counts only choosable items: 0 is the built-in theme and 1 to 3 are the files in
    // menu order, so 3 is "Noche".
    chooseMenuItem (*menu, 3);
    const auto noche = gui::coloursOf (4);
    EXPECT_EQ (gui::hexOf (ui::Palette::colours()), gui::hexOf (noche));
    EXPECT_EQ (currentThemeFileName(), "Noche.qftema");
    EXPECT_EQ (storedSetting ("temaPropio"), "Noche.qftema");
    // Applying one theme raises the generation by exactly one.
    EXPECT_EQ (ui::Palette::generation.load(), generation + 1);
    // The label's text colour comes from palette slot 4, and the menu background from slot 1.
    EXPECT_EQ (gui::hex (e.latencyLabel.findColour (juce::Label::textColourId)), gui::hex (noche[4]));
    EXPECT_EQ (gui::hex (e.look.findColour (juce::PopupMenu::backgroundColourId)), gui::hex (noche[1]));
    // What the screen shows of the header, once the window has repainted.
    const auto header = frame->getScreenBounds().getTopLeft() + juce::Point<int> (480, 44);
    EXPECT_TRUE (gui::pumpUntil ([&] { return gui::displaySnapshot ({ header.x, header.y, 1, 1 }).getPixelAt (0, 0) == noche[1]; }))
        << gui::hex (gui::displaySnapshot ({ header.x, header.y, 1, 1 }).getPixelAt (0, 0));

    // The menu ticks it now.
    menu = openThemeMenu();
    ASSERT_NE (menu, nullptr);
    gui::pump (100);
    gui::saveScreenshot (gui::screenSnapshot (menu->getScreenBounds().getUnion (frame->getScreenBounds())), "themes/theme-menu");
    const auto texts = gui::textsOf (*menu);
    // Only presence is checked here. The tick itself was covered through makeThemeMenu in the
    // previous test.
    for (auto* name : { "2", "10", "Noche", "Turquoise (default)" })
        EXPECT_NE (gui::findText (texts, name), nullptr) << name;

    // The built-in theme: defaults, an empty choice in the settings.
    chooseMenuItem (*menu, 0);
    EXPECT_EQ (gui::hexOf (ui::Palette::colours()), gui::hexOf (ui::builtInColours()));
    EXPECT_EQ (currentThemeFileName(), "");
    // Choosing the built-in theme stores an empty value under the key instead of removing the key.
    EXPECT_TRUE (AppSettings::openFile()->containsKey ("temaPropio"));
    EXPECT_EQ (storedSetting ("temaPropio"), "");
    EXPECT_EQ (ui::Palette::generation.load(), generation + 2);
    EXPECT_EQ (gui::hex (e.latencyLabel.findColour (juce::Label::textColourId)), gui::hex (ui::Palette::destacado));
}

TEST_F (ThemeMenu, ItemsThatCannotApplyChangeNothingAtOnce)
{
    open();
    const auto noche = gui::writeTheme ("Noche.qftema", 4);
    // A non-default theme is applied first, so "unchanged" guards a real choice that a failed item
    // could overwrite.
    ASSERT_TRUE (applyThemeFile (appSettings, gui::writeTheme ("Alba.qftema", 5)));
    const auto settings = AppSettings::settingsFile().loadFileAsString();
    const auto colours = gui::hexOf (ui::Palette::colours());
    const int generation = ui::Palette::generation.load();
    // Each use checks palette, current file, settings text and generation together, and labels
    // every failure with what was tried.
    const auto unchanged = [&] (const char* what) {
        EXPECT_EQ (gui::hexOf (ui::Palette::colours()), colours) << what;
        EXPECT_EQ (currentThemeFileName(), "Alba.qftema") << what;
        EXPECT_EQ (AppSettings::settingsFile().loadFileAsString(), settings) << what;
        EXPECT_EQ (ui::Palette::generation.load(), generation) << what;
    };

    // A file deleted while the menu is open.
    auto* menu = openThemeMenu();
    ASSERT_NE (menu, nullptr);
    // Deleted after the menu is built, so the item is still listed but its file is gone. Index 2
    // is the second file, Noche here.
    ASSERT_TRUE (noche.deleteFile());
    chooseMenuItem (*menu, 2);
    unchanged ("deleted file");

    // A FIFO that looks like a theme file: refused without waiting for a writer.
    ASSERT_EQ (mkfifo (themeFileNamed ("x.qftema").getFullPathName().toRawUTF8(), 0600), 0);
    menu = openThemeMenu();
    ASSERT_NE (menu, nullptr);
    {
        const gui::Watchdog watchdog (test::hangTimeoutMs, "choosing a FIFO in the theme menu");
        chooseMenuItem (*menu, 2);
    }
    unchanged ("FIFO");

    // The plug-in window closed while its menu is open: the choice comes too late.
    ASSERT_TRUE (gui::writeTheme ("Noche.qftema", 4).existsAsFile());
    menu = openThemeMenu();
    ASSERT_NE (menu, nullptr);
    // From no highlight, three Down presses reach the built-in theme, then the first file, then
    // "Noche".
    for (int i = 0; i < 3; ++i)
        gui::pressKey (*menu, juce::KeyPress (juce::KeyPress::downKey));
    frame->close();
    gui::pressKey (*menu, juce::KeyPress (juce::KeyPress::returnKey)); // "Noche"
    EXPECT_TRUE (gui::pumpUntil ([] { return gui::findOpenMenu() == nullptr; }));
    // Runs the loop until a marker posted after the menu's messages arrives, so whatever the menu
    // posted on Return has been handled before the checks.
    ASSERT_TRUE (test::pumpPostedMessages()); // what the menu posted
    unchanged ("window closed");
}

TEST_F (ThemeMenu, FolderAndNewThemeItems)
{
    open();
    juce::Array<juce::File> opened;
    // Swapped for a recorder, so choosing the item records the folder instead of opening a file
    // browser. The saved opener restores it.
    auto& opener = themesFolderOpener();
    const auto systemOpener = opener;
    opener = [&] (const juce::File& f) { opened.add (f); };

    // The folder is made when the user asks to see it.
    const auto folder = getThemesFolder();
    // The temporary home starts without a themes folder, so the item itself must create it.
    ASSERT_FALSE (folder.exists());
    auto* menu = openThemeMenu();
    ASSERT_NE (menu, nullptr);
    // With no files, index 0 is the built-in theme, 1 is the new-theme item and 2 opens the
    // folder.
    chooseMenuItem (*menu, 2);
    // Restored at once, so no later code calls a lambda holding a reference to the local "opened".
    opener = systemOpener;
    EXPECT_EQ (opened, juce::Array<juce::File> { folder });
    EXPECT_TRUE (folder.isDirectory());

    // A new theme from the colours in use: the theme editor in its window, the palette as it was.
    const int generation = ui::Palette::generation.load();
    menu = openThemeMenu();
    ASSERT_NE (menu, nullptr);
    // Index 1 is the new-theme item.
    chooseMenuItem (*menu, 1);
    ASSERT_NE (editor().themeEditor, nullptr);
    ASSERT_NE (editor().themeWindow, nullptr);
    EXPECT_TRUE (editor().themeWindow->isShowing());
    EXPECT_EQ (editor().themeWindow->getContentComponent(), editor().themeEditor.get());
    // Opening the editor applies nothing: the generation and the built-in colours stay as they
    // were.
    EXPECT_EQ (ui::Palette::generation.load(), generation);
    EXPECT_EQ (gui::hexOf (ui::Palette::colours()), gui::hexOf (ui::builtInColours()));
}
