// The knob painter, read back pixel by pixel.
#include "look/Drawing.h"
#include "tests/gui/GuiTest.h"
#include "tests/gui/Watchdog.h"

#include <cmath>
#include <limits>

namespace
{
using KnobDrawing = gui::Test;

constexpr float pi = juce::MathConstants<float>::pi;
constexpr float startAngle = 1.25f * pi, span = 1.5f * pi;

// Knobs drawn in bounds (0, 0.5, 101, 60): the square is (22.5, 2.5, 56, 56), so the centre
// (50.5, 30.5) and every point at a whole radius straight up lie on pixel centres. R = 28, the
// track is 3.08 thick, the body's radius 19.32.
const juce::Rectangle<float> knobBounds { 0.0f, 0.5f, 101.0f, 60.0f };
// A whole radius, so the point straight up at this distance lands on a pixel centre.
constexpr float radius = 28.0f;

// drawn paints one knob over fondo with the destacado arc colour. The default image of 101 × 61
// pixels holds knobBounds, which reaches 60.5.
juce::Image drawn (float proportion, float reference, float enabled = 1.0f, juce::Rectangle<float> bounds = knobBounds,
                   int width = 101, int height = 61)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (ui::Palette::fondo);
    drawKnob (g, bounds, proportion, ui::Palette::destacado, reference, enabled);
    return image;
}

// The pixel under the point at angle (radians clockwise from 12 o'clock) and distance from the
// centre.
juce::Colour at (const juce::Image& image, float angle, float distance)
{
    // The sine gives x and minus the cosine gives y, because screen y grows downwards. floor picks
    // the pixel that contains the point. For example, angle 0 at distance 28 gives (50.5, 2.5),
    // which is pixel (50, 2).
    return image.getPixelAt ((int) std::floor (50.5f + distance * std::sin (angle)),
                             (int) std::floor (30.5f - distance * std::cos (angle)));
}

// For example, 0 → 1.25π, 0.5 → 2π and 1 → 2.75π.
float angleOf (float proportion) { return startAngle + span * proportion; }

// Images of different sizes never match. Otherwise every pixel must be exactly equal, with no
// tolerance.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// The colour the unlit track is expected to have.
juce::Colour track() { return ui::Palette::placa.brighter (0.08f); }
}

