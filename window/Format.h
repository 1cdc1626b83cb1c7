#pragma once

#include <juce_core/juce_core.h>

// The window's numbers as the musician reads them: a decimal comma in Spanish and a point in
// English, "−" (U+2212) before negative values, no grouping of thousands. A value that rounds
// to zero at the shown precision is written without a sign.

// value with exactly `decimals` decimal places (none for 0 or less). A value that is not a
// number counts as 0.
juce::String formatNumber (double value, int decimals);

// "250 Hz", "1.2 kHz" (one decimal below 10 kHz), "12 kHz".
juce::String formatFrequency (double hz);

// "+3.5 dB", "0.0 dB", "−24.0 dB": one decimal, "+" above 0.04 dB.
juce::String formatLevel (double dB);
