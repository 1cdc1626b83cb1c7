/*
 * Formats numbers for display and builds the frequency and level strings on top of formatNumber,
 * which reads the language setting on each call.
 */
#include "window/Format.h"
#include "engine/AppSettings.h"

#include <cmath>

juce::String formatNumber (double value, int decimals)
{
    // Values under half a unit of the last shown place become 0, so no sign is written. With one
    // decimal the limit is 0.05, so 0.04 prints unsigned.
    if (! std::isfinite (value) || std::abs (value) < 0.5 * std::pow (10.0, -decimals))
        value = 0.0;

    auto text = decimals > 0 ? juce::String (std::abs (value), decimals)
                             : juce::String (juce::roundToInt (std::abs (value)));
    text = text.replaceCharacter ('.', ',');
    if (value < 0.0)
        text = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) + text;
    if (AppSettings::isEnglish())
        text = text.replaceCharacter (',', '.');
    return text;
}

juce::String formatFrequency (double hz)
{
    // From 999.5 Hz up, the Hz form would round to 1000, so it switches to kHz. 999.6 gives 1.0
    // kHz, and 9999 gives 10.0 kHz, keeping one decimal because it is under 10000.
    if (hz >= 999.5)
        return formatNumber (hz / 1000.0, hz < 10000.0 ? 1 : 0) + " kHz";
    return formatNumber (hz, 0) + " Hz";
}

juce::String formatLevel (double dB)
{
    return (dB > 0.04 ? "+" : "") + formatNumber (dB, 1) + " dB";
}
