// The look and feel on real controls in a window: buttons of every kind, the warning look of
// BYPASS, combo boxes with their menus, and the colour IDs after a theme change.
#include "look/Drawing.h"
#include "look/TurquesaLookAndFeel.h"
#include "look/WarnLookAndFeel.h"
#include "tests/gui/GuiTest.h"

namespace
{
using LookAndFeel = gui::Test;

// A window of buttons as the plug-in window has them.
struct Buttons : gui::LookWindow
{
    // warnLook is applied to bypass alone. The destructor detaches it from bypass again.
    WarnLookAndFeel warnLook;

    juce::TextButton plain { "MUTE" };      // a plain button
    juce::TextButton toggling { "SOLO" };   // toggles on click: drawn as a dot button
    juce::TextButton dotted { "LOOP" };     // "dot" set, toggled on by its owner
    juce::TextButton dottedOff { "OFF" };   // "dot" set, off
    juce::TextButton coloured { "SAVE" };   // "colour" set to the warning colour
    juce::TextButton symbol { "?" };        // one symbol: the larger font
    juce::TextButton letter { "A" };        // one letter: the word font
    juce::TextButton toggledPlain { "ON" }; // toggled on, but neither toggling nor "dot": not lit
    juce::TextButton bypass { "BYPASS" };   // the warning look, toggles on click

    // Counts onClick calls of the plain button only.
    int plainClicks = 0;

    // The states are set with dontSendNotification, so construction fires no onClick and
    // plainClicks starts at 0.
    Buttons()
    {
        toggling.setClickingTogglesState (true);
        toggling.setToggleState (true, juce::dontSendNotification);
        dotted.getProperties().set ("dot", true);
        dotted.setToggleState (true, juce::dontSendNotification);
        dottedOff.getProperties().set ("dot", true);
        // The colour is stored as its string form in the button's properties.
        coloured.getProperties().set ("colour", ui::Palette::warning.toString());
        toggledPlain.setToggleState (true, juce::dontSendNotification);
        bypass.setClickingTogglesState (true);
        bypass.setToggleState (true, juce::dontSendNotification);
        bypass.setLookAndFeel (&warnLook);
        plain.onClick = [this] { ++plainClicks; };

        // One-character buttons are 28 wide and the others 72, with 8-pixel gaps starting at x =
        // 10. For example, MUTE spans 10 to 82 and SOLO starts at 90.
        int x = 10;
        for (auto* b : all())
        {
            const int width = b->getButtonText().length() == 1 ? 28 : 72;
            b->setBounds (x, 10, width, 28);
            x += width + 8;
            addAndMakeVisible (b);
        }
        setSize (x + 2, 48);
    }

    ~Buttons() override { bypass.setLookAndFeel (nullptr); }

    // The order of this list sets the left-to-right layout in the constructor.
    std::vector<juce::TextButton*> all()
    {
        return { &plain, &toggling, &dotted, &dottedOff, &coloured, &symbol, &letter, &toggledPlain, &bypass };
    }

    // One pixel of a button, in the button's coordinates.
    juce::Colour pixel (juce::Component& b, int x, int y) { return gui::colourAt (*this, b.getX() + x, b.getY() + y); }

    const gui::DrawnText* text (juce::TextButton& b)
    {
        // The static vector keeps the returned pointer valid after return. Each call re-reads the
        // whole window and overwrites it, so a pointer from an earlier call must not be used after
        // the next one.
        static std::vector<gui::DrawnText> texts;
        texts = gui::textsOf (*this);
        return gui::findText (texts, b.getButtonText());
    }

    // Where the dot layout puts a button's dot: its left edge.
    static float dotLeft (juce::TextButton& b)
    {
        // The text width in bold 11, capped at the button width minus 20.
        const float tw = juce::jmin (makeBoldFont (11.0f).getStringWidthFloat (b.getButtonText()), (float) (b.getWidth() - 20));
        // The dot, a 12-pixel advance and the text are centred as one block. For example, a
        // 72-wide button with a text 30 wide gives 36 − 21 = 15.
        return (float) (b.getWidth() / 2) - (tw + 12.0f) * 0.5f;
    }

