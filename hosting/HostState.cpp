#include "hosting/Host.h"

namespace ov
{
std::unique_ptr<juce::XmlElement> Host::createXml() const
{
    auto bands = std::make_unique<juce::XmlElement> ("BANDS");
    for (int b = 0; b < 5; ++b)
        bands->createNewChildElement ("BAND")->setAttribute ("index", b);
    return bands;
}

void Host::restoreFromXml (const juce::XmlElement&) {}
}
