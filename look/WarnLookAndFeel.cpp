/*
 * Swaps the accent for the warning colour on toggled-on buttons by drawing after, or instead of,
 * the base look; toggled-off buttons draw exactly as in the base look.
 */
#include "look/WarnLookAndFeel.h"
#include "look/Drawing.h"
#include "look/Palette.h"

void WarnLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Toggle state alone decides, whether or not the button counts as a dot button.
    if (! button.getToggleState())
    {
        TurquesaLookAndFeel::drawButtonBackground (g, button, backgroundColour, shouldDrawButtonAsHighlighted,
                                                   shouldDrawButtonAsDown);
        return;
    }

    auto colour = ui::Palette::placa.interpolatedWith (ui::Palette::warning, 0.2f);
    if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
        colour = colour.brighter (0.12f);

    const auto area = plateArea (button.getWidth(), button.getHeight());
    g.setColour (colour);
    g.fillRoundedRectangle (area, 4.0f);
    drawOutline (g, area, ui::Palette::warning, 4.0f);
}

void WarnLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    TurquesaLookAndFeel::drawButtonText (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    if (! button.getToggleState())
        return;

    const int w = button.getWidth(), h = button.getHeight();
    g.setFont (getTextButtonFont (button, h));
    g.setColour (ui::Palette::warning);
    // Same x0 as the base dot layout, widened by half a pixel on each side, so the 7-pixel warning
    // dot covers the accent dot drawn beneath it.
    g.fillEllipse ((float) (w / 2) - (dotLayoutTextWidth (button) + 12.0f) * 0.5f - 0.5f, (float) (h / 2 - 3) - 0.5f, 7.0f, 7.0f);
}
