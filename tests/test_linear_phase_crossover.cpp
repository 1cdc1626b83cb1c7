// The LINEAR PHASE engine: bands that add up to the delayed input, kernels per unit, sizes.
#include "engine/dsp/FirDesign.h"
#include "engine/dsp/LinearPhaseCrossover.h"
#include "tests/helpers/BandBuffers.h"
#include "tests/helpers/Signals.h"

#include <gtest/gtest.h>

namespace
{
using test::noise;

// Band buffers whose samples start at 99, so that what the engine leaves alone shows.
struct Bands : test::BandBuffers
{
    // Every sample, in every band and channel, starts at 99, so any sample the engine does not
    // write still reads 99 afterwards.
    explicit Bands (int numSamples) : test::BandBuffers (numSamples, 99.0f) {}
};

// Runs the engine over the whole signal in blocks of blockSize.
void run (LinearPhaseCrossover& engine, const std::vector<float>* channels, int numChannels, int numBands,
          Bands& out, int blockSize)
{
    // The length is taken from channel 0 alone, so a second channel must be at least as long.
    const int total = (int) channels[0].size();
    for (int pos = 0; pos < total; pos += blockSize)
    {
        // The last block can be short: 12216 samples in blocks of 512 is 23 full blocks, then a
        // block of 12216 - 11776 = 440.
        const int n = std::min (blockSize, total - pos);
        // For a mono run the second pointer is null, so the engine must not touch it.
        const float* in[2] = { channels[0].data() + pos, numChannels > 1 ? channels[1].data() + pos : nullptr };
        // Each block's band output is written at that block's own offset pos, so the bands hold
        // the whole signal once the loop ends.
        engine.process (in, numChannels, n, numBands, out.from (pos));
    }
}

// Kernel i is designed at the engine's own rate and offered to unit i. Once the engine accepts it,
// release() leaves it to the engine. If the engine refuses it, ASSERT_TRUE returns from this
// helper and the unique_ptr deletes it.
void installKernels (LinearPhaseCrossover& engine, const std::vector<double>& frequencies)
{
    for (size_t i = 0; i < frequencies.size(); ++i)
    {
        auto kernel = designLinearPhaseFir (frequencies[i], engine.sampleRate);
        ASSERT_TRUE (engine.offerKernel ((int) i, kernel.get()));
        kernel.release();
    }
}

// releaseKernels comes first, so that every unit's kernels are waiting as retired. Then each of
// the four units is drained until takeRetiredKernel returns null, and each kernel is deleted here.
void releaseAll (LinearPhaseCrossover& engine)
{
    engine.releaseKernels();
    for (int u = 0; u < 4; ++u)
        while (auto* k = engine.takeRetiredKernel (u))
            delete k;
}
} // namespace

// Latency and kernel length stay the same up to 88199 Hz, double from 88200 Hz and double again
// from 176400 Hz. In every case the latency is 9/16 of the kernel length, for example 9216 of
// 16384.
TEST (LinearPhaseCrossover, SizesAtEachRate)
{
    // From 88.2 kHz the partition boundaries' work is spread over the partition.
    constexpr auto uniform = ConvolutionSchedule::uniform, spread = ConvolutionSchedule::spread;
    struct Case
    {
        double rate;
        int latency, length;
        ConvolutionSchedule schedule;
    };
    const Case cases[] = { { 44100.0, 9216, 16384, uniform }, { 48000.0, 9216, 16384, uniform }, { 88199.0, 9216, 16384, uniform }, { 88200.0, 18432, 32768, spread }, { 96000.0, 18432, 32768, spread }, { 176400.0, 36864, 65536, spread }, { 192000.0, 36864, 65536, spread } };
    LinearPhaseCrossover engine;
    // An engine that has not been prepared reports no latency and no kernel length.
    EXPECT_EQ (engine.latency.load(), 0);
    EXPECT_EQ (engine.kernelLength, 0);
    for (const auto& c : cases)
    {
        engine.prepare (c.rate, 512);
        EXPECT_EQ (engine.latency.load(), c.latency) << c.rate;
        EXPECT_EQ (engine.kernelLength, c.length) << c.rate;
        EXPECT_EQ (convolutionScheduleFor (c.rate), c.schedule) << c.rate;
        // Each low-pass unit must report the same latency as the engine, or the bands would not
        // line up.
        for (const auto& unit : engine.lowPass)
            EXPECT_EQ (unit.getLatency(), c.latency);
    }
}

