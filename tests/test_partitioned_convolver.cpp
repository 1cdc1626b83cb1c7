// One partitioned convolver: delays, accuracy, channels, block sizes, kernel changes, and who
// owns each kernel.
#include "engine/dsp/FirDesign.h"
#include "engine/dsp/PartitionedConvolver.h"
#include "tests/helpers/Signals.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace
{
constexpr int L = 16384, P = 1024, M = L / 2;
constexpr double rate = 48000.0;

std::vector<double> randomVector (int n, unsigned seed, double scale = 1.0)
{
    return test::uniformNoise (n, seed, -scale, scale);
}

std::unique_ptr<LinearPhaseKernel> kernelFromTaps (const std::vector<double>& taps)
{
    return makeFirKernel (taps, P, rate);
}

std::unique_ptr<LinearPhaseKernel> impulseKernel (int index, double value = 1.0)
{
    std::vector<double> taps ((size_t) L, 0.0);
    taps[(size_t) index] = value;
    return kernelFromTaps (taps);
}

// Runs the convolver over two channels in blocks of blockSize; returns the outputs.
std::array<std::vector<double>, 2> run (PartitionedConvolver& conv, std::vector<double> left, std::vector<double> right,
                                        int blockSize)
{
    for (size_t pos = 0; pos < left.size(); pos += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, left.size() - pos);
        conv.process (left.data() + pos, right.empty() ? nullptr : right.data() + pos, n);
    }
    return { left, right };
}

// A convolver that has adopted kernel and finished fading to it, with a clean history.
void settle (PartitionedConvolver& conv, LinearPhaseKernel* kernel)
{
    conv.prepare (L, P, rate);
    ASSERT_TRUE (conv.offerKernel (kernel));
    std::vector<double> silence ((size_t) (3 * P + conv.getCrossfadeLength()), 0.0);
    conv.process (silence.data(), nullptr, (int) silence.size());
    ASSERT_EQ (conv.getCurrentKernel(), kernel);
    ASSERT_FALSE (conv.isCrossfading());
    conv.reset();
}

double directConvolution (const std::vector<double>& taps, const std::vector<double>& x, int t)
{
    double sum = 0.0;
    for (int i = 0; i < (int) taps.size(); ++i)
        if (t - P - i >= 0)
            sum += taps[(size_t) i] * x[(size_t) (t - P - i)];
    return sum;
}

// Frees whatever a convolver gives back.
void drain (PartitionedConvolver& conv)
{
    while (auto* k = conv.takeRetiredKernel())
        delete k;
}
} // namespace

TEST (PartitionedConvolver, SizesAtEachRate)
{
    struct Case
    {
        double rate;
        int length, partitionSize, latency, crossfade;
    };
    const Case cases[] = {
        { 44100.0, 16384, 1024, 9216, 882 },
        { 48000.0, 16384, 1024, 9216, 960 },
        { 96000.0, 32768, 2048, 18432, 1920 },
        { 192000.0, 65536, 4096, 36864, 3840 },
    };
    for (const auto& c : cases)
    {
        PartitionedConvolver conv;
        conv.prepare (c.length, c.partitionSize, c.rate);
        EXPECT_EQ (conv.getLatency(), c.latency) << c.rate;
        EXPECT_EQ (conv.getCrossfadeLength(), c.crossfade) << c.rate;
    }
}

TEST (PartitionedConvolver, SingleTapDelaysByPartitionPlusItsIndex)
{
    const auto left = randomVector (L + 3 * P, 1), right = randomVector (L + 3 * P, 2);
    for (int index : { 0, 1, P - 1, P, 5000, M, L - 1 })
    {
        auto kernel = impulseKernel (index);
        PartitionedConvolver conv;
        settle (conv, kernel.get());
        const auto out = run (conv, left, right, 512);
        const int delay = P + index;
        for (size_t t = 0; t < left.size(); ++t)
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto& in = ch == 0 ? left : right;
                const double expected = t >= (size_t) delay ? in[t - (size_t) delay] : 0.0;
                ASSERT_NEAR (out[(size_t) ch][t], expected, 1e-12) << "tap " << index << ", channel " << ch << ", t " << t;
            }
        conv.releaseKernels();
        drain (conv);
        kernel.release();
    }
}

