#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>

namespace ui
{
inline constexpr int numThemeColours = 8;

// One theme colour's key (its attribute in a theme file), its labels in the theme editor and
// its built-in value.
struct PaletteKey
{
    const char* key;
    const char* spanish;
    const char* english;
    juce::uint32 builtIn;
};

inline constexpr std::array<PaletteKey, numThemeColours> paletteKeys { {
    { "fondo", "Fondo", "Background", 0xff0c1112 },
    { "panel", "Panel", "Panel", 0xff131a1b },
    { "placa", "Placas", "Plates", 0xff1f2a2b },
    { "acento", "Acento", "Accent", 0xff3cc8b4 },
    { "destacado", "Destacado", "Highlight", 0xffd9c9a3 },
    { "texto", "Texto", "Text", 0xffe9e4d8 },
    { "rotulos", "R\xc3\xb3tulos", "Labels", 0xff82908f },
    { "secundario", "Secundario", "Secondary", 0xff82908f },
} };

// The colours every control and view is painted with: eight theme colours and a fixed warning
// colour, one set per loaded plug-in module. They start as the built-in theme.
//
// Threading: the colours are written and read on the message thread only (or under its lock, as
// the editor is built on Linux); `generation` may be read from anywhere.
struct Palette
{
    static constexpr int numColours = numThemeColours;

    // The theme colours, in key order (see paletteKeys).
    static inline juce::Colour fondo { paletteKeys[0].builtIn };
    static inline juce::Colour panel { paletteKeys[1].builtIn };
    static inline juce::Colour placa { paletteKeys[2].builtIn };
    static inline juce::Colour acento { paletteKeys[3].builtIn };
    static inline juce::Colour destacado { paletteKeys[4].builtIn };
    static inline juce::Colour texto { paletteKeys[5].builtIn };
    static inline juce::Colour rotulos { paletteKeys[6].builtIn };
    static inline juce::Colour secundario { paletteKeys[7].builtIn };

    // Belongs to no theme and never changes: the global BYPASS button is painted with it.
    static inline const juce::Colour warning { 0xffff6a4d };

    // Grows by one whenever a whole theme is applied, so that open windows re-apply it.
    static inline std::atomic<int> generation { 0 };

    // The theme colour of a key index (0..7); indices outside that range are clamped.
    static juce::Colour& colour (int index);
    static std::array<juce::Colour, numColours> colours();
    static void setColours (const std::array<juce::Colour, numColours>& newColours);
};

// A key's label in the current language.
juce::String paletteKeyLabel (int index);

// The built-in theme's colours.
std::array<juce::Colour, Palette::numColours> builtInColours();

// One named set of the eight theme colours, as a theme file holds it.
struct Theme
{
    juce::String name;
    std::array<juce::Colour, Palette::numColours> colours;
};
}
