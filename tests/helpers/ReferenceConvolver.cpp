/*
 * Convolves one or two channels with a partitioned kernel by overlap-save. process splits each
 * call at partition boundaries. ReferenceInput takes the samples into the current block and a dry
 * delay line, and at each boundary transforms the previous and current blocks of both channels in
 * one complex FFT into a ring of spectrum slots. Between boundaries the convolver accumulates
 * kernel partitions 1 and up against older slots. At a boundary it adds partition 0 against the
 * newest slot, transforms back and keeps the second half as the next output partition. Offered
 * kernels wait as pending, then replace the current one by a crossfade.
 */
#include "tests/helpers/ReferenceConvolver.h"
#include "engine/dsp/PartitionedConvolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace test
{
namespace
{
// Rounds a / b up for non-negative a and positive b, e.g. 7 / 4 gives 2; the wide types keep the
// products that callers pass from overflowing.
inline int ceilDiv (long long a, long long b) noexcept
{
    return (int) ((a + b - 1) / b);
}
} // namespace

void ReferenceInput::prepare (int kernelLength, int size)
{
    partitionSize = size;
    // E.g. a 1024-tap kernel in 256-sample partitions gives 4 partitions, and a dry latency of 256
    // + 512 = 768 samples: one partition plus half the kernel length.
    partitionCount = (kernelLength + size - 1) / size;
    latency = size + kernelLength / 2;
    fft.setSize (2 * size);
    work.assign ((size_t) (2 * size), {});
    for (int ch = 0; ch < 2; ++ch)
    {
        inputBlock[ch].assign ((size_t) size, 0.0);
        previousBlock[ch].assign ((size_t) size, 0.0);
        delayedOut[ch].assign ((size_t) size, 0.0);
        delayLine[ch].assign ((size_t) latency, 0.0);
        // Each slot holds one spectrum of p + 1 bins: p + 1 real parts, then p + 1 imaginary
        // parts.
        fdl[ch].assign ((size_t) partitionCount * (size_t) (2 * size + 2), 0.0);
    }
    reset();
}

void ReferenceInput::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
        for (auto* v : { &inputBlock[ch], &previousBlock[ch], &delayLine[ch], &fdl[ch] })
            std::fill (v->begin(), v->end(), 0.0);
    fill = 0;
    fdlIndex = 0;
    delayPos = 0;
}

void ReferenceInput::write (const double* const* chunk, int numChannels, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        // numSamples never runs past the end of the block, because process cuts chunks at size -
        // fill.
        std::memcpy (inputBlock[ch].data() + fill, chunk[ch], sizeof (double) * (size_t) numSamples);

        // Through the delay line in pieces that stop at its end: read what leaves, write what enters.
        double* line = delayLine[ch].data();
        int pos = delayPos, done = 0;
        while (done < numSamples)
        {
            // E.g. latency 768, position 700 and 100 samples: 68 samples up to the end of the
            // line, then 32 from its start.
            const int piece = std::min (numSamples - done, latency - pos);
            std::memcpy (delayedOut[ch].data() + done, line + pos, sizeof (double) * (size_t) piece);
            std::memcpy (line + pos, chunk[ch] + done, sizeof (double) * (size_t) piece);
            done += piece;
            pos = (pos + piece) % latency;
        }
    }
    // Advanced once, after all channels, because each channel starts from the same position.
    delayPos = (delayPos + numSamples) % latency;
}

