// The band chains on the audio thread's side: latency compensation, mix, fades, publication and
// the retire ring, with fixture plug-ins and zam-plugins in the slots.
#include "engine/AppSettings.h"
#include "tests/HostRig.h"
#include "tests/helpers/BandBuffers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Feeds every band a signal of its own, block by block, through Host::process and keeps what
// comes out of each band (wet and aligned dry) for the whole run.
struct ChainPlayer
{
    ChainPlayer (ov::Host& h, int channelsIn, int blockIn) : host (h), channels (channelsIn), block (blockIn) {}

    float input (int band, int channel, long index) const
    {
        // Deterministic, different per band and channel, never 0.
        const double phase = (double) index * (0.013 + 0.007 * band) + channel * 0.5;
        return (float) (0.5 * std::sin (phase) + 0.25 * std::sin (phase * 3.1 + band)) + 0.001f;
    }

    void play (int blocks)
    {
        for (int k = 0; k < blocks; ++k)
        {
            for (int b = 0; b < 5; ++b)
                for (int c = 0; c < 2; ++c)
                {
                    for (int i = 0; i < block; ++i)
                        wet.bands[b][c][i] = input (b, c, position + i);
                    std::fill_n (dry.bands[b][c], block, 0.0f);
                }
            host.process (wet.bands, channels, block, mix, bypass, dry.bands, nullptr);
            for (int b = 0; b < 5; ++b)
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < block; ++i)
                    {
                        wetOut[b][c].push_back (wet.bands[b][c][i]);
                        dryOut[b][c].push_back (dry.bands[b][c][i]);
                    }
            position += block;
        }
    }

    ov::Host& host;
    int channels, block;
    long position = 0;
    float mix[5] { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    bool bypass[5] {};
    test::BandBuffers wet { block }, dry { block };
    std::vector<float> wetOut[5][2], dryOut[5][2];
};

// Waits for a hosted plug-in's latency report to reach the band host and be rebuilt into chains.
void settleLatency (test::Rig& rig, juce::AudioPluginInstance& plugin, int latency)
{
    ASSERT_TRUE (test::pumpUntil ([&] { return plugin.getLatencySamples() == latency; }));
    ASSERT_TRUE (test::pumpUntil ([&] { return rig.host.maxLatency.load() == latency; }));
}
}

TEST (Chains, EveryBandIsAlignedToTheSlowest)
{
    struct Case
    {
        int channels;
        float mix;
        bool on;
    };
    const Case cases[] = {
        { 1, 1.0f, true },
        { 1, 1.0f, false },
        { 1, 0.5f, true },
        { 1, 0.5f, false },
        { 2, 1.0f, true },
        { 2, 1.0f, false },
        { 2, 0.5f, true },
        { 2, 0.5f, false },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels, mix " + juce::String (c.mix) + (c.on ? ", on" : ", off"));
        test::Rig rig (c.channels, 128);
        ASSERT_TRUE (rig.install (1, 0, test::fixtures::delay(), c.on));
        auto delay = rig.slot (1, 0).instance;
        test::setParameter (*delay, "latency", 1000.0f);
        settleLatency (rig, *delay, 1000);
        EXPECT_EQ (rig.host.maxLatency.load(), 1000);

        ChainPlayer player (rig.host, c.channels, 128);
        for (auto& m : player.mix)
            m = c.mix;
        player.play (40);

        // Silent for the hold, then a 10 ms fade-in, then the input delayed by 1000 samples.
        const int settled = 1000 + 480 + 128;
        for (int b = 0; b < 3; ++b)
            for (int ch = 0; ch < c.channels; ++ch)
            {
                for (int i = 0; i < 1000; ++i)
                    ASSERT_EQ (player.wetOut[b][ch][(size_t) i], 0.0f) << "band " << b << " sample " << i;
                for (long i = settled; i < player.position; ++i)
                {
                    ASSERT_NEAR (player.wetOut[b][ch][(size_t) i], player.input (b, ch, i - 1000), 1e-6f)
                        << "band " << b << " sample " << i;
                    ASSERT_NEAR (player.dryOut[b][ch][(size_t) i], player.input (b, ch, i - 1000), 1e-6f)
                        << "band " << b << " sample " << i;
                }
            }
    }
}

TEST (Chains, ALatencyChangeAtRunTimeIsReportedOnceAndRealigns)
{
    test::Rig rig (2, 128);
    int reports = 0, reported = -1;
    rig.host.onLatencyChanged = [&] (int latency) { ++reports; reported = latency; };
    ASSERT_TRUE (rig.install (0, 2, test::fixtures::delay()));
    auto delay = rig.slot (0, 2).instance;
    ChainPlayer player (rig.host, 2, 128);
    player.play (10);
    ASSERT_EQ (reports, 0);

    test::setParameter (*delay, "latency", 1000.0f);
    // The plug-in's report, then the band host's 50 ms timer.
    ASSERT_TRUE (test::pumpUntil ([&] { return reports > 0; }));
    EXPECT_EQ (reports, 1);
    EXPECT_EQ (reported, 1000);
    // The band host's timer has had two more turns.
    ASSERT_TRUE (test::pumpTimerTicks (50, 3));
    EXPECT_EQ (reports, 1) << "exactly once";

    // Every band fades out, holds silence for the new latency, fades in and is aligned.
    const long change = player.position;
    player.play (60);
    const long settled = change + 480 + 128 + 1000 + 480 + 128;
    ASSERT_LT (settled, player.position);
    for (int b = 0; b < 3; ++b)
        for (int ch = 0; ch < 2; ++ch)
        {
            long silent = 0;
            for (long i = change; i < settled; ++i)
                silent += player.wetOut[b][ch][(size_t) i] == 0.0f ? 1 : 0;
            EXPECT_GE (silent, 1000) << "band " << b;
            for (long i = settled; i < player.position; ++i)
                ASSERT_NEAR (player.wetOut[b][ch][(size_t) i], player.input (b, ch, i - 1000), 1e-6f)
                    << "band " << b << " sample " << i;
        }
}

