// The window tests' own hands and eyes, on plain JUCE components: what the other tests rely on.
#include "look/TurquesaLookAndFeel.h"
#include "tests/gui/GuiTest.h"

namespace
{
using Harness = gui::Test;

// Notes every mouse event it gets.
struct Pad : juce::Component
{
    // Each entry records one event as its kind and local position, then any modifiers, so a test
    // can compare a whole sequence as one "|"-joined string.
    juce::StringArray events;
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    void mouseDown (const juce::MouseEvent& e) override { note ("down", e); }
    void mouseDrag (const juce::MouseEvent& e) override { note ("drag", e); }
    void mouseUp (const juce::MouseEvent& e) override { note ("up", e); }
    void mouseDoubleClick (const juce::MouseEvent& e) override { note ("double", e); }
    void mouseMove (const juce::MouseEvent& e) override { note ("move", e); }
    // The record is the kind, the position in the pad's own coordinates, then " shift", " alt" and
    // " right" in that fixed order, then " clicks=N" only when more than one click is counted.
    // Tests compare these strings exactly, so the order of these steps is part of what they check.
    void note (const char* what, const juce::MouseEvent& e)
    {
        juce::String text (what);
        text << " " << e.x << "," << e.y;
        if (e.mods.isShiftDown())
            text << " shift";
        if (e.mods.isAltDown())
            text << " alt";
        // isPopupMenu is set by the right button, which is how the right-button press further down
        // is recorded as " right".
        if (e.mods.isPopupMenu())
            text << " right";
        // A first click counts as one and adds nothing here. In the doubleClick case only the
        // second press, its release and the double-click callback carry clicks=2.
        if (e.getNumberOfClicks() > 1)
            text << " clicks=" << e.getNumberOfClicks();
        events.add (text);
    }
};
}

TEST_F (Harness, MouseEventsArriveAsTheSystemSendsThem)
{
    Pad pad;
    pad.setSize (200, 100);
    // The focus check that follows requires the pad to have a peer of its own that holds focus, so
    // the later events arrive as system input to it.
    gui::show (pad);
    EXPECT_TRUE (pad.getPeer()->isFocused());

    // This move gives the leading "move 10,10". The press at the same point adds no second move,
    // unlike the right-button press at a new point further down.
    gui::move (pad, { 10, 10 });
    gui::press (pad, { 10, 10 }, juce::ModifierKeys::shiftModifier);
    // Checked between press and release, so the harness must update JUCE's global button state as
    // well as call the component.
    EXPECT_TRUE (juce::ModifierKeys::currentModifiers.isLeftButtonDown());
    // Shift is passed again here because modifiers belong to each call. The release below passes
    // none, and its record carries no shift.
    gui::drag (pad, { 30, 40 }, juce::ModifierKeys::shiftModifier);
    gui::release (pad, { 30, 40 });
    EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown());
    EXPECT_EQ (pad.events.joinIntoString ("|"), "move 10,10|down 10,10 shift|drag 30,40 shift|up 30,40");

    pad.events.clear();
    // Two clicks at one point with nothing between them. The expectation has a single leading move
    // and no clicks=2, so the harness must keep them from merging into a double click.
    gui::click (pad, { 50, 50 });
    gui::click (pad, { 50, 50 });
    EXPECT_EQ (pad.events.joinIntoString ("|"), "move 50,50|down 50,50|up 50,50|down 50,50|up 50,50")
        << "two separate clicks are not a double click";

    pad.events.clear();
    // A double click is two press and release pairs, with the second pair counted as two clicks,
    // followed by mouseDoubleClick. Alt appears on every record, including the move that precedes
    // the first press.
    gui::doubleClick (pad, { 60, 20 }, juce::ModifierKeys::altModifier);
    EXPECT_EQ (pad.events.joinIntoString ("|"),
               "move 60,20 alt|down 60,20 alt|up 60,20 alt|down 60,20 alt clicks=2|up 60,20 alt clicks=2|double 60,20 alt clicks=2");

    pad.events.clear();
    // The third argument is the modifier keys, left empty here, and the fourth is the button. The
    // expected release also shows " right".
    gui::press (pad, { 5, 5 }, {}, juce::ModifierKeys::rightButtonModifier);
    gui::release (pad, { 5, 5 });
    EXPECT_EQ (pad.events.joinIntoString ("|"), "move 5,5|down 5,5 right|up 5,5 right")
        << "the system reports a move before a press somewhere else";

    // The system's pointer follows, for what reads its live position.
    gui::move (pad, { 70, 30 });
    // getMousePosition reads the live pointer, so a harness move must also place the system
    // cursor. localPointToGlobal turns the pad point into screen coordinates for the comparison.
    EXPECT_EQ (juce::Desktop::getMousePosition(), pad.localPointToGlobal (juce::Point<int> (70, 30)));
}