void ReferenceInput::transform (int numChannels) noexcept
{
    const int p = partitionSize;
    // The newest spectrum goes into the slot after the last one, so slot fdlIndex - f holds the
    // spectrum from f boundaries back.
    fdlIndex = (fdlIndex + 1) % partitionCount;

    const bool stereo = numChannels > 1;
    for (int i = 0; i < p; ++i)
    {
        // A 2P window of the previous block followed by the current one, with channel 0 as the
        // real part and channel 1 as the imaginary part.
        work[(size_t) i] = { previousBlock[0][(size_t) i], stereo ? previousBlock[1][(size_t) i] : 0.0 };
        work[(size_t) (p + i)] = { inputBlock[0][(size_t) i], stereo ? inputBlock[1][(size_t) i] : 0.0 };
    }
    fft.perform (work.data(), false);

    // Two real signals from one complex transform: X[k] and the conjugate of X[2P - k].
    double* re0 = fdl[0].data() + (size_t) fdlIndex * (size_t) (2 * p + 2);
    double* im0 = re0 + p + 1;
    if (stereo)
    {
        double* re1 = fdl[1].data() + (size_t) fdlIndex * (size_t) (2 * p + 2);
        double* im1 = re1 + p + 1;
        for (int k = 0; k <= p; ++k)
        {
            const auto x = work[(size_t) k];
            // At k = 0 the index wraps to 0 itself; only bins 0..P are kept, since the rest of a
            // real signal's spectrum mirrors them.
            const auto y = work[(size_t) ((2 * p - k) % (2 * p))];
            re0[k] = (x.real() + y.real()) * 0.5;
            im0[k] = (x.imag() - y.imag()) * 0.5;
            re1[k] = (x.imag() + y.imag()) * 0.5;
            im1[k] = (y.real() - x.real()) * 0.5;
        }
    }
    else
    {
        // With the imaginary input at zero, the transform is already channel 0's spectrum.
        for (int k = 0; k <= p; ++k)
        {
            re0[k] = work[(size_t) k].real();
            im0[k] = work[(size_t) k].imag();
        }
    }

    // The block just written becomes the previous one; the other block is overwritten by the next
    // writes.
    for (int ch = 0; ch < 2; ++ch)
        std::swap (inputBlock[ch], previousBlock[ch]);
}

//==============================================================================
void ReferenceConvolver::prepare (int kernelLength, int partitionSize, double sampleRate)
{
    ownInput.prepare (kernelLength, partitionSize);
    attach (ownInput, sampleRate);
}

void ReferenceConvolver::attach (ReferenceInput& source, double sampleRate)
{
    input = &source;
    const int p = source.partitionSize;

    // Kernels built for another partition size cannot pair with this input's slots, so all of them
    // are released.
    for (const Kernel* k : { currentKernel, fadingKernel, pendingKernel })
        if (k != nullptr && k->partitionSize != p)
        {
            releaseKernels();
            break;
        }

    // A 20 ms fade of at least one sample: 960 samples at 48 kHz.
    crossfadeLength = std::max (1, (int) std::lround (sampleRate * 0.02));
    for (int ch = 0; ch < 2; ++ch)
    {
        outputCurrent[ch].assign ((size_t) p, 0.0);
        outputPrevious[ch].assign ((size_t) p, 0.0);
    }
    for (auto& acc : accumulators)
        for (auto& s : acc.sum)
            s.assign ((size_t) (2 * p + 2), 0.0);
    resetOutput();
}

void ReferenceConvolver::reset() noexcept
{
    // An input that is not its own is left as it is; only the outputs are cleared.
    if (input == &ownInput)
        ownInput.reset();
    resetOutput();
}

void ReferenceConvolver::resetOutput() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        std::fill (outputCurrent[ch].begin(), outputCurrent[ch].end(), 0.0);
        std::fill (outputPrevious[ch].begin(), outputPrevious[ch].end(), 0.0);
    }
    // An accumulator's sums are cleared when it is claimed again.
    for (auto& acc : accumulators)
    {
        acc.kernel = nullptr;
        acc.count = 0;
    }
}

//==============================================================================
bool ReferenceConvolver::offerKernel (Kernel* kernel) noexcept
{
    if (kernel == nullptr || kernel->partitionSize != input->partitionSize)
        return false;
    // Offering what is already pending, or the current kernel with nothing pending, changes
    // nothing.
    if (kernel == pendingKernel || (kernel == currentKernel && pendingKernel == nullptr))
        return true;
    if (! canTakeKernel())
        return false;

    Kernel* displaced = pendingKernel;
    pendingKernel = kernel;
    // The replaced pending kernel is retired only when it holds no other role.
    if (displaced != nullptr && displaced != currentKernel && displaced != fadingKernel)
    {
        detach (displaced);
        retire (displaced);
    }
    return true;
}

