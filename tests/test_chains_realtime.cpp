// The band host's audio thread allocates, frees and locks nothing of its own while the message
// thread changes the chains under it. (JUCE's VST3 hosting allocates and locks on every call into
// a hosted VST3 plug-in; that is the framework's, so the plug-ins here live in this process.)
#include "tests/AllocationCounter.h"
#include "tests/HostRig.h"
#include "tests/InProcessPlugins.h"
#include "tests/helpers/BandBuffers.h"

#include <gtest/gtest.h>

#include <thread>

TEST (ChainsRealtime, ProcessAllocatesFreesAndLocksNothingWhileChainsChange)
{
    test::Rig rig (2, 256);
    test::createInProcess (rig.host);
    ASSERT_TRUE (test::installInProcess (rig.host, 0, 0, 0));
    ASSERT_TRUE (test::installInProcess (rig.host, 2, 0, 300));

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };
    test::allocations::Counts counts;
    std::thread audio ([&] {
        test::BandBuffers wet (256), dry (256);
        const float mix[5] { 1.0f, 0.5f, 1.0f, 0.25f, 1.0f };
        const bool bypass[5] { false, false, true, false, false };

        test::allocations::startCounting();
        while (! stop.load())
        {
            for (int b = 0; b < 5; ++b)
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::fill (wet.bands[b][c], 0.1f * (float) (b + 1), 256);
            rig.host.process (wet.bands, 2, 256, mix, bypass, dry.bands, nullptr);
            ++blocks;
        }
        counts = test::allocations::stopCounting();
    });

    // Install, switch, move, copy and remove from the message thread while audio runs.
    test::changeChains (rig.host);
    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 100);
    if (! test::allocations::available())
        GTEST_SKIP() << "the sanitizer owns the allocator; the run above still checks the threads";
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);
    EXPECT_EQ (counts.locks, 0);
}
