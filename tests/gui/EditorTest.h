#pragma once

// The plug-in window's tests' common ground: the window opened as a host opens it, parameter
// changes from the host's side, and what the host sees of the window's gestures.

#include "engine/PluginProcessor.h"
#include "tests/gui/EditorFrame.h"
#include "tests/gui/GuiTest.h"
#include "tests/gui/PluginLists.h"
#include "tests/helpers/ProcessorRig.h"

namespace gui
{
// What the processor's listeners see of a parameter: gesture begins and ends, and value changes
// (a run of changes between two gesture events counts once).
struct GestureLog : juce::AudioProcessorListener
{
    juce::AudioProcessor& processor;
    juce::StringArray events;

    explicit GestureLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        const auto event = "value " + name (index);
        if (events.isEmpty() || events[events.size() - 1] != event)
            events.add (event);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.add ("begin " + name (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.add ("end " + name (index));
    }

    juce::String name (int index) const
    {
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        return p != nullptr ? p->paramID : juce::String (index);
    }

    juce::String text() const { return events.joinIntoString (", "); }

    // The events of one parameter, without its ID.
    juce::String text (const juce::String& id) const
    {
        juce::StringArray own;
        for (auto& e : events)
            if (e.endsWith (" " + id))
                own.add (e.upToFirstOccurrenceOf (" ", false, false));
        return own.joinIntoString (", ");
    }

    // Every begin is ended before the next one, and every change lies inside a gesture.
    bool balanced() const
    {
        juce::String open;
        for (auto& e : events)
        {
            if (e.startsWith ("begin "))
            {
                if (open.isNotEmpty())
                    return false;
                open = e.fromFirstOccurrenceOf (" ", false, false);
            }
            else if (e.startsWith ("end "))
            {
                if (open != e.fromFirstOccurrenceOf (" ", false, false))
                    return false;
                open = {};
            }
            else if (open != e.fromFirstOccurrenceOf (" ", false, false))
            {
                return false;
            }
        }
        return open.isEmpty();
    }
};

struct EditorTest : gui::Test
{
    OrvantelAudioProcessor processor;
    std::unique_ptr<gui::EditorFrame> frame;

    // Something scanned before: the window opens without the plug-in manager's intro over it.
    EditorTest() { processor.library->knownPlugins.addType (gui::listedPlugin ("Listed")); }

    ~EditorTest() override { frame.reset(); }

    // Opens the window as a host would: with the size the project remembered (0: none) and the
    // band count it restored.
    OrvantelEditor& open (int uiH = 0, int numBands = 3, bool shown = true)
    {
        frame.reset();
        processor.editorWidth = uiH > 0 ? uiH * 3 / 2 : 0;
        processor.editorHeight = uiH;
        setBands (numBands);
        frame = std::make_unique<gui::EditorFrame> (processor);
        if (shown)
            gui::show (*frame);
        return editor();
    }

    OrvantelEditor& editor() { return frame->editor(); }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }
    float value (const char* id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    // A change from the host's side.
    void setFromHost (const char* id, float plainValue) { test::setPlain (processor, id, plainValue); }
    void setBands (int numBands) { setFromHost ("bands", (float) (numBands - 2)); }

    // As a host prepares the processor.
    void prepare (double sampleRate)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, 512);
        processor.prepareToPlay (sampleRate, 512);
    }

    std::vector<gui::DrawnText> texts() { return gui::textsOf (editor()); }
    bool drawn (const juce::String& text) { return gui::findText (texts(), text) != nullptr; }

    // The editor's size on screen must fit in 95 % of the display it is on.
    juce::Rectangle<int> userArea()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    }

    // Chooses an item of a combo box's menu by its text, as the mouse does.
    void choose (juce::ComboBox& box, const juce::String& item)
    {
        gui::click (box);
        ASSERT_TRUE (gui::pumpUntil ([] { return gui::findOpenMenu() != nullptr; }));
        auto* menu = gui::findOpenMenu();
        const auto menuTexts = gui::textsOf (*menu);
        auto* text = gui::findText (menuTexts, item);
        ASSERT_NE (text, nullptr) << item;
        gui::pump (300); // menus take no click in their first 250 ms
        gui::click (*menu, text->bounds.getCentre().roundToInt());
        EXPECT_TRUE (gui::pumpUntil ([] { return gui::findOpenMenu() == nullptr; }));
    }
};
}
