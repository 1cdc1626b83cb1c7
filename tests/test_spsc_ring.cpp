// The lock-free ring between one writing and one reading thread (the band host's retired chain
// sets, the kernels going back to the FIR builder).
#include "engine/dsp/SpscRing.h"

#include <gtest/gtest.h>

#include <thread>

TEST (SpscRing, HoldsOneLessThanItsSlotsInOrderAcrossTheWrap)
{
    SpscRing<int, 4> ring;
    EXPECT_EQ (ring.freeSpace(), 3);
    EXPECT_FALSE (ring.pop().has_value());

    // Several rounds, so that both indices wrap around the end of the slots.
    int next = 0, expected = 0;
    for (int round = 0; round < 5; ++round)
    {
        while (ring.freeSpace() > 0)
            EXPECT_TRUE (ring.push (next++));
        EXPECT_FALSE (ring.push (-1)) << "a full ring stores nothing";
        EXPECT_EQ (ring.freeSpace(), 0);

        // Half out, then the ring has that much room again.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ (ring.pop(), expected++);
        EXPECT_EQ (ring.freeSpace(), 2);
    }
    while (auto value = ring.pop())
        EXPECT_EQ (*value, expected++);
    EXPECT_EQ (expected, next);
    EXPECT_EQ (ring.freeSpace(), 3);
}

TEST (SpscRing, PassesEveryValueOnceInOrderBetweenTwoThreads)
{
    constexpr int count = 200000;
    SpscRing<int, 128> ring;

    std::thread writer ([&] {
        for (int i = 0; i < count;)
            if (ring.push (i))
                ++i;
            else
                std::this_thread::yield();
    });

    int expected = 0;
    while (expected < count)
    {
        if (auto value = ring.pop())
        {
            EXPECT_EQ (*value, expected);
            ++expected;
        }
        else
        {
            std::this_thread::yield();
        }
    }
    writer.join();
    EXPECT_FALSE (ring.pop().has_value());
}
