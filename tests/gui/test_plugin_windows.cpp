// The hosted plug-ins' own windows, opened from their slots: what they show, where they open,
// how they follow their plug-ins, and the editor's periodic refresh (latency, theme, tips).
#include "tests/Slots.h"
#include "tests/gui/ColumnsTest.h"

namespace
{
// Test fixture built on the column tests, adding helpers that open plug-in windows the way a user
// does and inspect where they land on the desktop.
struct Windows : gui::ColumnsTest
{
    // Clicks the name area of the slot, as a user would, then looks the window up by band and
    // index; the result is nullptr if the click opened nothing.
    ov::PluginWindow* openFromItsSlot (int band, int index)
    {
        gui::click (slot (band, index), nameOf (slot (band, index)));
        return window (band, index);
    }

    // Saved positions live in one flat array with eight entries per band, so band 2, index 0 reads
    // entry 16; a slot that never had a window reads as the default point (0, 0).
    juce::Point<int> position (int band, int index) { return processor.windowPositions[(size_t) (band * 8 + index)]; }

    // The plug-in windows on the desktop, wherever they came from.
    static int windowsOnTheDesktop()
    {
        // Counts every ov::PluginWindow on the desktop, not just those this editor knows about, so
        // a window that has lost track of its slot still shows up in the count.
        int count = 0;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (dynamic_cast<ov::PluginWindow*> (desktop.getComponent (i)) != nullptr)
                ++count;
        return count;
    }

    static juce::Point<int> screenCentre()
    {
        // The centre of the primary display's usable area, which is where a newly opened window is
        // expected to be centred.
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre();
    }
};

// Empty lines are dropped so that a trailing newline does not count as an extra line.
int linesIn (const juce::File& file)
{
    juce::StringArray lines;
    file.readLines (lines);
    lines.removeEmptyStrings();
    return lines.size();
}
}

//==============================================================================
TEST_F (Windows, AJucePluginsEditorOpensCentredAtItsSizeAndRunsOnThisMessageLoop)
{
    // The fixture plug-in reads this variable and appends lines to the file; the test uses the
    // growth of the file as evidence that the plug-in's timer is firing.
    const juce::TemporaryFile log;
    const test::ScopedVariable logVariable ("ORVANTEL_FIXTURE_EDITOR_LOG", log.getFile().getFullPathName());
    install (0, 0, test::fixtures::gain());
    open (0, 3);

    auto* w = openFromItsSlot (0, 0);
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (w->getName(), "OrvantelGain - ORVANTEL LOWS");
    EXPECT_TRUE (w->isVisible());
    EXPECT_TRUE (w->isAlwaysOnTop());
    EXPECT_EQ (w->instance, record (0, 0).instance);
    ASSERT_NE (w->getContentComponent(), nullptr);
    EXPECT_EQ (w->getContentComponent()->getWidth(), 320);
    EXPECT_EQ (w->getContentComponent()->getHeight(), 200);
    EXPECT_EQ (w->getWidth(), 320);
    EXPECT_EQ (w->getHeight(), 200);
    // A tolerance of one pixel allows for integer rounding when the window's centre is placed on
    // the display's centre.
    EXPECT_LE (w->getScreenBounds().getCentre().getDistanceFrom (screenCentre()), 1);

    // The plug-in's own timer runs only when this thread's message loop does.
    EXPECT_TRUE (gui::pumpUntil ([&] { return linesIn (log.getFile()) >= 3; }));
    // Three steps: pumping makes the log grow, half a second without pumping leaves the count
    // unchanged, and pumping again makes it grow. Together they show the timer depends on this
    // thread's loop and not on a thread of its own.
    const int afterPumping = linesIn (log.getFile());
    juce::Thread::sleep (500);
    EXPECT_EQ (linesIn (log.getFile()), afterPumping);
    EXPECT_TRUE (gui::pumpUntil ([&] { return linesIn (log.getFile()) > afterPumping; }));
    gui::saveScreenshot (gui::displaySnapshot (w->getScreenBounds()), "band-columns/gain-window");

    // A second click brings the same window forward.
    EXPECT_EQ (openFromItsSlot (0, 0), w);
    // A second window for the same slot would make this count 2.
    EXPECT_EQ (windowsOnTheDesktop(), 1);

    // Moved, closed with its button, reopened: where it was.
    w->setTopLeftPosition (300, 200);
    // The button only posts the close, so the window must still be registered right after the
    // click and disappear only once the message loop runs.
    closeWithItsButton (*w);
    EXPECT_EQ (window (0, 0), w) << "never deleted inside its own button's handler";
    ASSERT_TRUE (gui::pumpUntil ([&] { return window (0, 0) == nullptr; }));
    // The position was recorded when the window closed, so a reopened window that is not centred
    // has to come from this saved value.
    EXPECT_EQ (position (0, 0), juce::Point<int> (300, 200));
    w = openFromItsSlot (0, 0);
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (w->getScreenPosition(), juce::Point<int> (300, 200));
    EXPECT_EQ (w->getWidth(), 320);
}

