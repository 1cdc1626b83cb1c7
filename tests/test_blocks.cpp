// Block processing through the built plug-in: sub-blocks and the band-count transition.
#include "engine/PluginProcessor.h"
#include "tests/DcTrace.h"
#include "tests/Slots.h"
#include "tests/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace
{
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
    test::ScopedLanguage english;
    OrvantelAudioProcessor whole, pieces;
    for (auto* p : { &whole, &pieces })
    {
        auto* bands = p->parameters.getParameter ("bands");
        bands->setValueNotifyingHost (1.0f); // 5 bands
        p->prepareToPlay (48000.0, 512);
    }
    ASSERT_TRUE (test::pumpUntil ([&] { return ! whole.isUpdatePending() && ! pieces.isUpdatePending(); }));

    juce::MidiBuffer midi;
    auto input = test::randomBuffer (2, 4096, 3, 2.0f, -1.0f);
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
    // Played on to the silence; there the host waits until the plug-in's message thread has made
    // the change (it remembers the crossovers of 3 bands), however long a busy machine keeps
    // that thread waiting, before it plays on, as the half second of silence that the switch
    // waits at the most would otherwise run out first.
    while (out.size() - start < 24000 && (out.size() == start || out.back() > 0.0f))
        test::playDc (host, out, 1, pause);
    ASSERT_TRUE (test::pumpUntil ([&] { return test::documentOf (host.processorState())->getChildByName ("CORTES")->getNumChildElements() > 0; }));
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

// Zam plug-ins in three bands, ten seconds of noise at 48 kHz, the chains changed every 1.5 s
// while it plays through new states with other slots (other plug-ins, other places, one switched
// off, none at all): the output stays finite, and no change clicks, since the band host fades a
// changed band out and in. The noise is low-passed, so that its own steps are small and a cut
// would stand out; its own steps are those that ORVANTEL without plug-ins plays from it (the split
// shifts phases, and so the steps too), and the compressors and the gate only tame it.
TEST (Blocks, RealPluginsInThreeBandsChangeWithoutClicks)
{
    test::TemporaryHome home;
    test::PluginHost host, plain;
    ASSERT_TRUE (host.loaded() && plain.loaded()) << host.error;
    constexpr int block = 512;
    for (auto* h : { &host, &plain })
    {
        h->setParameter ("cut1", 80.0f);
        h->setParameter ("cut2", 400.0f);
        h->prepare (48000.0, block);
    }

    const auto comp = test::systemPlugin ("ZamCompX2"), gate = test::systemPlugin ("ZamGateX2"),
               multi = test::systemPlugin ("ZaMultiCompX2"), maxim = test::systemPlugin ("ZaMaximX2");
    for (auto& bundle : { comp, gate, multi, maxim })
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    // Working, not at rest: the compressors' thresholds low, every band of the multiband one on.
    // (Zam plug-ins number their parameters: 7 is the compressor's threshold, 5 the gate's, 23 to 25
    // switch the bands of the multiband one.)
    const auto compressing = test::pluginState (comp, "7", -30.0f), gating = test::pluginState (gate, "5", -30.0f),
               allBands = test::pluginState (multi, { { "23", 1.0f }, { "24", 1.0f }, { "25", 1.0f } });
    const auto empty = host.processorState();
    struct Chains
    {
        std::vector<test::SlotContent> slots;
        int occupied;
    };
    const Chains changes[] = {
        { { { 0, 0, comp, compressing }, { 1, 0, gate, gating }, { 2, 0, maxim } }, 3 },
        { { { 0, 0, multi, allBands }, { 1, 3, comp, compressing }, { 2, 0, maxim } }, 3 },
        { { { 0, 0, multi, allBands, false }, { 1, 3, comp, compressing }, { 2, 1, gate, gating }, { 2, 0, maxim } }, 4 },
        { { { 0, 2, maxim }, { 1, 0, gate, gating }, { 2, 0, comp, compressing } }, 3 },
        { {}, 0 },
        { { { 0, 0, comp, compressing }, { 1, 0, multi, allBands }, { 2, 7, gate, gating } }, 3 },
    };

    // Noise through a one-pole low-pass at 200 Hz, the same at every run.
    constexpr int total = 480000;
    juce::AudioBuffer<float> audio (2, total);
    juce::Random random (5);
    const float a = 1.0f - std::exp (-2.0f * juce::MathConstants<float>::pi * 200.0f / 48000.0f);
    for (int c = 0; c < 2; ++c)
    {
        float y = 0.0f;
        for (int i = 0; i < total; ++i)
        {
            y += a * (2.0f * random.nextFloat() - 1.0f - y);
            audio.setSample (c, i, 4.0f * y);
        }
    }
    auto reference = audio;

    for (int pos = 0, next = 0; pos < total; pos += block)
    {
        if (pos >= next * 72000 && next < (int) std::size (changes))
        {
            host.setProcessorState (test::withSlots (empty, changes[next].slots));
            int occupied = 0;
            const auto document = test::documentOf (host.processorState());
            for (auto* band : document->getChildByName ("BANDS")->getChildIterator())
                occupied += band->getNumChildElements();
            EXPECT_EQ (occupied, changes[next].occupied) << "change " << next;
            ++next;
        }
        const int n = juce::jmin (block, total - pos);
        juce::AudioBuffer<float> piece (audio.getArrayOfWritePointers(), 2, pos, n);
        host.process (piece);
        juce::AudioBuffer<float> referencePiece (reference.getArrayOfWritePointers(), 2, pos, n);
        plain.process (referencePiece);
        if ((pos / block) % 16 == 0)
            test::pump (1); // the message thread's turn: retired sets, latency updates
    }

    auto largestStep = [] (const juce::AudioBuffer<float>& x) {
        float largest = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 1; i < x.getNumSamples(); ++i)
                largest = juce::jmax (largest, std::abs (x.getSample (c, i) - x.getSample (c, i - 1)));
        return largest;
    };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < total; ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (c, i))) << "channel " << c << " sample " << i;
    const float ownStep = largestStep (reference);
    EXPECT_GT (reference.getMagnitude (0, total), 6.0f * ownStep) << "a cut would stand out";
    EXPECT_LE (largestStep (audio), ownStep);
    EXPECT_LT (audio.getRMSLevel (0, total - 48000, 48000), 0.9f * reference.getRMSLevel (0, total - 48000, 48000))
        << "the last chains are heard";
}