    // A pixel wholly inside the 6-pixel dot.
    juce::Colour dotPixel (juce::TextButton& b)
    {
        // 2.5 pixels in from the dot's left edge and one row above the middle, so the sample
        // avoids the dot's antialiased rim.
        return pixel (b, (int) (dotLeft (b) + 2.5f), b.getHeight() / 2 - 1);
    }
};

// The plate of a lit button: placa moved 20 % towards acento.
const juce::Colour lit = ui::Palette::placa.interpolatedWith (ui::Palette::acento, 0.2f);
}

TEST_F (LookAndFeel, ButtonsOfEveryKind)
{
    Buttons w;
    gui::show (w);
    const auto placa = ui::Palette::placa, acento = ui::Palette::acento, texto = ui::Palette::texto;
    const auto warning = ui::Palette::warning;

    {
        SCOPED_TRACE ("plain: a placa plate without outline, the text centred in texto at alpha 0xd9");
        // Column 1 is already plate while column 0 shows the background, so the plate stops one
        // pixel short of the button's bounds.
        EXPECT_EQ (gui::hex (w.pixel (w.plain, 3, 3)), gui::hex (placa));
        EXPECT_EQ (gui::hex (w.pixel (w.plain, 1, 14)), gui::hex (placa));
        EXPECT_EQ (gui::hex (w.pixel (w.plain, 0, 14)), gui::hex (ui::Palette::fondo));
        auto* t = w.text (w.plain);
        ASSERT_NE (t, nullptr);
        EXPECT_EQ (gui::hex (t->colour), gui::hex (texto.withAlpha ((juce::uint8) 0xd9)));
        EXPECT_FLOAT_EQ (t->height, 11.0f);
        EXPECT_TRUE (t->bold);
        // The text centre may differ from the button's centre by at most one pixel.
        EXPECT_NEAR (t->bounds.getCentreX(), (float) w.plain.getBounds().getCentreX(), 1.0f);
    }
    {
        SCOPED_TRACE ("toggling, on: lit plate, acento outline at 0x66, acento dot, text after the dot in texto");
        EXPECT_EQ (gui::hex (w.pixel (w.toggling, 3, 3)), gui::hex (lit));
        // The outline is checked blended over the lit plate, allowing one step of rounding.
        EXPECT_TRUE (gui::near (w.pixel (w.toggling, 1, 14), gui::over (lit, acento.withAlpha ((juce::uint8) 0x66)), 1));
        EXPECT_EQ (gui::hex (w.dotPixel (w.toggling)), gui::hex (acento));
        auto* t = w.text (w.toggling);
        ASSERT_NE (t, nullptr);
        EXPECT_EQ (gui::hex (t->colour), gui::hex (texto));
        // The text starts 12 pixels right of the dot's left edge, converted to window coordinates.
        EXPECT_NEAR (t->baseline.x, (float) (w.toggling.getX() + (int) (Buttons::dotLeft (w.toggling) + 12.0f)), 1.0f);
    }
    {
        SCOPED_TRACE ("\"dot\" set and toggled on by its owner: lit as a toggling button");
        EXPECT_EQ (gui::hex (w.pixel (w.dotted, 3, 3)), gui::hex (lit));
        EXPECT_EQ (gui::hex (w.dotPixel (w.dotted)), gui::hex (acento));
    }
    {
        SCOPED_TRACE ("\"dot\" set, off: placa plate, a pale dot, text at alpha 0xcc");
        EXPECT_EQ (gui::hex (w.pixel (w.dottedOff, 3, 3)), gui::hex (placa));
        EXPECT_EQ (gui::hex (w.pixel (w.dottedOff, 1, 14)), gui::hex (placa));
        // An off dot is placa brightened by 0.35.
        EXPECT_EQ (gui::hex (w.dotPixel (w.dottedOff)), gui::hex (placa.brighter (0.35f)));
        auto* t = w.text (w.dottedOff);
        ASSERT_NE (t, nullptr);
        EXPECT_EQ (gui::hex (t->colour), gui::hex (texto.withAlpha ((juce::uint8) 0xcc)));
    }
    {
        SCOPED_TRACE ("\"colour\": the text in that colour at alpha 0xd9");
        auto* t = w.text (w.coloured);
        ASSERT_NE (t, nullptr);
        EXPECT_EQ (gui::hex (t->colour), gui::hex (warning.withAlpha ((juce::uint8) 0xd9)));
    }
    {
        SCOPED_TRACE ("fonts: 15 for one symbol, 11 for a letter or a word");
        ASSERT_NE (w.text (w.symbol), nullptr);
        // A single symbol is drawn at height 15 where a letter gets 11.
        EXPECT_FLOAT_EQ (w.text (w.symbol)->height, 15.0f);
        EXPECT_TRUE (w.text (w.symbol)->bold);
        ASSERT_NE (w.text (w.letter), nullptr);
        EXPECT_FLOAT_EQ (w.text (w.letter)->height, 11.0f);
    }
    {
        SCOPED_TRACE ("toggled on without toggling or \"dot\": not lit, text centred");
        // The toggle state alone does not light the plate.
        EXPECT_EQ (gui::hex (w.pixel (w.toggledPlain, 3, 3)), gui::hex (placa));
        auto* t = w.text (w.toggledPlain);
        ASSERT_NE (t, nullptr);
        EXPECT_NEAR (t->bounds.getCentreX(), (float) w.toggledPlain.getBounds().getCentreX(), 1.0f);
    }
    {
        SCOPED_TRACE ("BYPASS on: plate towards the warning colour, warning outline, 7-pixel warning dot");
        // The BYPASS plate moves 20 % towards the warning colour, just as lit does towards acento.
        const auto warm = placa.interpolatedWith (warning, 0.2f);
        EXPECT_EQ (gui::hex (w.pixel (w.bypass, 3, 3)), gui::hex (warm));
        EXPECT_TRUE (gui::near (w.pixel (w.bypass, 1, 14), gui::over (warm, warning.withAlpha ((juce::uint8) 0x66)), 1));
        EXPECT_EQ (gui::hex (w.dotPixel (w.bypass)), gui::hex (warning));
        // The warning dot reaches half a pixel further left and a pixel further right and down.
        const int left = (int) std::floor (Buttons::dotLeft (w.bypass) - 0.5f);
        EXPECT_TRUE (gui::near (w.pixel (w.bypass, left + 6, 14), warning, 60));
        // The BYPASS text stays texto, not the warning colour.
        EXPECT_EQ (gui::hex (w.text (w.bypass)->colour), gui::hex (texto));
    }
    // The screenshot is taken while BYPASS is still on.
    gui::saveScreenshot (w, "look/buttons-default");

    {
        SCOPED_TRACE ("BYPASS off: the ordinary dot button");
        w.bypass.setToggleState (false, juce::dontSendNotification);
        EXPECT_EQ (gui::hex (w.pixel (w.bypass, 3, 3)), gui::hex (placa));
        EXPECT_EQ (gui::hex (w.dotPixel (w.bypass)), gui::hex (placa.brighter (0.35f)));
    }
}