TEST_F (KnobDrawing, TrackValueArcReferenceDotBodyAndPointer)
{
    const auto arc = ui::Palette::destacado, body = ui::Palette::placa, fondo = ui::Palette::fondo;
    EXPECT_EQ (gui::hex (track()), "ff2f393a"); // 255 - (255 - c) / 1.08 per channel, truncated

    {
        SCOPED_TRACE ("at 0 without a neutral mark: track only, pointer at the start");
        // A reference of 0 means no neutral mark, per the trace.
        const auto image = drawn (0.0f, 0.0f);
        for (float p : { 0.1f, 0.5f, 0.9f })
            EXPECT_EQ (gui::hex (at (image, angleOf (p), radius)), gui::hex (track())) << p;
        // Half the body radius, away from the pointer at the start angle, must be exactly the body
        // colour.
        EXPECT_EQ (gui::hex (at (image, angleOf (0.5f), 0.5f * 19.32f)), gui::hex (body));
        // The pointer passes through 0.6 of the body radius along its angle. A tolerance of 40
        // allows for antialiasing of the line.
        EXPECT_TRUE (gui::near (at (image, angleOf (0.0f), 0.6f * 19.32f), ui::Palette::texto, 40));
        // The body ends at 19.32; the space up to the track stays the background.
        EXPECT_EQ (gui::hex (at (image, angleOf (0.2f), 16.0f)), gui::hex (body));
        EXPECT_EQ (gui::hex (at (image, angleOf (0.2f), 23.0f)), gui::hex (fondo));
        EXPECT_EQ (gui::hex (at (image, angleOf (0.2f), 31.0f)), gui::hex (fondo));
        // The gap at the bottom.
        EXPECT_EQ (gui::hex (at (image, pi, radius)), gui::hex (fondo));
        // Pixel (1, 1) lies left of the square, which starts at 22.5, so it must stay background.
        EXPECT_EQ (gui::hex (image.getPixelAt (1, 1)), gui::hex (fondo));
    }
    {
        SCOPED_TRACE ("at 1 without a neutral mark: the value arc over the whole track");
        const auto image = drawn (1.0f, 0.0f);
        for (float p : { 0.05f, 0.5f, 0.95f })
            EXPECT_EQ (gui::hex (at (image, angleOf (p), radius)), gui::hex (arc)) << p;
        EXPECT_TRUE (gui::near (at (image, angleOf (1.0f), 0.6f * 19.32f), ui::Palette::texto, 40));
    }
    {
        SCOPED_TRACE ("a bipolar knob at its neutral value: the dot, no arc");
        const auto image = drawn (0.5f, 0.5f);
        // With reference 0.5, the dot sits at 2π. The points 0.3 radians to either side show
        // track, so the dot is small and, at the neutral value, no arc is drawn.
        EXPECT_EQ (gui::hex (at (image, 2.0f * pi, radius)), gui::hex (ui::Palette::rotulos));
        EXPECT_EQ (gui::hex (at (image, 2.0f * pi + 0.3f, radius)), gui::hex (track()));
        EXPECT_EQ (gui::hex (at (image, 2.0f * pi - 0.3f, radius)), gui::hex (track()));
    }
    {
        SCOPED_TRACE ("above the neutral value: the arc from the dot to the value");
        const auto image = drawn (0.75f, 0.5f);
        EXPECT_EQ (gui::hex (at (image, 2.0f * pi, radius)), gui::hex (ui::Palette::rotulos));
        // The value 0.75 ends the arc at 2.375π. 2π + 0.6 lies inside the arc, 2π − 0.6 lies
        // before the dot, and angleOf (0.9) lies past the value, so only the first of the three is
        // arc colour.
        EXPECT_EQ (gui::hex (at (image, 2.0f * pi + 0.6f, radius)), gui::hex (arc));
        EXPECT_EQ (gui::hex (at (image, 2.0f * pi - 0.6f, radius)), gui::hex (track()));
        EXPECT_EQ (gui::hex (at (image, angleOf (0.9f), radius)), gui::hex (track()));
        EXPECT_TRUE (gui::near (at (image, angleOf (0.75f), 0.6f * 19.32f), ui::Palette::texto, 40));
        // The pointer follows the value. At angleOf (0.25), the same distance shows plain body.
        EXPECT_EQ (gui::hex (at (image, angleOf (0.25f), 0.6f * 19.32f)), gui::hex (body));
    }
    {
        SCOPED_TRACE ("disabled: everything at 0.3 of its alpha");
        const auto image = drawn (1.0f, 0.0f, 0.5f);
        // The expected colours are built in paint order: the dimmed track over fondo, then the
        // dimmed arc over that track.
        const auto dimTrack = gui::over (fondo, track().withMultipliedAlpha (0.3f));
        EXPECT_TRUE (gui::near (at (image, angleOf (0.5f), radius), gui::over (dimTrack, arc.withMultipliedAlpha (0.3f)), 2));
        EXPECT_TRUE (gui::near (at (image, angleOf (0.0f), 0.5f * 19.32f), gui::over (fondo, body.withMultipliedAlpha (0.3f)), 2));
        // 0.5 and 0.99 draw identical images while 1.0 differs, so the dimming does not scale with
        // the value itself.
        EXPECT_TRUE (sameImage (image, drawn (1.0f, 0.0f, 0.99f)));
        EXPECT_FALSE (sameImage (image, drawn (1.0f, 0.0f, 1.0f)));
    }
}

TEST_F (KnobDrawing, ATinyKnobStaysInItsBounds)
{
    // 10 x 10 at (5, 5): the square (7, 7, 6, 6), the track held at 2.5 thick.
    const auto image = drawn (0.5f, 0.0f, 1.0f, { 5.0f, 5.0f, 10.0f, 10.0f }, 20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
        {
            // Every pixel outside the box must remain background, so nothing, not even the track,
            // spills past the bounds.
            if (x < 5 || x >= 15 || y < 5 || y >= 15)
            {
                ASSERT_EQ (gui::hex (image.getPixelAt (x, y)), gui::hex (ui::Palette::fondo)) << x << ", " << y;
            }
        }
    // Just left of the top centre, pixel (9, 6) lies on the arc that runs from the start up to 12
    // o'clock.
    EXPECT_TRUE (gui::near (image.getPixelAt (9, 6), ui::Palette::destacado, 60));
    // The centre pixel is painted, so the body is still drawn at this size.
    EXPECT_NE (gui::hex (image.getPixelAt (10, 10)), gui::hex (ui::Palette::fondo));
}

TEST_F (KnobDrawing, ValuesOutOfRangeAreClampedAndReturnAtOnce)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // These are the images that the clamped values must reproduce exactly.
    const auto atZero = drawn (0.0f, 0.0f), atOne = drawn (1.0f, 0.0f);
    const auto withMarkAtOne = drawn (0.5f, 1.0f), withoutMark = drawn (0.5f, 0.0f);

    const gui::Watchdog watchdog (test::hangTimeoutMs, "drawing knobs with values out of range");
    struct Case
    {
        float value;
        const juce::Image* proportionGives;
        const juce::Image* referenceGives;
    };
    // NaN and both infinities read as 0, which for a reference means no mark. Note that +inf also
    // gives 0, not 1. 1e30 and 2 clamp to 1, and −1e30 clamps to 0.
    const Case cases[] {
        { nan, &atZero, &withoutMark },
        { inf, &atZero, &withoutMark },
        { -inf, &atZero, &withoutMark },
        { 1.0e30f, &atOne, &withMarkAtOne },
        { -1.0e30f, &atZero, &withoutMark },
        { 2.0f, &atOne, &withMarkAtOne },
    };
    for (auto& c : cases)
    {
        // Each value is tried once as the proportion with no mark, and once as the reference with
        // the value at 0.5.
        EXPECT_TRUE (sameImage (drawn (c.value, 0.0f), *c.proportionGives)) << c.value;
        EXPECT_TRUE (sameImage (drawn (0.5f, c.value), *c.referenceGives)) << c.value;
    }

    // The knob's own painter draws nothing for angles it could never finish.
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (image);
    for (float angle : { nan, inf, 1.0e30f })
    {
        // A non-finite or huge angle, in either the fifth or the sixth argument, must leave the
        // image untouched.
        drawRotaryKnob (g, { 0.0f, 0.0f, 20.0f, 20.0f }, 0.5f, -1.0f, angle, 2.0f, juce::Colours::red,
                        juce::Colours::grey, juce::Colours::white, juce::Colours::blue, true);
        drawRotaryKnob (g, { 0.0f, 0.0f, 20.0f, 20.0f }, 0.5f, -1.0f, 1.0f, angle, juce::Colours::red,
                        juce::Colours::grey, juce::Colours::white, juce::Colours::blue, true);
    }
    EXPECT_TRUE (image.getPixelAt (10, 10).isTransparent());
    // NaN in the third and fourth arguments, with finite angles 1 and 5, still paints, so the
    // refusal to draw depends on the angles alone.
    drawRotaryKnob (g, { 0.0f, 0.0f, 20.0f, 20.0f }, nan, nan, 1.0f, 5.0f, juce::Colours::red,
                    juce::Colours::grey, juce::Colours::white, juce::Colours::blue, true);
    EXPECT_FALSE (image.getPixelAt (10, 10).isTransparent());
}

