#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ov
{
// A hosted plug-in's own window: the plug-in's editor (or JUCE's generic one when it has none)
// in a top-level window that stays above the host's. The window shares the instance it shows,
// so a plug-in taken out of its band lives until its window is gone. The plug-in's view is
// attached when the window becomes visible, which is the last thing the constructor does.
//
// The close button only calls onClose: the owner deletes the window later, never inside the
// button's own handler.
//
// Threading: message thread only.
class PluginWindow : public juce::DocumentWindow
{
public:
    // position: the window's top-left corner on the screen; (0, 0) centres it.
    PluginWindow (std::shared_ptr<juce::AudioPluginInstance> instance, const juce::String& title,
                  juce::Point<int> position, std::function<void()> onClose);
    ~PluginWindow() override;

    void closeButtonPressed() override;

    std::shared_ptr<juce::AudioPluginInstance> instance;
    std::function<void()> onClose;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindow)
};
}