TEST_F (LookAndFeel, HoverAndClicks)
{
    Buttons w;
    gui::show (w);
    const auto placa = ui::Palette::placa;

    gui::move (w.plain, { 20, 5 });
    // ASSERT, because the hover colours checked below mean nothing unless the button registers the
    // pointer.
    ASSERT_TRUE (w.plain.isOver());
    EXPECT_EQ (gui::hex (w.pixel (w.plain, 3, 3)), gui::hex (placa.brighter (0.12f)));
    // Hover raises the text from alpha 0xd9 to full texto.
    EXPECT_EQ (gui::hex (w.text (w.plain)->colour), gui::hex (ui::Palette::texto));

    gui::move (w.coloured, { 20, 5 });
    // Moving onto another button clears the hover on the plain one.
    EXPECT_EQ (gui::hex (w.pixel (w.plain, 3, 3)), gui::hex (placa));
    EXPECT_EQ (gui::hex (w.text (w.coloured)->colour), gui::hex (ui::Palette::warning));

    gui::move (w.dottedOff, { 20, 5 });
    EXPECT_EQ (gui::hex (w.text (w.dottedOff)->colour), gui::hex (ui::Palette::texto));

    gui::move (w.toggling, { 20, 5 });
    // Hover brightens a lit plate by the same 0.12 as an unlit one.
    EXPECT_EQ (gui::hex (w.pixel (w.toggling, 3, 3)), gui::hex (lit.brighter (0.12f)));

    // Pressed and held: drawn as highlighted too.
    gui::press (w.plain, { 20, 5 });
    EXPECT_EQ (gui::hex (w.pixel (w.plain, 3, 3)), gui::hex (placa.brighter (0.12f)));
    gui::release (w.plain, { 20, 5 });
    // The click counts on release, not on press.
    EXPECT_EQ (w.plainClicks, 1);

    // Clicks toggle the toggling buttons and leave the others as they are.
    gui::click (w.toggling);
    // The button started toggled on, so the first click turns it off.
    EXPECT_FALSE (w.toggling.getToggleState());
    // Window point (2, 2) lies outside every button, since they start at (10, 10), so the next
    // check sees the button without hover.
    gui::move (w, { 2, 2 });
    EXPECT_EQ (gui::hex (w.pixel (w.toggling, 3, 3)), gui::hex (placa));
    EXPECT_EQ (gui::hex (w.dotPixel (w.toggling)), gui::hex (placa.brighter (0.35f)));
    gui::click (w.toggling);
    EXPECT_TRUE (w.toggling.getToggleState());
    gui::click (w.bypass);
    EXPECT_FALSE (w.bypass.getToggleState());
    // dotted stays on because clicking does not toggle it. Only its owner changes its state.
    gui::click (w.dotted);
    EXPECT_TRUE (w.dotted.getToggleState());
    gui::click (w.plain);
    EXPECT_FALSE (w.plain.getToggleState());
    // A plain button never toggles, but each click still calls onClick.
    EXPECT_EQ (w.plainClicks, 2);
}

