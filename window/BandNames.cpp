/*
 * Turns a band index and a band count into a position among five through bandPositionTable, then
 * picks that position's name pair and colour from it, so each band keeps one name and colour
 * everywhere.
 */
#include "window/BandNames.h"
#include "engine/AppSettings.h"
#include "look/Palette.h"
#include "look/ThemeFiles.h"

namespace
{
int positionOf (int band, int numBands)
{
    // Both inputs are clamped first; for example, band 1 of 3 reads row 3, column 1, which is
    // position 2, the MIDS name.
    return bandPositionTable[juce::jlimit (minBands, maxBands, numBands)][juce::jlimit (0, maxBands - 1, band)];
}
}

juce::String getBandName (int band, int numBands)
{
    static constexpr const char* names[maxBands][2] = {
        { "BAJOS", "LOWS" },
        { "MEDIOS BAJOS", "LOW MIDS" },
        { "MEDIOS", "MIDS" },
        { "MEDIOS ALTOS", "HIGH MIDS" },
        { "ALTOS", "HIGHS" },
    };
    const auto& name = names[positionOf (band, numBands)];
    return tr (name[0], name[1]);
}

juce::Colour getBandColour (int band, int numBands)
{
    switch (positionOf (band, numBands))
    {
        case 0: return ui::Palette::destacado;
        case 1: return juce::Colour (0xffd59a86);
        case 2: return ui::Palette::acento;
        case 3: return juce::Colour (0xffa99ad6);
        // Position 4 takes the palette's colour only while a theme file is loaded.
        default: return currentThemeFileName().isNotEmpty() ? ui::Palette::secundario : juce::Colour (0xff8aa9c4);
    }
}
