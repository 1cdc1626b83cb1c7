#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// The drawing style of every standard control of the window, in the palette's colours.
// Buttons read two properties: "dot" (bool: drawn as a dot button, lit while toggled on) and
// "colour" (ARGB text as juce::Colour::toString writes it: a plain button's text colour).
// Buttons that toggle on click are dot buttons too.
//
// Threading: message thread only.
class TurquesaLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TurquesaLookAndFeel();

    // Copies the palette into JUCE's colour IDs; again after every palette change.
    void applyPalette();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

protected:
    // The rounded rectangle a button or combo box of this size is filled in.
    static juce::Rectangle<float> plateArea (int width, int height);

    // The width of a button's text in its font, at most what its dot layout leaves for it.
    float dotLayoutTextWidth (juce::TextButton&);
};
}
