// The theme editor in its window beside the plug-in window: what it shows, live colours from its
// picker, saving under typed names (and what the next start restores), failures, cancelling and
// closing, through the real window, the mouse and keys, theme files and the settings file.
#include "tests/gui/FakeOpener.h"
#include "tests/gui/ThemeTesting.h"

namespace
{
using ThemeEditor = gui::ThemeTest;

// The picker's hex field (not one of its sliders' value boxes).
juce::Label* hexLabelOf (juce::Component& picker)
{
    // A slider's value box is a Label whose parent is the Slider. The first Label without such a
    // parent is the hex field.
    for (auto* label : gui::descendantsOf<juce::Label> (picker))
        if (dynamic_cast<juce::Slider*> (label->getParentComponent()) == nullptr)
            return label;
    // Returns nullptr when no such label exists, and typeColour then fails its assertion.
    return nullptr;
}

// Types six hex digits into the picker's colour text and confirms them with Return.
void typeColour (juce::Component& picker, const juce::String& digits)
{
    auto* label = hexLabelOf (picker);
    ASSERT_NE (label, nullptr);
    gui::click (*label);
    // Clicking the label opens its text editor, which may appear only after the message loop runs.
    ASSERT_TRUE (gui::pumpUntil ([label] { return label->getCurrentTextEditor() != nullptr; }));
    auto* field = label->getCurrentTextEditor();
    // Select-all first, so the typed digits replace the current text instead of adding to it.
    gui::pressKey (*field, juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    gui::typeText (*field, digits);
    // Return commits the text to the picker.
    gui::pressKey (*field, juce::KeyPress (juce::KeyPress::returnKey));
}

// Replaces the name field's text with typed text.
void typeName (juce::TextEditor& field, const juce::String& text)
{
    gui::click (field);
    gui::pressKey (field, juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    // Delete clears the selection, so the field is empty even when the typed text is empty.
    gui::pressKey (field, juce::KeyPress (juce::KeyPress::deleteKey));
    gui::typeText (field, text);
}

juce::Colour headerPixel (gui::EditorFrame& frame)
{
    // A screen point 480 px right of and 44 px below the frame's top-left corner. The tests expect
    // it to show the panel colour.
    const auto p = frame.getScreenBounds().getTopLeft() + juce::Point<int> (480, 44);
    // Reads from the real display, so the pixel is what the window actually painted.
    return gui::displaySnapshot ({ p.x, p.y, 1, 1 }).getPixelAt (0, 0);
}

// Whether a fresh copy of the module, started as a host starts it, opens the window with the
// given theme file's colours.
bool startsFreshWith (const juce::String& fileName, const gui::ThemeColours& colours, juce::String& output)
{
    // Runs only the fresh-module test in a new process. The expected colours and file name reach
    // it through environment variables, and the child's text goes to output for the failure
    // message.
    return test::runInFreshProcess ("ThemeEditorInAFreshModule.*",
                                    { "ORVANTEL_EXPECTED_THEME=" + gui::hexOf (colours), "ORVANTEL_EXPECTED_THEME_FILE=" + fileName },
                                    &output);
}

juce::String repeated (const juce::String& text, int length)
{
    juce::String s;
    // Appends whole copies until the string is long enough, then cuts it: repeated("0123456789",
    // 70) is seven copies.
    while (s.length() < length)
        s << text;
    return s.substring (0, length);
}
}

TEST_F (ThemeEditor, OpensWithTheColoursInUseInBothLanguages)
{
    open();
    for (bool english : { true, false })
    {
        SCOPED_TRACE (english ? "English" : "Spanish");
        language.setEnglish (english);
        if (! english)
        {
            // The Spanish pass applies a theme file first, so the name field shows that file's
            // name without its extension.
            ASSERT_TRUE (applyThemeFile (appSettings, gui::writeTheme ("Noche azul.qftema", 3)));
        }
        const auto colours = ui::Palette::colours();

        auto* te = openThemeEditor();
        ASSERT_NE (te, nullptr);
        EXPECT_EQ (te->nameField.getText(), english ? "My theme" : "Noche azul");
        for (int i = 0; i < ui::Palette::numColours; ++i)
        {
            auto& swatch = te->swatches[(size_t) i];
            // Compares the centre pixel of each swatch with the palette colour at the same index.
            EXPECT_EQ (gui::hex (gui::colourAt (swatch, swatch.getWidth() / 2, swatch.getHeight() / 2)), gui::hex (colours[(size_t) i])) << i;
        }
        EXPECT_EQ (te->saveButton.getProperties()["colour"].toString(), gui::hex (ui::Palette::acento));

        const auto texts = gui::textsOf (*te);
        for (auto* text : { english ? "CUSTOM THEME" : "TEMA PROPIO", english ? "NAME" : "NOMBRE",
                            english ? "Saved in Documents/Quimerafonte/Temas" : "Se guarda en Documentos/Quimerafonte/Temas",
                            english ? "SAVE" : "GUARDAR", english ? "CANCEL" : "CANCELAR", english ? "FOLDER" : "CARPETA" })
            EXPECT_NE (gui::findText (texts, juce::String::fromUTF8 (text)), nullptr) << text;
        for (int i = 0; i < ui::Palette::numColours; ++i)
        {
            const auto* label = gui::findText (texts, ui::paletteKeyLabel (i));
            ASSERT_NE (label, nullptr) << i;
            // Each colour's label starts 10 px right of its swatch, within 2 px.
            EXPECT_NEAR (label->bounds.getX(), te->swatches[(size_t) i].getRight() + 10, 2) << i;
        }
        const auto* name = gui::findText (texts, te->nameField.getText());
        ASSERT_NE (name, nullptr);
        EXPECT_EQ (gui::hex (name->colour), gui::hex (ui::Palette::texto)) << "the name is written in the theme's text colour";
        EXPECT_TRUE (name->bold);

        if (english)
        {
            gui::pump (300);
            gui::saveScreenshot (gui::screenSnapshot (editor().themeWindow->getScreenBounds()), "themes/theme-window");
        }

        // The panel fills the window: dragging its background moves nothing.
        gui::press (*te, { 200, 30 });
        gui::drag (*te, { 120, 90 });
        gui::release (*te, { 120, 90 });
        EXPECT_EQ (te->panelBounds(), juce::Rectangle<int> (0, 0, 440, 300));
        EXPECT_EQ (te->swatches[0].getPosition(), juce::Point<int> (20, 50));
        gui::click (te->cancelButton);
        ASSERT_EQ (editor().themeEditor, nullptr);
    }

    // In Spanish with the built-in theme, and saved without a name.
    applyBuiltInTheme (appSettings);
    editor().openThemeEditor();
    auto& field = editor().themeEditor->nameField;
    EXPECT_EQ (field.getText(), "Mi tema");
    // "..." has nothing left once cleaned, so the save falls back to the default name.
    field.setText ("...");
    gui::click (editor().themeEditor->saveButton);
    EXPECT_EQ (editor().themeEditor, nullptr);
    EXPECT_EQ (currentThemeFileName(), "Mi tema.qftema");
    EXPECT_TRUE (getThemesFolder().getChildFile ("Mi tema.qftema").existsAsFile());
}

TEST_F (ThemeEditor, PanelInALargerComponentTakesOnlyItsOwnClicks)
{
    ui::tema::Editor te (appSettings);
    te.setSize (800, 600);
    // In an 800×600 component the 440×300 panel sits 10 px from the bottom-right corner: 800 - 440
    // - 10 = 350 and 600 - 300 - 10 = 290.
    EXPECT_EQ (te.panelBounds(), juce::Rectangle<int> (350, 290, 440, 300));
    EXPECT_TRUE (te.hitTest (350, 290));
    // Only points inside the panel take clicks. One pixel left of it or above it is refused.
    EXPECT_FALSE (te.hitTest (349, 400));
    EXPECT_FALSE (te.hitTest (500, 289));
    // The save button lies at (336, 256) inside the panel.
    EXPECT_EQ (te.saveButton.getBounds(), juce::Rectangle<int> (686, 546, 84, 26));

    // Dragged far away the panel stays whole inside the component.
    te.panelOffset = { -1000, 50 };
    te.resized();
    EXPECT_EQ (te.panelBounds(), juce::Rectangle<int> (0, 300, 440, 300));
    EXPECT_EQ (te.swatches[4].getPosition(), juce::Point<int> (230, 350));

    // The name field keeps no control characters nor white space other than the plain space, and
    // at most 60 characters, also when text is pasted.
    te.nameField.setText ({});
    te.nameField.insertTextAtCaret ("a\tb\nc\r d\x01"
                                    "e");
    // The tab, newline, carriage return and \x01 are dropped and the plain space is kept, so
    // "a\tb\nc\r d\x01e" becomes "abc de".
    EXPECT_EQ (te.nameField.getText(), "abc de");
    te.nameField.insertTextAtCaret (repeated ("0123456789", 70));
    // Six characters are already there, so only 54 of the 700 pasted are kept to reach 60.
    EXPECT_EQ (te.nameField.getText(), "abc de" + repeated ("0123456789", 54));

    // Indexes outside the palette change nothing.
    const auto before = gui::hexOf (ui::Palette::colours());
    te.setLiveColour (8, juce::Colours::red);
    te.setLiveColour (-1, juce::Colours::red);
    EXPECT_EQ (gui::hexOf (ui::Palette::colours()), before);
}

TEST_F (ThemeEditor, PickerChangesGoLiveEverywhere)
{
    auto& e = open();
    auto* te = openThemeEditor();
    ASSERT_NE (te, nullptr);
    // Live colour changes must not bump the generation. Only saving or restoring a theme adds one.
    const int generation = ui::Palette::generation.load();
    int changes = 0;
    const auto refresh = te->onChange;
    // Wraps the editor's own onChange so calls are counted while the editor still refreshes.
    te->onChange = [&] { ++changes; refresh(); };

    // The panel colour by its six digits.
    auto* picker = clickSwatch (1);
    ASSERT_NE (picker, nullptr);
    // The picker for colour 1, the panel, starts at the built-in colour.
    EXPECT_EQ (gui::hex (picker->getCurrentColour()), gui::hex (ui::builtInColours()[1]));
    const juce::Colour panel (0xff12ab34);
    typeColour (*picker, "12ab34");
    // The new colour arrives through the message loop, so the test pumps until the palette shows
    // it.
    ASSERT_TRUE (gui::pumpUntil ([&] { return ui::Palette::panel == panel; })) << gui::hex (ui::Palette::panel);
    EXPECT_EQ (gui::hex (te->swatches[1].colour), gui::hex (panel));
    EXPECT_EQ (gui::hex (te->theme.colours[1]), gui::hex (panel));
    EXPECT_EQ (ui::Palette::generation.load(), generation);
    EXPECT_GE (changes, 1);
    EXPECT_TRUE (gui::pumpUntil ([&] { return gui::colourAt (te->swatches[1], 22, 13) == panel; }));
    EXPECT_TRUE (gui::pumpUntil ([&] { return headerPixel (*frame) == panel; })) << gui::hex (headerPixel (*frame));
    // The look-and-feel's popup menu background follows the panel colour live.
    EXPECT_EQ (gui::hex (e.look.findColour (juce::PopupMenu::backgroundColourId)), gui::hex (panel));
    // The window's corners take it at its next check, every 250 ms.
    EXPECT_TRUE (gui::pumpUntil ([&] { return e.themeWindow->getBackgroundColour() == panel; }))
        << gui::hex (e.themeWindow->getBackgroundColour());

    // The accent by its red slider, dragged to the end: SAVE's text follows.
    gui::findCallOut()->dismiss();
    ASSERT_TRUE (gui::pumpUntil ([] { return gui::findCallOut() == nullptr; }));
    picker = clickSwatch (3);
    ASSERT_NE (picker, nullptr);
    juce::Slider* red = nullptr;
    for (auto* s : gui::descendantsOf<juce::Slider> (*picker))
        if (s->getName() == TRANS ("red"))
            red = s;
    ASSERT_NE (red, nullptr);
    // Presses 20 px into the red track and drags 40 px past its end, which sets red to 255. Green
    // and blue keep the built-in accent's values.
    const auto track = red->getLookAndFeel().getSliderLayout (*red).sliderBounds;
    gui::press (*red, { track.getX() + 20, track.getCentreY() });
    gui::drag (*red, { track.getRight() + 40, track.getCentreY() });
    gui::release (*red, { track.getRight() + 40, track.getCentreY() });
    const auto builtInAccent = ui::builtInColours()[3];
    const juce::Colour accent ((juce::uint8) 255, builtInAccent.getGreen(), builtInAccent.getBlue());
    ASSERT_TRUE (gui::pumpUntil ([&] { return ui::Palette::acento == accent; })) << gui::hex (ui::Palette::acento);
    EXPECT_EQ (gui::hex (te->swatches[3].colour), gui::hex (accent));
    EXPECT_EQ (te->saveButton.getProperties()["colour"].toString(), gui::hex (accent));
    const auto saveTexts = gui::textsOf (te->saveButton);
    const auto* save = gui::findText (saveTexts, "SAVE");
    ASSERT_NE (save, nullptr);
    // SAVE is drawn in the accent colour at alpha 0xd9.
    EXPECT_EQ (gui::hex (save->colour), gui::hex (accent.withAlpha ((juce::uint8) 0xd9)));
    EXPECT_EQ (ui::Palette::generation.load(), generation);
    EXPECT_EQ (ui::Palette::panel, panel) << "the other colours stay";

    // Gives the windows time to repaint, including the corner check, before the screenshots.
    gui::pump (300);
    auto* box = gui::findCallOut();
    ASSERT_NE (box, nullptr);
    gui::saveScreenshot (gui::screenSnapshot (e.themeWindow->getScreenBounds().getUnion (box->getScreenBounds())),
                         "themes/theme-editor-changed");
    gui::saveScreenshot (gui::screenSnapshot (frame->getScreenBounds()), "themes/plugin-window-live");
}

namespace
{
// typed is what goes into the name field, and fileName is the file name expected without
// ".qftema".
struct NameCase
{
    juce::String typed, fileName;
};
}

TEST_F (ThemeEditor, SavesUnderTheTypedNameAndComesBackAtTheNextStart)
{
    open();
    const auto sixty = repeated ("Tema largo ", 59) + "x";
    const auto accents = juce::String::fromUTF8 ("Otoño ácido ÑÜ");
    // The expected names show the cleaning rules. Surrounding spaces, a leading "#" and its space,
    // "/" and ":" are dropped. A name left empty falls back to "My theme". Anything over 60
    // characters is cut, and accented letters are kept.
    const NameCase cases[] {
        { "Rojo", "Rojo" },
        { "  Rojo  ", "Rojo" },
        { "# Rojo", "Rojo" },
        { "a/b:c", "abc" },
        { "...", "My theme" },
        { "     ", "My theme" },
        { repeated ("Azul ", 53) + "z", repeated ("Azul ", 53) + "z" },
        { sixty, sixty },
        { sixty + "0123456789", sixty },
        { accents, accents },
    };

    int seed = 10;
    const auto saveAndCheck = [&] (const juce::String& fileName) {
        auto* te = editor().themeEditor.get();
        // A new seed for each save gives each file different colours, so a file left by an earlier
        // case cannot pass.
        const auto colours = gui::coloursOf (++seed);
        for (int i = 0; i < ui::Palette::numColours; ++i)
            te->setLiveColour (i, colours[(size_t) i]);
        const int generation = ui::Palette::generation.load();
        gui::click (te->saveButton);

        const auto file = getThemesFolder().getChildFile (fileName + ".qftema");
        ASSERT_TRUE (file.existsAsFile()) << fileName;
        EXPECT_EQ (readThemeFile (file)->name, fileName);
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        for (size_t i = 0; i < ui::paletteKeys.size(); ++i)
            EXPECT_EQ (xml->getStringAttribute (ui::paletteKeys[i].key), "#" + gui::hex (colours[i]).substring (2)) << i;
        // The settings remember the saved file under "temaPropio".
        EXPECT_EQ (storedSetting ("temaPropio"), fileName + ".qftema");
        EXPECT_EQ (editor().themeEditor, nullptr);
        EXPECT_EQ (editor().themeWindow, nullptr);
        EXPECT_EQ (ui::Palette::generation.load(), generation + 1);

        // The next start.
        resetModuleState();
        loadThemeFromSettings (appSettings);
        EXPECT_EQ (currentThemeFileName(), fileName + ".qftema");
        EXPECT_EQ (gui::hexOf (ui::Palette::colours()), gui::hexOf (colours));
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE ("typed \"" + c.typed + "\"");
        editor().openThemeEditor();
        typeName (editor().themeEditor->nameField, c.typed);
        // The field holds the typed text up to 60 characters. Cleaning happens only when saving.
        EXPECT_EQ (editor().themeEditor->nameField.getText(), c.typed.substring (0, 60)) << "the field keeps what was typed";
        saveAndCheck (c.fileName);
    }

    // A name the field first shows from a theme file whose name is too long for it.
    const auto longName = "#1 " + repeated ("Noche ", 70);
    ASSERT_TRUE (applyThemeFile (appSettings, gui::writeTheme (longName + ".qftema", 2)));
    auto* te = openThemeEditor();
    ASSERT_NE (te, nullptr);
    // The field shows only the first 60 characters of the file's long name.
    EXPECT_EQ (te->nameField.getText(), longName.substring (0, 60));
    // Dropping the hash leaves characters 1 to 59.
    const auto savedName = longName.substring (1, 60); // without its hash sign
    saveAndCheck (savedName);

    // ... and in a fresh module, as the window opens.
    juce::String output;
    // The same check again, in a new process that opens the window as a host would.
    EXPECT_TRUE (startsFreshWith (currentThemeFileName(), ui::Palette::colours(), output)) << output;
}

TEST (ThemeEditorInAFreshModule, TheWindowOpensWithTheSavedTheme)
{
    ORVANTEL_CHILD_ONLY;
    // In a fresh module no theme is loaded until the processor and the window are created.
    EXPECT_TRUE (currentThemeFileName().isEmpty());
    OrvantelAudioProcessor processor;
    gui::EditorFrame frame (processor);
    // The "?" defaults make the checks fail when the variables are missing.
    EXPECT_EQ (gui::hexOf (ui::Palette::colours()), juce::SystemStats::getEnvironmentVariable ("ORVANTEL_EXPECTED_THEME", "?"));
    EXPECT_EQ (currentThemeFileName(), juce::SystemStats::getEnvironmentVariable ("ORVANTEL_EXPECTED_THEME_FILE", "?"));
}

TEST_F (ThemeEditor, SavesInTheThemesFolderWhereverTheHostRuns)
{
    // A host started from a desktop menu may run in a folder it cannot write, such as /; /proc is
    // one that root cannot write either.
    const juce::File unwritable ("/proc");
    const test::ScopedWorkingDirectory inUnwritable (unwritable);
    ASSERT_EQ (juce::File::getCurrentWorkingDirectory(), unwritable);
    // Lists what the unwritable folder holds, so the test can later prove a save added nothing
    // there.
    const auto entriesThere = gui::entriesOf (unwritable);
    open();

    // Hidden names, names with spaces, and names beginning with "~", which JUCE reads as a user's
    // home folder or, naming no user, as a file of the current folder.
    const NameCase cases[] {
        { ".Noche", ".Noche" },
        { "Noche de luna", "Noche de luna" },
        { "~.Noche azul .", "~.Noche azul" },
        { "~/root", "~root" },
        { "~", "~" },
        { "~Noche", "~Noche" },
    };
    juce::StringArray saved;
    int seed = 20;
    for (auto& c : cases)
    {
        SCOPED_TRACE ("typed \"" + c.typed + "\"");
        auto* te = openThemeEditor();
        ASSERT_NE (te, nullptr);
        const auto colours = gui::coloursOf (++seed);
        for (int i = 0; i < ui::Palette::numColours; ++i)
            te->setLiveColour (i, colours[(size_t) i]);
        typeName (te->nameField, c.typed);
        gui::click (te->saveButton);
        ASSERT_FALSE (editor().themeEditor) << "saved, the editor closed";

        const auto fileName = c.fileName + ".qftema";
        saved.add (fileName);
        // entriesOf gives the folder's names sorted and joined with "|". The expected list is
        // built the same way and must match exactly.
        saved.sort (false);
        EXPECT_EQ (gui::entriesOf (getThemesFolder()), saved.joinIntoString ("|")) << "no other file beside the themes";
        EXPECT_EQ (gui::entriesOf (unwritable), entriesThere);
        const auto theme = readThemeFile (themeFileNamed (fileName));
        ASSERT_TRUE (theme.has_value());
        EXPECT_EQ (theme->name, c.fileName);
        EXPECT_EQ (gui::hexOf (theme->colours), gui::hexOf (colours));
        EXPECT_EQ (storedSetting ("temaPropio"), fileName);
        // Colour 1 is the panel, which the header pixel shows once the window repaints.
        EXPECT_TRUE (gui::pumpUntil ([&] { return headerPixel (*frame) == colours[1]; })) << gui::hex (headerPixel (*frame));

        juce::String output;
        EXPECT_TRUE (startsFreshWith (fileName, colours, output)) << output;
        // The fresh process must also leave the working folder untouched.
        EXPECT_EQ (gui::entriesOf (unwritable), entriesThere) << "the next start leaves nothing there either";
    }
    gui::pump (300);
    gui::saveScreenshot (gui::screenSnapshot (frame->getScreenBounds()), "themes/saved-under-a-tilde-name");
}

TEST_F (ThemeEditor, FollowsTheDocumentsFolderOfTheDesktop)
{
    const auto documents = home.home().getChildFile (juce::String::fromUTF8 ("Mis documentos"));
    ASSERT_TRUE (documents.createDirectory());
    const auto userDirs = home.home().getChildFile (".config/user-dirs.dirs");
    ASSERT_TRUE (userDirs.getParentDirectory().createDirectory());
    // A desktop user-dirs file that moves Documents to "Mis documentos". The themes folder must
    // follow it.
    ASSERT_TRUE (userDirs.replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Mis documentos\"\n"));
    open();
    editor().openThemeEditor();
    typeName (editor().themeEditor->nameField, "Rojo");
    gui::click (editor().themeEditor->saveButton);
    EXPECT_EQ (editor().themeEditor, nullptr);
    EXPECT_TRUE (documents.getChildFile ("Quimerafonte/Temas/Rojo.qftema").existsAsFile());
    resetModuleState();
    loadThemeFromSettings (appSettings);
    EXPECT_EQ (currentThemeFileName(), "Rojo.qftema");
}

TEST_F (ThemeEditor, FailedSaveWarnsAndKeepsTheEditor)
{
    open();
    // A plain file where the themes folder belongs.
    ASSERT_TRUE (getThemesFolder().getParentDirectory().createDirectory());
    // A plain file named like the themes folder makes the save fail.
    ASSERT_TRUE (getThemesFolder().replaceWithText ("x"));
    for (bool english : { true, false })
    {
        SCOPED_TRACE (english ? "English" : "Spanish");
        language.setEnglish (english);
        auto* te = openThemeEditor();
        ASSERT_NE (te, nullptr);
        te->setLiveColour (0, juce::Colour (0xff400000));
        const auto settings = AppSettings::settingsFile().loadFileAsString();
        const auto colours = gui::hexOf (ui::Palette::colours());
        const int generation = ui::Palette::generation.load();

        // save() reports the failure by returning false and puts up a warning.
        EXPECT_FALSE (te->save());
        ASSERT_TRUE (gui::pumpUntil ([] { return gui::findAlert() != nullptr; }));
        auto* box = gui::findAlert();
        EXPECT_EQ (box->getName(), english ? "Theme" : "Tema");
        EXPECT_TRUE (box->getDescription().contains (english ? "The theme could not be saved." : "No se pudo guardar el tema."));
        // One button only. The editor stays open, and nothing changes: not the palette, the
        // generation, the settings file or the blocking file.
        EXPECT_EQ (box->getNumButtons(), 1);
        EXPECT_NE (editor().themeEditor, nullptr);
        EXPECT_TRUE (editor().themeWindow->isShowing());
        EXPECT_EQ (gui::hexOf (ui::Palette::colours()), colours);
        EXPECT_EQ (ui::Palette::generation.load(), generation);
        EXPECT_EQ (AppSettings::settingsFile().loadFileAsString(), settings);
        EXPECT_TRUE (getThemesFolder().existsAsFile());
        gui::pressKey (*box, juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (gui::pumpUntil ([] { return gui::findAlert() == nullptr; }));
        // Gives focus back after the alert so the next pass starts the same way.
        refocus();
    }
}

TEST_F (ThemeEditor, CancelCloseAndAClosedPluginWindowGiveTheStoredThemeBack)
{
    ASSERT_TRUE (applyThemeFile (appSettings, gui::writeTheme ("Alba.qftema", 5)));
    // coloursOf(5) are the colours written into "Alba.qftema" just above.
    const auto alba = gui::hexOf (gui::coloursOf (5));
    const auto settings = [] { return AppSettings::settingsFile().loadFileAsString(); };
    const auto stored = settings();
    open();

    for (int way = 0; way < 3; ++way)
    {
        const char* const ways[] { "CANCEL", "the window's close button", "the plug-in window closed" };
        SCOPED_TRACE (ways[way]);
        auto* te = openThemeEditor();
        ASSERT_NE (te, nullptr);
        auto* picker = clickSwatch (0);
        ASSERT_NE (picker, nullptr);
        typeColour (*picker, "ff0000");
        // Colour 0 is fondo. The test waits until the typed red is live.
        ASSERT_TRUE (gui::pumpUntil ([] { return ui::Palette::fondo == juce::Colour (0xffff0000); }));
        const int generation = ui::Palette::generation.load();

        if (way == 0)
        {
            gui::findCallOut()->dismiss();
            gui::pumpUntil ([] { return gui::findCallOut() == nullptr; });
            gui::click (te->cancelButton);
        }
        else if (way == 1)
        {
            editor().themeWindow->getPeer()->handleUserClosingWindow();
        }
        else
        {
            frame->close();
        }

        EXPECT_EQ (gui::hexOf (ui::Palette::colours()), alba);
        EXPECT_EQ (currentThemeFileName(), "Alba.qftema");
        // Getting the stored theme back counts as one theme change.
        EXPECT_EQ (ui::Palette::generation.load(), generation + 1);
        EXPECT_EQ (settings(), stored);
        EXPECT_TRUE (gui::pumpUntil ([] { return gui::findCallOut() == nullptr; })) << "the picker goes too";
        // Only the first two ways leave the plug-in window open to check the editor on.
        if (way < 2)
        {
            EXPECT_EQ (editor().themeEditor, nullptr);
            EXPECT_EQ (editor().themeWindow, nullptr);
        }
        // No theme window may remain on the desktop by any of the three ways.
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            EXPECT_EQ (dynamic_cast<fam::VentanaTema*> (juce::Desktop::getInstance().getComponent (i)), nullptr);
    }
}

TEST_F (ThemeEditor, FolderButtonGivesTheOpenerThePathAlone)
{
    // A home folder whose name a shell would expand or split.
    const auto base = home.home().getChildFile ("base");
    // A folder name with quotes, "$( )" and ";". A shell would run "touch x" and "touch y" from
    // it.
    const auto oddHome = base.getChildFile ("a \"b\" $(touch x); touch y");
    ASSERT_TRUE (oddHome.createDirectory());
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    // The working folder is base, so any relative "touch" run by a shell would leave x or y there.
    const test::ScopedWorkingDirectory inBase (base);
    {
        const test::ScopedVariable homeVariable ("HOME", oddHome.getFullPathName());
        const gui::FakeFolderOpener fakeOpener (home.home());
        open();
        auto* te = openThemeEditor();
        ASSERT_NE (te, nullptr);
        const auto colours = gui::hexOf (ui::Palette::colours());

        gui::click (te->folderButton);
        const auto folder = oddHome.getChildFile ("Documents/Quimerafonte/Temas");
        EXPECT_TRUE (folder.isDirectory());
        ASSERT_TRUE (gui::pumpUntil ([&] { return fakeOpener.log.existsAsFile(); }));
        // The fake's log must read 1 and then the themes folder's full path, unsplit and
        // unexpanded.
        EXPECT_EQ (fakeOpener.log.loadFileAsString(), "1\n" + folder.getFullPathName() + "\n");
        for (auto& place : { base, oddHome, home.home(), workingDirectory })
            for (auto* name : { "x", "y" })
                EXPECT_FALSE (place.getChildFile (name).exists()) << place.getFullPathName() << " " << name;
        // Every child process started to open the folder must be reaped.
        EXPECT_TRUE (gui::pumpUntil ([] { return gui::zombieChildren() == 0; }));
        EXPECT_NE (editor().themeEditor, nullptr) << "the editor stays";
        EXPECT_EQ (gui::hexOf (ui::Palette::colours()), colours);
        // Destroys the window inside the block, before the fake opener and the HOME override end.
        frame.reset();
    }
}
