#pragma once

#include "engine/dsp/BandLimits.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The splitting mode: the choice of the `mode` parameter.
enum class CrossoverMode
{
    zeroLatency,
    linearPhase
};

// The 39 host parameters and their value/text conversions.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

juce::ParameterID bandParameterId (int band, const juce::String& prefix);
juce::String bandParameterName (int band, const juce::String& prefix);

juce::String formatParameterNumber (double value, int decimals);
juce::String frequencyToText (float hz, int maximumLength);
float textToFrequency (const juce::String& text);
juce::String decibelsToText (float db, int maximumLength);
float textToDecibels (const juce::String& text);
juce::String percentToText (float percent, int maximumLength);

// The parameter IDs in layout order.
const juce::StringArray& parameterIds();
constexpr int numParameters = 6 + maxBands * 6 + 3;
static_assert (numParameters == 39);
