/*
 * Builds the host's parameter layout and the text conversions that its parameters show and accept,
 * in English or Spanish according to AppSettings::isEnglish at the time of the call. Numbers are
 * formatted with '.' and switched to ',' for Spanish, and parsing accepts either mark.
 * parameterIds lists the same IDs in the order createParameterLayout adds them, so the two must
 * change together.
 */
#include "engine/Parameters.h"
#include "engine/AppSettings.h"
#include "engine/dsp/CrossoverRules.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace
{
// A typed text must give a finite value whatever the host hands over ("nan", "inf"): NaN reads
// as no number (0) and infinities as the largest float, which the parameter's range clamps.
float toFiniteFloat (double value)
{
    if (std::isnan (value))
        return 0.0f;
    return (float) juce::jlimit ((double) -std::numeric_limits<float>::max(),
                                 (double) std::numeric_limits<float>::max(), value);
}

juce::NormalisableRange<float> crossoverRange()
{
    const float centre = std::sqrt (20.0f * 20000.0f);
    // Chosen so the geometric centre sits at half the slider: centre = sqrt(400000) ≈ 632.5,
    // (632.5 - 20) / 19980 ≈ 0.0307, and log 0.5 / log 0.0307 ≈ 0.199; 0.0307 raised to 0.199
    // gives 0.5.
    const float skew = std::log (0.5f) / std::log ((centre - 20.0f) / (20000.0f - 20.0f));
    // An interval of 0 leaves the frequency continuous.
    return { 20.0f, 20000.0f, 0.0f, skew };
}

// Column 0 is English and column 1 Spanish; the row order is the order of the indices that
// createParameterLayout passes to name.
const char* const bandPrefixes[][2] = {
    { "Solo", "Solo" },
    { "Mute", "Silencio" },
    { "Bypass", "Bypass" },
    { "Mix", "Mezcla" },
    { "Level", "Nivel" },
    { "Delta", "Delta" },
};
}

juce::ParameterID bandParameterId (int band, const juce::String& prefix)
{
    // Example: band 2 with "mix" gives the ID "mix2", version 1.
    return { prefix + juce::String (band), 1 };
}

juce::String bandParameterName (int band, const juce::String& prefix)
{
    // The shown number is one-based: band 0 reads "Mix band 1", or "Mezcla banda 1" in Spanish.
    return prefix + (AppSettings::isEnglish() ? " band " : " banda ") + juce::String (band + 1);
}

juce::String formatParameterNumber (double value, int decimals)
{
    juce::String text;
    if (decimals > 0)
    {
        text = juce::String (value, decimals);
    }
    else
    {
        // With no decimals, a classic-locale stream shows the value's significant digits, up to
        // six, with '.' whatever the process locale is: 100 gives "100" and 37.5 gives "37.5".
        std::ostringstream stream;
        stream.imbue (std::locale::classic());
        stream << value;
        text = juce::String (stream.str());
    }

    // Both branches give '.', so this single swap covers them.
    if (! AppSettings::isEnglish())
        text = text.replaceCharacter ('.', ',');
    return text;
}

juce::String frequencyToText (float hz, int)
{
    // The threshold sends every value that one decimal would round to "1000.0 Hz" to kHz: 999.96
    // gives "1.00 kHz", 440 gives "440.0 Hz".
    if (hz >= 999.95f)
        return formatParameterNumber (hz / 1000.0, 2) + " kHz";
    return formatParameterNumber (hz, 1) + " Hz";
}

float textToFrequency (const juce::String& text)
{
    auto value = text.replaceCharacter (',', '.').getDoubleValue();
    // Any 'k' in the text scales the value: "2,5 kHz" reads as 2.5 and then gives 2500.
    if (text.indexOfIgnoreCase ("k") >= 0)
        value *= 1000.0;
    return toFiniteFloat (value);
}

juce::String decibelsToText (float db, int)
{
    // Only positive values get '+'; 0 shows as "0.0 dB" and -3 as "-3.0 dB".
    return (db > 0.0f ? "+" : "") + formatParameterNumber (db, 1) + " dB";
}

