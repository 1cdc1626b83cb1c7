/*
 * Runs onClick through a local copy, so the zone may safely destroy itself.
 */
#include "look/ClickZone.h"

namespace ui
{
ClickZone::~ClickZone() = default;

void ClickZone::mouseUp (const juce::MouseEvent& e)
{
    if (onClick && contains (e.getPosition()))
    {
        const auto callback = onClick;
        callback();
    }
}
}
