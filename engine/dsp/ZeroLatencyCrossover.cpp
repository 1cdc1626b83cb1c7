/*
 * Splits a mono or stereo stream into bands with cascaded fourth-order crossovers whose
 * frequencies glide between targets. setTargets records targets in log2, and designs at once only
 * when it snaps. process cuts each block into runs that end at a 32-sample smoothing boundary,
 * steps the glide before each run, and hands the run to a processRun instantiated for the
 * crossover count and lane type. processRun copies coefficients and integrator states into locals,
 * filters sample by sample, and writes the states back into the Section arrays so the next run
 * continues from them.
 */
#include "engine/dsp/ZeroLatencyCrossover.h"
#include "engine/dsp/CrossoverRules.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define ORVANTEL_CROSSOVER_SSE2 1
#else
 #define ORVANTEL_CROSSOVER_SSE2 0
#endif

namespace
{
// One decimal unit in the last place below sqrt(2): the damping of the Butterworth sections.
constexpr double butterworthDamping = 1.414213562373095;
constexpr double pi = 3.141592653589793238;

// The sample lanes that one pass of the filters works on: channel 0 alone, or channels 0 and 1
// side by side. Every operation is the same IEEE double operation per lane, so both give the
// results of processing each channel on its own.
struct MonoLanes
{
    double v;

    static MonoLanes broadcast (double x) noexcept { return { x }; }
    // Samples become doubles on read and are rounded back to float on write, so all filtering runs
    // in double.
    static MonoLanes read (const float* const* channels, int i) noexcept { return { (double) channels[0][i] }; }
    void write (float* const* channels, int i) const noexcept { channels[0][i] = (float) v; }
    static MonoLanes readState (const double* s) noexcept { return { s[0] }; }
    void writeState (double* s) const noexcept { s[0] = v; }

    friend MonoLanes operator+ (MonoLanes a, MonoLanes b) noexcept { return { a.v + b.v }; }
    friend MonoLanes operator- (MonoLanes a, MonoLanes b) noexcept { return { a.v - b.v }; }
    friend MonoLanes operator* (MonoLanes a, MonoLanes b) noexcept { return { a.v * b.v }; }
};

#if ORVANTEL_CROSSOVER_SSE2
// Channel 0 sits in the low lane and channel 1 in the high lane, the same order as ic1eq[0] and
// ic1eq[1], so the state moves with single two-double unaligned loads and stores.
struct StereoLanes
{
    __m128d v;

