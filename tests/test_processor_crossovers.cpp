/*
 * Tests how the processor turns crossover parameters into the frequencies its engines use. Each
 * case starts a fresh Session and applies Steps in order, either switching the band count or
 * setting one crossover parameter. It then checks either the four cut parameters or the applied
 * values from getCrossovers(), within a relative tolerance. The cases cover four things: how
 * crossovers are redistributed when the band count changes, the per-count sets that are
 * remembered, spacing that reaches the applied values but never the parameters, and a block path
 * that applies changed crossovers without allocating.
 */
#include "engine/PluginProcessor.h"
#include "tests/AllocationCounter.h"
#include "tests/TestHost.h"
#include "tests/helpers/ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// One processor on the message thread, with settings in a temporary home.
struct Session : test::ProcessorRig
{
    // The index is 0-based but the parameter ids are 1-based, so index 0 is "cut1".
    void setCut (int index, double hz) { set ("cut" + juce::String (index + 1), (float) hz); }
    double cut (int index) { return get ("cut" + juce::String (index + 1)); }

    // Switches the band count as the window or the host does and runs the update it asks for.
    void switchBands (int count)
    {
        // The band count must be reflected in host.numBands as soon as setBandCount returns, not
        // only after a block.
        EXPECT_TRUE (setBandCount (count));
        EXPECT_EQ (processor.host.numBands, count);
    }

    // One block of silence: the crossovers are brought up to date before every sub-block.
    void playBlock()
    {
        // The content of the block does not matter; playing it only drives the crossover update.
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        play (buffer);
    }
};

// One step of a scenario: switch to a band count (bands > 0), or set a crossover parameter.
struct Step
{
    // A value above 0 marks a band switch; for such a step cutIndex and hz are never read.
    int bands;
    int cutIndex = 0;
    double hz = 0.0;
};

Step bands (int count) { return { count }; }
// A crossover step always has bands 0, which is how the loops tell the two kinds of step apart.
Step cut (int index, double hz) { return { 0, index, hz }; }

// The crossover parameters hold their values through a skewed normalised range in float.
void expectNear (double actual, double expected, int index)
{
    // The tolerance is relative to the expected value, so 2500 Hz allows ±0.025 Hz.
    EXPECT_NEAR (actual, expected, expected * 1e-5) << "crossover " << index + 1;
}
}

// Each new crossover is the geometric mean of the ends of its gap: 707.1 = √(200·2500), 2000 =
// √(200·20000), 63.25 = √(20·200), 632.46 = √(200·2000). In the crowded case, 210 is first moved
// to 200·√2 ≈ 282.84, and then the new crossover is √(282.84·20000) ≈ 2378.41. Gaps compare as
// ratios; where two are equal, the lower one is split first.
TEST (ProcessorCrossovers, BandCountChangesRedistributeTheCrossovers)
{
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        std::vector<double> expectedCuts;
    };
    const Case cases[] = {
        { "3 to 4 fills the widest gap", { bands (4) }, { 200, 707.1067811865476, 2500, 16000 } },
        { "3 to 5", { bands (5) }, { 63.245553203367585, 200, 707.1067811865476, 2500 } },
        { "3 to 2 to 5: of equal gaps the lowest wins", { bands (2), bands (5) }, { 63.245553203367585, 200, 632.4555320336759, 2000 } },
        { "5 to 3 keeps the lowest", { bands (5), bands (3) }, { 63.245553203367585, 200, 707.1067811865476, 2500 } },
        { "crowded crossovers are spaced first", { cut (1, 210), bands (4) }, { 200, 282.84271247461902, 2378.414230005442, 16000 } },
        { "4 to 3 to 4 brings the 4-band set back",
          { bands (4), cut (2, 5000), bands (3), cut (2, 12000), bands (4) },
          { 200, 707.1067811865476, 5000, 16000 } },
        { "a remembered crossover that no longer fits gives way to the widest gap",
          { bands (4), cut (2, 5000), bands (3), cut (1, 4000), bands (4) },
          { 200, 894.4271909999159, 4000, 16000 } },
    };

    // Each case gets its own Session, so no remembered set carries over from one case to the next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Session session;
        for (const auto& step : c.steps)
        {
            if (step.bands > 0)
                session.switchBands (step.bands);
            else
                session.setCut (step.cutIndex, step.hz);
        }
        // All four parameters are checked, including those the current band count does not use,
        // which shows that a switch leaves them unchanged.
        for (int i = 0; i < (int) c.expectedCuts.size(); ++i)
            expectNear (session.cut (i), c.expectedCuts[(size_t) i], i);
    }
}

// After 210 is spaced to 282.84, the remembered 3-band set holds the spaced value rather than the
// raw 210. The unused slots keep 8000 and 16000. There is no entry for 4 bands because 4 is the
// current count.
TEST (ProcessorCrossovers, BandCountChangeRemembersTheSpacedSetOfTheOldCount)
{
    Session session;
    session.setCut (1, 210);
    session.switchBands (4);

    auto& p = session.processor;
    const auto& crossovers = p.getCrossovers();
    ASSERT_TRUE (crossovers.getRemembered (3).has_value());
    EXPECT_FALSE (crossovers.getRemembered (4).has_value());
    const double expected[4] = { 200, 282.84271247461902, 8000, 16000 };
    for (int i = 0; i < 4; ++i)
        expectNear ((*crossovers.getRemembered (3))[(size_t) i], expected[i], i);
}