void ReferenceConvolver::releaseKernels()
{
    Kernel* taken[3] = { pendingKernel, currentKernel, fadingKernel };
    pendingKernel = currentKernel = fadingKernel = nullptr;
    crossfading = false;
    crossfadePos = 0;

    for (int i = 0; i < 3; ++i)
    {
        Kernel* k = taken[i];
        // The same kernel can fill two of the roles; it goes once.
        if (k == nullptr || (i > 0 && k == taken[0]) || (i > 1 && k == taken[1]))
            continue;
        // Its accumulator is freed so that its sums are never added into another kernel's.
        detach (k);
        retireRing.push (k); // the test that offered it frees it
    }
}

void ReferenceConvolver::retire (Kernel* kernel) noexcept
{
    // offerKernel only takes a kernel while the ring has room for all it may give up, so this
    // push finds room.
    retireRing.push (kernel);
}

void ReferenceConvolver::detach (const Kernel* kernel) noexcept
{
    for (auto& acc : accumulators)
        if (acc.kernel == kernel)
        {
            acc.kernel = nullptr;
            acc.count = 0;
        }
}

//==============================================================================
ReferenceConvolver::Accumulator* ReferenceConvolver::findAccumulator (const Kernel* kernel) noexcept
{
    for (auto& acc : accumulators)
        if (acc.kernel == kernel)
            return &acc;
    return nullptr;
}

ReferenceConvolver::Accumulator& ReferenceConvolver::accumulatorFor (Kernel* kernel) noexcept
{
    if (auto* acc = findAccumulator (kernel))
        return *acc;

    // Three accumulators for at most three kernels: one is always free.
    Accumulator* claimed = &accumulators[0];
    for (auto& acc : accumulators)
        if (acc.kernel == nullptr
            || (acc.kernel != currentKernel && acc.kernel != fadingKernel && acc.kernel != pendingKernel))
        {
            claimed = &acc;
            break;
        }
    claimed->kernel = kernel;
    claimed->count = 0;
    for (auto& s : claimed->sum)
        std::fill (s.begin(), s.end(), 0.0);
    return *claimed;
}

int ReferenceConvolver::productsPerChannel (const Kernel* kernel) const noexcept
{
    // Partition 0 is multiplied at the boundary, so the products here cover partitions 1 up to the
    // shorter count less one: 4 input and 4 kernel partitions give 3 per channel.
    return std::min (input->partitionCount, kernel->partitionCount) - 1;
}

// Products number acc.count .. target - 1: product q is channel q / j, kernel partition
// q mod j + 1, with the input spectrum that many slots before slotBase.
void ReferenceConvolver::accumulate (Kernel* kernel, Accumulator& acc, int target, int slotBase) noexcept
{
    const int j = productsPerChannel (kernel);
    const int p = input->partitionSize;
    const int count = input->partitionCount;
    while (acc.count < target)
    {
        const int q = acc.count;
        // E.g. with j = 3, q 0..2 are channel 0 with partitions 1..3, and q 3..5 are channel 1
        // with the same partitions.
        const int ch = q / j;
        const int f = q % j + 1;
        const double* h = kernel->partitionSpectrum (f);
        // The double modulo keeps the slot non-negative: slotBase 0, f 1 and count 4 give slot 3.
        const double* x = input->spectrum (ch, ((slotBase - f) % count + count) % count);
        double* sum = acc.sum[ch].data();
        complexMultiplyAccumulate (sum, sum + p + 1, h, h + p + 1, x, x + p + 1, p + 1);
        ++acc.count;
    }
}

