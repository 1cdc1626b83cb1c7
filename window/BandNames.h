#pragma once

#include "engine/dsp/BandLimits.h"

#include <juce_graphics/juce_graphics.h>

// Every band's name and colour follow its place among five (LOWS .. HIGHS) in the current band
// count, so a band reads and looks the same in its column, on the spectrum, in the manager and
// in its plug-ins' window titles.

// The position (0..4) of band b of n bands, at [n][b] for n = 2..5; 0 for bands at or above n.
inline constexpr int bandPositionTable[maxBands + 1][maxBands] = {
    { 0, 0, 0, 0, 0 },
    { 0, 0, 0, 0, 0 },
    { 0, 4, 0, 0, 0 },
    { 0, 2, 4, 0, 0 },
    { 0, 1, 3, 4, 0 },
    { 0, 1, 2, 3, 4 },
};

// The band's name in the current language; band and count are clamped to 0..4 and 2..5.
juce::String getBandName (int band, int numBands);

// The band's colour from the palette of the moment; clamped as getBandName.
juce::Colour getBandColour (int band, int numBands);
