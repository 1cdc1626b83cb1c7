#pragma once

// The band columns' and plug-in windows' tests: the window open with real plug-ins in the
// processor's bands, the columns' slots to click and drag, and the hosted plug-ins' windows.

#include "tests/HostRig.h"
#include "tests/gui/EditorTest.h"

namespace gui
{
struct ColumnsTest : EditorTest
{
    std::unique_ptr<juce::AudioPluginInstance> create (const juce::File& bundle)
    {
        return processor.library->createInstance (test::describe (bundle));
    }

    // Installs a plug-in as the manager does: created by the library, checked and prepared by
    // the band host.
    void install (int band, int index, const juce::File& bundle, bool on = true)
    {
        auto instance = create (bundle);
        ASSERT_NE (instance, nullptr) << bundle.getFullPathName();
        juce::String error;
        ASSERT_TRUE (processor.host.install (band, index, instance, &error, on)) << error;
    }

    ov::Host::Slot& record (int band, int index) { return processor.host.slots[band][index]; }
    ov::BandColumn& column (int band) { return *editor().columns[band]; }
    ov::BandColumn::Slot& slot (int band, int index) { return *column (band).slots[index]; }
    ov::PluginWindow* window (int band, int index) { return editor().pluginWindows[band * 8 + index].get(); }

    juce::String layout (int band) { return test::bandLayout (processor.host, band); }
    void fill (int band, const juce::String& letters)
    {
        test::fillBand (processor.host, band, letters);
        column (band).repaint();
    }

    // Points of a slot's row, in its own coordinates: the on/off dot, the name, the remove mark.
    static juce::Point<int> dotOf (const juce::Component& s) { return { 12, s.getHeight() / 2 }; }
    static juce::Point<int> nameOf (const juce::Component& s) { return { 60, s.getHeight() / 2 }; }
    static juce::Point<int> removeMarkOf (const juce::Component& s) { return { s.getWidth() - 11, s.getHeight() / 2 }; }

    // A slot dragged with the mouse to a point of another component (a column's slot, the
    // canvas), released there unless told otherwise.
    void dragSlot (ov::BandColumn::Slot& from, juce::Component& to, juce::Point<int> at, bool releaseIt = true)
    {
        const auto start = nameOf (from);
        const auto end = from.getLocalPoint (&to, at);
        gui::press (from, start);
        gui::drag (from, start + (end - start) / 4);
        gui::drag (from, start + (end - start) / 2);
        gui::drag (from, end);
        if (releaseIt)
            gui::release (from, end);
    }

    // Closes a plug-in window as its close button does (Xvfb has no window manager to draw one).
    static void closeWithItsButton (ov::PluginWindow& w)
    {
        ASSERT_NE (w.getPeer(), nullptr);
        w.getPeer()->handleUserClosingWindow();
    }

    // What the screen shows of a window: hosted editors are other modules' windows, read back from
    // the display.
    static juce::Image shown (juce::Component& w) { return gui::displaySnapshot (w.getScreenBounds()); }
};
}
