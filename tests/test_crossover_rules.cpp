/*
 * Tests the crossover rules: clamping to 20 Hz .. 20 kHz, keeping neighbours at least
 * crossoverSpacing apart around a pinned crossover, and redistributing crossovers when the band
 * count changes. Small helpers copy each case's input, call the rule, and return the result, so
 * every case starts from its own data. Fixed cases check exact values worked out by hand. A NaN
 * case checks that NaN acts as 20 Hz. A randomised test then checks the same rules as properties
 * over thousands of inputs, finite or not.
 */
#include "engine/dsp/CrossoverRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Computed as 2^0.5, and the spacing test compares crossoverSpacing to it with exact equality.
const double sqrt2 = std::pow (2.0, 0.5);
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// The vector is taken by value, so each case's input stays as written. The pinned index is passed
// through unchecked, so out-of-range pins reach the rule.
std::vector<double> constrained (std::vector<double> f, int pinned)
{
    constrainCrossovers (f.data(), (int) f.size(), pinned);
    return f;
}

std::vector<double> redistributed (std::vector<double> current, int oldCount, int newCount,
                                   std::vector<double> remembered)
{
    // Padded with zeros to four entries, so the rule can read as many crossovers as oldCount
    // implies, whatever the case supplies.
    current.resize (4, 0.0);
    // Prefilled with -1, so a slot the rule failed to write shows up as -1 in the comparison.
    double out[4] = { -1.0, -1.0, -1.0, -1.0 };
    redistributeCrossovers (current.data(), oldCount, newCount,
                            remembered.empty() ? nullptr : remembered.data(), out);
    // Keeps one value fewer than the band count, clamped to 2..5 bands: newCount 1 gives one
    // crossover, and 9 gives four.
    return std::vector<double> (out, out + std::clamp (newCount, 2, 5) - 1);
}

void expectSame (const std::vector<double>& actual, const std::vector<double>& expected)
{
    // An assertion, so a size mismatch stops here before the loop indexes past the shorter vector.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ (actual[i], expected[i]) << "crossover " << i;
}
}

TEST (CrossoverRules, SpacingRatioIsTwoToTheHalf)
{
    EXPECT_EQ (crossoverSpacing, sqrt2);
}

