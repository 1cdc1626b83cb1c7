/*
 * Checks the zero-latency band splitter in three ways: against analytic fourth-order
 * Linkwitz-Riley responses, against a plain sample-by-sample reimplementation kept here, and for
 * its glide timing and allocation-free audio calls. Each test drives the engine through prepare,
 * setTargets and process, sometimes with reset between them, mostly through the run helper. That
 * helper feeds whole signals in blocks and collects every band into buffers prefilled with a
 * marker value. Frequency checks take direct DFTs of impulse responses. Glide checks read the
 * crossover in force from the first output sample of a copy of the engine, so measuring never
 * advances the engine under test.
 */
#include "engine/dsp/ZeroLatencyCrossover.h"
#include "tests/AllocationCounter.h"
#include "tests/helpers/BandBuffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using Complex = std::complex<double>;
const double pi = 3.141592653589793;
const double sqrt2 = std::sqrt (2.0);
// Prefill value for every band sample, so a sample the crossover never wrote can be told apart
// from any output.
constexpr float untouched = 1234.5f;

// Runs a crossover over whole signals (one vector per input channel) in blocks of blockSize. The
// band outputs, [band][channel][sample], have every sample first set to `untouched`.
template <typename Crossover>
test::BandBuffers run (Crossover& crossover, const std::vector<std::vector<float>>& input, int blockSize)
{
    const int numChannels = (int) input.size();
    // The length comes from channel 0, so with no channels the length is 0 and process is never
    // called; the engine's glide clock then does not advance either.
    const int length = numChannels > 0 ? (int) input[0].size() : 0;
    test::BandBuffers out (length, untouched, numChannels);

    for (int start = 0; start < length; start += blockSize)
    {
        // The last block may be shorter, e.g. 1000 samples in blocks of 512 give calls of 512 and
        // 488.
        const int n = std::min (blockSize, length - start);
        std::vector<const float*> in;
        for (int ch = 0; ch < numChannels; ++ch)
            in.push_back (input[(size_t) ch].data() + start);
        // out.from (start) is passed as the band outputs for the block that begins at sample start
        // of the whole signal.
        crossover.process (in.data(), numChannels, n, out.from (start));
    }
    return out;
}

// Two channels each holding a unit impulse at sample 0, so each band's output is that band's
// impulse response.
std::vector<std::vector<float>> stereoImpulse (int length)
{
    std::vector<std::vector<float>> input (2, std::vector<float> ((size_t) length, 0.0f));
    input[0][0] = input[1][0] = 1.0f;
    return input;
}

// The spectra of several signals at one frequency (a direct DFT in double).
std::vector<Complex> spectraAt (const std::vector<const std::vector<float>*>& signals, double f, double sampleRate)
{
    // Precondition: signals is non-empty and every signal is at least as long as the first, whose
    // length sets the sum's range.
    std::vector<Complex> result (signals.size());
    const double w = 2.0 * pi * f / sampleRate;
    const size_t length = signals.front()->size();
    for (size_t n = 0; n < length; ++n)
    {
        // Each band's spectrum is sum over n of x[n] e^(-jwn), accumulated for all signals at once
        // with one phasor per sample.
        const Complex phasor = std::polar (1.0, -w * (double) n);
        for (size_t s = 0; s < signals.size(); ++s)
            result[s] += (double) (*signals[s])[n] * phasor;
    }
    return result;
}

// Fourth-order Linkwitz-Riley sections by the bilinear transform, pre-warped to fc.
struct Analytic
{
    // s is j times the ratio of pre-warped tangents, so s is exactly j at f = fc. At that point d
    // = j√2, the low-pass 1/d² is -1/2 (-6.02 dB), the high-pass s⁴/d² is also -1/2, and the
    // all-pass (s²-√2s+1)/d is -1.
    Analytic (double f, double fc, double sampleRate)
        : s (0.0, std::tan (pi * f / sampleRate) / std::tan (pi * fc / sampleRate)),
          d (s * s + sqrt2 * s + 1.0)
    {
    }

    Complex lowPass() const { return 1.0 / (d * d); }
    Complex highPass() const { return (s * s) * (s * s) / (d * d); }
    // This second-order all-pass equals lowPass() + highPass(), which is why a band that skips a
    // crossover is given it to stay in phase with the others.
    Complex allPass() const { return (s * s - sqrt2 * s + 1.0) / d; }