TEST_F (Harness, PointsInTransformedChildren)
{
    // A child scaled by 2, as the plug-in window scales its body.
    Pad outer, inner;
    outer.setSize (400, 200);
    inner.setBounds (0, 0, 100, 50);
    // With this transform, inner's local (10, 5) sits at (2·10+20, 2·5+10) = (40, 20) in outer.
    // The click below is given in inner's coordinates and must be converted through the transform.
    inner.setTransform (juce::AffineTransform::scale (2.0f).translated (20.0f, 10.0f));
    outer.addAndMakeVisible (inner);
    gui::show (outer);
    gui::click (inner, { 10, 5 });
    EXPECT_EQ (inner.events.joinIntoString ("|"), "move 10,5|down 10,5|up 10,5");
    // A hit on the child goes to the child alone, so outer records nothing.
    EXPECT_TRUE (outer.events.isEmpty());
}

TEST_F (Harness, AlertWindowsAndTheirButtons)
{
    // -1 marks that the callback has not run yet, because showAsync returns before any button is
    // chosen.
    int result = -1;
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::NoIcon)
                                      .withTitle ("ORVANTEL")
                                      .withMessage ("Multiband container")
                                      .withButton ("Themes")
                                      .withButton ("Close"),
                                  [&result] (int r) { result = r; });
    // ASSERT rather than EXPECT, because findAlert would give null to everything that follows.
    ASSERT_TRUE (gui::pumpUntil ([] { return gui::findAlert() != nullptr; }));
    auto* alert = gui::findAlert();
    const auto texts = gui::textsOf (*alert);
    EXPECT_NE (gui::findText (texts, "Multiband container"), nullptr);
    EXPECT_NE (gui::findText (texts, "Themes"), nullptr);

    auto* themes = gui::findButton (*alert, "Themes");
    ASSERT_NE (themes, nullptr);
    gui::pump (100);
    gui::click (*themes);
    // The test expects 1 for "Themes", the first button added.
    EXPECT_TRUE (gui::pumpUntil ([&result] { return result == 1; }));
    EXPECT_TRUE (gui::pumpUntil ([] { return gui::findAlert() == nullptr; }));

    // What a test leaves open is closed after it.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions().withMessage ("left open").withButton ("OK"), nullptr);
    ASSERT_TRUE (gui::pumpUntil ([] { return gui::findAlert() != nullptr; }));
    // The alert must be dismissed with no button pressed.
    gui::closeEverything();
    EXPECT_TRUE (gui::pumpUntil ([] { return gui::findAlert() == nullptr; }));
}

TEST_F (Harness, CallOutBoxesCloseOnAClickOutside)
{
    Pad pad;
    pad.setSize (400, 300);
    gui::show (pad);

    auto content = std::make_unique<Pad>();
    content->setSize (120, 80);
    // The call-out points at a 20 × 20 square 50 pixels in from the pad's screen origin, so the
    // box lands over the pad.
    juce::CallOutBox::launchAsynchronously (std::move (content), pad.getScreenBounds().withSize (20, 20).translated (50, 50), nullptr);
    ASSERT_TRUE (gui::pumpUntil ([] { return gui::findCallOut() != nullptr; }));
    auto* callOut = gui::findCallOut();
    EXPECT_TRUE (callOut->getScreenBounds().intersects (pad.getScreenBounds()));
    // The screenshot covers both the pad and the call-out, with a 10-pixel margin.
    gui::saveScreenshot (gui::screenSnapshot (pad.getScreenBounds().getUnion (callOut->getScreenBounds()).expanded (10)),
                         "harness/call-out");

    // This point lies near the pad's far corner, away from the small call-out placed near (50,
    // 50). A click there must close the box.
    gui::click (pad, { 380, 280 });
    EXPECT_TRUE (gui::pumpUntil ([] { return gui::findCallOut() == nullptr; }));
}