// Before prepare, process writes nothing. All five bands keep 99, including the two beyond the
// three bands asked for.
TEST (LinearPhaseCrossover, NothingBeforePrepare)
{
    LinearPhaseCrossover engine;
    const auto x = noise (64, 1);
    Bands out (64);
    const float* in[1] = { x.data() };
    engine.process (in, 1, 64, 3, out.bands);
    for (int b = 0; b < 5; ++b)
        for (float v : out.samples[(size_t) b][0])
            ASSERT_EQ (v, 99.0f);
}

// With no kernel in place, band 0 is the exact input delayed by the latency, with zeros before it,
// and every other band is exactly zero. The checks use exact equality, not a tolerance.
TEST (LinearPhaseCrossover, WithoutKernelsBandZeroIsTheDelayedInput)
{
    LinearPhaseCrossover engine;
    engine.prepare (48000.0, 512);
    const int latency = engine.latency.load();
    const std::vector<float> x[2] = { noise (latency + 3000, 2), noise (latency + 3000, 3) };
    for (int numBands = 2; numBands <= 5; ++numBands)
    {
        // reset starts each band count from silence, so the first latency samples come out as zero
        // again.
        engine.reset();
        Bands out ((int) x[0].size());
        run (engine, x, 2, numBands, out, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (size_t t = 0; t < x[0].size(); ++t)
            {
                ASSERT_EQ (out.samples[0][(size_t) ch][t], t >= (size_t) latency ? x[ch][t - (size_t) latency] : 0.0f) << t;
                for (int b = 1; b < numBands; ++b)
                    ASSERT_EQ (out.samples[(size_t) b][(size_t) ch][t], 0.0f);
            }
    }
}

// At 48 kHz, total is 9216 + 2 * 16384 = 41984 samples, enough for the signal to pass the latency
// and a full kernel twice.
TEST (LinearPhaseCrossover, BandsAddUpToTheDelayedInput)
{
    for (double rate : { 48000.0, 96000.0 })
    {
        LinearPhaseCrossover engine;
        engine.prepare (rate, 512);
        installKernels (engine, { 200.0, 2500.0, 8000.0, 16000.0 });
        const int latency = engine.latency.load();
        const int total = latency + 2 * engine.kernelLength;
        const std::vector<float> x[2] = { noise (total, 4), noise (total, 5) };
        // The band count goes from 5 down to 2, then up to 3, so both directions of change are
        // checked.
        for (int numBands : { 5, 2, 3 })
        {
            engine.reset();
            Bands out (total);
            run (engine, x, 2, numBands, out, 512);
            for (int ch = 0; ch < 2; ++ch)
                for (size_t t = 0; t < (size_t) total; ++t)
                    ASSERT_NEAR (out.sum (ch, numBands, t), t >= (size_t) latency ? x[ch][t - (size_t) latency] : 0.0f, 1e-6)
                        << rate << " Hz, " << numBands << " bands, t " << t;
        }
        releaseAll (engine);
    }
}

TEST (LinearPhaseCrossover, ImpulseComesOutAtTheLatency)
{
    LinearPhaseCrossover engine;
    engine.prepare (48000.0, 256);
    installKernels (engine, { 120.0, 900.0, 4000.0, 12000.0 });
    const int latency = engine.latency.load();
    // Let the kernels fade in, then start clean.
    std::vector<float> silence[1] = { std::vector<float> (4096 + 2000, 0.0f) };
    Bands scratch (6096);
    // The engine runs over 6096 samples of silence before reset, so the kernels have faded in and
    // only the delay state is cleared.
    run (engine, silence, 1, 5, scratch, 256);
    engine.reset();

    // The length is latency plus one kernel length, so the impulse and the whole kernel tail both
    // fit in the output.
    std::vector<float> x[1] = { std::vector<float> ((size_t) (latency + engine.kernelLength), 0.0f) };
    x[0][0] = 1.0f;
    Bands out ((int) x[0].size());
    run (engine, x, 1, 5, out, 256);
    for (size_t t = 0; t < x[0].size(); ++t)
        ASSERT_NEAR (out.sum (0, 5, t), t == (size_t) latency ? 1.0f : 0.0f, 1e-6) << t;
    // Band 0 alone is the low-pass, centred on the latency.
    EXPECT_NEAR (out.samples[0][0][(size_t) latency], 2.0 * 120.0 / 48000.0, 1e-4);
    // A mono block leaves the second channel alone.
    for (int b = 0; b < 5; ++b)
        EXPECT_EQ (out.samples[(size_t) b][1][0], 99.0f);
    releaseAll (engine);
}

// The output must be the same to the bit however the host cuts the signal: blocks larger than the
// prepared maximum (4096 against 512), or single samples with a maximum of 64.
TEST (LinearPhaseCrossover, LongBlocksAreCutIntoTheLargestChunk)
{
    auto outputFor = [] (int maxBlock, int blockSize) {
        LinearPhaseCrossover engine;
        engine.prepare (48000.0, maxBlock);
        installKernels (engine, { 300.0, 3000.0 });
        const std::vector<float> x[2] = { noise (30000, 6), noise (30000, 7) };
        Bands out (30000);
        run (engine, x, 2, 3, out, blockSize);
        releaseAll (engine);
        return out.samples[1][1];
    };
    const auto reference = outputFor (512, 512);
    EXPECT_EQ (outputFor (512, 4096), reference);
    EXPECT_EQ (outputFor (64, 1), reference);
}

// With one crossover, band 0 must match, after conversion to float, a lone PartitionedConvolver of
// 16384 taps with partitions of 1024. That convolver works in place on double copies of the input.
TEST (LinearPhaseCrossover, SharedInputGivesTheSameBitsAsOneConvolver)
{
    LinearPhaseCrossover engine;
    engine.prepare (48000.0, 512);
    installKernels (engine, { 700.0 });
    auto kernel = designLinearPhaseFir (700.0, 48000.0);
    PartitionedConvolver alone;
    alone.prepare (16384, 1024, 48000.0);
    ASSERT_TRUE (alone.offerKernel (kernel.get()));

    const std::vector<float> x[2] = { noise (40000, 8), noise (40000, 9) };
    Bands out (40000);
    run (engine, x, 2, 2, out, 512);
    std::vector<double> left (x[0].begin(), x[0].end()), right (x[1].begin(), x[1].end());
    for (int pos = 0; pos < 40000; pos += 512)
        alone.process (left.data() + pos, right.data() + pos, std::min (512, 40000 - pos));
    for (size_t t = 0; t < left.size(); ++t)
    {
        ASSERT_EQ (out.samples[0][0][t], (float) left[t]) << t;
        ASSERT_EQ (out.samples[0][1][t], (float) right[t]) << t;
    }
    // The convolver gives its kernel back as retired and it is deleted here. kernel.release() then
    // keeps the unique_ptr from deleting it a second time.
    alone.releaseKernels();
    while (auto* k = alone.takeRetiredKernel())
        delete k;
    kernel.release();
    releaseAll (engine);
}

TEST (LinearPhaseCrossover, KernelsMustFitTheEngine)
{
    LinearPhaseCrossover engine;
    auto early = designLinearPhaseFir (1000.0, 48000.0);
    EXPECT_FALSE (engine.offerKernel (0, early.get())); // not prepared

    engine.prepare (48000.0, 512);
    // A kernel designed at 44100 Hz has the same length as one for 48000 Hz, so it can only be
    // refused because of its rate.
    auto otherRate = designLinearPhaseFir (1000.0, 44100.0); // same length, other rate
    auto otherLength = designLinearPhaseFir (1000.0, 96000.0);
    EXPECT_FALSE (engine.offerKernel (1, otherRate.get()));
    EXPECT_FALSE (engine.offerKernel (1, otherLength.get()));
    // A refused offer leaves the unit's recorded frequency at 0.
    EXPECT_EQ (engine.appliedFrequencies[1], 0.0);

    // A kernel designed before prepare is accepted now, because it fits the engine's rate and
    // length. It waits as the unit's pending kernel.
    ASSERT_TRUE (engine.offerKernel (1, early.get()));
    early.release();
    EXPECT_EQ (engine.appliedFrequencies[1], 1000.0);
    EXPECT_NE (engine.lowPass[1].getPendingKernel(), nullptr);

    // releaseKernels clears both the recorded frequency and the pending kernel, and hands the
    // kernel back through takeRetiredKernel.
    engine.releaseKernels();
    EXPECT_EQ (engine.appliedFrequencies[1], 0.0);
    EXPECT_EQ (engine.lowPass[1].getPendingKernel(), nullptr);
    auto* back = engine.takeRetiredKernel (1);
    EXPECT_NE (back, nullptr);
    delete back;

    // Preparing for another kernel length gives up the kernels that no longer fit.
    auto again = designLinearPhaseFir (1500.0, 48000.0);
    ASSERT_TRUE (engine.offerKernel (2, again.get()));
    again.release();
    // At 96000 Hz the kernel length becomes 32768, so unit 2's 16384-tap kernel is given up and
    // retired.
    engine.prepare (96000.0, 512);
    EXPECT_EQ (engine.appliedFrequencies[2], 0.0);
    EXPECT_EQ (engine.lowPass[2].getPendingKernel(), nullptr);
    back = engine.takeRetiredKernel (2);
    EXPECT_NE (back, nullptr);
    delete back;
}
