#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ov
{
// The window's rotary control: a slider that takes the mouse but draws nothing (alpha 0); its
// parent paints it with drawKnob from its value and bounds. It turns through 270 degrees with
// the gap at the bottom. A drag over 250 pixels covers the whole range, 2500 with Shift held at
// the press; Alt-click sets the double-click value.
//
// Threading: message thread only.
class Knob : public juce::Slider
{
public:
    Knob();

    void mouseDown (const juce::MouseEvent&) override;
};
}
