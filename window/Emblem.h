#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The plug-in's emblem: a square SVG document (view box 0 0 128 128) compiled into the program.
extern const char* const emblemSvg;

// The emblem drawn from SVG text; null when the text does not parse as an SVG document.
std::unique_ptr<juce::Drawable> createLogo (const char* svgText = emblemSvg);