    static StereoLanes broadcast (double x) noexcept { return { _mm_set1_pd (x) }; }
    static StereoLanes read (const float* const* channels, int i) noexcept
    {
        // _mm_set_pd takes the high lane first, so channel 1 is named before channel 0.
        return { _mm_set_pd ((double) channels[1][i], (double) channels[0][i]) };
    }
    void write (float* const* channels, int i) const noexcept
    {
        channels[0][i] = (float) _mm_cvtsd_f64 (v);
        channels[1][i] = (float) _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v));
    }
    static StereoLanes readState (const double* s) noexcept { return { _mm_loadu_pd (s) }; }
    void writeState (double* s) const noexcept { _mm_storeu_pd (s, v); }

    friend StereoLanes operator+ (StereoLanes a, StereoLanes b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend StereoLanes operator- (StereoLanes a, StereoLanes b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend StereoLanes operator* (StereoLanes a, StereoLanes b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
};
#else
// Without SSE2 the two lanes are two plain doubles with the same per-lane arithmetic.
struct StereoLanes
{
    double l, r;

    static StereoLanes broadcast (double x) noexcept { return { x, x }; }
    static StereoLanes read (const float* const* channels, int i) noexcept
    {
        return { (double) channels[0][i], (double) channels[1][i] };
    }
    void write (float* const* channels, int i) const noexcept
    {
        channels[0][i] = (float) l;
        channels[1][i] = (float) r;
    }
    static StereoLanes readState (const double* s) noexcept { return { s[0], s[1] }; }
    void writeState (double* s) const noexcept
    {
        s[0] = l;
        s[1] = r;
    }

    friend StereoLanes operator+ (StereoLanes a, StereoLanes b) noexcept { return { a.l + b.l, a.r + b.r }; }
    friend StereoLanes operator- (StereoLanes a, StereoLanes b) noexcept { return { a.l - b.l, a.r - b.r }; }
    friend StereoLanes operator* (StereoLanes a, StereoLanes b) noexcept { return { a.l * b.l, a.r * b.r }; }
};
#endif

// The coefficients of one crossover, in the lanes' form.
template <typename Lanes>
struct Coefficients
{
    // twoK is precomputed for the all-pass output x - 2k·bp; k alone serves the high-pass output.
    Lanes g, k, twoK, a1;

    Coefficients() = default;
    explicit Coefficients (const ZeroLatencyCrossover::Section& s) noexcept
        : g (Lanes::broadcast (s.g)), k (Lanes::broadcast (s.k)),
          twoK (Lanes::broadcast (2.0 * s.k)), a1 (Lanes::broadcast (s.a1))
    {
    }
};

// The integrator states of one section, in the lanes' form.
template <typename Lanes>
struct State
{
    Lanes ic1eq, ic2eq;

    // MonoLanes reads and writes only index 0, so channel 1's states stay as they were while mono
    // runs.
    void read (const ZeroLatencyCrossover::Section& s) noexcept
    {
        ic1eq = Lanes::readState (s.ic1eq);
        ic2eq = Lanes::readState (s.ic2eq);
    }

    void write (ZeroLatencyCrossover::Section& s) const noexcept
    {
        ic1eq.writeState (s.ic1eq);
        ic2eq.writeState (s.ic2eq);
    }

    // One step of the state-variable filter on x: its band-pass and low-pass outputs.
    void step (Lanes x, const Coefficients<Lanes>& c, Lanes& bp, Lanes& lp) noexcept
    {
        // Trapezoidal update: bp solves the section's implicit equation using a1 = 1/(1 + g(g +
        // k)), then each integrator state becomes twice its new output minus its old value.
        bp = c.a1 * (ic1eq + c.g * (x - ic2eq));
        lp = ic2eq + c.g * bp;
        ic1eq = (bp + bp) - ic1eq;
        ic2eq = (lp + lp) - ic2eq;
    }

    Lanes lowPass (Lanes x, const Coefficients<Lanes>& c) noexcept
    {
        Lanes bp, lp;
        step (x, c, bp, lp);
        return lp;
    }

    static Lanes highPassOutput (Lanes x, Lanes bp, Lanes lp, const Coefficients<Lanes>& c) noexcept
    {
        // hp + k·bp + lp equals x, so the three outputs split the input without loss.
        return x - c.k * bp - lp;
    }

    Lanes highPass (Lanes x, const Coefficients<Lanes>& c) noexcept
    {
        Lanes bp, lp;
        step (x, c, bp, lp);
        return highPassOutput (x, bp, lp, c);
    }

    Lanes allPass (Lanes x, const Coefficients<Lanes>& c) noexcept
    {
        Lanes bp, lp;
        step (x, c, bp, lp);
        // With k at the Butterworth damping, x - 2k·bp has unit gain at every frequency and the
        // phase of this crossover's summed low and high outputs.
        return x - c.twoK * bp;
    }
};
}

//==============================================================================
void ZeroLatencyCrossover::prepare (double rate)
{
    sampleRate = rate;
    // The share of the remaining log2 distance kept per 32-sample step for a 20 ms time constant:
    // at 48 kHz, exp(-32/960) ≈ 0.967.
    smoothing = std::exp (-(double) smoothingInterval / (sampleRate * 0.02));
    // A new rate makes the coefficients stale even if no crossover moves, so the next smoothing
    // step redesigns.
    designCurrent = false;
    reset();
}

void ZeroLatencyCrossover::reset()
{
    for (auto& crossover : crossoverSections)
        for (auto& s : crossover)
            s.ic1eq[0] = s.ic1eq[1] = s.ic2eq[0] = s.ic2eq[1] = 0.0;
    for (auto& band : allPassSections)
        for (auto& s : band)
            s.ic1eq[0] = s.ic1eq[1] = s.ic2eq[0] = s.ic2eq[1] = 0.0;
    // Countdown 0 makes the next process call run a smoothing step before its first sample.
    countdown = 0;
    snapPending = true;
}

void ZeroLatencyCrossover::setTargets (const double* frequencies, int bandCount)
{
    const int n = std::clamp (bandCount, 2, maxBands);
    // A pending snap or a changed band count sets the current frequencies straight to the targets
    // instead of gliding.
    const bool snap = snapPending || n != numBands;
    numBands = n;

    for (int c = 0; c < n - 1; ++c)
    {
        // In log2, a glide from 250 to 1000 Hz passes 500 Hz halfway along its distance.
        targetLog2[c] = std::log2 (clampCrossoverFrequency (frequencies[c]));
        if (snap)
            currentLog2[c] = targetLog2[c];
    }

    if (snap)
    {
        snapPending = false;
        designCrossoverCoefficients();
    }
}

void ZeroLatencyCrossover::designCrossoverCoefficients()
{
    designCurrent = true;

    for (int c = 0; c < numBands - 1; ++c)
    {
        // fc is held to 5 Hz .. 0.49·sampleRate so tan stays finite and positive; at 48 kHz the
        // top is 23520 Hz.
        double fc = std::exp2 (currentLog2[c]);
        if (fc > 0.49 * sampleRate)
            fc = 0.49 * sampleRate;
        else if (fc < 5.0)
            fc = 5.0;

        // Example: fs 48000, fc 12000 gives g = tan(pi/4) = 1 and a1 = 1/(2.414 + 1) ≈ 0.293.
        const double g = std::tan (pi * fc / sampleRate);
        const double k = butterworthDamping;
        const double a1 = 1.0 / ((g + k) * g + 1.0);

        auto assign = [&] (Section& s) {
            s.g = g;
            s.k = k;
            s.a1 = a1;
        };
        // All three stages of crossover c, and the all-pass for c in each lower band, get one
        // design, so processRun can read coefficients from stage A alone.
        for (auto& s : crossoverSections[c])
            assign (s);
        for (int b = 0; b < c; ++b)
            assign (allPassSections[b][c]);
    }
}

// Moves every active crossover its share of the remaining log2 distance and redesigns the
// sections. While every crossover is at rest and the rate is unchanged, the sections already
// hold what a new design would give, so it is skipped.
void ZeroLatencyCrossover::smoothingStep()
{
    bool moved = false;
    for (int c = 0; c < numBands - 1; ++c)
    {
        // next = target + (current - target)·smoothing: two octaves of distance shrink to about
        // 1.93 after one step at 48 kHz.
        const double next = (currentLog2[c] - targetLog2[c]) * smoothing + targetLog2[c];
        // moved turns false only once a step leaves every value exactly as it was, which stops the
        // redesigns.
        moved = moved || next != currentLog2[c];
        currentLog2[c] = next;
    }

    if (moved || ! designCurrent)
        designCrossoverCoefficients();
}

//==============================================================================
template <int numCrossovers, typename Lanes>
void ZeroLatencyCrossover::processRun (const float* const* input, int start, int count,
                                       float* const* const* bands)
{
    constexpr int nc = numCrossovers;

    // Coefficients and states live in locals for the run; the coefficients do not change
    // within it, since it ends before the next smoothing step.
    constexpr auto size = (std::size_t) nc;
    // Sizes are compile-time, so everything sits on the stack; allPasses entries with crossover ≤
    // band are never read or written.
    Coefficients<Lanes> coefficients[size];
    State<Lanes> sections[size][3];
    State<Lanes> allPasses[size][size]; // [band][crossover], used where crossover > band

    for (int c = 0; c < nc; ++c)
    {
        coefficients[c] = Coefficients<Lanes> (crossoverSections[c][0]);
        for (int s = 0; s < 3; ++s)
            sections[c][s].read (crossoverSections[c][s]);
        for (int b = 0; b < c; ++b)
            allPasses[b][c].read (allPassSections[b][c]);
    }

    for (int i = start; i < start + count; ++i)
    {
        Lanes x = Lanes::read (input, i);

        // Each crossover splits what is left: its low side becomes band c and its high side feeds
        // crossover c + 1.
        for (int c = 0; c < nc; ++c)
        {
            const auto& coeff = coefficients[c];
            Lanes bpA, lpA;
            // Stage A runs once and gives both the low-pass and, through highPassOutput, the
            // high-pass.
            sections[c][0].step (x, coeff, bpA, lpA);
            const Lanes hpA = State<Lanes>::highPassOutput (x, bpA, lpA, coeff);

            // A second Butterworth stage on each side squares the response into the fourth-order
            // Linkwitz-Riley slope.
            Lanes low = sections[c][1].lowPass (lpA, coeff);
            const Lanes high = sections[c][2].highPass (hpA, coeff);

            // Band c passes through the all-pass of every higher crossover d, using d's
            // coefficients.
            for (int d = c + 1; d < nc; ++d)
                low = allPasses[c][d].allPass (low, coefficients[d]);

            low.write (bands[c], i);
            x = high;
        }

        // What passes the last crossover is the top band.
        x.write (bands[nc], i);
    }

    for (int c = 0; c < nc; ++c)
    {
        for (int s = 0; s < 3; ++s)
            sections[c][s].write (crossoverSections[c][s]);
        for (int b = 0; b < c; ++b)
            allPasses[b][c].write (allPassSections[b][c]);
    }
}

template <typename Lanes>
void ZeroLatencyCrossover::processRun (const float* const* input, int start, int count,
                                       float* const* const* bands)
{
    // The crossover count is numBands - 1; the default case runs four crossovers for any other
    // count.
    switch (numBands)
    {
        case 2: processRun<1, Lanes> (input, start, count, bands); break;
        case 3: processRun<2, Lanes> (input, start, count, bands); break;
        case 4: processRun<3, Lanes> (input, start, count, bands); break;
        default: processRun<4, Lanes> (input, start, count, bands); break;
    }
}

void ZeroLatencyCrossover::process (const float* const* input, int numChannels, int numSamples,
                                    float* const* const* bands)
{
    // Only channels 0 and 1 are filtered; with 0 channels nothing is written, but the countdown
    // still advances.
    const int channels = std::min (numChannels, 2);
    int i = 0;

    while (i < numSamples)
    {
        if (countdown == 0)
        {
            smoothingStep();
            countdown = smoothingInterval;
        }

        // Runs end at 32-sample boundaries of the stream, not of the block: countdown 10 with 64
        // samples gives runs 10, 32 and 22, leaving countdown 10.
        const int run = std::min (countdown, numSamples - i);

        if (channels == 2)
            processRun<StereoLanes> (input, i, run, bands);
        else if (channels == 1)
            processRun<MonoLanes> (input, i, run, bands);

        countdown -= run;
        i += run;
    }
}
