/*
 * Holds the emblem's SVG text and turns SVG text into a drawable. createLogo parses the text as
 * XML, returns null on null text, a parse error or a root that is not an svg element, and passes
 * only a checked svg element to JUCE's SVG loader.
 */
#include "window/Emblem.h"

// A ring split into five arcs, one per band from the lows to the highs, round a crossover mark.
const char* const emblemSvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 128 128" width="128" height="128">
<rect x="4" y="4" width="120" height="120" rx="26" fill="#1f2a2b"/>
<g fill="none" stroke-width="9" stroke-linecap="round">
<path d="M 34.8 94.2 A 42 42 0 0 1 22.6 56.7" stroke="#d9c9a3"/>
<path d="M 26.3 45.6 A 42 42 0 0 1 58.2 22.4" stroke="#d59a86"/>
<path d="M 69.8 22.4 A 42 42 0 0 1 101.7 45.6" stroke="#3cc8b4"/>
<path d="M 105.4 56.7 A 42 42 0 0 1 93.2 94.2" stroke="#a99ad6"/>
<path d="M 83.7 101.1 A 42 42 0 0 1 44.3 101.1" stroke="#8aa9c4"/>
</g>
<path d="M 44 76 L 56 56 L 64 68 L 72 50 L 84 76" fill="none" stroke="#e9e4d8" stroke-width="6" stroke-linejoin="round" stroke-linecap="round"/>
</svg>
)svg";

std::unique_ptr<juce::Drawable> createLogo (const char* svgText)
{
    if (svgText == nullptr)
        return nullptr;
    juce::XmlDocument document (juce::String::fromUTF8 (svgText));
    const auto xml = document.getDocumentElement();
    // If any of the three checks fails, the result is null rather than a drawable built from some
    // other XML.
    if (xml == nullptr || document.getLastParseError().isNotEmpty() || ! xml->hasTagName ("svg"))
        return nullptr;
    return juce::Drawable::createFromSVG (*xml);
}
