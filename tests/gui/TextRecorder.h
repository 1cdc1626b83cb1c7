#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace gui
{
// One text as it was drawn.
struct DrawnText
{
    juce::String text;
    juce::Point<float> baseline;   // where its baseline starts
    juce::Rectangle<float> bounds; // from the ascent to the descent of its font
    float height = 0.0f;           // the font's height, as drawn (scaled with the drawing)
    bool bold = false;
    juce::String typeface; // the font's typeface name, e.g. "<Sans-Serif>", "<Monospaced>"
    juce::Colour colour;   // the colour the glyphs were filled with
};

// A software renderer that also notes every glyph it draws, joined into texts: glyphs that
// follow each other on one baseline in one font and colour form one text. JUCE draws no glyph
// for white space, so a gap of about a space's width or more between two glyphs is read back as
// spaces; two drawn texts that touch on one line in the same font and colour read as one.
class TextRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit TextRecorder (const juce::Image& target);

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override;

    std::vector<DrawnText> texts;

private:
    float lineEnd = 0.0f; // where the last glyph of the last text ended
    float spaceWidth = 0.0f;
};
}
