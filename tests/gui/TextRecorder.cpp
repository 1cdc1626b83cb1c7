/*
 * Notes every glyph the software renderer draws in the public texts list, then lets the base
 * renderer draw it, so the image still shows the text. A glyph either extends the last DrawnText
 * or starts a new one. lineEnd and spaceWidth carry state from one call to the next, so the test
 * for a run depends on the glyphs arriving in drawing order.
 */
#include "tests/gui/TextRecorder.h"

#include <cmath>

namespace gui
{
TextRecorder::TextRecorder (const juce::Image& target) : juce::LowLevelGraphicsSoftwareRenderer (target) {}

void TextRecorder::drawGlyph (int glyphNumber, const juce::AffineTransform& transform)
{
    const auto& font = stack->font;
    const auto toDevice = stack->transform.getTransformWith (transform);
    // Each scale is the length of a transformed unit vector, so a glyph drawn at twice the size
    // records twice the advance and height.
    const auto scaleX = std::hypot (toDevice.mat00, toDevice.mat10);
    const auto scaleY = std::hypot (toDevice.mat01, toDevice.mat11);
    const juce::Point<float> origin (toDevice.getTranslationX(), toDevice.getTranslationY());
    const auto character = juce::String::charToString ((juce::juce_wchar) glyphNumber);
    const float advance = font.getStringWidthFloat (character) * scaleX;
    const float height = font.getHeight() * scaleY;
    const auto colour = stack->fillType.colour;

    auto* last = texts.empty() ? nullptr : &texts.back();
    // A font height of 11 lets a glyph start up to 2.75 px left of the last one's end, which
    // allows for kerning. A gap of three spaces or more starts a new text.
    const bool sameRun = last != nullptr && std::abs (last->baseline.y - origin.y) < 0.5f
                         && std::abs (last->height - height) < 0.01f && last->bold == font.isBold()
                         && last->typeface == font.getTypefaceName() && last->colour == colour
                         && origin.x > lineEnd - 0.25f * height // kerning pulls pairs such as "AV" together
                         && origin.x - lineEnd < 3.0f * spaceWidth;
    if (sameRun)
    {
        const float gap = origin.x - lineEnd;
        // With spaceWidth 3, a gap of 6.2 adds two spaces. A gap of 1.6 rounds to zero, so jmax
        // still adds one.
        if (gap > 0.5f * spaceWidth)
            last->text += juce::String::repeatedString (" ", juce::jmax (1, juce::roundToInt (gap / spaceWidth)));
        last->text += character;
        last->bounds = last->bounds.withRight (origin.x + advance);
    }
    else
    {
        DrawnText drawn;
        drawn.text = character;
        drawn.baseline = origin;
        drawn.height = height;
        drawn.bold = font.isBold();
        drawn.typeface = font.getTypefaceName();
        drawn.colour = colour;
        drawn.bounds = { origin.x, origin.y - font.getAscent() * scaleY, advance, height };
        texts.push_back (drawn);
        // Gaps later in the run are measured against the space width of the font that started the
        // text.
        spaceWidth = font.getStringWidthFloat (" ") * scaleX;
    }
    lineEnd = origin.x + advance;

    juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
}
}
