/*
 * Shows the processor's editor as a host window would and keeps the two sizes in step. Changes run
 * both ways: resized pushes the frame's size into the editor, childBoundsChanged pulls the
 * editor's on-screen size into the frame. Each flag is raised while one side is being set, so the
 * other handler does not echo it back; lastBounds holds the size both last agreed on.
 */
#include "tests/gui/EditorFrame.h"

namespace gui
{
EditorFrame::EditorFrame (juce::AudioProcessor& p) : processor (p)
{
    setOpaque (true);
    // The processor keeps this as its active editor, so close reports it through
    // editorBeingDeleted before deleting it.
    content.reset (processor.createEditorIfNeeded());
    content->setScaleFactor (1.0f);
    addAndMakeVisible (*content);
    content->setTopLeftPosition (0, 0);
    lastBounds = sizeOnScreen();
    const juce::ScopedValueSetter<bool> frameSetter (resizingFrame, true);
    setBounds (lastBounds);
}

EditorFrame::~EditorFrame()
{
    close();
}

OrvantelEditor& EditorFrame::editor() const
{
    jassert (content != nullptr);
    return *dynamic_cast<OrvantelEditor*> (content.get());
}

void EditorFrame::close()
{
    if (content == nullptr)
        return;
    processor.editorBeingDeleted (content.get());
    content.reset();
}

void EditorFrame::setHostScale (float scale)
{
    // lastBounds mapped into the editor's coordinates keeps the old size at the old scale; after
    // the new scale, 400 wide at scale 2 shows as 800.
    const auto previous = content->getLocalArea (this, lastBounds);
    {
        const juce::ScopedValueSetter<bool> editorSetter (resizingEditor, true);
        content->setScaleFactor (scale);
        content->setBounds (previous.withPosition (0, 0));
    }
    lastBounds = sizeOnScreen();
    const juce::ScopedValueSetter<bool> frameSetter (resizingFrame, true);
    setSize (lastBounds.getWidth(), lastBounds.getHeight());
}

void EditorFrame::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void EditorFrame::resized()
{
    if (content == nullptr || resizingFrame)
        return;
    const juce::ScopedValueSetter<bool> editorSetter (resizingEditor, true);
    // The frame's area in the editor's coordinates: a frame 800 wide at scale 2 gives the editor
    // 400.
    content->setBounds (content->getLocalArea (this, getLocalBounds()).withPosition (0, 0));
    lastBounds = getLocalBounds();
}

void EditorFrame::childBoundsChanged (juce::Component*)
{
    if (resizingEditor || content == nullptr)
        return;
    const auto bounds = sizeOnScreen();
    if (bounds == lastBounds)
        return;
    lastBounds = bounds;
    const juce::ScopedValueSetter<bool> frameSetter (resizingFrame, true);
    setSize (bounds.getWidth(), bounds.getHeight());
}

juce::Rectangle<int> EditorFrame::sizeOnScreen() const
{
    return getLocalArea (content.get(), content->getLocalBounds());
}
}