TEST (PartitionedConvolver, RandomTapsMatchDirectConvolution)
{
    const auto taps = randomVector (L, 3, 1.0 / 128.0);
    auto kernel = kernelFromTaps (taps), monoKernel = kernelFromTaps (taps);
    const auto left = randomVector (L + 4 * P, 4), right = randomVector (L + 4 * P, 5);

    PartitionedConvolver stereo, mono;
    settle (stereo, kernel.get());
    settle (mono, monoKernel.get());
    const auto out = run (stereo, left, right, 512);
    const auto monoOut = run (mono, left, {}, 512);

    // Every 11th sample, and every sample around two partition boundaries.
    for (int t = 0; t < (int) left.size(); ++t)
    {
        if (t % 11 != 0 && std::abs (t % P - P / 2) < P / 2 - 4)
            continue;
        ASSERT_NEAR (out[0][(size_t) t], directConvolution (taps, left, t), 1e-6) << t;
        ASSERT_NEAR (out[1][(size_t) t], directConvolution (taps, right, t), 1e-6) << t;
        ASSERT_NEAR (monoOut[0][(size_t) t], out[0][(size_t) t], 1e-12) << t;
    }
    stereo.releaseKernels();
    mono.releaseKernels();
    drain (mono);
    drain (stereo);
    kernel.release();
    monoKernel.release();
}

TEST (PartitionedConvolver, ChannelsDoNotLeakIntoEachOther)
{
    auto kernel = kernelFromTaps (randomVector (L, 6, 1.0 / 128.0));
    PartitionedConvolver conv;
    settle (conv, kernel.get());
    const auto signal = randomVector (L + 2 * P, 7);
    const auto out = run (conv, signal, std::vector<double> (signal.size(), 0.0), 512);
    double largest = 0.0;
    for (double v : out[0])
        largest = std::max (largest, std::abs (v));
    EXPECT_GT (largest, 0.1);
    for (double v : out[1])
        ASSERT_LE (std::abs (v), 1e-12 * largest);
    conv.releaseKernels();
    drain (conv);
    kernel.release();
}