TEST_F (Windows, APluginWithoutAnEditorGetsTheGenericOne)
{
    install (1, 2, test::fixtures::delay());
    open (0, 3);
    auto* w = openFromItsSlot (1, 2);
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (w->getName(), "OrvantelDelay - ORVANTEL MIDS");
    // A plug-in without its own editor is wrapped in JUCE's generic parameter editor, and the
    // window takes on that editor's size.
    auto* generic = dynamic_cast<juce::GenericAudioProcessorEditor*> (w->getContentComponent());
    ASSERT_NE (generic, nullptr);
    EXPECT_EQ (w->getWidth(), generic->getWidth());
    EXPECT_EQ (w->getHeight(), generic->getHeight());
    EXPECT_LE (w->getScreenBounds().getCentre().getDistanceFrom (screenCentre()), 1);
    gui::pump (200);
    gui::saveScreenshot (gui::displaySnapshot (w->getScreenBounds()), "band-columns/generic-window");
}

// Zam's OpenGL view, through Mesa's software driver, leaves two small blocks behind inside
// modules that are unloaded by the end of the process (so the leak checker cannot even name
// them): it runs in a process of its own without the leak check. The gain fixture's window takes
// the same path through this program and is checked.
TEST_F (Windows, AZamPluginShowsItsOwnViewAtTheSizeItReports)
{
    // Any existing ASAN_OPTIONS are kept and leak detection is switched off only for the child
    // process; the child's output is attached to the failure message.
    const auto asan = juce::SystemStats::getEnvironmentVariable ("ASAN_OPTIONS", {});
    juce::String output;
    EXPECT_TRUE (test::runInFreshProcess ("ZamWindowChild.*", { "ASAN_OPTIONS=" + asan + ":detect_leaks=0" }, &output)) << output;
}

// An empty subclass gives the child test a fixture name of its own, so the "ZamWindowChild.*"
// filter picks out exactly this test.
struct ZamWindowChild : Windows
{
};

