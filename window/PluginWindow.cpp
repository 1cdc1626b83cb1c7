#include "window/PluginWindow.h"
#include "look/Palette.h"

namespace ov
{
PluginWindow::PluginWindow (std::shared_ptr<juce::AudioPluginInstance> sharedInstance, const juce::String& title,
                            juce::Point<int> position, std::function<void()> closeCallback)
    : juce::DocumentWindow (title, ui::Palette::fondo, juce::DocumentWindow::closeButton, true),
      instance (std::move (sharedInstance)),
      onClose (std::move (closeCallback))
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    setUsingNativeTitleBar (true);

    juce::AudioProcessorEditor* content = instance->createEditorIfNeeded();
    if (content == nullptr)
        content = new juce::GenericAudioProcessorEditor (*instance);

    setContentOwned (content, true);
    setResizable (content->isResizable(), false);

    if (position != juce::Point<int>())
        setTopLeftPosition (position);
    else
        centreWithSize (getWidth(), getHeight());

    setAlwaysOnTop (true);
    setVisible (true);
}

PluginWindow::~PluginWindow()
{
    // The plug-in's editor goes while the instance it belongs to is still alive: the base class
    // would delete it only after the members are gone.
    clearContentComponent();
    onClose = nullptr;
    instance.reset();
}

void PluginWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}
}