    Complex s, d;
};

// Band b of numBands: high-passes of the crossovers below, its own low-pass, then the all-passes of
// the crossovers above it; the top two bands carry no all-pass.
Complex expectedBand (int b, int numBands, const double* designed, double f, double sampleRate)
{
    // With three bands this gives band 0 = LP(c0)·AP(c1), band 1 = HP(c0)·LP(c1) and band 2 =
    // HP(c0)·HP(c1).
    Complex h = 1.0;
    for (int c = 0; c < b; ++c)
        h *= Analytic (f, designed[c], sampleRate).highPass();
    if (b < numBands - 1)
        h *= Analytic (f, designed[b], sampleRate).lowPass();
    for (int c = b + 1; c < numBands - 1; ++c)
        h *= Analytic (f, designed[c], sampleRate).allPass();
    return h;
}

// The crossover frequency that `engine` applies to its next sample, measured from its response:
// the first sample of an impulse response is H(z -> infinity), where the bilinear transform puts
// s at 1/g, so band c over the sum of the bands above it (LP4 / HP4 times the same factors) gives
// g^4 with g = tan(pi fc / fs). Needs silent filter states.
double measuredCrossover (ZeroLatencyCrossover engine, int crossover, int numBands, double sampleRate)
{
    // Takes the engine by value, so this one-sample impulse runs through a copy and the caller's
    // crossover keeps its states and glide position.
    const auto bands = run (engine, stereoImpulse (1), 1);
    double above = 0.0;
    for (int b = crossover + 1; b < numBands; ++b)
        above += bands.samples[(size_t) b][0][0];
    // The ratio LP4/HP4 at s = 1/g is g⁴. For example, fc = 200 Hz at 48 kHz gives g =
    // tan(π·200/48000) ≈ 0.01309, and atan(g)·fs/π recovers 200.
    const double g = std::pow (bands.samples[(size_t) crossover][0][0] / above, 0.25);
    return std::atan (g) * sampleRate / pi;
}

std::vector<double> checkFrequencies (double sampleRate, const double* crossovers, int count)
{
    // The top check frequency stays below Nyquist: at 32 kHz it is 15840 Hz, at 48 kHz it is
    // 20000.
    const double top = std::min (20000.0, 0.495 * sampleRate);
    std::vector<double> f;
    // 61 log-spaced points from 20 Hz to top. At 48 kHz neighbours are 1000^(1/60) ≈ 1.122 apart.
    for (int i = 0; i <= 60; ++i)
        f.push_back (20.0 * std::pow (top / 20.0, i / 60.0));
    // The crossovers themselves are added because the bands differ most from one another there.
    for (int c = 0; c < count; ++c)
        if (crossovers[c] <= top)
            f.push_back (crossovers[c]);
    return f;
}
}