TEST_F (Harness, MenusOpenAndClose)
{
    Pad pad;
    pad.setSize (300, 200);
    gui::show (pad);

    int chosen = -1;
    juce::PopupMenu menu;
    // Item 200 is added both enabled and ticked.
    menu.addItem (200, "Turquoise (default)", true, true);
    menu.addSeparator();
    menu.addSectionHeader ("My themes");
    menu.addItem (300, "Noche");
    // chosen receives the picked ID. The last check in this test shows that a dismissal reports 0.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&pad), [&chosen] (int id) { chosen = id; });
    ASSERT_TRUE (gui::pumpUntil ([] { return gui::findOpenMenu() != nullptr; }));
    auto* open = gui::findOpenMenu();
    const auto texts = gui::textsOf (*open);
    ASSERT_NE (gui::findText (texts, "Noche"), nullptr);
    EXPECT_NE (gui::findText (texts, "My themes"), nullptr);

    // The pause runs past the 250 ms in which, as the combo box test notes, JUCE menus take no
    // click.
    gui::pump (300);
    // The click lands at the centre of the drawn text "Noche", rounded to whole pixels in the
    // menu's own coordinates.
    gui::click (*open, gui::findText (texts, "Noche")->bounds.getCentre().roundToInt());
    EXPECT_TRUE (gui::pumpUntil ([&chosen] { return chosen == 300; }));

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&pad), [&chosen] (int id) { chosen = id; });
    ASSERT_TRUE (gui::pumpUntil ([] { return gui::findOpenMenu() != nullptr; }));
    gui::closeEverything();
    EXPECT_TRUE (gui::pumpUntil ([] { return gui::findOpenMenu() == nullptr; }));
    // Closing the menu without a choice reports 0 through the same callback.
    EXPECT_TRUE (gui::pumpUntil ([&chosen] { return chosen == 0; }));
}

TEST_F (Harness, DrawnTextsWithSpacesPositionsAndFonts)
{
    // The component is never shown, so textsOf must read back the drawing of a component that has
    // no window.
    struct Texts : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::black);
            g.setColour (juce::Colours::white);
            g.setFont (juce::Font (13.0f));
            g.drawText ("total latency 9216 samples at 48 kHz", 10, 0, 380, 20, juce::Justification::centredLeft);
            g.setColour (juce::Colour (0xff3cc8b4));
            g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain));
            g.drawText ("+3.5 dB", 10, 30, 100, 20, juce::Justification::centredLeft);
            g.setFont (juce::Font (10.0f, juce::Font::bold));
            g.drawText ("OUTPUT", 200, 30, 100, 20, juce::Justification::centredRight);
        }
    } c;
    c.setSize (400, 60);
    const ui::TurquesaLookAndFeel look; // the fonts the window uses

    const auto texts = gui::textsOf (c);
    // One record per drawText call, in paint order, which is what the indices below rely on.
    ASSERT_EQ (texts.size(), 3u);
    EXPECT_EQ (texts[0].text, "total latency 9216 samples at 48 kHz");
    EXPECT_FLOAT_EQ (texts[0].height, 13.0f);
    EXPECT_FALSE (texts[0].bold);
    // With centredLeft, the text starts at the box's left edge, which is 10.
    EXPECT_NEAR (texts[0].baseline.x, 10.0f, 0.5f);
    EXPECT_EQ (gui::hex (texts[0].colour), "ffffffff");
    EXPECT_EQ (texts[1].text, "+3.5 dB");
    EXPECT_EQ (texts[1].typeface, juce::Font::getDefaultMonospacedFontName());
    EXPECT_EQ (gui::hex (texts[1].colour), "ff3cc8b4");
    EXPECT_EQ (texts[2].text, "OUTPUT");
    EXPECT_TRUE (texts[2].bold);
    // centredRight puts the right edge at 200 + 100 = 300, and vertical centring keeps the text
    // inside rows 30 to 50.
    EXPECT_NEAR (texts[2].bounds.getRight(), 300.0f, 1.0f);
    EXPECT_GT (texts[2].bounds.getY(), 30.0f);
    EXPECT_LT (texts[2].bounds.getBottom(), 50.0f);
}
