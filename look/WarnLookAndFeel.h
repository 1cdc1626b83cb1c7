#pragma once

#include "look/TurquesaLookAndFeel.h"

// The window's look for its global BYPASS button: toggled on, it is lit in the palette's
// warning colour, with a warning dot over its own.
//
// Threading: message thread only.
class WarnLookAndFeel : public ui::TurquesaLookAndFeel
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};
