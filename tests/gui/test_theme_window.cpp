// The theme window: where it opens beside its owner, its title, frame and background colour.
#include "tests/gui/ThemeTesting.h"

namespace
{
using ThemeWindow = gui::ThemeTest;

// A content that paints one colour, or only a part of itself.
struct Painted : juce::Component
{
    juce::Colour colour;
    explicit Painted (juce::Colour c) : colour (c) {}
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
};

struct Placement
{
    const char* where;
    juce::Rectangle<int> owner, expected;
};
}

TEST_F (ThemeWindow, PlacedBesideItsOwnerWithinTheScreen)
{
    const juce::Rectangle<int> screen (0, 0, 1920, 1080);
    const Placement placements[] {
        { "right, bottoms lined up", { 100, 200, 960, 630 }, { 1068, 530, 440, 300 } },
        { "left", { 900, 200, 960, 630 }, { 452, 530, 440, 300 } },
        { "inside the bottom-right corner", { 200, 100, 1600, 900 }, { 1350, 690, 440, 300 } },
        { "corner, moved down onto the screen", { 100, -600, 960, 630 }, { 610, 0, 440, 300 } },
        { "corner, moved into the screen", { -300, 900, 2500, 400 }, { 1480, 780, 440, 300 } },
    };
    for (auto& p : placements)
        EXPECT_EQ (fam::VentanaTema::placeBeside (p.owner, screen, 440, 300), p.expected) << p.where;

    // A screen smaller than the window: as large as the screen, at its corner.
    EXPECT_EQ (fam::VentanaTema::placeBeside ({ 0, 0, 300, 200 }, { 10, 20, 400, 250 }, 440, 300),
               juce::Rectangle<int> (10, 20, 400, 250));

    // The real window beside the real plug-in window.
    auto& e = open();
    auto* te = openThemeEditor();
    ASSERT_NE (te, nullptr);
    auto& window = *e.themeWindow;
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (frame->getScreenBounds());
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (window.getScreenBounds(),
               fam::VentanaTema::placeBeside (frame->getScreenBounds(), display->userArea, window.getWidth(), window.getHeight()));
    EXPECT_EQ (window.getScreenBounds().getX(), frame->getScreenBounds().getRight() + 8);
    EXPECT_EQ (window.getScreenBounds().getBottom(), frame->getScreenBounds().getBottom());
}

TEST_F (ThemeWindow, FrameTitleAndLook)
{
    auto& e = open();
    auto* te = openThemeEditor();
    ASSERT_NE (te, nullptr);
    auto& window = *e.themeWindow;

    // Under a host's own window the title is the plug-in's name.
    EXPECT_EQ (frame->getParentComponent(), nullptr);
    EXPECT_EQ (window.getName(), "ORVANTEL");
    EXPECT_EQ (fam::VentanaTema::titleFor (e.aboutZone), "ORVANTEL") << "from a component inside the plug-in window";
    EXPECT_EQ (te->getBounds(), juce::Rectangle<int> (0, 0, 440, 300));
    EXPECT_EQ (window.getContentComponent(), te);
    EXPECT_FALSE (window.isResizable());
    EXPECT_TRUE (window.isAlwaysOnTop());
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    const int style = window.getDesktopWindowStyleFlags();
    EXPECT_NE (style & juce::ComponentPeer::windowHasCloseButton, 0);
    EXPECT_EQ (style & juce::ComponentPeer::windowHasMinimiseButton, 0);
    EXPECT_EQ (style & juce::ComponentPeer::windowHasMaximiseButton, 0);
    EXPECT_EQ (style & juce::ComponentPeer::windowIsResizable, 0);
    EXPECT_EQ (&window.getLookAndFeel(), &e.look) << "the editor's buttons in the window's look";
    EXPECT_EQ (gui::hex (window.getBackgroundColour()), gui::hex (ui::Palette::panel)) << "the panel's colour from the start";
    EXPECT_TRUE (window.isOpaque());

    // A plain owner, and contents whose colour cannot be taken: black stays.
    juce::Component owner;
    owner.setSize (300, 200);
    gui::show (owner);
    Painted red (juce::Colours::red), narrow (juce::Colours::transparentBlack), translucent (juce::Colours::red.withAlpha (0.5f));
    {
        fam::VentanaTema plain (red, owner, {});
        EXPECT_EQ (plain.getName(), "Quimerafonte");
        EXPECT_EQ (gui::hex (plain.getBackgroundColour()), gui::hex (juce::Colours::red));
        EXPECT_EQ (red.getBounds(), juce::Rectangle<int> (0, 0, 440, 300)) << "the content is made 440 x 300";
    }
    {
        fam::VentanaTema window2 (translucent, owner, {});
        gui::pump (300);
        EXPECT_EQ (gui::hex (window2.getBackgroundColour()), gui::hex (juce::Colours::black));
    }
    {
        fam::VentanaTema window3 (narrow, owner, {});
        narrow.colour = juce::Colours::red;
        narrow.setSize (8, 300);
        gui::pump (300);
        EXPECT_EQ (gui::hex (window3.getBackgroundColour()), gui::hex (juce::Colours::black));
    }

    // The close button asks, and the window goes only when its owner lets it go.
    int closes = 0;
    {
        fam::VentanaTema window4 (red, owner, [&] { ++closes; });
        window4.getPeer()->handleUserClosingWindow();
        EXPECT_EQ (closes, 1);
    }
}
