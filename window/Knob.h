#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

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

    // Whether a drag is open: pressed and not yet released. A parameter attachment holds the
    // host's gesture open for as long.
    bool isDragOpen() const noexcept { return openDrags > 0; }

    // For an owner that goes mid-drag: its parameter attachment, which would end the host's
    // gesture at the release, goes first, so the gesture is ended here on the parameter.
    // Call it just before the attachment goes; the knob takes no further part in that drag.
    void endOpenGesture (juce::AudioProcessorParameter& parameter);

protected:
    void startedDragging() override;
    void stoppedDragging() override;

private:
    int openDrags = 0;
};
}