TEST_F (ZamWindowChild, OwnViewAtTheSizeItReports)
{
    ORVANTEL_CHILD_ONLY;
    install (2, 0, test::systemPlugin ("ZamCompX2"));
    open (0, 3);
    auto* w = openFromItsSlot (2, 0);
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (w->getName(), "ZamCompX2 - ORVANTEL HIGHS");
    auto* view = w->getContentComponent();
    ASSERT_NE (view, nullptr);
    // The cast coming back null shows the window holds the plug-in's own view rather than the
    // generic editor.
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (view), nullptr);
    EXPECT_GT (view->getWidth(), 200);
    EXPECT_GT (view->getHeight(), 100);
    EXPECT_EQ (w->getWidth(), view->getWidth());
    EXPECT_EQ (w->getHeight(), view->getHeight());

    // The view draws itself into its own X window: something other than the frame's background.
    gui::pump (800);
    const auto shot = gui::displaySnapshot (w->getScreenBounds());
    gui::saveScreenshot (shot, "band-columns/zam-window");
    // The snapshot is sampled on an 8-pixel grid, and each sample that differs from the frame's
    // background colour is counted. A 400 by 200 view gives 50 × 25 = 1250 samples, and more than
    // 10 of them must be painted.
    int painted = 0;
    for (int y = 0; y < shot.getHeight(); y += 8)
        for (int x = 0; x < shot.getWidth(); x += 8)
            if (shot.getPixelAt (x, y).getARGB() != ui::Palette::fondo.getARGB())
                ++painted;
    EXPECT_GT (painted, 10);
}

//==============================================================================
TEST_F (Windows, FollowTheirPluginsInTheBandAndCloseWhenTheyLeave)
{
    install (0, 1, test::fixtures::gain());
    install (0, 3, test::fixtures::delay());
    install (2, 0, test::fixtures::gain());
    auto& e = open (0, 3);
    auto* gainWindow = openFromItsSlot (0, 1);
    auto* delayWindow = openFromItsSlot (0, 3);
    ASSERT_TRUE (gainWindow != nullptr && delayWindow != nullptr);
    // The raw instance pointer identifies the gain plug-in after the drag, without relying on its
    // slot index.
    const auto* gain = record (0, 1).instance.get();

    {
        SCOPED_TRACE ("reordered in the band: the windows follow");
        // Moving slot 1 to slot 5 shifts the delay at index 3 down to 2, so both windows have to
        // be found again under their new indices.
        dragSlot (slot (0, 1), slot (0, 5), gui::centreOf (slot (0, 5)));
        ASSERT_EQ (record (0, 5).instance.get(), gain);
        ASSERT_TRUE (gui::pumpUntil ([&] { return window (0, 5) == gainWindow && window (0, 2) == delayWindow; }));
        EXPECT_EQ (window (0, 1), nullptr);
        EXPECT_EQ (window (0, 3), nullptr);

        gainWindow->setTopLeftPosition (250, 150);
        closeWithItsButton (*gainWindow);
        ASSERT_TRUE (gui::pumpUntil ([&] { return window (0, 5) == nullptr; }));
        EXPECT_EQ (position (0, 5), juce::Point<int> (250, 150)) << "stored under the index it has now";
        // The old index keeps no position, which shows the entry moved with the plug-in rather
        // than being copied.
        EXPECT_EQ (position (0, 1), juce::Point<int>());
    }
    {
        SCOPED_TRACE ("copied to another band: the window stays with the source");
        dragSlot (slot (0, 2), slot (1, 4), gui::centreOf (slot (1, 4)));
        ASSERT_NE (record (1, 4).instance, nullptr);
        // A few of the editor's timer ticks give any periodic window sync a chance to run before
        // the test checks that the copy has no window.
        ASSERT_TRUE (test::pumpTimerTicks (OrvantelEditor::timerIntervalMs, 3)); // the editor's ticks
        EXPECT_EQ (window (0, 2), delayWindow);
        EXPECT_EQ (window (1, 4), nullptr);
    }
    {
        SCOPED_TRACE ("removed: closed at once");
        delayWindow->setTopLeftPosition (400, 300);
        // There is no pumping before the checks, so removing a plug-in closes its window and saves
        // its position synchronously.
        gui::click (slot (0, 2), removeMarkOf (slot (0, 2)));
        EXPECT_EQ (window (0, 2), nullptr);
        EXPECT_EQ (position (0, 2), juce::Point<int> (400, 300));
        EXPECT_EQ (windowsOnTheDesktop(), 0);
    }
    {
        SCOPED_TRACE ("fewer bands: the hidden band's window stays");
        auto* highs = openFromItsSlot (2, 0);
        ASSERT_NE (highs, nullptr);
        // Cutting the band count to two hides the third column, but its plug-in stays in place, so
        // its window stays open.
        setBands (2);
        ASSERT_TRUE (gui::pumpUntil ([&] { return ! column (2).isVisible(); }));
        ASSERT_TRUE (test::pumpTimerTicks (OrvantelEditor::timerIntervalMs, 3)); // the editor's ticks
        EXPECT_EQ (window (2, 0), highs);
        setBands (3);
        ASSERT_TRUE (gui::pumpUntil ([&] { return column (2).isVisible(); }));
    }
    {
        SCOPED_TRACE ("a restored state: every slot has a new instance, the old windows close");
        auto* highs = window (2, 0);
        ASSERT_NE (highs, nullptr);
        highs->setTopLeftPosition (500, 100);
        juce::MemoryBlock state;
        // A round trip through the saved state rebuilds every slot with a new instance. Windows
        // bound to the old instances close, yet their positions survive.
        processor.getStateInformation (state);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_NE (record (2, 0).instance, nullptr);
        ASSERT_TRUE (gui::pumpUntil ([&] { return window (2, 0) == nullptr; }));
        EXPECT_EQ (position (2, 0), juce::Point<int> (500, 100));
        EXPECT_EQ (windowsOnTheDesktop(), 0);
    }
    {
        SCOPED_TRACE ("the editor closed: every window closes, remembering where; none reopens");
        auto* highs = openFromItsSlot (2, 0);
        auto* lows = openFromItsSlot (0, 5);
        ASSERT_TRUE (highs != nullptr && lows != nullptr);
        EXPECT_EQ (lows->getScreenPosition(), juce::Point<int> (250, 150));
        highs->setTopLeftPosition (520, 140);
        lows->setTopLeftPosition (80, 600);
        // Closing the editor must close all windows at once, with no pumping, and store each
        // window's last position.
        frame->close();
        EXPECT_EQ (windowsOnTheDesktop(), 0);
        EXPECT_EQ (position (2, 0), juce::Point<int> (520, 140));
        EXPECT_EQ (position (0, 5), juce::Point<int> (80, 600));

        open (0, 3);
        // After the editor reopens and runs a few ticks, no window comes back by itself; each one
        // opens only when clicked, at its saved spot.
        ASSERT_TRUE (test::pumpTimerTicks (OrvantelEditor::timerIntervalMs, 3));
        EXPECT_EQ (windowsOnTheDesktop(), 0);
        auto* again = openFromItsSlot (2, 0);
        ASSERT_NE (again, nullptr);
        EXPECT_EQ (again->getScreenPosition(), juce::Point<int> (520, 140));
    }
    juce::ignoreUnused (e);
}