TEST (PartitionedConvolver, BlockSizesDoNotChangeTheOutput)
{
    const auto taps = randomVector (L, 8, 1.0 / 128.0);
    const auto left = randomVector (2 * L, 9), right = randomVector (2 * L, 10);

    auto outputFor = [&] (int blockSize) {
        PartitionedConvolver conv;
        conv.prepare (L, P, rate);
        EXPECT_TRUE (conv.offerKernel (kernelFromTaps (taps).release()));
        auto out = run (conv, left, right, blockSize);
        conv.releaseKernels();
        drain (conv);
        return out;
    };
    const auto reference = outputFor (512);
    for (int blockSize : { 1, 37, 1024, 4096 })
    {
        const auto out = outputFor (blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (size_t t = 0; t < left.size(); ++t)
                ASSERT_EQ (out[(size_t) ch][t], reference[(size_t) ch][t]) << "block " << blockSize << ", t " << t;
    }
}

TEST (PartitionedConvolver, NewKernelFadesInAfterOneOrTwoPartitions)
{
    // A steady input of 1 comes out delayed as 1; a kernel of zeros, offered in the middle of a
    // partition, is adopted at a later boundary and the output falls to 0 along a straight line.
    PartitionedConvolver conv;
    conv.prepare (L, P, rate);
    const int latency = conv.getLatency();
    const int offerAt = latency + P + 300;
    std::vector<double> ones ((size_t) offerAt, 1.0);
    conv.process (ones.data(), nullptr, offerAt);
    EXPECT_EQ (ones.back(), 1.0);

    auto zeros = kernelFromTaps (std::vector<double> ((size_t) L, 0.0));
    ASSERT_TRUE (conv.offerKernel (zeros.get()));
    EXPECT_EQ (conv.getPendingKernel(), zeros.get());

    std::vector<double> out ((size_t) (3 * P + 2000), 1.0);
    conv.process (out.data(), nullptr, (int) out.size());
    EXPECT_EQ (conv.getCurrentKernel(), zeros.get());

    // Adoption at the first boundary after a whole partition of products: here the second.
    const int adoptedAt = (offerAt / P + 2) * P - offerAt;
    const int fade = conv.getCrossfadeLength();
    for (int t = 0; t < (int) out.size(); ++t)
    {
        const double expected = t < adoptedAt ? 1.0 : 1.0 - std::min ((double) (t - adoptedAt) / fade, 1.0);
        ASSERT_NEAR (out[(size_t) t], expected, 1e-12) << t;
    }
    conv.releaseKernels();
    drain (conv);
    zeros.release();
}

TEST (PartitionedConvolver, OffersFollowTheLastKernel)
{
    auto first = impulseKernel (0), second = impulseKernel (1), other = impulseKernel (2);
    PartitionedConvolver conv;
    conv.prepare (L, P, rate);

    // Two offers in quick succession: the first goes back, the second is adopted.
    ASSERT_TRUE (conv.offerKernel (first.get()));
    ASSERT_TRUE (conv.offerKernel (second.get()));
    EXPECT_EQ (conv.takeRetiredKernel(), first.get());
    EXPECT_EQ (conv.takeRetiredKernel(), nullptr);
    std::vector<double> block ((size_t) (3 * P + conv.getCrossfadeLength()), 0.0);
    conv.process (block.data(), nullptr, (int) block.size());
    EXPECT_EQ (conv.getCurrentKernel(), second.get());

    // The current kernel again, with nothing pending: nothing changes.
    ASSERT_TRUE (conv.offerKernel (second.get()));
    EXPECT_EQ (conv.getPendingKernel(), nullptr);
    EXPECT_EQ (conv.takeRetiredKernel(), nullptr);

    // A kernel for other partitions is refused and stays with the caller.
    auto wrongSize = makeFirKernel (std::vector<double> ((size_t) L, 0.0), 2 * P, rate);
    EXPECT_FALSE (conv.offerKernel (wrongSize.get()));

    // While another kernel fades out the one it replaces goes back when the fade ends.
    ASSERT_TRUE (conv.offerKernel (other.get()));
    conv.process (block.data(), nullptr, (int) block.size());
    EXPECT_EQ (conv.getCurrentKernel(), other.get());
    EXPECT_EQ (conv.takeRetiredKernel(), second.get());

    conv.releaseKernels();
    EXPECT_EQ (conv.getCurrentKernel(), nullptr);
    EXPECT_EQ (conv.takeRetiredKernel(), other.get());
    EXPECT_EQ (conv.takeRetiredKernel(), nullptr);
    // All three are back with the test, which frees them.
}

TEST (PartitionedConvolver, EveryKernelHasOneOwner)
{
    const long created = LinearPhaseKernel::created.load(), freed = LinearPhaseKernel::freed.load();
    {
        PartitionedConvolver conv;
        conv.prepare (L, P, rate);
        auto taps = std::vector<double> ((size_t) L, 0.0);

        // Offers without anyone emptying the ring: the unit takes kernels while the ring has
        // room for everything it may give up, then refuses and the caller keeps them.
        int accepted = 0, refused = 0;
        for (int i = 0; i < 200; ++i)
        {
            auto kernel = kernelFromTaps (taps);
            if (conv.offerKernel (kernel.get()))
            {
                kernel.release();
                ++accepted;
            }
            else
            {
                ++refused;
            }
        }
        EXPECT_GT (accepted, 100);
        EXPECT_GT (refused, 0);
        EXPECT_FALSE (conv.canTakeKernel());

        // The same kernel in two roles goes back once.
        std::vector<double> block ((size_t) (3 * P), 0.0);
        conv.process (block.data(), nullptr, (int) block.size());
        auto* current = const_cast<LinearPhaseKernel*> (conv.getCurrentKernel());
        ASSERT_NE (current, nullptr);
        drain (conv);
        auto next = kernelFromTaps (taps);
        ASSERT_TRUE (conv.offerKernel (next.release()));
        conv.process (block.data(), nullptr, P + 100); // adopted at the boundary, fading since
        ASSERT_TRUE (conv.isCrossfading());
        ASSERT_EQ (conv.getFadingKernel(), current);
        ASSERT_TRUE (conv.offerKernel (current)); // pending and fading at once

        // Released with a full ring: what does not fit is deleted here, not lost.
        for (int i = 0; i < 200; ++i)
        {
            auto kernel = kernelFromTaps (taps);
            if (conv.offerKernel (kernel.get()))
                kernel.release();
        }
        ASSERT_FALSE (conv.canTakeKernel());
        const long freedBefore = LinearPhaseKernel::freed.load();
        conv.releaseKernels();
        EXPECT_GT (LinearPhaseKernel::freed.load(), freedBefore);
        drain (conv);
    }
    EXPECT_EQ (LinearPhaseKernel::created.load() - created, LinearPhaseKernel::freed.load() - freed);
}
