/*
 * Paints rotary knobs, outlines and fonts for controls. drawKnob fits a square into bounds, cleans
 * its inputs and hands them to drawRotaryKnob with a fixed 270-degree sweep. drawRotaryKnob draws,
 * in order, the track, the value arc measured from the reference, the neutral dot, the body disc
 * with its rim and highlight, and then the pointer. Disabled knobs draw every part at 30 % alpha.
 */
#include "look/Drawing.h"
#include "look/Palette.h"

#include <cmath>

namespace
{
float unitOrZero (float value)
{
    // Example: 1.7 gives 1, -0.2 gives 0, and NaN or infinity give 0.
    return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
}

juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    // Angle 0 points up, and angles grow clockwise because screen y grows downward: pi/2 gives
    // (centre.x + radius, centre.y).
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}
}

void drawKnob (juce::Graphics& g, const juce::Rectangle<float>& bounds, float proportion,
               juce::Colour arcColour, float reference, float enabled)
{
    const float side = juce::jmin (bounds.getWidth(), bounds.getHeight());
    const float size = juce::jmax (side - 4.0f, 0.0f);
    // Example: bounds 100 by 60 at the origin give side 60, size 56 and a square at (22, 2).
    const juce::Rectangle<float> square (bounds.getX() + bounds.getWidth() * 0.5f - side * 0.5f + 2.0f,
                                         bounds.getY() + bounds.getHeight() * 0.5f - side * 0.5f + 2.0f,
                                         size, size);
    reference = unitOrZero (reference);
    const float pi = juce::MathConstants<float>::pi;
    // A reference of 0 becomes -1, so a neutral value at the very start gets no mark. The sweep
    // runs from pi*1.25 to pi*2.75, the bottom-left through 12 o'clock to the bottom-right.
    drawRotaryKnob (g, square, unitOrZero (proportion), reference > 0.0f ? reference : -1.0f,
                    pi * 1.25f, pi * 2.75f, arcColour, ui::Palette::placa, ui::Palette::texto,
                    ui::Palette::rotulos, enabled >= 1.0f);
}

void drawRotaryKnob (juce::Graphics& g, const juce::Rectangle<float>& square, float proportion,
                     float reference, float startAngle, float endAngle, juce::Colour arcColour,
                     juce::Colour body, juce::Colour pointer, juce::Colour dot, bool enabled)
{
    // Arcs are built in steps from one angle to the other: far-off or missing angles never end.
    const float angleLimit = 16.0f * juce::MathConstants<float>::pi;
    // The negated test also rejects NaN angles, because every comparison with NaN is false.
    if (! (std::abs (startAngle) <= angleLimit && std::abs (endAngle) <= angleLimit))
        return;
    proportion = unitOrZero (proportion);
    if (! std::isfinite (reference))
        reference = -1.0f;
    // Only the top is clamped, since any negative value already means no reference.
    reference = juce::jmin (reference, 1.0f);

    const float radius = juce::jmin (square.getWidth(), square.getHeight()) * 0.5f;
    const auto centre = square.getCentre();
    const float span = endAngle - startAngle;
    const float valueAngle = startAngle + span * proportion;
    const float k = enabled ? 1.0f : 0.3f;

    // Example: radius 28 gives 3.08; small knobs stop at 2.5 and large ones at 4.5.
    const float thickness = juce::jlimit (2.5f, 4.5f, radius * 0.11f);
    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, startAngle, endAngle, true);
    g.setColour (body.brighter (0.08f).withMultipliedAlpha (k));
    g.strokePath (track, stroke);

    const float refAngle = reference >= 0.0f ? startAngle + span * reference : startAngle;
    // The arc spans from the reference to the value on either side; the 0.01 rad margin skips an
    // arc of no length.
    if (std::abs (valueAngle - refAngle) > 0.01f)
    {
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f,
                           juce::jmin (valueAngle, refAngle), juce::jmax (valueAngle, refAngle), true);
        g.setColour (arcColour.withMultipliedAlpha (k));
        g.strokePath (arc, stroke);
    }

    if (reference >= 0.0f)
    {
        const auto mark = onCircle (centre, radius, refAngle);
        g.setColour (dot.withMultipliedAlpha (k));
        g.fillEllipse (mark.x - 0.35f * thickness, mark.y - 0.35f * thickness, 0.7f * thickness, 0.7f * thickness);
    }

    // The body covers 69 % of the radius, leaving a gap inside the track.
    const float r = 0.69f * radius;
    g.setColour (body.withMultipliedAlpha (k));
    g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    g.setColour (juce::Colours::black.withAlpha (0.45f * k));
    g.drawEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r, 1.0f);
    // The highlight ring sits 1.5 px inside the rim, and the jmax keeps its size from going
    // negative on tiny knobs.
    const float inner = juce::jmax (2.0f * r - 3.0f, 0.0f);
    g.setColour (juce::Colours::white.withAlpha (0.06f * k));
    g.drawEllipse (centre.x - r + 1.5f, centre.y - r + 1.5f, inner, inner, 1.0f);

    // The pointer runs from 25 % to 92 % of the body radius along the value angle.
    const auto from = onCircle (centre, 0.25f * r, valueAngle);
    const auto to = onCircle (centre, 0.92f * r, valueAngle);
    g.setColour (pointer.withMultipliedAlpha (k));
    g.drawLine (from.x, from.y, to.x, to.y, juce::jlimit (2.0f, 3.2f, radius * 0.08f));
}

void drawOutline (juce::Graphics& g, const juce::Rectangle<float>& bounds, juce::Colour colour, float cornerSize)
{
    g.setColour (colour.withAlpha (0.4f));
    g.drawRoundedRectangle (bounds.reduced (0.5f), cornerSize, 1.0f);
}

juce::Font makeBoldFont (float height)
{
    return juce::Font (height, juce::Font::bold);
}

juce::Font makeMonospacedFont (float height)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain);
}