TEST_F (LookAndFeel, ColourIdsFollowThePaletteWhenApplied)
{
    ui::TurquesaLookAndFeel look;
    WarnLookAndFeel warnLook;

    // Eight distinct colours, so each checked colour ID shows which theme slot it came from.
    const std::array<juce::Colour, 8> theme { juce::Colour (0xff010203), juce::Colour (0xff111213), juce::Colour (0xff212223),
                                              juce::Colour (0xff313233), juce::Colour (0xff414243), juce::Colour (0xff515253),
                                              juce::Colour (0xff616263), juce::Colour (0xff717273) };
    const auto file = themeFileNamed ("Ids.qftema");
    ASSERT_TRUE (writeThemeFile ({ "Ids", theme }, file));
    // Read before applying, to prove that loading the theme file alone leaves the look's colours
    // as they were.
    const auto before = look.findColour (juce::ComboBox::textColourId);
    ASSERT_TRUE (applyThemeFile (appSettings, file));
    // Colour IDs change only when the palette is applied.
    EXPECT_EQ (gui::hex (look.findColour (juce::ComboBox::textColourId)), gui::hex (before));

    // Slots 4 and 7 are not checked against any colour ID here.
    const auto fondo = theme[0], panel = theme[1], placa = theme[2], acento = theme[3], texto = theme[5], rotulos = theme[6];
    const std::pair<int, juce::Colour> expected[] {
        { juce::ResizableWindow::backgroundColourId, fondo },
        { juce::TextButton::buttonColourId, placa },
        { juce::TextButton::textColourOffId, texto },
        { juce::TextButton::textColourOnId, texto },
        { juce::ComboBox::backgroundColourId, placa },
        { juce::ComboBox::textColourId, texto },
        { juce::ComboBox::outlineColourId, juce::Colour (0x00000000) },
        { juce::ComboBox::arrowColourId, rotulos },
        { juce::PopupMenu::backgroundColourId, panel },
        { juce::PopupMenu::textColourId, texto },
        { juce::PopupMenu::highlightedBackgroundColourId, placa },
        { juce::PopupMenu::highlightedTextColourId, acento },
        { juce::TextEditor::backgroundColourId, placa },
        { juce::TextEditor::textColourId, texto },
        { juce::TextEditor::outlineColourId, juce::Colour (0x00000000) },
        { juce::TextEditor::focusedOutlineColourId, acento },
        { juce::CaretComponent::caretColourId, acento },
        { juce::ScrollBar::thumbColourId, juce::Colour (0xff464647) }, // placa, 255 - (255 - c) / 1.2
        { juce::TooltipWindow::backgroundColourId, placa },
        { juce::TooltipWindow::textColourId, texto },
        { juce::AlertWindow::backgroundColourId, panel },
        { juce::AlertWindow::textColourId, texto },
        { juce::AlertWindow::outlineColourId, placa },
        { juce::Label::textColourId, texto },
    };
    // Each look needs its own applyPalette call.
    look.applyPalette();
    warnLook.applyPalette();
    for (auto& [id, colour] : expected)
    {
        // The colour ID appears in hex in the failure message, to tell the entries apart.
        EXPECT_EQ (gui::hex (look.findColour (id)), gui::hex (colour)) << "colour ID 0x" << juce::String::toHexString (id);
        EXPECT_EQ (gui::hex (warnLook.findColour (id)), gui::hex (colour)) << "colour ID 0x" << juce::String::toHexString (id);
    }

    // Buttons read the palette at every paint.
    Buttons w;
    gui::show (w);
    EXPECT_EQ (gui::hex (w.pixel (w.plain, 3, 3)), gui::hex (placa));
    EXPECT_EQ (gui::hex (w.dotPixel (w.toggling)), gui::hex (acento));
    gui::saveScreenshot (w, "look/buttons-theme");
}