TEST_F (Windows, AClosePostedBeforeThePluginWasReplacedLeavesTheNewWindowOpen)
{
    install (0, 0, test::fixtures::gain());
    auto& e = open (0, 3);
    // Twenty rounds give an ordering problem between the posted close and the replacement several
    // chances to show.
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        e.openPluginWindow (0, 0);
        auto* old = window (0, 0);
        ASSERT_NE (old, nullptr);
        // This close is only posted and has not run yet when the plug-in is replaced below, so it
        // must not reach the fresh window bound to the new instance.
        closeWithItsButton (*old);

        // Before the posted close runs: the plug-in goes, another takes its slot and is shown.
        e.removePlugin (0, 0);
        install (0, 0, test::fixtures::gain());
        e.openPluginWindow (0, 0);
        auto* fresh = window (0, 0);
        ASSERT_NE (fresh, nullptr);

        gui::pump (60);
        EXPECT_EQ (window (0, 0), fresh);
        EXPECT_EQ (windowsOnTheDesktop(), 1);
        // Closing the window directly leaves the slot with no window at the start of the next
        // round.
        e.closePluginWindow (0);
    }
}

//==============================================================================
TEST_F (Windows, LatencyLabel)
{
    // At 48 kHz a latency of 256 samples is 256 / 48000 = 5.33 ms, which is shown with one decimal
    // as "5.3 ms".
    prepare (48000.0);
    install (0, 0, test::fixtures::delay());
    test::setParameter (*record (0, 0).instance, "latency", 256.0f);
    ASSERT_TRUE (gui::pumpUntil ([&] { return processor.getLatencySamples() == 256; }));

    auto& e = open (0, 3);
    EXPECT_TRUE (gui::pumpUntil ([&] { return e.latencyLabel.getText() == "5.3 ms"; })) << e.latencyLabel.getText();
    // Switching the language changes the decimal separator to a comma; the second click switches
    // it back for the rest of the test.
    gui::click (e.languageButton);
    EXPECT_TRUE (gui::pumpUntil ([&] { return e.latencyLabel.getText() == "5,3 ms"; })) << e.latencyLabel.getText();
    gui::click (e.languageButton);

    // The editor is destroyed first, so the slot removal and the mode change below happen with no
    // editor attached.
    frame.reset();
    processor.host.removeSlot (0, 0);
    setFromHost ("mode", 1.0f);
    prepare (48000.0);
    // With no plug-in installed, the 9216 samples come from the processor's own mode; 9216 / 48000
    // = 0.192 s, shown as "192 ms".
    ASSERT_EQ (processor.getLatencySamples(), 9216);
    auto& linear = open (0, 3);
    EXPECT_TRUE (gui::pumpUntil ([&] { return linear.latencyLabel.getText() == "192 ms"; })) << linear.latencyLabel.getText();
}

