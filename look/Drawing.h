#pragma once

#include <juce_graphics/juce_graphics.h>

// The drawing every control shares, in the palette's colours of the moment.

// A rotary knob in the square centred in bounds: proportion is the control's normalised value
// (0..1), reference the normalised position of its neutral value (0 or less: no neutral mark),
// drawn enabled when enabled is at least 1. Values outside 0..1 are clamped, and values that
// are not numbers count as 0.
void drawKnob (juce::Graphics& g, const juce::Rectangle<float>& bounds, float proportion,
               juce::Colour arcColour, float reference, float enabled);

// The knob itself in a square, turning from startAngle to endAngle (radians clockwise from
// 12 o'clock); reference below 0 means none. The track and body are drawn in body, the pointer
// in pointer and the neutral mark in dot.
void drawRotaryKnob (juce::Graphics& g, const juce::Rectangle<float>& square, float proportion,
                     float reference, float startAngle, float endAngle, juce::Colour arcColour,
                     juce::Colour body, juce::Colour pointer, juce::Colour dot, bool enabled);

// The thin translucent rounded outline of a lit button.
void drawOutline (juce::Graphics& g, const juce::Rectangle<float>& bounds, juce::Colour colour, float cornerSize);

// The default typeface in bold at the given height.
juce::Font makeBoldFont (float height);

// The default monospaced typeface, plain, at the given height: the font of numeric readouts.
juce::Font makeMonospacedFont (float height);
