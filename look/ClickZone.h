#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
// An invisible clickable area with a tooltip. A click is a release inside the zone; a press
// dragged out and released outside is none.
//
// Threading: message thread only.
class ClickZone : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    ClickZone() = default;
    ~ClickZone() override;

    void mouseUp (const juce::MouseEvent&) override;

    // Called on a click; may destroy the zone.
    std::function<void()> onClick;
};
}