void ReferenceConvolver::accumulateTail (Kernel* kernel, Accumulator& acc, int numChannels) noexcept
{
    // Whatever products the partition left undone are finished here, against the newest slot.
    accumulate (kernel, acc, numChannels * productsPerChannel (kernel), input->fdlIndex);
}

//==============================================================================
void ReferenceConvolver::process (double* channel0, double* channel1, int numSamples) noexcept
{
    const int c = channel1 != nullptr ? 2 : 1;
    int pos = 0;
    while (pos < numSamples)
    {
        // Chunks end at partition boundaries: with P = 256, fill 200 and 100 samples, 56 samples
        // close the partition and 44 start the next one.
        const int d = std::min (input->partitionSize - input->fill, numSamples - pos);
        double* chunk[2] = { channel0 + pos, c > 1 ? channel1 + pos : nullptr };
        // The input is taken before renderChunk writes output over the same samples; this step
        // also fills the delayed dry samples that renderChunk may read.
        input->write (chunk, c, d);
        renderChunk (chunk, c, d);
        // fill advances only after rendering, which reads the output partition at the chunk's
        // start offset.
        input->fill += d;
        if (input->fill == input->partitionSize)
        {
            input->fill = 0;
            processPartition (c);
        }
        pos += d;
    }
}

void ReferenceConvolver::renderChunk (double* const* output, int numChannels, int d) noexcept
{
    const int p = input->partitionSize;
    const int fill = input->fill;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        double* out = output[ch];
        // With no current kernel, the dry signal delayed by the input's latency is played.
        const double* src = currentKernel != nullptr ? outputCurrent[ch].data() + fill : input->delayedOut[ch].data();
        if (crossfading)
        {
            const double* other = fadingKernel != nullptr ? outputPrevious[ch].data() + fill
                                                          : input->delayedOut[ch].data();
            for (int t = 0; t < d; ++t)
            {
                // A linear ramp: with crossfadeLength 960 and crossfadePos 480 the chunk starts at
                // w = 0.5, and w stays at 1 past the end of the fade.
                const double w = std::min ((double) (crossfadePos + t) / crossfadeLength, 1.0);
                out[t] = (1.0 - w) * other[t] + w * src[t];
            }
        }
        else
        {
            std::memmove (out, src, sizeof (double) * (size_t) d);
        }
    }

    if (crossfading)
    {
        crossfadePos += d;
        if (crossfadePos >= crossfadeLength)
        {
            crossfading = false;
            // The faded-out kernel is retired unless it also holds the current or pending role.
            Kernel* old = fadingKernel;
            fadingKernel = nullptr;
            if (old != nullptr && old != currentKernel && old != pendingKernel)
            {
                detach (old);
                retire (old);
            }
        }
    }

    // Products with older input spectra, spread over the partition in proportion to the
    // samples received; the rest falls on the boundary.
    const int next = (input->fdlIndex + 1) % input->partitionCount;
    // This runs only before the boundary, where renderKernel finishes the products. E.g. stereo, j
    // = 3, P = 256 and fill + d = 128: ceil(6 × 128 / 256) = 3 products are done by now.
    if (fill + d < p)
        for (Kernel* k : { currentKernel, crossfading ? fadingKernel : nullptr })
        {
            if (k == nullptr)
                continue;
            const int j = productsPerChannel (k);
            if (j >= 1)
                accumulate (k, accumulatorFor (k), ceilDiv ((long long) numChannels * j * (fill + d), p), next);
        }

    // A pending kernel completes its sums within any whole partition.
    if (pendingKernel != nullptr)
    {
        auto& acc = accumulatorFor (pendingKernel);
        const int total = numChannels * productsPerChannel (pendingKernel);
        // E.g. total 6 and P = 256: a 64-sample chunk adds ceil(384 / 255) = 2 products, and over
        // a whole partition the chunks add at least total.
        accumulate (pendingKernel, acc, std::min (acc.count + ceilDiv ((long long) d * total, std::max (1, p - 1)), total), next);
    }
}