//==============================================================================
// The sum of the bands is an all-pass of the input, and every band is the analytic Linkwitz-Riley
// cascade that its position asks for.
TEST (ZeroLatencyCrossover, BandsMatchLinkwitzRileyAndSumToAnAllPass)
{
    struct Case
    {
        const char* what;
        double sampleRate;
        // These are targets as handed to setTargets, before any clamping.
        double crossovers[4]; // the lowest n - 1 go to n bands, or the highest with fromTop
        bool fromTop;
    };
    const Case cases[] = {
        { "defaults", 48000, { 200, 2500, 8000, 16000 }, false },
        { "packed near 20 Hz", 48000, { 20, 28.284271247461902, 40, 56.568542494923811 }, false },
        { "20 kHz at 44.1 kHz", 44100, { 5000, 7071.0678118654755, 14142.135623730951, 20000 }, true },
        { "designed at 0.49 fs at 32 kHz", 32000, { 4000, 8000, 11313.708498984761, 20000 }, true },
        { "192 kHz", 192000, { 20, 200, 2000, 20000 }, false },
        { "below the range", 48000, { 10, 2500, 8000, 16000 }, false },
    };

    for (const auto& c : cases)
        for (int numBands = 2; numBands <= 5; ++numBands)
        {
            SCOPED_TRACE (::testing::Message() << c.what << ", " << numBands << " bands");
            // With fromTop, n bands take the last n - 1 entries: 2 bands start at index 3, 5 bands
            // at index 0.
            const double* targets = c.crossovers + (c.fromTop ? 5 - numBands : 0);
            double designed[4];
            for (int i = 0; i < numBands - 1; ++i)
                designed[i] = std::min (std::clamp (targets[i], 20.0, 20000.0), 0.49 * c.sampleRate);

            ZeroLatencyCrossover crossover;
            crossover.prepare (c.sampleRate);
            crossover.setTargets (targets, numBands);
            // Half a second of impulse response is analysed, fed in 512-sample blocks.
            const int length = (int) (0.5 * c.sampleRate);
            const auto bands = run (crossover, stereoImpulse (length), 512);

            for (int ch = 0; ch < 2; ++ch)
            {
                std::vector<const std::vector<float>*> signals;
                for (int b = 0; b < numBands; ++b)
                    signals.push_back (&bands.samples[(size_t) b][(size_t) ch]);

                for (const double f : checkFrequencies (c.sampleRate, designed, numBands - 1))
                {
                    const auto measured = spectraAt (signals, f, c.sampleRate);
                    Complex sum = 0.0;
                    for (int b = 0; b < numBands; ++b)
                    {
                        sum += measured[(size_t) b];
                        const auto expected = expectedBand (b, numBands, designed, f, c.sampleRate);
                        // An absolute complex error bound, so both the band's magnitude and its
                        // phase must match the analytic cascade.
                        ASSERT_LT (std::abs (measured[(size_t) b] - expected), 1e-5)
                            << "band " << b << " at " << f << " Hz, channel " << ch;
                    }
                    // Only the magnitude of the sum is checked: the bands must add to an all-pass,
                    // whatever its phase.
                    ASSERT_NEAR (std::abs (sum), 1.0, 1e-5) << "at " << f << " Hz, channel " << ch;
                }
            }
        }
}

TEST (ZeroLatencyCrossover, TwoBandsMeetAtMinus6dBInPhase)
{
    struct Case
    {
        double sampleRate, crossover;
    };
    // Each case is copied, so &c.crossover below points into this iteration's own copy.
    for (const auto c : { Case { 48000, 200 }, Case { 44100, 1000 }, Case { 96000, 15000 }, Case { 48000, 20 } })
    {
        SCOPED_TRACE (::testing::Message() << c.crossover << " Hz at " << c.sampleRate);
        ZeroLatencyCrossover crossover;
        crossover.prepare (c.sampleRate);
        // Two bands read a single crossover, so a pointer to one double serves as the array.
        crossover.setTargets (&c.crossover, 2);
        const auto bands = run (crossover, stereoImpulse ((int) (0.5 * c.sampleRate)), 256);

        const auto h = spectraAt ({ &bands.samples[0][0], &bands.samples[1][0] }, c.crossover, c.sampleRate);
        // At fc both LR4 halves are -1/2 (see Analytic), i.e. 20·log10(0.5) ≈ -6.0206 dB.
        for (const auto& band : h)
            EXPECT_NEAR (20.0 * std::log10 (std::abs (band)), -6.0206, 0.001);
        // The two bands have the same sign at fc, so their ratio has zero phase and they add to a
        // magnitude of 1.
        EXPECT_NEAR (std::arg (h[0] / h[1]), 0.0, 1e-4);
    }
}

//==============================================================================
// A crossover moved from 200 to 400 Hz glides in the log2 domain with a 20 ms time constant,
// stepping every 32 samples of the stream whatever the block sizes.
TEST (ZeroLatencyCrossover, GlidesAnOctaveWithA20msTimeConstant)
{
    struct Case
    {
        double sampleRate;
        int blockSize, lead;
        double milliseconds;
    };
    // Block sizes and lead lengths shift the target change against the 32-sample step grid. The
    // expected covered fraction is 1 - e^(-t/20 ms): 0.632 at 20 ms, 0.393 at 10 ms, 0.865 at 40
    // ms.
    const Case cases[] = {
        { 48000, 1, 100, 20 },
        { 48000, 7, 96, 20 },
        { 48000, 512, 17, 20 },
        { 44100, 64, 0, 20 },
        { 44100, 33, 31, 20 },
        { 48000, 64, 100, 10 },
        { 96000, 100, 5, 40 },
        { 192000, 999, 40, 20 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.sampleRate << " Hz, blocks of " << c.blockSize << ", "
                                           << c.milliseconds << " ms after " << c.lead << " samples");
        ZeroLatencyCrossover crossover;
        crossover.prepare (c.sampleRate);
        const double from = 200.0, to = 400.0;
        crossover.setTargets (&from, 2);
        // Right after prepare, the first setTargets lands at the target directly, with no glide.
        EXPECT_NEAR (measuredCrossover (crossover, 0, 2, c.sampleRate), from, from * 1e-5);

        // Silence keeps the filter states at rest, so the crossover can be measured at any time.
        std::vector<std::vector<float>> silence (2, std::vector<float> ((size_t) c.lead, 0.0f));
        run (crossover, silence, c.blockSize);
        crossover.setTargets (&to, 2);
        // 20 ms is 960 samples at 48 kHz and 882 at 44.1 kHz.
        const int window = (int) std::lround (c.milliseconds * 0.001 * c.sampleRate);
        // window - 1 samples are run here because the measurement itself reads the frequency of
        // the next, window-th sample.
        silence.assign (2, std::vector<float> ((size_t) window - 1, 0.0f));
        run (crossover, silence, c.blockSize);

        const double covered = std::log2 (measuredCrossover (crossover, 0, 2, c.sampleRate) / from);
        // A 0.01 tolerance in octaves absorbs the 32-sample quantisation of the steps.
        EXPECT_NEAR (covered, 1.0 - std::exp (-c.milliseconds / 20.0), 0.01);
    }
}

