// Tips as the window shows them, and the invisible click zone.
#include "look/ClickZone.h"
#include "look/TipsWindow.h"
#include "look/TurquesaLookAndFeel.h"
#include "tests/gui/GuiTest.h"

namespace
{
using Tips = gui::Test;

// A window with three buttons and its tips window, as the plug-in window has them.
struct Window : gui::LookWindow
{
    // The tests treat the second argument as the tip delay in milliseconds (600).
    ui::TipsWindow tips { this, 600 };
    juce::TextButton mute { "MUTE" }, tipsButton { "?" }, other { "X" };
    // Read through showTips each time a tip is asked for, so flipping it acts without rebuilding
    // anything.
    bool tipsOn = true;

    Window()
    {
        tips.showTips = [this] { return tipsOn; };
        mute.setTooltip ("Silences the band");
        tipsButton.setTooltip ("Turns the tips on or off");
        tipsButton.setComponentID ("turquesa.tips");
        other.setTooltip ("Not the tips button");
        // Its ID only starts like the tips button's, so a prefix match would wrongly let its tip
        // through.
        other.setComponentID ("turquesa.tips2");
        mute.setBounds (20, 20, 80, 28);
        tipsButton.setBounds (120, 20, 28, 28);
        other.setBounds (170, 20, 28, 28);
        for (auto* b : { &mute, &tipsButton, &other })
            addAndMakeVisible (b);
        // At this size the point (300, 140) is clear of every button, and leave() moves there.
        setSize (420, 160);
    }
};

// Hovers over c and waits for a tip: how long it took, or -1 when none came.
int hoverAndWaitForTip (juce::Component& c)
{
    gui::move (c, gui::centreOf (c));
    // Timing starts after the move, so the result is the wait the tips window itself imposed.
    const auto start = juce::Time::getMillisecondCounter();
    if (! gui::pumpUntil ([] { return gui::findShownTooltip() != nullptr; }))
        return -1;
    return (int) (juce::Time::getMillisecondCounter() - start);
}

// Moves the mouse off every control and waits until no tip shows.
void leave (Window& w)
{
    gui::move (w, { 300, 140 });
    EXPECT_TRUE (gui::pumpUntil ([] { return gui::findShownTooltip() == nullptr; }));
    gui::pump (700); // past JUCE's short grace period in which a new tip follows at once
}
}

TEST_F (Tips, OnAfterTheDelayInTheLooksColours)
{
    Window w;
    gui::show (w);

    const auto waited = hoverAndWaitForTip (w.mute);
    ASSERT_GE (waited, 0) << "no tip";
    EXPECT_GE (waited, 600 - 20); // the delay is counted from JUCE's first look after the move

    auto* tip = gui::findShownTooltip();
    ASSERT_NE (tip, nullptr);
    EXPECT_EQ (tip->getParentComponent(), &w);
    // Pixel (2, 2) lies inside the tip's body, so it shows the tip background, not its edge.
    EXPECT_EQ (gui::hex (gui::colourAt (*tip, 2, 2)), gui::hex (ui::Palette::placa));
    const auto texts = gui::textsOf (*tip);
    auto* text = gui::findText (texts, "Silences the band");
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (gui::hex (text->colour), gui::hex (ui::Palette::texto));
    // Expected text: 13 px, regular weight, baseline starting about 8 px from the left.
    EXPECT_FLOAT_EQ (text->height, 13.0f);
    EXPECT_FALSE (text->bold);
    EXPECT_NEAR (text->baseline.x, 8.0f, 0.5f);
    gui::saveScreenshot (w, "look/tooltip");
}