void ReferenceConvolver::beginPartition (int numChannels) noexcept
{
    // No adoption during a fade: a pending kernel waits until the current crossfade ends.
    if (crossfading || pendingKernel == nullptr)
        return;
    const auto* acc = findAccumulator (pendingKernel);
    // Adopted only when all its older-spectrum products are done; they were taken against the slot
    // that the coming transform fills, so they stay valid after it.
    if (acc != nullptr && acc->count >= numChannels * productsPerChannel (pendingKernel))
    {
        // The outgoing kernel keeps rendering as the fading one, and the fade restarts at 0.
        fadingKernel = currentKernel;
        currentKernel = pendingKernel;
        pendingKernel = nullptr;
        crossfading = true;
        crossfadePos = 0;
    }
}

void ReferenceConvolver::finishPartition (int numChannels) noexcept
{
    if (currentKernel != nullptr)
        renderKernel (currentKernel, outputCurrent, numChannels);
    if (crossfading && fadingKernel != nullptr)
        renderKernel (fadingKernel, outputPrevious, numChannels);
    if (pendingKernel != nullptr)
    {
        // Its partial sums were for the slot that is now the newest.
        auto& acc = accumulatorFor (pendingKernel);
        // A pending kernel not adopted here starts over, so it must gather all its products within
        // one whole partition.
        acc.count = 0;
        for (auto& s : acc.sum)
            std::fill (s.begin(), s.end(), 0.0);
    }
}

void ReferenceConvolver::processPartition (int numChannels) noexcept
{
    // Adoption is decided before the transform advances fdlIndex, and rendering comes after it, so
    // partition 0 meets the newest spectrum.
    beginPartition (numChannels);
    input->transform (numChannels);
    finishPartition (numChannels);
}

void ReferenceConvolver::renderKernel (Kernel* kernel, std::vector<double>* output, int numChannels) noexcept
{
    const int p = input->partitionSize;
    auto& acc = accumulatorFor (kernel);
    // Right after adoption this is the accumulator the pending kernel filled, so nothing remains
    // to add here.
    accumulateTail (kernel, acc, numChannels);

    const double* h = kernel->partitionSpectrum (0);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const double* x = input->spectrum (ch, input->fdlIndex);
        double* sum = acc.sum[ch].data();
        complexMultiplyAccumulate (sum, sum + p + 1, h, h + p + 1, x, x + p + 1, p + 1);
    }

    // Both channels in one inverse transform: A + iB, with the upper bins from the conjugates.
    auto& work = input->work;
    const double* aRe = acc.sum[0].data();
    const double* aIm = aRe + p + 1;
    const double* bRe = numChannels > 1 ? acc.sum[1].data() : nullptr;
    const double* bIm = numChannels > 1 ? bRe + p + 1 : nullptr;
    for (int k = 0; k <= p; ++k)
    {
        const double br = bRe != nullptr ? bRe[k] : 0.0;
        const double bi = bIm != nullptr ? bIm[k] : 0.0;
        // Bin 2P - k of a + ib is conj(A) + i conj(B); bins 0 and P are their own mirrors, so each
        // is written once.
        work[(size_t) k] = { aRe[k] - bi, aIm[k] + br };
        if (k > 0 && k < p)
            work[(size_t) (2 * p - k)] = { aRe[k] + bi, br - aIm[k] };
    }
    input->fft.perform (work.data(), true);

    // Overlap-save: the second half is the new output partition.
    const double scale = 1.0 / (2 * p);
    for (int i = 0; i < p; ++i)
    {
        const auto v = work[(size_t) (p + i)];
        output[0][(size_t) i] = v.real() * scale;
        // Channel 0 comes from the real part and channel 1 from the imaginary part; in mono the
        // imaginary part carries no signal.
        output[1][(size_t) i] = v.imag() * scale;
    }

    // The sums start empty for the next partition.
    acc.count = 0;
    for (auto& s : acc.sum)
        std::fill (s.begin(), s.end(), 0.0);
}
}
