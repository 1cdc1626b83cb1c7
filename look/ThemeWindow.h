#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace fam
{
// The small window that shows the theme editor beside the plug-in window: a close button only,
// a fixed size, always on top, in its owner's look. Its background takes the colour its content
// paints at (14, half its height), checked every 250 ms, so the corners the editor's rounded
// panel leaves follow the live colours. The content is shown, not owned.
//
// Threading: message thread only.
class VentanaTema : public juce::DocumentWindow,
                    public juce::Timer
{
public:
    // Shows content (made 440 x 300) beside owner's window; onClose is the close button.
    VentanaTema (juce::Component& content, juce::Component& owner, std::function<void()> onClose);
    ~VentanaTema() override;

    void closeButtonPressed() override;
    void timerCallback() override;

    // Where a window of this size goes beside ownerArea within userArea: to the right, else to the
    // left, else inside the owner's bottom-right corner, and in any case within userArea.
    static juce::Rectangle<int> placeBeside (juce::Rectangle<int> ownerArea, juce::Rectangle<int> userArea,
                                             int width, int height);

    // The window's title for an owner: its plug-in's name when the owner is, or lies in, a plug-in
    // editor; otherwise the maker's name.
    static juce::String titleFor (juce::Component& owner);

    // Called by the close button; may destroy the window.
    std::function<void()> onClose;

    static constexpr int contentWidth = 440, contentHeight = 300;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VentanaTema)
};
}
