/*
 * Maps colour indices onto the palette's static colours, clamping any index outside the range to
 * the nearest end. The built-in colours and labels come from paletteKeys at the same index.
 */
#include "look/Palette.h"
#include "engine/AppSettings.h"

namespace ui
{
juce::Colour& Palette::colour (int index)
{
    // The order of this table fixes what each index means for colours, setColours, paletteKeyLabel
    // and builtInColours.
    static juce::Colour* const byKey[] { &fondo, &panel, &placa, &acento, &destacado, &texto, &rotulos, &secundario };
    return *byKey[juce::jlimit (0, numColours - 1, index)];
}

std::array<juce::Colour, Palette::numColours> Palette::colours()
{
    std::array<juce::Colour, numColours> result;
    for (int i = 0; i < numColours; ++i)
        result[(size_t) i] = colour (i);
    return result;
}

void Palette::setColours (const std::array<juce::Colour, numColours>& newColours)
{
    // The colours are shared statics that drawing code reads, so changes are made only under the
    // message manager lock.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    for (int i = 0; i < numColours; ++i)
        colour (i) = newColours[(size_t) i];
}

juce::String paletteKeyLabel (int index)
{
    const auto& key = paletteKeys[(size_t) juce::jlimit (0, Palette::numColours - 1, index)];
    return tr (key.spanish, key.english);
}

std::array<juce::Colour, Palette::numColours> builtInColours()
{
    std::array<juce::Colour, Palette::numColours> result;
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = juce::Colour (paletteKeys[i].builtIn);
    return result;
}
}