TEST_F (Tips, OffShowsOnlyTheTipsButtonsTip)
{
    Window w;
    w.tipsOn = false;
    gui::show (w);

    ASSERT_TRUE (gui::hoverPastTheTipDelay (w.tips, w.mute, 600));
    EXPECT_EQ (gui::findShownTooltip(), nullptr);
    ASSERT_TRUE (gui::hoverPastTheTipDelay (w.tips, w.other, 600));
    EXPECT_EQ (gui::findShownTooltip(), nullptr) << "an ID that only starts like the tips button's";
    // The tips button's own tip still appears with tips off, so the user can turn them back on.
    EXPECT_GE (hoverAndWaitForTip (w.tipsButton), 0);
    auto* tip = gui::findShownTooltip();
    ASSERT_NE (tip, nullptr);
    EXPECT_NE (gui::findText (gui::textsOf (*tip), "Turns the tips on or off"), nullptr);

    EXPECT_TRUE (w.tips.getTipFor (w.mute).isEmpty());
    EXPECT_EQ (w.tips.getTipFor (w.tipsButton), "Turns the tips on or off");
}

TEST_F (Tips, SwitchingActsAtOnce)
{
    Window w;
    gui::show (w);

    ASSERT_GE (hoverAndWaitForTip (w.mute), 0);
    // Turning tips off while a tip shows empties getTipFor at once, and the shown tip is expected
    // to go without moving the mouse.
    w.tipsOn = false;
    EXPECT_TRUE (w.tips.getTipFor (w.mute).isEmpty());
    EXPECT_TRUE (gui::pumpUntil ([] { return gui::findShownTooltip() == nullptr; }));

    // Leaving first makes the next hover wait the full delay again.
    leave (w);
    w.tipsOn = true;
    EXPECT_EQ (w.tips.getTipFor (w.mute), "Silences the band");
    EXPECT_GE (hoverAndWaitForTip (w.mute), 0);
}

TEST_F (Tips, UnsetSwitchCountsAsOn)
{
    Window w;
    // A null showTips counts as on, not off.
    w.tips.showTips = nullptr;
    gui::show (w);
    EXPECT_EQ (w.tips.getTipFor (w.mute), "Silences the band");
    EXPECT_GE (hoverAndWaitForTip (w.mute), 0);
}

TEST_F (Tips, ClickZoneTakesClicksThatEndInside)
{
    struct ZoneWindow : juce::Component
    {
        ui::ClickZone zone;
        ZoneWindow()
        {
            zone.setBounds (10, 10, 160, 48);
            zone.setTooltip ("About ORVANTEL");
            addAndMakeVisible (zone);
            setSize (300, 100);
        }
    } w;
    int clicks = 0;
    w.zone.onClick = [&] { ++clicks; };
    gui::show (w);

    gui::click (w.zone, { 80, 20 });
    EXPECT_EQ (clicks, 1);

    // Pressed inside, released outside: no click.
    gui::press (w.zone, { 80, 20 });
    gui::drag (w.zone, { 200, 20 });
    gui::release (w.zone, { 200, 20 });
    EXPECT_EQ (clicks, 1);

    // Pressed inside, dragged out and back in: a click.
    gui::press (w.zone, { 80, 20 });
    // Only the release position decides. Leaving and coming back during the drag still ends in a
    // click.
    gui::drag (w.zone, { 200, 70 });
    gui::drag (w.zone, { 150, 40 });
    gui::release (w.zone, { 150, 40 });
    EXPECT_EQ (clicks, 2);

    // It paints nothing.
    EXPECT_TRUE (gui::colourAt (w, 80, 20).isTransparent());

    // With no callback a click is simply ignored.
    w.zone.onClick = nullptr;
    gui::click (w.zone, { 80, 20 });
    EXPECT_EQ (clicks, 2);
}

TEST_F (Tips, ClickZoneMayBeDestroyedByItsClick)
{
    struct ZoneWindow : juce::Component
    {
        std::unique_ptr<ui::ClickZone> zone = std::make_unique<ui::ClickZone>();
        ZoneWindow()
        {
            zone->setBounds (10, 10, 100, 40);
            addAndMakeVisible (*zone);
            setSize (200, 80);
        }
    } w;
    int clicks = 0;
    // The callback destroys the zone that holds it, then reads its own captured token. Reaching 7
    // shows the callback was still alive after the reset.
    w.zone->onClick = [&w, &clicks, token = std::make_shared<int> (7)] {
        w.zone.reset();
        clicks += *token;
    };
    gui::show (w);
    gui::click (*w.zone, { 50, 20 });
    EXPECT_EQ (clicks, 7);
    EXPECT_EQ (w.zone, nullptr);
}
