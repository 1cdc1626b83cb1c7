/*
 * VentanaTema is a window that shows a content component it does not own next to the owner's
 * top-level window. It is titled after the nearest plug-in editor's processor and drawn in the
 * owner's look. A timer samples a pixel of the content every 250 ms and makes the window's
 * background that colour, so the window follows live theme changes. The close button only calls
 * onClose, and destruction detaches the content and the look without deleting either.
 */
#include "look/ThemeWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace fam
{
namespace
{
// The space between the owner and the window, and the inset used when the window falls back to a
// place inside the owner.
constexpr int gap = 8, cornerInset = 10;
}

juce::String VentanaTema::titleFor (juce::Component& owner)
{
    // A host's window holds the plug-in's editor inside components of its own, so the nearest
    // editor counts, not the top-level component.
    for (auto* c = &owner; c != nullptr; c = c->getParentComponent())
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (c))
            if (auto* processor = editor->getAudioProcessor())
                return processor->getName();
    // Used when no ancestor is a plug-in editor.
    return "Quimerafonte";
}

juce::Rectangle<int> VentanaTema::placeBeside (juce::Rectangle<int> ownerArea, juce::Rectangle<int> userArea,
                                               int width, int height)
{
    // First choice: right of the owner, bottom edges aligned.
    juce::Rectangle<int> area (ownerArea.getRight() + gap, ownerArea.getBottom() - height, width, height);
    if (! userArea.contains (area))
        area.setX (ownerArea.getX() - width - gap);
    if (! userArea.contains (area))
        area.setPosition (ownerArea.getRight() - width - cornerInset, ownerArea.getBottom() - height - cornerInset);

    area.setSize (juce::jmin (area.getWidth(), userArea.getWidth()), juce::jmin (area.getHeight(), userArea.getHeight()));
    // Clamped into the user area: with an area from 0 to 1920 wide and a width of 460, x = 1700
    // becomes 1460.
    area.setPosition (juce::jlimit (userArea.getX(), userArea.getX() + juce::jmax (userArea.getWidth() - width, 0), area.getX()),
                      juce::jlimit (userArea.getY(), userArea.getY() + juce::jmax (userArea.getHeight() - height, 0), area.getY()));
    return area;
}

VentanaTema::VentanaTema (juce::Component& content, juce::Component& owner, std::function<void()> closeCallback)
    : juce::DocumentWindow (titleFor (owner), juce::Colours::black, juce::DocumentWindow::closeButton, true),
      onClose (std::move (closeCallback))
{
    // The content is drawn in the owner's look (its buttons and name field among others).
    setLookAndFeel (&owner.getLookAndFeel());
    setUsingNativeTitleBar (true);
    setResizable (false, false);

    // A transform from the content's earlier parent would misplace it in the window.
    content.setTransform ({});
    content.setSize (contentWidth, contentHeight);
    // Not owned: the window resizes to the content but never deletes it.
    setContentNonOwned (&content, true);
    setAlwaysOnTop (true);

    const auto ownerArea = owner.getTopLevelComponent()->getScreenBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (ownerArea);
    setBounds (placeBeside (ownerArea, display != nullptr ? display->userArea : ownerArea, getWidth(), getHeight()));

    // Sampled once before showing, so the first paint already has the theme's colour.
    timerCallback();
    setVisible (true);
    startTimer (250);
}

VentanaTema::~VentanaTema()
{
    // Drops the pointer to the owner's look before the window goes.
    setLookAndFeel (nullptr);
    clearContentComponent();
    onClose = nullptr;
    stopTimer();
}

void VentanaTema::closeButtonPressed()
{
    // Copied first, because the callback may destroy the window.
    const auto callback = onClose;
    if (callback)
        callback();
}

void VentanaTema::timerCallback()
{
    auto* content = getContentComponent();
    // A content too narrow to sample is skipped.
    if (content == nullptr || content->getWidth() <= 8)
        return;

    // The point (14, half the height) with one pixel around it: JUCE's software renderer covers
    // a lone pixel's clip only to 253 of 255, which would read as translucent.
    const auto area = content->createComponentSnapshot ({ 13, content->getHeight() / 2 - 1, 3, 3 }, false, 1.0f);
    if (! area.isValid() || area.getWidth() < 2 || area.getHeight() < 2)
        return;

    // The centre of the 3 x 3 snapshot, away from its partly covered edges.
    const auto colour = area.getPixelAt (1, 1);
    // Translucent samples are ignored, and an unchanged colour sets nothing.
    if (colour.isOpaque() && colour != findColour (juce::ResizableWindow::backgroundColourId))
        setBackgroundColour (colour);
}
}
