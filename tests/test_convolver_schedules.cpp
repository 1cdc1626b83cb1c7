// The LINEAR PHASE convolution's spread schedule (no partition boundary doing any transform)
// against the uniform one (every boundary doing its transforms at once): the same output, kernel
// changes and their fades included, whatever the block size and wherever the kernels arrive
// between partition boundaries.
#include "engine/dsp/FirDesign.h"
#include "engine/dsp/LinearPhaseCrossover.h"
#include "tests/helpers/BandBuffers.h"
#include "tests/helpers/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

namespace
{
// Block sizes of 1 and 37 divide neither 1024 nor 2048, and 4096 is larger than every partition
// size used, so block edges land inside partitions as well as across several of them.
constexpr int blockSizes[] = { 1, 37, 64, 512, 4096 };

// What happens at a sample of the run: a kernel offered to a unit, or a reset.
struct Event
{
    // The sample index, counted from the start of the run, before whose processing the event is
    // applied.
    int at;
    int unit; // -1: reset
    LinearPhaseKernel* kernel;
};

// Kernels the test owns; the units only hold them.
struct Kernels
{
    // Each test declares its Kernels before its convolvers, so the kernels are destroyed after
    // them and every pointer a unit holds stays valid while that unit exists.
    std::vector<std::unique_ptr<LinearPhaseKernel>> all;

    LinearPhaseKernel* randomTaps (int length, int partitionSize, double rate, std::mt19937& random)
    {
        // Each call draws a fresh seed from random, so every kernel gets different taps, all
        // within plus or minus 1/128.
        auto taps = test::uniformNoise (length, (unsigned) random(), -1.0 / 128.0, 1.0 / 128.0);
        all.push_back (makeFirKernel (taps, partitionSize, rate));
        return all.back().get();
    }

    LinearPhaseKernel* design (double rate, std::mt19937& random)
    {
        // Each designed kernel takes a frequency drawn uniformly from 40 to 18000, so successive
        // offers to one unit differ.
        const double frequency = std::uniform_real_distribution<double> (40.0, 18000.0) (random);
        all.push_back (designLinearPhaseFir (frequency, rate));
        return all.back().get();
    }
};

// Kernel offers at random samples (so at random places between partition boundaries): some alone,
// some in quick succession, some while a fade runs, and one reset.
std::vector<Event> randomEvents (int units, int length, int latency,
                                 const std::function<LinearPhaseKernel*()>& makeKernel, std::mt19937& random)
{
    std::vector<Event> events;
    std::uniform_int_distribution<int> when (0, length - 1), unit (0, units - 1), soon (1, 1500);
    // Every unit first gets a kernel within the first 3000 samples, so each has one well before
    // the run ends.
    for (int u = 0; u < units; ++u)
        events.push_back ({ std::uniform_int_distribution<int> (0, 3000) (random), u, makeKernel() });
    for (int i = 0; i < 3 * units; ++i)
    {
        const int at = when (random), u = unit (random);
        events.push_back ({ at, u, makeKernel() });
        // For i = 0, 3, 6 and so on, a second offer to the same unit follows 1 to 1500 samples
        // later, clamped to the last sample, so it can arrive while the first is still fading in
        // or waiting for adoption.
        if (i % 3 == 0)
            events.push_back ({ std::min (length - 1, at + soon (random)), u, makeKernel() });
    }
    // One reset for all units, drawn between the latency and the last sample.
    events.push_back ({ std::uniform_int_distribution<int> (latency, length - 1) (random), -1, nullptr });
    // A stable sort keeps events at the same sample in the order they were made, so both sides see
    // them in the same order.
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.at < b.at; });
    return events;
}

// The samples up to the next event or the end of the block.
int stepLength (const std::vector<Event>& events, size_t next, int pos, int blockEnd)
{
    // Because every event at pos has been consumed before this call, the next event lies after pos
    // and the result is at least 1; e.g. pos 100, blockEnd 128 and the next event at 110 give 10,
    // and an event at 200 gives 28.
    return next < events.size() ? std::min (blockEnd, events[next].at) - pos : blockEnd - pos;
}

void drain (PartitionedConvolver& unit)
{
    // Retired kernels belong to Kernels, so draining only empties the unit's retire queue.
    while (unit.takeRetiredKernel() != nullptr) {}
}
} // namespace

