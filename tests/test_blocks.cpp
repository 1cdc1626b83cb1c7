// Block processing through the built plug-in: sub-blocks and the band-count transition.
#include "engine/AppSettings.h"
#include "engine/PluginProcessor.h"
#include "tests/DcTrace.h"
#include "tests/TestHost.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
juce::AudioBuffer<float> noise (int channels, int samples, int seed)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}

void setNormalised (test::PluginHost& host, int index, float value)
{
    host->getParameters()[index]->setValue (value);
}

constexpr int bandsIndex = 4;
}

// A VST3 host may not exceed the block size it announced, so this one runs in process.
TEST (Blocks, LongHostBlockEqualsPreparedSizedBlocks)
{
    test::TemporaryHome home;
    appSettings.languageCache = 1;
    OrvantelAudioProcessor whole, pieces;
    for (auto* p : { &whole, &pieces })
    {
        auto* bands = p->parameters.getParameter ("bands");
        bands->setValueNotifyingHost (1.0f); // 5 bands
        p->prepareToPlay (48000.0, 512);
    }
    test::pump (20);

    juce::MidiBuffer midi;
    auto input = noise (2, 4096, 3);
    juce::AudioBuffer<float> a (input);
    whole.processBlock (a, midi);

    juce::AudioBuffer<float> b (input);
    for (int pos = 0; pos < 4096; pos += 512)
    {
        juce::AudioBuffer<float> piece (b.getArrayOfWritePointers(), 2, pos, 512);
        pieces.processBlock (piece, midi);
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << " sample " << i;
    appSettings.languageCache = -1;
}

TEST (Blocks, BandCountChangeFadesOutWaitsAndFadesIn)
{
    test::TemporaryHome home;
    test::PluginHost host;
    ASSERT_TRUE (host.loaded()) << host.error;
    host.prepare (48000.0, 64);

    // DC in, 64-sample blocks in real time or faster, as a host plays.
    std::vector<float> out;
    const auto pause = std::chrono::microseconds (300);
    test::playDc (host, out, 20, pause);
    ASSERT_NEAR (out.back(), 1.0f, 1e-5f);
    const size_t start = out.size();
    setNormalised (host, bandsIndex, 2.0f / 3.0f); // 4 bands
    test::playDc (host, out, 2000, pause);

    // Fade out over 960 samples (20 ms), silence, then back to full level 960 samples later.
    const auto [firstZero, firstSound, full] = test::findTransition (out, start, 1e-6f);
    ASSERT_LT (firstZero, out.size());
    EXPECT_NEAR ((double) (firstZero - start), 960.0, 1.0) << "20 ms of fade, within the float steps' rounding";
    for (size_t i = start + 1; i < firstZero; ++i)
        ASSERT_LT (out[i], out[i - 1]);

    ASSERT_LT (firstSound, out.size());
    EXPECT_LT (firstSound - firstZero, 24000u) << "switched because the new set was ready, not on the time-out";

    ASSERT_LT (full, out.size());
    EXPECT_NEAR ((double) (full - firstSound), 960.0, 1.0);
    for (size_t i = full; i < out.size(); ++i)
        ASSERT_NEAR (out[i], 1.0f, 1e-5f);
}