TEST (ZeroLatencyCrossover, GlideStepsFallEvery32SamplesOfTheStream)
{
    ZeroLatencyCrossover crossover;
    crossover.prepare (48000);
    const double from = 1000.0, to = 3000.0;
    crossover.setTargets (&from, 2);
    // The 45 samples put the target change off the 32-sample grid. The step at sample 32 happens
    // while the target still equals from, so nothing moves.
    std::vector<std::vector<float>> silence (2, std::vector<float> (45, 0.0f));
    run (crossover, silence, 45);
    crossover.setTargets (&to, 2);

    // Blocks of 5 samples; the frequency in force is read before every sample of the stream.
    double last = from;
    std::vector<int> changes;
    for (int sample = 45; sample < 45 + 200; ++sample)
    {
        // Measured on a copy before the sample runs, so any step due at this stream sample is
        // already included.
        const double now = measuredCrossover (crossover, 0, 2, 48000);
        // The relative threshold ignores rounding noise in the measurement and catches only real
        // coefficient steps.
        if (std::abs (now - last) > last * 1e-6)
            changes.push_back (sample);
        last = now;
        // Advances the stream by exactly one silent sample.
        run (crossover, { { 0.0f }, { 0.0f } }, 1);
    }
    // Only multiples of 32 counted from the first processed sample appear, from 64 up to 224, the
    // last one below 245.
    EXPECT_EQ (changes, (std::vector<int> { 64, 96, 128, 160, 192, 224 }));
}

TEST (ZeroLatencyCrossover, JumpsToTargetsAfterPrepareAndOnBandCountChanges)
{
    ZeroLatencyCrossover crossover;
    crossover.prepare (48000);
    const double first[4] = { 300, 2500, 8000, 16000 };
    crossover.setTargets (first, 3);
    EXPECT_NEAR (measuredCrossover (crossover, 0, 3, 48000), 300, 300 * 1e-5);
    EXPECT_NEAR (measuredCrossover (crossover, 1, 3, 48000), 2500, 2500 * 1e-5);

    const double moved[4] = { 600, 5000, 9000, 16000 };
    crossover.setTargets (moved, 3); // same count: glides
    // The first glide step comes on the next sample: 300·2^(1-0.967) ≈ 307 Hz at 48 kHz, still far
    // below 600.
    EXPECT_LT (measuredCrossover (crossover, 0, 3, 48000), 320);

    // Only the first three entries are read for four bands, so the expected values are 600, 5000
    // and 9000.
    crossover.setTargets (moved, 4); // new count: jumps
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR (measuredCrossover (crossover, c, 4, 48000), moved[c], moved[c] * 1e-5) << c;

    crossover.reset(); // the next setTargets jumps again
    const double back[4] = { 100, 1000, 4000, 16000 };
    crossover.setTargets (back, 4);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR (measuredCrossover (crossover, c, 4, 48000), back[c], back[c] * 1e-5) << c;
}