float textToDecibels (const juce::String& text)
{
    return toFiniteFloat (text.replaceCharacter (',', '.').getDoubleValue());
}

juce::String percentToText (float percent, int)
{
    return formatParameterNumber (percent, 0) + " %";
}

const juce::StringArray& parameterIds()
{
    // Built once on first use: cut1 to cut4, bands and mode, then six IDs per band in the layout's
    // order, then out, bypass and delta.
    static const juce::StringArray ids = [] {
        juce::StringArray list { "cut1", "cut2", "cut3", "cut4", "bands", "mode" };
        for (int i = 0; i < maxBands; ++i)
            for (auto* prefix : { "solo", "mute", "bypass", "mix", "level", "delta" })
                list.add (prefix + juce::String (i));
        list.addArray ({ "out", "bypass", "delta" });
        return list;
    }();
    return ids;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    const bool english = AppSettings::isEnglish();
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto frequencyAttributes = juce::AudioParameterFloatAttributes()
                                         .withStringFromValueFunction (frequencyToText)
                                         .withValueFromStringFunction (textToFrequency);
    const auto levelAttributes = juce::AudioParameterFloatAttributes()
                                     .withStringFromValueFunction (decibelsToText)
                                     .withValueFromStringFunction (textToDecibels);
    const auto mixAttributes = juce::AudioParameterFloatAttributes()
                                   .withStringFromValueFunction (percentToText);
    // Level steps are 0.1 dB and mix steps are 0.1 %, each on a linear scale.
    const juce::NormalisableRange<float> levelRange { -24.0f, 12.0f, 0.1f, 1.0f };
    const juce::NormalisableRange<float> mixRange { 0.0f, 100.0f, 0.1f, 1.0f };

    for (int n = 1; n <= maxCrossovers; ++n)
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { "cut" + juce::String (n), 1 },
            (english ? "Crossover " : "Cruce ") + juce::String (n),
            crossoverRange(), (float) defaultCrossovers[(size_t) (n - 1)], frequencyAttributes));

    juce::StringArray bandCounts;
    for (int count = minBands; count <= maxBands; ++count)
        bandCounts.add (juce::String (count));

    // The default index is the count less minBands, because the choices start at minBands.
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "bands", 1 }, english ? "Bands" : "Bandas",
        bandCounts, defaultBands - minBands));
    // Index 0 is ZERO LATENCY and the default; FirBuilder designs only when the raw value is 1.
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "mode", 1 }, english ? "Mode" : "Modo",
        english ? juce::StringArray { "ZERO LATENCY", "LINEAR PHASE" }
                : juce::StringArray { "CERO LATENCIA", "FASE LINEAL" },
        0));

    for (int i = 0; i < maxBands; ++i)
    {
        auto name = [&] (int prefix) { return bandParameterName (i, bandPrefixes[prefix][english ? 0 : 1]); };
        layout.add (std::make_unique<juce::AudioParameterBool> (bandParameterId (i, "solo"), name (0), false));
        layout.add (std::make_unique<juce::AudioParameterBool> (bandParameterId (i, "mute"), name (1), false));
        layout.add (std::make_unique<juce::AudioParameterBool> (bandParameterId (i, "bypass"), name (2), false));
        layout.add (std::make_unique<juce::AudioParameterFloat> (bandParameterId (i, "mix"), name (3),
                                                                 mixRange, 100.0f, mixAttributes));
        layout.add (std::make_unique<juce::AudioParameterFloat> (bandParameterId (i, "level"), name (4),
                                                                 levelRange, 0.0f, levelAttributes));
        layout.add (std::make_unique<juce::AudioParameterBool> (bandParameterId (i, "delta"), name (5), false));
    }

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "out", 1 },
                                                             english ? "Output" : "Salida",
                                                             levelRange, 0.0f, levelAttributes));
    // The global "bypass" and "delta" differ from the per-band IDs, which carry the band number.
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "delta", 1 }, "Delta", false));
    return layout;
}
