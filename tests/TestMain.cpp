#include "tests/BrokenPipeReport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The main thread is the test process's message thread.
int main (int argc, char** argv)
{
#if ! JUCE_WINDOWS // (no SIGPIPE there)
    test::reportBrokenPipes();
#endif
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