TEST_F (LookAndFeel, ComboBoxAndItsMenu)
{
    struct Window : gui::LookWindow
    {
        juce::ComboBox box;
        Window()
        {
            // ID 1 is preselected below, and choosing the second item must give ID 2.
            box.addItem ("ZERO LATENCY", 1);
            box.addItem ("LINEAR PHASE", 2);
            box.setSelectedId (1, juce::dontSendNotification);
            box.setBounds (20, 10, 136, 28);
            addAndMakeVisible (box);
            setSize (176, 48);
        }
    } w;
    gui::show (w);

    {
        SCOPED_TRACE ("the box: a placa plate, the rotulos arrow, its text in bold 12");
        EXPECT_EQ (gui::hex (gui::colourAt (w.box, 3, 3)), gui::hex (ui::Palette::placa));
        // Column width − 12 is arrow colour at row 14 but plate at row 20, so the arrow sits about
        // the middle of the box.
        EXPECT_EQ (gui::hex (gui::colourAt (w.box, 136 - 12, 14)), gui::hex (ui::Palette::rotulos));
        EXPECT_EQ (gui::hex (gui::colourAt (w.box, 136 - 12, 20)), gui::hex (ui::Palette::placa));
        const auto texts = gui::textsOf (w.box);
        auto* t = gui::findText (texts, "ZERO LATENCY");
        ASSERT_NE (t, nullptr);
        EXPECT_FLOAT_EQ (t->height, 12.0f);
        EXPECT_TRUE (t->bold);
        EXPECT_EQ (gui::hex (t->colour), gui::hex (ui::Palette::texto));
        // Child 0 starts at x = 6 and is 112 wide, ending at 118 and leaving the last 18 pixels
        // for the arrow.
        EXPECT_EQ (w.box.getChildComponent (0)->getBounds(), juce::Rectangle<int> (6, 0, 136 - 24, 28));
    }

    gui::click (w.box, { 30, 14 });
    ASSERT_TRUE (gui::pumpUntil ([] { return gui::findOpenMenu() != nullptr; }));
    auto* menu = gui::findOpenMenu();
    gui::pump (100);
    // The menu is read after a short pump, and its background must be panel.
    EXPECT_EQ (gui::hex (gui::colourAt (*menu, 2, 2)), gui::hex (ui::Palette::panel));

    auto texts = gui::textsOf (*menu);
    auto* item = gui::findText (texts, "LINEAR PHASE");
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (gui::hex (item->colour), gui::hex (ui::Palette::texto));
    // Menu items use bold 13, one size larger than the box's 12.
    EXPECT_FLOAT_EQ (item->height, 13.0f);
    EXPECT_TRUE (item->bold);

    const auto itemCentre = item->bounds.getCentre().roundToInt();
    gui::move (*menu, itemCentre);
    // The hover highlight may be painted only after some events, so each pass re-reads the texts.
    // texts keeps the last reading for the checks after the loop.
    ASSERT_TRUE (gui::pumpUntil ([&] {
        texts = gui::textsOf (*menu);
        auto* hovered = gui::findText (texts, "LINEAR PHASE");
        return hovered != nullptr && hovered->colour == ui::Palette::acento;
    })) << "the hovered item is not drawn in acento";
    // The highlighted row's background is placa, sampled at x = 3 on the item's row.
    EXPECT_EQ (gui::hex (gui::colourAt (*menu, 3, itemCentre.y)), gui::hex (ui::Palette::placa));
    // Only the hovered item changes colour. The other item stays texto.
    EXPECT_EQ (gui::hex (gui::findText (texts, "ZERO LATENCY")->colour), gui::hex (ui::Palette::texto));

    const auto area = w.getScreenBounds().getUnion (menu->getScreenBounds()).expanded (10);
    gui::saveScreenshot (gui::screenSnapshot (area), "look/combo-menu");

    // JUCE's menus take no click in their first 250 ms.
    gui::pump (300);
    // A click on the second item selects ID 2 and closes the menu.
    gui::click (*menu, itemCentre);
    EXPECT_TRUE (gui::pumpUntil ([&] { return w.box.getSelectedId() == 2; }));
    EXPECT_TRUE (gui::pumpUntil ([] { return gui::findOpenMenu() == nullptr; }));
}