TEST (ConvolverSchedules, OneUnitGivesTheSameOutput)
{
    struct Case
    {
        int length, partitionSize, channels;
        double rate;
    };
    const Case cases[] = { { 16384, 1024, 2, 48000.0 }, { 16384, 1024, 1, 44100.0 }, { 32768, 2048, 2, 96000.0 } };
    unsigned seed = 1;
    for (const auto& c : cases)
        for (int blockSize : blockSizes)
        {
            SCOPED_TRACE (testing::Message() << "partition " << c.partitionSize << ", channels " << c.channels
                                             << ", block " << blockSize);
            std::mt19937 random (seed++);
            Kernels kernels;
            // For the first case, length is 16384 + 14 * 1024 = 30720 and latency is 1024 + 8192 =
            // 9216.
            const int length = c.length + 14 * c.partitionSize;
            const int latency = c.partitionSize + c.length / 2;
            auto events = randomEvents (1, length, latency,
                                        [&] { return kernels.randomTaps (c.length, c.partitionSize, c.rate, random); },
                                        random);

            PartitionedConvolver unit, reference;
            unit.prepare (c.length, c.partitionSize, c.rate, ConvolutionSchedule::spread);
            reference.prepare (c.length, c.partitionSize, c.rate, ConvolutionSchedule::uniform);

            std::vector<double> x[2] = { test::uniformNoise (length, seed * 7, -1.0, 1.0),
                                         test::uniformNoise (length, seed * 7 + 1, -1.0, 1.0) };
            // Both convolvers process in place, so y starts as an exact copy of x and each buffer
            // ends up holding its unit's output.
            std::vector<double> y[2] = { x[0], x[1] };
            size_t next = 0;
            for (int pos = 0; pos < length;)
            {
                // The end of the block holding pos, capped at length; with blockSize 37 and pos 40
                // it is 74.
                const int blockEnd = std::min (length, (pos / blockSize + 1) * blockSize);
                // Every event at this sample reaches both convolvers before either processes it.
                for (; next < events.size() && events[next].at == pos; ++next)
                {
                    if (events[next].unit < 0)
                    {
                        unit.reset();
                        reference.reset();
                    }
                    else
                    {
                        ASSERT_TRUE (unit.offerKernel (events[next].kernel));
                        ASSERT_TRUE (reference.offerKernel (events[next].kernel));
                    }
                }
                const int n = stepLength (events, next, pos, blockEnd);
                // With one channel, the second channel pointer is null.
                unit.process (x[0].data() + pos, c.channels > 1 ? x[1].data() + pos : nullptr, n);
                reference.process (y[0].data() + pos, c.channels > 1 ? y[1].data() + pos : nullptr, n);
                // The state is compared after every step, so an adoption or fade that happens at a
                // different sample fails at that step, not only in the output.
                ASSERT_EQ (unit.getCurrentKernel(), reference.getCurrentKernel()) << pos;
                ASSERT_EQ (unit.isCrossfading(), reference.isCrossfading()) << pos;
                pos += n;
            }
            for (int ch = 0; ch < c.channels; ++ch)
                for (int t = 0; t < length; ++t)
                    ASSERT_NEAR (x[ch][(size_t) t], y[ch][(size_t) t], 1e-6) << "channel " << ch << ", t " << t;

            // Releasing then draining both units leaves no kernel queued in either before Kernels
            // frees them.
            unit.releaseKernels();
            reference.releaseKernels();
            drain (unit);
            drain (reference);
        }
}

TEST (ConvolverSchedules, FiveBandsGiveTheSameOutput)
{
    constexpr double rate = 48000.0;
    unsigned seed = 100;
    for (int blockSize : blockSizes)
    {
        SCOPED_TRACE (testing::Message() << "block " << blockSize);
        std::mt19937 random (seed++);
        Kernels kernels;
        LinearPhaseCrossover engine;
        engine.prepare (rate, blockSize, ConvolutionSchedule::spread);
        const int length = engine.kernelLength + 12 * 1024;
        // The reset time is drawn from the engine's reported latency, as in the one-unit test.
        auto events = randomEvents (maxCrossovers, length, engine.latency.load(),
                                    [&] { return kernels.design (rate, random); }, random);

        // Units 0 to maxCrossovers - 1 mirror the engine's kernels; the last one is never offered
        // a kernel, so its output is the input delayed by the latency.
        PartitionedConvolver reference[maxCrossovers + 1];
        for (auto& unit : reference)
            unit.prepare (engine.kernelLength, 1024, rate, ConvolutionSchedule::uniform);

        // The engine takes float input, while each reference unit filters its own double copy of
        // it in place.
        const std::vector<float> x[2] = { test::noise (length, seed * 3), test::noise (length, seed * 3 + 1) };
        test::BandBuffers out (length);
        std::vector<double> low[maxCrossovers + 1][2];
        for (auto& unit : low)
            for (int ch = 0; ch < 2; ++ch)
                unit[ch].assign (x[ch].begin(), x[ch].end());

        size_t next = 0;
        for (int pos = 0; pos < length;)
        {
            const int blockEnd = std::min (length, (pos / blockSize + 1) * blockSize);
            for (; next < events.size() && events[next].at == pos; ++next)
            {
                const auto& e = events[next];
                if (e.unit < 0)
                {
                    engine.reset();
                    for (auto& unit : reference)
                        unit.reset();
                }
                else
                {
                    ASSERT_TRUE (engine.offerKernel (e.unit, e.kernel));
                    ASSERT_TRUE (reference[e.unit].offerKernel (e.kernel));
                }
            }
            const int n = stepLength (events, next, pos, blockEnd);
            const float* in[2] = { x[0].data() + pos, x[1].data() + pos };
            // Each band's output for this step is written into out starting at sample pos.
            engine.process (in, 2, n, maxBands, out.from (pos));
            for (int u = 0; u <= maxCrossovers; ++u)
                reference[u].process (low[u][0].data() + pos, low[u][1].data() + pos, n);
            pos += n;
        }

        // Band 0 the first low-pass, band b the difference of low-passes b and b - 1, the top band
        // the delayed input (the unit without a kernel) minus the highest low-pass.
        for (int ch = 0; ch < 2; ++ch)
            for (int t = 0; t < length; ++t)
                for (int b = 0; b < maxBands; ++b)
                {
                    // The engine's float output must match the difference of the double low-passes
                    // within 1e-6.
                    const double expected = low[b][ch][(size_t) t] - (b > 0 ? low[b - 1][ch][(size_t) t] : 0.0);
                    ASSERT_NEAR (out.samples[(size_t) b][(size_t) ch][(size_t) t], (float) expected, 1e-6)
                        << "band " << b << ", channel " << ch << ", t " << t;
                }

        engine.releaseKernels();
        // Only units 0 to maxCrossovers - 1 were ever offered kernels, so only they have kernels
        // to release and drain.
        for (int u = 0; u < maxCrossovers; ++u)
        {
            while (engine.takeRetiredKernel (u) != nullptr) {}
            reference[u].releaseKernels();
            drain (reference[u]);
        }
    }
}