TEST_F (Windows, TwoEditorsOfTheModuleFollowOneThemeAndOneTipsSetting)
{
    auto& e = open (0, 3);
    // The second processor and frame run in the same process, so they share the palette and app
    // settings with the first editor.
    OrvantelAudioProcessor otherProcessor;
    gui::EditorFrame other (otherProcessor);
    gui::show (other, { 60, 420 });
    auto& f = other.editor();
    // Showing the first frame again keeps the focus on it, so that the second editor is updated
    // only by its timer.
    gui::show (*frame); // the first window keeps the focus

    auto colours = ui::builtInColours();
    colours[1] = juce::Colour (0xff402030); // panel
    colours[4] = juce::Colour (0xff20e040); // destacado
    const auto file = getThemesFolder().getChildFile ("Rosa.qftema");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (writeThemeFile ({ "Rosa", colours }, file));

    // Applied from one window (as its theme menu does): that one at once, the other on a tick.
    ASSERT_TRUE (applyThemeFile (appSettings, file));
    e.refreshColours();
    // Samples one pixel near the top of the first column, where the panel colour is painted.
    const auto columnPanel = [] (OrvantelEditor& editor) { return gui::hex (gui::colourAt (*editor.columns[0], 150, 3)); };
    EXPECT_EQ (columnPanel (e), "ff402030");
    // The second editor has caught up once its seen generation matches the palette's current
    // generation, which it checks on its timer tick.
    EXPECT_TRUE (gui::pumpUntil ([&] { return f.seenGeneration == ui::Palette::generation.load(); }));
    EXPECT_EQ (columnPanel (f), "ff402030");
    EXPECT_EQ (gui::hex (f.latencyLabel.findColour (juce::Label::textColourId)), "ff20e040");

    // Tips switched off in one window: the other's "?" follows within a tick.
    ASSERT_TRUE (e.tipsButton.getToggleState());
    ASSERT_TRUE (f.tipsButton.getToggleState());
    gui::click (e.tipsButton);
    // The tips setting is shared by the whole module, so switching it off in one editor changes it
    // for every editor.
    EXPECT_FALSE (AppSettings::tipsEnabled());
    EXPECT_TRUE (gui::pumpUntil ([&] { return ! f.tipsButton.getToggleState(); }));
}
