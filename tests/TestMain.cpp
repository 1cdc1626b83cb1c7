#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The main thread is the test process's message thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
