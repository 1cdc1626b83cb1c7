#pragma once

#include "tests/TestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace test
{
// Plays blocks of DC 1.0 (64 samples, both channels) through a hosted plug-in, pausing after
// each as a host playing about in real time would, and appends channel 0 of the output; the two
// channels must stay equal.
inline void playDc (PluginHost& host, std::vector<float>& out, int blocks, std::chrono::microseconds pause)
{
    for (int k = 0; k < blocks; ++k)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, 64);
        host.process (buffer);
        for (int i = 0; i < 64; ++i)
        {
            EXPECT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
            out.push_back (buffer.getSample (0, i));
        }
        std::this_thread::sleep_for (pause);
    }
}

// A fade-out, silence and fade-in found in a DC trace from start on: the first silent sample,
// the first audible one after it and the first back at full level (out.size() where missing).
struct DcTransition
{
    size_t firstZero, firstSound, full;
};

inline DcTransition findTransition (const std::vector<float>& out, size_t start, float fullTolerance)
{
    DcTransition t { start, 0, 0 };
    while (t.firstZero < out.size() && out[t.firstZero] > 0.0f)
        ++t.firstZero;
    t.firstSound = t.firstZero;
    while (t.firstSound < out.size() && out[t.firstSound] == 0.0f)
        ++t.firstSound;
    t.full = t.firstSound;
    while (t.full < out.size() && out[t.full] < 1.0f - fullTolerance)
        ++t.full;
    return t;
}
} // namespace test