TEST (Chains, OnlyTheChangedBandFades)
{
    test::Rig rig (2, 64);
    ChainPlayer player (rig.host, 2, 64);
    player.play (20); // past the first fade-in
    const long change = player.position;
    ASSERT_TRUE (rig.install (1, 0, test::fixtures::gain()));
    player.play (40);

    // Untouched bands: the input, bit for bit.
    for (int b : { 0, 2 })
        for (int ch = 0; ch < 2; ++ch)
            for (long i = change; i < player.position; ++i)
                ASSERT_EQ (player.wetOut[b][ch][(size_t) i], player.input (b, ch, i)) << "band " << b;

    // The changed band: a 10 ms fade-out, then (no new latency, no hold) a 10 ms fade-in; each
    // ramps per block, so it ends on the first block boundary at or after 480 samples.
    const double fadeLength = std::ceil (480.0 / 64.0) * 64.0;
    std::vector<float> gain;
    for (long i = change; i < player.position; ++i)
        gain.push_back (player.wetOut[1][0][(size_t) i] / player.input (1, 0, i));
    size_t down = 0;
    while (down < gain.size() && gain[down] > 1e-6f)
        ++down;
    EXPECT_NEAR ((double) down, fadeLength - 1.0, 1.0);
    for (size_t i = 1; i < down; ++i)
        ASSERT_LE (gain[i], gain[i - 1] + 1e-5f);
    size_t up = down;
    while (up < gain.size() && gain[up] < 1.0f - 1e-5f)
        ++up;
    EXPECT_NEAR ((double) (up - down), fadeLength, 2.0);
    for (size_t i = up; i < gain.size(); ++i)
        ASSERT_NEAR (gain[i], 1.0f, 1e-5f);
}

TEST (Chains, TwoQuickPublicationsAdoptOnlyTheSecond)
{
    test::Rig rig (2, 64);
    ChainPlayer player (rig.host, 2, 64);
    player.play (20);
    ASSERT_TRUE (rig.install (1, 0, test::fixtures::gain()));
    auto* first = rig.host.getPendingSet();
    ASSERT_NE (first, nullptr);
    rig.host.setSlotOn (1, 0, false);
    auto* second = rig.host.getPendingSet();
    ASSERT_NE (second, first);
    player.play (40);
    ASSERT_EQ (rig.host.getCurrentSet(), second);
    ASSERT_EQ (rig.host.getCurrentSet()->chains[1]->entries.size(), 1u);
    EXPECT_FALSE (rig.host.getCurrentSet()->chains[1]->entries[0].on);
}

TEST (Chains, RealPluginsWithLatencyStayAligned)
{
    test::Rig rig (2, 256);
    ASSERT_TRUE (rig.install (0, 0, test::systemPlugin ("ZaMaximX2")));
    // ZamVerb keeps about 118 kB per load for good, which LeakSanitizer reports; ZaMultiCompX2
    // stands in for it there.
#if defined(__SANITIZE_ADDRESS__)
    ASSERT_TRUE (rig.install (2, 0, test::systemPlugin ("ZaMultiCompX2")));
#else
    ASSERT_TRUE (rig.install (2, 0, test::systemPlugin ("ZamVerb")));
#endif
    EXPECT_EQ (rig.host.maxLatency.load(), 480);

    ChainPlayer player (rig.host, 2, 256);
    player.play (30);
    // Band 1 holds nothing: its input delayed by the slowest band's 480 samples.
    for (int ch = 0; ch < 2; ++ch)
        for (long i = 480 + 480 + 256; i < player.position; ++i)
            ASSERT_NEAR (player.wetOut[1][ch][(size_t) i], player.input (1, ch, i - 480), 1e-6f);
    // Every band's dry copy is its input delayed by the same 480 samples.
    for (int b = 0; b < 3; ++b)
        for (long i = 480 + 480 + 256; i < player.position; ++i)
            ASSERT_NEAR (player.dryOut[b][0][(size_t) i], player.input (b, 0, i - 480), 1e-6f);
}

TEST (Chains, RetireRingLosesNothingAndFreesNothingTwice)
{
    test::Rig rig (2, 64);
    rig.host.stopTimer();
    ChainPlayer player (rig.host, 2, 64);
    ASSERT_TRUE (rig.install (0, 0, test::fixtures::gain()));
    auto gain = rig.slot (0, 0).instance;

    // 200 forced publications, each adopted (or kept waiting) without a timer tick.
    const ov::Host::ChainSet* last = nullptr;
    for (int i = 0; i < 200; ++i)
    {
        rig.host.rebuildChains (true);
        last = rig.host.getPendingSet();
        player.play (1);
    }
    EXPECT_NE (rig.host.getCurrentSet(), last) << "the full ring holds back the adoption";
    EXPECT_EQ (rig.host.getRetireRingFreeSpace(), 0) << "full";

    rig.host.timerCallback();
    EXPECT_EQ (rig.host.getRetireRingFreeSpace(), ov::Host::retireRingSize - 1) << "empty";
    player.play (3);
    EXPECT_EQ (rig.host.getCurrentSet(), last);
    rig.host.timerCallback();

    // Only the live set and the slot still hold the plug-in.
    EXPECT_EQ (gain.use_count(), 3) << "the slot, the one chain both the published and the current set share, this copy";
}
