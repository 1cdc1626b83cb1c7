#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
// The window's tooltip window: shows tips only while showTips says so (or while it is unset),
// except for the component with the ID "turquesa.tips" (the button that switches them), whose
// tip is always shown. showTips is asked at every look-up, so a switch acts at once.
//
// Threading: message thread only (JUCE's tooltip timer).
class TipsWindow : public juce::TooltipWindow
{
public:
    using juce::TooltipWindow::TooltipWindow;
    ~TipsWindow() override;

    juce::String getTipFor (juce::Component&) override;

    std::function<bool()> showTips;

    static constexpr const char* alwaysShownId = "turquesa.tips";
};
}
