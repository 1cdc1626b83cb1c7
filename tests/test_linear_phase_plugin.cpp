// LINEAR PHASE through the built plug-in: latency, bands that add up, the kernels in place, and
// the switch from ZERO LATENCY.
#include "tests/DcTrace.h"
#include "tests/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

void setNormalised (test::PluginHost& host, const char* id, float value)
{
    host.parameter (id)->setValue (value);
}

// Runs the whole signal through the plug-in in blocks of blockSize; returns the output.
juce::AudioBuffer<float> play (test::PluginHost& host, const juce::AudioBuffer<float>& input, int blockSize)
{
    juce::AudioBuffer<float> output (input);
    for (int pos = 0; pos < output.getNumSamples(); pos += blockSize)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, output, c, pos, blockSize);
        host.process (block);
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, pos, block, c, 0, blockSize);
    }
    return output;
}

struct LinearPhasePlugin : ::testing::Test
{
    test::TemporaryHome home;
    test::PluginHost host;

    void SetUp() override
    {
        ASSERT_TRUE (host.loaded()) << host.error;
        setNormalised (host, "mode", 1.0f);  // LINEAR PHASE
        setNormalised (host, "bands", 1.0f); // five bands
    }

    // Parameter changes reach a VST3 plug-in with the next block; the preparation after it
    // finds LINEAR PHASE selected. A hosted VST3 plug-in takes a new rate after a release.
    void prepare (double rate, int blockSize)
    {
        host->releaseResources();
        host.prepare (rate, blockSize);
        juce::AudioBuffer<float> block (2, blockSize);
        block.clear();
        host.process (block);
        host->releaseResources();
        host.prepare (rate, blockSize);
    }
};
} // namespace

TEST_F (LinearPhasePlugin, LatencyFollowsTheSampleRate)
{
    struct Case
    {
        double rate;
        int latency;
    };
    for (const auto& c : { Case { 48000.0, 9216 }, Case { 96000.0, 18432 }, Case { 192000.0, 36864 },
                           Case { 44100.0, 9216 }, Case { 88200.0, 18432 } })
    {
        prepare (c.rate, 256);
        EXPECT_EQ (host.latencyAfter (c.latency), c.latency) << c.rate;
    }
}

TEST_F (LinearPhasePlugin, BandsAddUpToTheInputDelayedByTheLatency)
{
    for (double rate : { 48000.0, 96000.0 })
    {
        prepare (rate, 512);
        const int latency = host.latencyAfter (rate >= 88200.0 ? 18432 : 9216);
        ASSERT_EQ (latency, rate >= 88200.0 ? 18432 : 9216);
        const auto input = test::stereoNoise (latency + 16384, 5);
        const auto output = play (host, input, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_NEAR (output.getSample (c, i), i >= latency ? input.getSample (c, i - latency) : 0.0f, 1e-5f)
                    << rate << " Hz, channel " << c << ", sample " << i;
    }
}

TEST_F (LinearPhasePlugin, SoloedLowestBandIsTheLowPass)
{
    // Crossover 1 at 200 Hz: a 50 Hz tone passes whole and a 1 kHz tone is gone.
    prepare (48000.0, 512);
    const int latency = host.latencyAfter (9216);
    ASSERT_EQ (latency, 9216);
    setNormalised (host, "solo0", 1.0f);

    const int total = latency + 24576;
    juce::AudioBuffer<float> input (2, total);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < total; ++i)
            input.setSample (c, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 50.0 * i / 48000.0) + 0.4 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 48000.0)));
    const auto output = play (host, input, 512);

    // From one kernel length after the tones reach the output, the low tone alone.
    for (int c = 0; c < 2; ++c)
        for (int i = latency + 16384; i < total; ++i)
            ASSERT_NEAR (output.getSample (c, i), 0.5 * std::sin (juce::MathConstants<double>::twoPi * 50.0 * (i - latency) / 48000.0), 2e-3)
                << "channel " << c << ", sample " << i;
}

TEST_F (LinearPhasePlugin, SwitchFromZeroLatencyWaitsForTheKernelsAndTheLatency)
{
    setNormalised (host, "mode", 0.0f);
    setNormalised (host, "bands", 0.0f); // two bands: one crossover to design
    host.prepare (48000.0, 64);
    EXPECT_EQ (host.latencyAfter (0), 0);

    // DC in, 64-sample blocks at about the pace of real time. The plug-in's own thread takes the
    // two bands some 10 ms in, later on a busy machine, and the crossover's change then takes a
    // while to settle: the DC counts as settled after at least 100 blocks, once 20 blocks in a
    // row are whole.
    std::vector<float> out;
    const auto pause = std::chrono::milliseconds (1);
    const auto settled = [&] {
        return out.size() >= 6400 && std::all_of (out.end() - 1280, out.end(), [] (float x) { return std::abs (x - 1.0f) <= 1e-5f; });
    };
    for (int k = 0; k < 100 && ! settled(); ++k)
        test::playDc (host, out, 20, pause);
    ASSERT_TRUE (settled()) << "ZERO LATENCY passes DC whole";
    const size_t start = out.size();
    setNormalised (host, "mode", 1.0f);
    test::playDc (host, out, 800, pause);

    // Fade out over 20 ms, silence while the kernel is designed and for the 9216 samples of
    // latency, then a 20 ms fade back to the delayed DC.
    const auto [firstZero, firstSound, full] = test::findTransition (out, start, 1e-5f);
    ASSERT_LT (firstZero, out.size());
    EXPECT_NEAR ((double) (firstZero - start), 960.0, 1.0);

    ASSERT_LT (firstSound, out.size());
    EXPECT_GT (firstSound - firstZero, 9216u);
    EXPECT_LT (firstSound - firstZero, 9216u + 24000u) << "switched because the kernel was ready, not on the time-out";

    ASSERT_LT (full, out.size());
    EXPECT_NEAR ((double) (full - firstSound), 960.0, 2.0);
    for (size_t i = full; i < out.size(); ++i)
        ASSERT_NEAR (out[i], 1.0f, 1e-5f) << i;

    EXPECT_EQ (host.latencyAfter (9216), 9216);
}