// A gliding crossover does not click: no band, nor their sum, steps further between two samples
// than the tone itself can. The glide moves the bands' phase at the tone, most for tones below or
// across the gliding crossover, which shifts their frequency by a few percent for a few
// milliseconds; far above it the phase stays put.
TEST (ZeroLatencyCrossover, GlideAddsNoSteps)
{
    struct Case
    {
        int numBands;
        double from[4], to[4];
        double tone, allowance;
    };
    const Case cases[] = {
        { 2, { 200 }, { 400 }, 300, 1.10 },
        { 2, { 400 }, { 200 }, 300, 1.10 },
        { 2, { 200 }, { 400 }, 50, 1.10 },
        { 2, { 200 }, { 400 }, 3000, 1.001 },
        { 5, { 200, 2500, 8000, 16000 }, { 400, 1250, 4000, 8000 }, 3000, 1.10 },
        { 5, { 200, 2500, 8000, 16000 }, { 400, 1250, 4000, 8000 }, 50, 1.10 },
    };

    const double sampleRate = 48000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.numBands << " bands, " << c.tone << " Hz");
        ZeroLatencyCrossover crossover;
        crossover.prepare (sampleRate);
        crossover.setTargets (c.from, c.numBands);

        // Half a second at the old crossovers lets the filters settle on the tone. The following
        // 0.2 s covers ten 20 ms time constants of gliding, and both are whole multiples of the
        // 480-sample block.
        const int settle = 24000, glide = 9600;
        std::vector<float> sine ((size_t) (settle + glide));
        for (size_t n = 0; n < sine.size(); ++n)
            sine[n] = (float) (0.5 * std::sin (2.0 * pi * c.tone * (double) n / sampleRate));
        const std::vector<float> head (sine.begin(), sine.begin() + settle);
        const std::vector<float> tail (sine.begin() + settle, sine.end());

        run (crossover, { head, head }, 480);
        crossover.setTargets (c.to, c.numBands);
        const auto bands = run (crossover, { tail, tail }, 480);

        // The largest step of a sine of amplitude 0.5, wherever its samples fall.
        const double limit = std::sin (pi * c.tone / sampleRate) * c.allowance;
        // The sum starts at 0 but is only compared from n = 1, once previousSum holds real output.
        double previousSum = 0.0;
        for (size_t n = 0; n < tail.size(); ++n)
        {
            double sum = 0.0;
            for (int b = 0; b < c.numBands; ++b)
            {
                const auto& band = bands.samples[(size_t) b][0];
                sum += band[n];
                if (n > 0)
                {
                    ASSERT_LE (std::abs (band[n] - band[n - 1]), limit) << "band " << b << ", sample " << n;
                }
            }
            if (n > 0)
            {
                ASSERT_LE (std::abs (sum - previousSum), limit) << "sum, sample " << n;
            }
            previousSum = sum;
        }
    }
}

//==============================================================================
namespace
{
// The engine's algorithm written out plainly: one sample at a time, one channel at a time, one
// state-variable section per crossover, channel and stage.
class ReferenceCrossover
{
public:
    void prepare (double rate)
    {
        sampleRate = rate;
        // Per-step pole of a one-pole smoother ticked every 32 samples with a 20 ms time constant:
        // exp(-1/30) ≈ 0.967 at 48 kHz.
        smoothing = std::exp (-32.0 / (sampleRate * 0.02));
        reset();
    }

    void reset()
    {
        for (auto& c : crossoverSections)
            for (auto& ch : c)
                for (auto& s : ch)
                    s.ic1eq = s.ic2eq = 0.0;
        for (auto& b : allPassSections)
            for (auto& c : b)
                for (auto& s : c)
                    s.ic1eq = s.ic2eq = 0.0;
        // A zero countdown makes the next processed sample take a glide step and redesign at once.
        countdown = 0;
        // Filter states are cleared but the frequencies are kept; the next setTargets jumps
        // instead of gliding.
        snapPending = true;
    }

    void setTargets (const double* frequencies, int bandCount)
    {
        // Band counts outside 2 to 5 are clamped, and only the first n - 1 frequencies are read.
        const int n = std::clamp (bandCount, 2, 5);
        // A change of band count reroutes the signal through different sections, so the
        // frequencies jump rather than glide.
        const bool snap = snapPending || n != numBands;
        numBands = n;
        for (int c = 0; c < n - 1; ++c)
        {
            // Smoothing runs on log2 frequency, so a glide moves at equal speed in octaves
            // whatever the direction.
            targetLog2[c] = std::log2 (std::clamp (frequencies[c], 20.0, 20000.0));
            if (snap)
                currentLog2[c] = targetLog2[c];
        }
        if (snap)
        {
            snapPending = false;
            // Only a jump redesigns here. A glide leaves coefficients alone until process takes
            // its next step.
            design();
        }
    }