TEST (CrossoverRules, ConstrainCases)
{
    struct Case
    {
        const char* what;
        std::vector<double> in;
        int pinned;
        std::vector<double> expected;
    };
    // Worked examples. Dragging 7000 up to 8000 pushes 8000 to 7000·√2 = 9899.49. A pinned 19000
    // would need its neighbour above 20000, so the neighbour sits at 20000 and the pin drops to
    // 20000/√2 = 14142.1. Pinning 2700 forces 2600 down to 2700/√2 = 1909.19 and 2500 down to
    // 1350. Pin 7 acts on the last crossover. Four 20s pinned at the top rise to 20·√2^k.
    const Case cases[] = {
        { "defaults stay", { 200, 2500, 8000, 16000 }, 0, { 200, 2500, 8000, 16000 } },
        { "drag pushes the upper neighbour", { 200, 7000, 8000 }, 1, { 200, 7000, 9899.494936611665 } },
        { "upper edge pulls the pinned one back", { 19000, 8000 }, 0, { 14142.13562373095, 20000 } },
        { "pinned low pushes upwards", { 200, 2500, 2600, 2700 }, 0, { 200, 2500, 3535.533905932738, 5000.000000000001 } },
        { "pinned high pushes downwards", { 200, 2500, 2600, 2700 }, 3, { 200, 1350, 1909.1883092036783, 2700 } },
        { "out of range, pinned below 0", { 5, 30000 }, -1, { 20, 20000 } },
        { "pinned above the count", { 200, 210 }, 7, { 148.49242404917499, 210 } },
        { "lower edge pushes the pinned one up", { 20, 20, 20, 20 }, 3, { 20, 28.284271247461902, 40.000000000000007, 56.568542494923811 } },
        { "single crossover is only clamped", { 25000 }, 0, { 20000 } },
        { "infinities are clamped", { -infinity, infinity }, 0, { 20, 20000 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        expectSame (constrained (c.in, c.pinned), c.expected);
    }
}

TEST (CrossoverRules, ConstrainWithNoCrossoversTouchesNothing)
{
    // A count of zero or less must write nothing; the NaN left in place proves the second slot was
    // never touched.
    double f[2] = { 5.0, notANumber };
    constrainCrossovers (f, 0, 0);
    constrainCrossovers (f, -3, 1);
    EXPECT_EQ (f[0], 5.0);
    EXPECT_TRUE (std::isnan (f[1]));
}

TEST (CrossoverRules, NaNIsTakenAsTheLowerEdge)
{
    struct Case
    {
        std::vector<double> in;
        int pinned;
    };
    const Case cases[] = {
        { { notANumber }, 0 },
        { { notANumber, 2500, 8000 }, 0 },
        { { 200, notANumber, 8000 }, 0 },
        { { 200, notANumber, 8000 }, 1 },
        { { 200, 2500, notANumber }, 0 },
        { { 200, 2500, 8000, notANumber }, 3 },
        { { notANumber, notANumber, notANumber, notANumber }, 2 },
        { { 30000, notANumber, notANumber, 21 }, 0 },
    };

    for (const auto& c : cases)
    {
        // The same input with every NaN replaced by 20 Hz. The result must be finite and identical
        // to the original, which shows NaN is handled exactly as the lower edge.
        auto substituted = c.in;
        for (auto& f : substituted)
            if (std::isnan (f))
                f = 20.0;

        const auto result = constrained (c.in, c.pinned);
        for (const double f : result)
            EXPECT_TRUE (std::isfinite (f));
        EXPECT_EQ (result, constrained (substituted, c.pinned));
    }

    // NaN and -∞ go to 20, +∞ goes to 20000, and in-range values pass unchanged.
    EXPECT_EQ (clampCrossoverFrequency (notANumber), 20.0);
    EXPECT_EQ (clampCrossoverFrequency (-infinity), 20.0);
    EXPECT_EQ (clampCrossoverFrequency (infinity), 20000.0);
    EXPECT_EQ (clampCrossoverFrequency (1234.5), 1234.5);
}

// Any input, finite or not: the result is in range, spaced, keeps the pinned value unless an edge
// forces it, and moves every other crossover only as far as a neighbour or an edge pushes it.
TEST (CrossoverRules, ConstrainPropertiesOverRandomInputs)
{
    // A fixed seed, so any failing iteration can be reproduced.
    std::mt19937_64 random (20240611);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    // Non-finite values, negatives, a denormal, and values just inside and just past each edge.
    const double specials[] = { notANumber, infinity, -infinity, 0.0, -1.0, 1e-310, 19.999999, 20.0, 20000.0, 20000.000001, 1e300 };

    auto draw = [&] {
        const double u = unit (random);
        // About 15% of draws are special values.
        if (u < 0.15)
            return specials[random() % std::size (specials)];
        return std::pow (10.0, 0.5 + 4.5 * unit (random)); // 3 Hz .. 100 kHz
    };

    for (int iteration = 0; iteration < 20000; ++iteration)
    {
        // Between one and four crossovers. The pin runs from -2 to 5, so it falls out of range on
        // both sides.
        const int count = 1 + (int) (random() % 4);
        const int pinned = (int) (random() % 8) - 2;
        std::vector<double> in ((size_t) count);
        for (auto& f : in)
            f = draw();
        // On every third iteration each value is at most 1.6 times the one below it. Some pairs
        // then already meet the √2 spacing and others must be pushed.
        if (iteration % 3 == 0 && count > 1) // crowded sets
            for (int i = 1; i < count; ++i)
                in[(size_t) i] = in[(size_t) i - 1] * (1.0 + 0.6 * unit (random));

        const auto out = constrained (in, pinned);
        SCOPED_TRACE (::testing::Message() << "iteration " << iteration);

        for (int i = 0; i < count; ++i)
        {
            ASSERT_GE (out[(size_t) i], 20.0);
            ASSERT_LE (out[(size_t) i], 20000.0);
            if (i > 0)
            {
                // The relative slack of 1e-12 absorbs rounding in the repeated multiplications by
                // √2.
                ASSERT_GE (out[(size_t) i], out[(size_t) i - 1] * sqrt2 * (1.0 - 1e-12));
            }
        }

        // The rule is expected to clamp the pin into range in the same way.
        const int p = std::clamp (pinned, 0, count - 1);
        const double wanted = std::isnan (in[(size_t) p]) ? 20.0 : std::clamp (in[(size_t) p], 20.0, 20000.0);
        // These are the furthest the pin can sit while leaving room for spaced neighbours up to
        // 20000 and down to 20. For example, with count 4 and p 1, highest = 20000/2 = 10000 and
        // lowest = 20·√2 ≈ 28.28.
        const double highest = 20000.0 / std::pow (sqrt2, count - 1 - p);
        const double lowest = 20.0 * std::pow (sqrt2, p);
        // Kept up to rounding: a push back from an edge elsewhere may pass over it again.
        const double kept = wanted < highest * (1.0 - 1e-12) && wanted > lowest * (1.0 + 1e-12)
                                ? wanted
                                : (wanted >= highest * (1.0 - 1e-12) ? highest : lowest);
        ASSERT_NEAR (out[(size_t) p], kept, kept * 1e-12)
            << ::testing::PrintToString (in) << " pinned " << pinned << " -> " << ::testing::PrintToString (out);

        // Any crossover that moved must sit at an edge, or exactly one spacing from an output
        // neighbour.
        for (int i = 0; i < count; ++i)
        {
            const double own = std::isnan (in[(size_t) i]) ? 20.0 : std::clamp (in[(size_t) i], 20.0, 20000.0);
            const double v = out[(size_t) i];
            const bool stays = v == own;
            const bool atEdge = v == 20.0 || v == 20000.0;
            const bool pushedFromBelow = i > 0 && std::abs (v - out[(size_t) i - 1] * sqrt2) <= v * 1e-12;
            const bool pushedFromAbove = i < count - 1 && std::abs (v - out[(size_t) i + 1] / sqrt2) <= v * 1e-12;
            ASSERT_TRUE (stays || atEdge || pushedFromBelow || pushedFromAbove) << "crossover " << i;
        }
    }
}

TEST (CrossoverRules, RedistributeCases)
{
    struct Case
    {
        const char* what;
        std::vector<double> current;
        int oldCount, newCount;
        std::vector<double> remembered;
        std::vector<double> expected;
    };
    // 707.1 is the geometric mean of 200 and 2500, which fills the gap between them. 63.2 is the
    // mean of 20 and 200. A remembered 3000 lies within 2500·√2 ≈ 3535 of 2500, so it is not used.
    // 210 is pushed to 200·√2 = 282.84. oldCount 9 with newCount 1 keeps one crossover.
    const Case cases[] = {
        { "3 to 4, gap", { 200, 2500 }, 3, 4, {}, { 200, 707.1067811865476, 2500 } },
        { "2 to 5, equal gaps take the lowest", { 200 }, 2, 5, {}, { 63.245553203367585, 200, 632.4555320336759, 2000 } },
        { "3 to 5, gaps", { 200, 2500 }, 3, 5, {}, { 63.245553203367585, 200, 707.1067811865476, 2500 } },
        { "5 to 3 keeps the lowest", { 200, 2500, 8000, 16000 }, 5, 3, {}, { 200, 2500 } },
        { "3 to 4, remembered fits", { 200, 2500 }, 3, 4, { 100, 2000, 8000 }, { 200, 2500, 8000 } },
        { "3 to 4, remembered too close", { 200, 2500 }, 3, 4, { 100, 2000, 3000 }, { 200, 707.1067811865476, 2500 } },
        { "2 to 4, remembered fits twice", { 200 }, 2, 4, { 100, 2000, 15000 }, { 200, 2000, 15000 } },
        { "2 to 4, remembered leaves no room above", { 200 }, 2, 4, { 100, 15000, 16000 }, { 200, 2000, 16000 } },
        { "kept crossovers are spaced", { 200, 210 }, 3, 3, {}, { 200, 282.84271247461902 } },
        { "counts out of range are limited", { 200, 2500, 8000 }, 9, 1, {}, { 200 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        expectSame (redistributed (c.current, c.oldCount, c.newCount, c.remembered), c.expected);
    }
}
