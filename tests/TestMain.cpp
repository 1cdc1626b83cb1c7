#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

// The main thread is the test process's message thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
   #if JUCE_WINDOWS
    // Tests load fixture plug-ins here as well as inside ORVANTEL, so both copies of JUCE's VST3
    // hosting share their modules, and unloading them at exit may call into ORVANTEL's module
    // after it is gone (the known issue of hosts that run a plug-in both directly and inside
    // ORVANTEL). The results are out: the process ends here.
    std::fflush (nullptr);
    std::_Exit (result);
   #endif
    return result;
}