    void process (const float* const* input, int numChannels, int numSamples, float* const* const* bands)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // The countdown survives across calls, so steps fall every 32 samples of the stream
            // whatever the block sizes.
            if (countdown == 0)
            {
                for (int c = 0; c < numBands - 1; ++c)
                    currentLog2[c] = (currentLog2[c] - targetLog2[c]) * smoothing + targetLog2[c];
                design();
                countdown = 32;
            }
            --countdown;

            // Only the first two channels are filtered, and the other channels' outputs are never
            // written. The sample loop still runs with no channels, so the glide clock advances.
            for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
            {
                double x = input[ch][i];
                for (int c = 0; c < numBands - 1; ++c)
                {
                    auto* s = crossoverSections[c][ch];
                    double bp, lpA, low, hpA, lp;
                    // Section 0 gives a second-order low-pass, and hpA = x - k·bp - lp is the
                    // matching high-pass. Sections 1 and 2 filter each again, so low and high are
                    // fourth-order.
                    s[0].step (x, bp, lpA);
                    hpA = x - s[0].k * bp - lpA;
                    s[1].step (lpA, bp, low);
                    s[2].step (hpA, bp, lp);
                    const double high = hpA - s[2].k * bp - lp;
                    // A lower band gets the all-pass of every crossover above its own except the
                    // last one, matching expectedBand.
                    for (int d = c + 1; d < numBands - 1; ++d)
                    {
                        auto& a = allPassSections[c][d][ch];
                        a.step (low, bp, lp);
                        // x - 2k·bp of a state-variable section is its all-pass output.
                        low = low - 2.0 * a.k * bp;
                    }
                    bands[c][ch][i] = (float) low;
                    // The high part feeds the next crossover, so band b has passed the high-passes
                    // of all crossovers below it.
                    x = high;
                }
                bands[numBands - 1][ch][i] = (float) x;
            }
        }
    }

private:
    struct Section
    {
        double g = 0.0, k = 0.0, a1 = 0.0, ic1eq = 0.0, ic2eq = 0.0;

        void step (double x, double& bp, double& lp)
        {
            // Trapezoidal state-variable step: a1 = 1/(g(g+k)+1) resolves the loop delay-free, and
            // the ic terms hold the two integrator states.
            bp = a1 * (ic1eq + g * (x - ic2eq));
            lp = ic2eq + g * bp;
            ic1eq = 2.0 * bp - ic1eq;
            ic2eq = 2.0 * lp - ic2eq;
        }
    };

    void design()
    {
        for (int c = 0; c < numBands - 1; ++c)
        {
            // The cap at 0.49 fs keeps tan finite below Nyquist. Targets are already clamped to 20
            // Hz, so the 5 Hz floor is not reached from setTargets.
            double fc = std::exp2 (currentLog2[c]);
            if (fc > 0.49 * sampleRate)
                fc = 0.49 * sampleRate;
            else if (fc < 5.0)
                fc = 5.0;
            const double g = std::tan (pi * fc / sampleRate);
            // k = √2 gives Butterworth halves, whose squares are the Linkwitz-Riley sections.
            const double k = 1.414213562373095;
            const double a1 = 1.0 / ((g + k) * g + 1.0);
            for (int ch = 0; ch < 2; ++ch)
            {
                for (auto& s : crossoverSections[c][ch])
                    s.g = g, s.k = k, s.a1 = a1;
                // The all-passes that lower bands apply for crossover c take crossover c's
                // coefficients. States are kept, so a redesign mid-stream does not reset the
                // filters.
                for (int b = 0; b < c; ++b)
                    allPassSections[b][c][ch].g = g, allPassSections[b][c][ch].k = k, allPassSections[b][c][ch].a1 = a1;
            }
        }
    }

    double sampleRate = 48000.0, smoothing = 0.0;
    double targetLog2[4] {}, currentLog2[4] {};
    bool snapPending = true;
    int countdown = 0, numBands = 3;
    // Indexed [crossover][channel][stage], with three stages per crossover.
    Section crossoverSections[4][2][3];
    // Indexed [band's own crossover][crossover it is passed through][channel].
    Section allPassSections[3][4][2];
};
}

