/*
 * Runs the window tests with the main thread as JUCE's message thread: it sets up the broken-pipe
 * and hang reports, reads the test flags, stops without an X display, prepares the display, then
 * starts JUCE's GUI and runs every test.
 */
#include "tests/BrokenPipeReport.h"
#include "tests/HangReport.h"
#include "tests/gui/XDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

// The window tests: the main thread is the message thread, on a real (virtual) X display.
int main (int argc, char** argv)
{
    test::reportBrokenPipes();
    ::testing::InitGoogleTest (&argc, argv);
    // Listing the tests needs no display, so it returns before the display check.
    if (::testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();
    test::reportHangs (ORVANTEL_TEST_TIMEOUT - 60);

    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0 || ! gui::xdisplay::isAvailable())
    {
        std::fprintf (stderr, "No X display: run the window tests through tests/gui/own-display (ctest does).\n");
        return 1;
    }

    gui::xdisplay::ignoreErrors();
    gui::xdisplay::parkPointer();
    gui::xdisplay::provideThemeName();
    gui::xdisplay::provideWindowManagerAtoms();
    // The X display is prepared before JUCE's initialiser, which starts the GUI on it.
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
