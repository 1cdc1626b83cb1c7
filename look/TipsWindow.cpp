/*
 * Hides tips while showTips returns false, except the always-shown button's; unset shows all.
 */
#include "look/TipsWindow.h"

namespace ui
{
TipsWindow::~TipsWindow() = default;

juce::String TipsWindow::getTipFor (juce::Component& c)
{
    if (showTips && ! showTips() && c.getComponentID() != alwaysShownId)
        return {};
    return juce::TooltipWindow::getTipFor (c);
}
}