TEST_F (KnobDrawing, OutlineAndBoldFont)
{
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        drawOutline (g, { 0.0f, 0.0f, 40.0f, 20.0f }, juce::Colours::white, 4.0f);
    }
    // A one-pixel line through the rectangle reduced by half a pixel: the outermost pixel row,
    // in the colour with alpha 0x66.
    EXPECT_EQ (gui::hex (image.getPixelAt (20, 0)), gui::hex (gui::over (juce::Colours::black, juce::Colour (0x66ffffff))));
    EXPECT_EQ (gui::hex (image.getPixelAt (0, 10)), gui::hex (image.getPixelAt (20, 0)));
    // The next row in is plain black, so the line covers only the outermost row.
    EXPECT_EQ (gui::hex (image.getPixelAt (20, 1)), "ff000000");

    EXPECT_TRUE (makeBoldFont (11.0f).isBold());
    EXPECT_FLOAT_EQ (makeBoldFont (11.0f).getHeight(), 11.0f);
    // A height of 0 comes back as 0.1.
    EXPECT_FLOAT_EQ (makeBoldFont (0.0f).getHeight(), 0.1f);
    EXPECT_EQ (makeBoldFont (12.0f).getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}

TEST_F (KnobDrawing, Screenshot)
{
    struct Knob
    {
        float proportion, reference, enabled;
        juce::Colour arc;
    };
    // Each entry is the proportion, reference, enabled level and arc colour of one knob in the
    // screenshot row.
    const Knob knobs[] {
        { 0.0f, 0.0f, 1.0f, ui::Palette::destacado },
        { 1.0f, 0.0f, 1.0f, ui::Palette::destacado },
        { 0.5f, 0.5f, 1.0f, ui::Palette::acento },
        { 0.75f, 0.5f, 1.0f, ui::Palette::acento },
        { 0.3f, 0.6667f, 1.0f, juce::Colour (0xffd59a86) },
        { 0.75f, 0.5f, 0.5f, ui::Palette::acento },
    };
    // Six knobs at an 80-pixel pitch, plus 40 pixels for the tiny knob drawn after them.
    juce::Image image (juce::Image::ARGB, 80 * 6 + 40, 90, true);
    juce::Graphics g (image);
    g.fillAll (ui::Palette::fondo);
    for (int i = 0; i < 6; ++i)
    {
        auto& k = knobs[i];
        drawKnob (g, { 10.0f + 80.0f * (float) i, 10.0f, 70.0f, 70.0f }, k.proportion, k.arc, k.reference, k.enabled);
    }
    // The tiny 10 × 10 knob sits after the sixth slot, at x = 490, vertically centred in the row.
    drawKnob (g, { 10.0f + 80.0f * 6.0f, 40.0f, 10.0f, 10.0f }, 0.5f, ui::Palette::destacado, 0.0f, 1.0f);
    gui::saveScreenshot (image, "look/knobs");
}