// Random use of both, with every channel count and block size: the engine's output is bit for bit
// that of the plain algorithm, and nothing outside the active bands and first two channels is
// written.
TEST (ZeroLatencyCrossover, MatchesThePlainAlgorithmBitForBit)
{
    // A fixed seed makes every run replay the same sequence of operations.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    // 20·2^10.5 ≈ 28960 Hz, so random targets also exceed the 20 kHz clamp.
    std::uniform_real_distribution<double> octaves (0.0, 10.5);

    ZeroLatencyCrossover engine;
    ReferenceCrossover reference;
    int activeBands = 3;

    for (int op = 0; op < 4000; ++op)
    {
        SCOPED_TRACE (::testing::Message() << "operation " << op);
        // Of every 100 choices: 2 are prepare, 2 are reset, 16 are setTargets and 80 are process.
        const auto choice = random() % 100;
        if (choice < 2)
        {
            const double rate = std::array<double, 4> { 44100, 48000, 96000, 32000 }[random() % 4];
            engine.prepare (rate);
            reference.prepare (rate);
        }
        else if (choice < 4)
        {
            engine.reset();
            reference.reset();
        }
        else if (choice < 20)
        {
            double f[4];
            for (auto& v : f)
                v = 20.0 * std::pow (2.0, octaves (random));
            std::sort (f, f + 4);
            if (random() % 10 == 0)
                f[0] = 5.0, f[3] = 30000.0;
            const int numBands = 2 + (int) (random() % 4);
            engine.setTargets (f, numBands);
            reference.setTargets (f, numBands);
            activeBands = numBands;
        }
        else
        {
            // Includes no channels and four channels, to check the limit of two processed
            // channels.
            const int numChannels = std::array<int, 5> { 0, 1, 2, 2, 4 }[random() % 5];
            const int numSamples = 1 + (int) (random() % 300);
            std::vector<std::vector<float>> input ((size_t) numChannels, std::vector<float> ((size_t) numSamples));
            for (auto& channel : input)
                for (auto& x : channel)
                    x = noise (random);

            // Each buffer goes through in a single process call, since the block size equals its
            // length.
            const auto ours = run (engine, input, numSamples);
            const auto theirs = run (reference, input, numSamples);

            for (int b = 0; b < 5; ++b)
                for (int ch = 0; ch < numChannels; ++ch)
                    ASSERT_EQ (std::memcmp (ours.samples[(size_t) b][(size_t) ch].data(),
                                            theirs.samples[(size_t) b][(size_t) ch].data(),
                                            sizeof (float) * (size_t) numSamples),
                               0)
                        << "band " << b << ", channel " << ch;

            for (int b = 0; b < 5; ++b)
                for (int ch = 0; ch < numChannels; ++ch)
                    if (b >= activeBands || ch >= 2)
                    {
                        for (const float x : ours.samples[(size_t) b][(size_t) ch])
                            ASSERT_EQ (x, untouched) << "band " << b << ", channel " << ch;
                    }
        }
    }
}

// The audio thread's calls allocate, free and lock nothing, gliding and redesigning included.
TEST (ZeroLatencyCrossover, AudioThreadCallsAllocateNothing)
{
    // Skipped when allocations cannot be counted.
    if (! test::allocations::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";

    ZeroLatencyCrossover crossover;
    crossover.prepare (48000);
    const double first[4] = { 200, 2500, 8000, 16000 }, second[4] = { 400, 1000, 9000, 12000 };
    std::vector<std::vector<float>> input (4, std::vector<float> (512, 0.25f));
    test::BandBuffers bands (512, untouched, 4);
    std::vector<const float*> in;
    for (auto& channel : input)
        in.push_back (channel.data());

    test::allocations::startCounting();
    // Covers every channel count from none to more than two, and every band count. Each pass jumps
    // to the first targets, glides toward the second, and resets so the next pass jumps again.
    for (int numChannels : { 2, 1, 4, 0 })
        for (int numBands = 2; numBands <= 5; ++numBands)
        {
            crossover.setTargets (first, numBands);
            crossover.process (in.data(), numChannels, 512, bands.bands);
            crossover.setTargets (second, numBands);
            crossover.process (in.data(), numChannels, 300, bands.bands);
            crossover.reset();
        }
    EXPECT_EQ (test::allocations::stopCounting().total(), 0);
}