TEST_F (LookAndFeel, TextsUseDejaVuSans)
{
    // JUCE 7 on Linux would take Verdana, Vera, Luxi or Liberation Sans first, which lack many
    // glyphs; the look makes the default face DejaVu Sans (installed with the test packages).
    ASSERT_TRUE (juce::Font::findAllTypefaceNames().contains ("DejaVu Sans"));
    const ui::TurquesaLookAndFeel look;
    EXPECT_EQ (makeBoldFont (12.0f).getTypefacePtr()->getName(), "DejaVu Sans");
    // Both the bold helper and a plainly built Font must resolve to the same face.
    EXPECT_EQ (juce::Font (13.0f).getTypefacePtr()->getName(), "DejaVu Sans");
    EXPECT_EQ (makeBoldFont (12.0f).getTypefacePtr()->getStyle(), "Bold");
    // Letters beyond ASCII have glyphs: "Rótulos" is as wide as its parts.
    const auto font = makeBoldFont (12.0f);
    // A glyph with no width would mean the character is missing from the face.
    EXPECT_GT (font.getStringWidthFloat (juce::String::fromUTF8 ("\xc3\xb3")), 0.0f);
}

TEST_F (LookAndFeel, TextFieldsTakeTypingInTheLooksColours)
{
    struct Window : gui::LookWindow
    {
        juce::TextEditor field;
        Window()
        {
            field.setBounds (10, 10, 200, 24);
            field.setFont (makeBoldFont (13.0f));
            addAndMakeVisible (field);
            setSize (220, 44);
        }
    } w;
    gui::show (w);
    gui::click (w.field);
    // ASSERT, because typing without focus would not reach the field.
    ASSERT_TRUE (w.field.hasKeyboardFocus (false));

    // The trailing x is typed only so that the backspace has something to remove.
    gui::typeText (w.field, "Noche azulx");
    gui::pressKey (w.field, juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (w.field.getText(), "Noche azul");
    // Ctrl+A selects all, so the next typing replaces the whole text.
    gui::pressKey (w.field, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 'a'));
    gui::typeText (w.field, juce::String::fromUTF8 ("R\xc3\xb3tulos"));
    EXPECT_EQ (w.field.getText(), juce::String::fromUTF8 ("R\xc3\xb3tulos"));

    const auto texts = gui::textsOf (w.field);
    auto* text = gui::findText (texts, juce::String::fromUTF8 ("R\xc3\xb3tulos"));
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (gui::hex (text->colour), gui::hex (ui::Palette::texto));
    EXPECT_TRUE (text->bold);
    // Point (190, 12) lies right of the text, where the field's background must be placa.
    EXPECT_EQ (gui::hex (gui::colourAt (w.field, 190, 12)), gui::hex (ui::Palette::placa));
}