// With two crossovers in use, setting cut1 to 2000 leaves a ratio of 1.25 to 2500, below √2, so
// crossover 2 is pushed up to 2000·√2 ≈ 2828.43. When cut1 goes back to 200, that pushed value
// stays bit for bit, even though its parameter still reads 2500. It only moves when its own
// parameter changes, for example to 3000.
TEST (ProcessorCrossovers, BlocksApplyChangedParametersSpaced)
{
    const double sqrt2 = std::sqrt (2.0);

    // cut steps set parameters; bands steps only change the parameter; then a block is played,
    // after prepareToPlay where asked. The crossover `kept` (if any) must keep its applied value
    // to the last bit.
    struct Update
    {
        std::vector<Step> steps;
        bool prepareFirst;
        std::vector<double> expectedApplied;
        int kept = -1;
    };
    struct Case
    {
        const char* what;
        std::vector<Update> updates;
    };
    const Case cases[] = {
        { "a pushed crossover keeps its pushed position until its own parameter changes",
          { { {}, false, { 200, 2500 } },
            { { cut (0, 2000) }, false, { 2000, 2000 * sqrt2 } },
            { { cut (0, 200) }, false, { 200, 2000 * sqrt2 }, 1 },
            { { cut (1, 3000) }, false, { 200, 3000 } } } },
        { "preparing again recomputes from the parameters",
          { { { cut (0, 2000) }, false, { 2000, 2000 * sqrt2 } },
            { { cut (0, 200) }, false, { 200, 2000 * sqrt2 }, 1 },
            { {}, true, { 200, 2500 } } } },
        { "of two crossovers changed together the lower one is pinned",
          { { {}, false, { 200, 2500 } },
            { { cut (1, 1100), cut (0, 1000) }, false, { 1000, 1000 * sqrt2 } } } },
        { "a lone change pins its own crossover",
          { { {}, false, { 200, 2500 } },
            { { cut (1, 150) }, false, { 150 / sqrt2, 150 } } } },
        { "a new band count recomputes with the lowest crossover pinned",
          { { {}, false, { 200, 2500 } },
            { { cut (2, 2600) }, false, { 200, 2500 } },
            { { bands (4) }, false, { 200, 2500, 3535.533905932738 } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Session session;
        auto& p = session.processor;
        // Every case begins prepared at 64 samples, so the first update sees the defaults {200,
        // 2500} applied.
        p.prepareToPlay (48000, 64);
        // The values each cut parameter should still hold, updated only by cut steps, because
        // spacing must never write back.
        double parameterValues[4] = { 200, 2500, 8000, 16000 };
        int updateIndex = 0;
        for (const auto& update : c.updates)
        {
            SCOPED_TRACE (::testing::Message() << "update " << updateIndex++);
            for (const auto& step : update.steps)
            {
                if (step.bands > 0)
                {
                    // The raw band parameter stores the count minus 2, so 4 bands is stored as 2.
                    session.set ("bands", (float) (step.bands - 2));
                }
                else
                {
                    session.setCut (step.cutIndex, step.hz);
                    parameterValues[step.cutIndex] = step.hz;
                }
            }
            // Preparing again with a different block size recomputes the applied values from the
            // parameters and drops any pushed positions.
            if (update.prepareFirst)
                p.prepareToPlay (48000, 512);

            // applied is a reference, so the same object is read again after the block; before
            // takes a copy first so the kept crossover can be compared exactly.
            const auto& applied = p.getCrossovers().getApplied();
            const double before = update.kept >= 0 ? applied[(size_t) update.kept] : 0.0;
            session.playBlock();
            for (int i = 0; i < (int) update.expectedApplied.size(); ++i)
                expectNear (applied[(size_t) i], update.expectedApplied[(size_t) i], i);
            if (update.kept >= 0)
            {
                EXPECT_EQ (applied[(size_t) update.kept], before);
            }

            // Spacing is applied, never written back into the parameters.
            for (int i = 0; i < 4; ++i)
                expectNear (session.cut (i), parameterValues[i], i);
        }
    }
}

// Crossover changes reach the engines from the audio thread without allocating or locking.
TEST (ProcessorCrossovers, ChangedCrossoversAllocateNothingOnTheAudioThread)
{
    if (! test::allocations::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";

    Session session;
    auto& p = session.processor;
    p.prepareToPlay (48000, 64);
    session.playBlock();
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    // cut2 is always set to 1.1 times cut1, which is closer than √2. Each block therefore has to
    // space the pair as well as apply it, and applied[0] must equal hz because the lower crossover
    // is pinned.
    for (const double hz : { 1000.0, 3000.0, 150.0 })
    {
        session.setCut (0, hz);
        session.setCut (1, hz * 1.1);
        buffer.clear();
        test::allocations::startCounting();
        p.processBlock (buffer, midi);
        EXPECT_EQ (test::allocations::stopCounting().total(), 0) << hz;
        expectNear (p.getCrossovers().getApplied()[0], hz, 0);
    }
}
