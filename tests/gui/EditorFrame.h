#pragma once

// The plug-in window as a host shows it: the editor inside a window of its own that follows the
// editor's size and scales it the way JUCE's VST3 wrapper does.

#include "window/Editor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace gui
{
// Builds the processor's editor (createEditorIfNeeded, as the wrapper does) and holds it as its
// only child. When the editor changes size the frame takes the editor's size on screen (its
// transform included), as a host does when the wrapper asks it to resize its window; when the
// frame is resized (the host resizing its window) the editor takes the new size.
class EditorFrame : public juce::Component
{
public:
    explicit EditorFrame (juce::AudioProcessor& processor);
    ~EditorFrame() override;

    // The editor as the plug-in's own window class, or whatever editor the processor made (a
    // hosted plug-in's view, for one).
    OrvantelEditor& editor() const;
    juce::AudioProcessorEditor& view() const { return *content; }
    bool isOpen() const { return content != nullptr; }

    // The host's scale of the plug-in window, as the wrapper applies it: the editor gets the
    // scale, then its previous size back, and the frame takes the editor's new size on screen.
    void setHostScale (float scale);

    // Closes the editor now, as a host closing the plug-in's window.
    void close();

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

private:
    juce::Rectangle<int> sizeOnScreen() const;

    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> content;
    juce::Rectangle<int> lastBounds;
    bool resizingEditor = false, resizingFrame = false;
};
}
