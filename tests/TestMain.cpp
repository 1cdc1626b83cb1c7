#include "tests/BrokenPipeReport.h"
#include "tests/HangReport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The main thread is the test process's message thread.
int main (int argc, char** argv)
{
#if ! JUCE_WINDOWS // (no SIGPIPE there, nor gdb under Wine)
    test::reportBrokenPipes();
    ::testing::InitGoogleTest (&argc, argv);
    test::reportHangs (ORVANTEL_TEST_TIMEOUT - 60);
#else
    ::testing::InitGoogleTest (&argc, argv);
#endif
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
