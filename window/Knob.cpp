/*
 * Sets up the invisible rotary knob and handles its press modifiers. It counts open drags so an
 * owner can end host gestures itself.
 */
#include "window/Knob.h"

namespace ov
{
Knob::Knob()
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox)
{
    const float pi = juce::MathConstants<float>::pi;
    setRotaryParameters (pi * 1.25f, pi * 2.75f, true);
    setAlpha (0.0f);
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isAltDown())
    {
        // The reset gets its own start and end of drag, so it reaches the host as one gesture.
        const ScopedDragNotification gesture (*this);
        setValue (getDoubleClickReturnValue(), juce::sendNotificationSync);
        return;
    }

    setMouseDragSensitivity (e.mods.isShiftDown() ? 2500 : 250);
    juce::Slider::mouseDown (e);
}

void Knob::startedDragging()
{
    ++openDrags;
}

void Knob::stoppedDragging()
{
    // Clamped so that an unmatched stop cannot drive the count below zero.
    openDrags = juce::jmax (0, openDrags - 1);
}

void Knob::endOpenGesture (juce::AudioProcessorParameter& parameter)
{
    for (; openDrags > 0; --openDrags)
        parameter.endChangeGesture();
}
}
