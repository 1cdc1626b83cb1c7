#include "engine/dsp/PartitionedConvolver.h"
#include "engine/dsp/Simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if ORVANTEL_X86_SIMD
 #include <immintrin.h>
#endif

namespace
{
void multiplyAccumulatePlain (double* __restrict sumRe, double* __restrict sumIm, const double* __restrict aRe,
                              const double* __restrict aIm, const double* __restrict bRe,
                              const double* __restrict bIm, int from, int count) noexcept
{
    for (int i = from; i < count; ++i)
    {
        sumRe[i] += aRe[i] * bRe[i] - aIm[i] * bIm[i];
        sumIm[i] += aRe[i] * bIm[i] + aIm[i] * bRe[i];
    }
}

#if ORVANTEL_X86_SIMD
// Four bins per register, each in the same arithmetic as the plain loop.
__attribute__ ((target ("avx"))) int multiplyAccumulateAvx (double* sumRe, double* sumIm, const double* aRe,
                                                            const double* aIm, const double* bRe,
                                                            const double* bIm, int count) noexcept
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m256d ar = _mm256_loadu_pd (aRe + i), ai = _mm256_loadu_pd (aIm + i);
        const __m256d br = _mm256_loadu_pd (bRe + i), bi = _mm256_loadu_pd (bIm + i);
        const __m256d re = _mm256_sub_pd (_mm256_mul_pd (ar, br), _mm256_mul_pd (ai, bi));
        const __m256d im = _mm256_add_pd (_mm256_mul_pd (ar, bi), _mm256_mul_pd (ai, br));
        _mm256_storeu_pd (sumRe + i, _mm256_add_pd (_mm256_loadu_pd (sumRe + i), re));
        _mm256_storeu_pd (sumIm + i, _mm256_add_pd (_mm256_loadu_pd (sumIm + i), im));
    }
    return i;
}
#endif

inline int ceilDiv (long long a, long long b) noexcept
{
    return (int) ((a + b - 1) / b);
}
} // namespace

void complexMultiplyAccumulate (double* sumRe, double* sumIm, const double* aRe, const double* aIm,
                                const double* bRe, const double* bIm, int count) noexcept
{
    int done = 0;
#if ORVANTEL_X86_SIMD
    if (cpuHasAvx())
        done = multiplyAccumulateAvx (sumRe, sumIm, aRe, aIm, bRe, bIm, count);
#endif
    multiplyAccumulatePlain (sumRe, sumIm, aRe, aIm, bRe, bIm, done, count);
}

//==============================================================================
void PartitionedConvolver::prepare (int kernelLength, int partitionSize, double sampleRate,
                                    ConvolutionSchedule schedule)
{
    ownInput.prepare (kernelLength, partitionSize, schedule);
    attach (ownInput, sampleRate);
}

void PartitionedConvolver::attach (ConvolutionInput& source, double sampleRate)
{
    input = &source;
    const int p = source.partitionSize;

    for (const Kernel* k : { currentKernel, fadingKernel, pendingKernel })
        if (k != nullptr && k->partitionSize != p)
        {
            releaseKernels();
            break;
        }

    crossfadeLength = std::max (1, (int) std::lround (sampleRate * 0.02));
    for (auto& acc : accumulators)
        for (int ch = 0; ch < 2; ++ch)
        {
            acc.sum[ch].assign ((size_t) (2 * p + 2), 0.0);
            for (auto* v : { &acc.tailNow[ch], &acc.tailNext[ch], &acc.headNow[ch], &acc.headNext[ch] })
                v->assign ((size_t) p, 0.0);
        }
    resetOutput();
}

void PartitionedConvolver::reset() noexcept
{
    if (input == &ownInput)
        ownInput.reset();
    resetOutput();
}

void PartitionedConvolver::resetOutput() noexcept
{
    // An accumulator is cleared when it is claimed again.
    for (auto& acc : accumulators)
    {
        acc.kernel = nullptr;
        acc.count = 0;
    }
}

//==============================================================================
bool PartitionedConvolver::offerKernel (Kernel* kernel) noexcept
{
    if (kernel == nullptr || kernel->partitionSize != input->partitionSize)
        return false;
    if (kernel == pendingKernel || (kernel == currentKernel && pendingKernel == nullptr))
        return true;
    if (! canTakeKernel())
        return false;

    Kernel* displaced = pendingKernel;
    pendingKernel = kernel;
    if (displaced != nullptr && displaced != currentKernel && displaced != fadingKernel)
    {
        detach (displaced);
        retire (displaced);
    }
    return true;
}

void PartitionedConvolver::releaseKernels()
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
        detach (k);
        if (! retireRing.push (k))
            delete k; // never the audio thread here
    }
}

void PartitionedConvolver::retire (Kernel* kernel) noexcept
{
    // offerKernel only takes a kernel while the ring has room for all it may give up, so this
    // push finds room.
    retireRing.push (kernel);
}

void PartitionedConvolver::detach (const Kernel* kernel) noexcept
{
    for (auto& acc : accumulators)
        if (acc.kernel == kernel)
        {
            acc.kernel = nullptr;
            acc.count = 0;
        }
}

//==============================================================================
PartitionedConvolver::Accumulator* PartitionedConvolver::findAccumulator (const Kernel* kernel) noexcept
{
    for (auto& acc : accumulators)
        if (acc.kernel == kernel)
            return &acc;
    return nullptr;
}

PartitionedConvolver::Accumulator& PartitionedConvolver::accumulatorFor (Kernel* kernel) noexcept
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
    empty (*claimed);
    // A kernel that plays without an output of its own (after a reset) plays silence, as the
    // history it would filter is silent.
    if (kernel == currentKernel || kernel == fadingKernel)
        for (int ch = 0; ch < 2; ++ch)
            for (auto* v : { &claimed->tailNow[ch], &claimed->tailNext[ch], &claimed->headNow[ch], &claimed->headNext[ch] })
                std::fill (v->begin(), v->end(), 0.0);
    return *claimed;
}

void PartitionedConvolver::empty (Accumulator& acc) noexcept
{
    acc.count = 0;
    acc.tailDone = acc.firstHalfDone = acc.secondHalfDone = false;
    for (auto& s : acc.sum)
        std::fill (s.begin(), s.end(), 0.0);
}

int PartitionedConvolver::productsPerChannel (const Kernel* kernel) const noexcept
{
    return std::min (input->partitionCount, kernel->partitionCount) - 1;
}

// Products number acc.count .. target - 1 for the next output partition: product q is channel
// q / j, kernel partition q mod j + 1, with the input spectrum that many partitions before the
// partition now being filled.
void PartitionedConvolver::accumulate (Kernel* kernel, Accumulator& acc, int target, int numChannels) noexcept
{
    if (acc.count >= target)
        return;
    input->ensureTail (numChannels);
    const int j = productsPerChannel (kernel);
    const int p = input->partitionSize;
    const int count = input->partitionCount;
    const int slotBase = (input->fdlIndex + 1) % count;
    while (acc.count < target)
    {
        const int q = acc.count;
        const int ch = q / j;
        const int f = q % j + 1;
        const double* h = kernel->partitionSpectrum (f);
        const double* x = input->spectrum (ch, ((slotBase - f) % count + count) % count);
        double* sum = acc.sum[ch].data();
        complexMultiplyAccumulate (sum, sum + p + 1, h, h + p + 1, x, x + p + 1, p + 1);
        ++acc.count;
    }
}

//==============================================================================
void PartitionedConvolver::process (double* channel0, double* channel1, int numSamples) noexcept
{
    const int c = channel1 != nullptr ? 2 : 1;
    int pos = 0;
    while (pos < numSamples)
    {
        const int d = std::min (input->partitionSize - input->fill, numSamples - pos);
        double* chunk[2] = { channel0 + pos, c > 1 ? channel1 + pos : nullptr };
        input->write (chunk, c, d);
        renderChunk (chunk, c, d);
        input->fill += d;
        if (input->fill == input->partitionSize)
        {
            input->fill = 0;
            processPartition (c);
        }
        pos += d;
    }
}

void PartitionedConvolver::renderChunk (double* const* output, int numChannels, int d) noexcept
{
    const int fill = input->fill, half = input->halfSize;

    // The second half of the partition plays what the first half's window gives: due now.
    if (spread() && fill < half && fill + d > half)
    {
        renderOutput (output, numChannels, 0, half - fill);
        schedule (numChannels, half - fill);
        renderOutput (output, numChannels, half - fill, d);
    }
    else
    {
        renderOutput (output, numChannels, 0, d);
    }

    if (crossfading)
    {
        crossfadePos += d;
        if (crossfadePos >= crossfadeLength)
        {
            crossfading = false;
            Kernel* old = fadingKernel;
            fadingKernel = nullptr;
            if (old != nullptr && old != currentKernel && old != pendingKernel)
            {
                detach (old);
                retire (old);
            }
        }
    }

    schedule (numChannels, d);

    // A pending kernel completes its sums within any whole partition.
    if (pendingKernel != nullptr)
    {
        auto& acc = accumulatorFor (pendingKernel);
        const int p = input->partitionSize;
        const int total = numChannels * productsPerChannel (pendingKernel);
        accumulate (pendingKernel, acc, std::min (acc.count + ceilDiv ((long long) d * total, std::max (1, p - 1)), total),
                    numChannels);
        const int end = fill + d;
        if (spread() && end >= input->at (tailTick()) && acc.count >= total)
            renderTail (pendingKernel, acc, numChannels);
        if (spread() && end >= input->at (secondHalfTick()))
            renderHalf (pendingKernel, acc, true, numChannels);
    }
}

// Output samples from .. to - 1 of the chunk: the playing kernel's, or the delayed input, faded
// from the kernel before it while a crossfade runs.
void PartitionedConvolver::renderOutput (double* const* output, int numChannels, int from, int to) noexcept
{
    const int fill = input->fill;
    const bool withHead = spread(); // the uniform schedule's whole output is in tailNow
    Accumulator* current = currentKernel != nullptr ? &accumulatorFor (currentKernel) : nullptr;
    Accumulator* fading = crossfading && fadingKernel != nullptr ? &accumulatorFor (fadingKernel) : nullptr;
    const auto played = [&] (const Accumulator& acc, int ch, int t) {
        const auto i = (size_t) (fill + t);
        return withHead ? acc.tailNow[ch][i] + acc.headNow[ch][i] : acc.tailNow[ch][i];
    };

    for (int ch = 0; ch < numChannels; ++ch)
    {
        double* out = output[ch];
        const double* delayed = input->delayedOut[ch].data();
        if (crossfading)
        {
            for (int t = from; t < to; ++t)
            {
                const double src = current != nullptr ? played (*current, ch, t) : delayed[t];
                const double other = fading != nullptr ? played (*fading, ch, t) : delayed[t];
                const double w = std::min ((double) (crossfadePos + t) / crossfadeLength, 1.0);
                out[t] = (1.0 - w) * other + w * src;
            }
        }
        else if (current != nullptr && ! withHead)
        {
            std::memmove (out + from, current->tailNow[ch].data() + fill + from, sizeof (double) * (size_t) (to - from));
        }
        else if (current != nullptr)
        {
            const double* tail = current->tailNow[ch].data() + fill;
            const double* head = current->headNow[ch].data() + fill;
            for (int t = from; t < to; ++t)
                out[t] = tail[t] + head[t];
        }
        else
        {
            std::memmove (out + from, delayed + from, sizeof (double) * (size_t) (to - from));
        }
    }
}

// The work of the playing kernels due by the end of the first numSamples samples of the chunk.
// Uniform: the later partitions' products spread over the partition in proportion to the samples
// received. Spread: the first half's window by the middle of the partition, the later partitions'
// products spread up to this unit's place for their inverse transform, the second half's window
// after it.
void PartitionedConvolver::schedule (int numChannels, int numSamples) noexcept
{
    const int end = input->fill + numSamples;
    input->advance (end, numChannels);

    const int productsFrom = input->at (3), tailAt = input->at (tailTick());
    Kernel* playing[2] = { currentKernel, crossfading && fadingKernel != currentKernel ? fadingKernel : nullptr };
    for (Kernel* k : playing)
    {
        if (k == nullptr)
            continue;
        auto& acc = accumulatorFor (k);
        if (! spread())
        {
            // The last chunk's share is left to the boundary (completeNext), after the adoption
            // check: a kernel offered again while it plays shares its sums with its pending self,
            // whose adoption waits for its own schedule.
            if (end < input->partitionSize)
                accumulate (k, acc, ceilDiv ((long long) numChannels * productsPerChannel (k) * end, input->partitionSize),
                            numChannels);
            continue;
        }
        if (end >= std::min (input->halfSize, input->at (firstHalfTick())))
            renderHalf (k, acc, false, numChannels);
        const int total = numChannels * productsPerChannel (k);
        if (end >= tailAt)
            renderTail (k, acc, numChannels);
        else if (end > productsFrom)
            accumulate (k, acc, ceilDiv ((long long) total * (end - productsFrom), tailAt - productsFrom), numChannels);
        if (end >= input->at (secondHalfTick()))
            renderHalf (k, acc, true, numChannels);
    }
}

// What the kernel's next output partition needs before the boundary: all of it but the
// boundary's own step when uniform, all of it when spread.
void PartitionedConvolver::completeNext (Kernel* kernel, Accumulator& acc, int numChannels) noexcept
{
    if (! spread())
    {
        accumulate (kernel, acc, numChannels * productsPerChannel (kernel), numChannels);
        return;
    }
    renderTail (kernel, acc, numChannels);
    renderHalf (kernel, acc, true, numChannels);
}

void PartitionedConvolver::beginPartition (int numChannels) noexcept
{
    // The pending kernel is adopted once its sums are complete; what it lacks of its output for
    // the coming partition is made now.
    if (! crossfading && pendingKernel != nullptr)
    {
        auto* acc = findAccumulator (pendingKernel);
        if (acc != nullptr && acc->count >= numChannels * productsPerChannel (pendingKernel))
        {
            completeNext (pendingKernel, *acc, numChannels);
            fadingKernel = currentKernel;
            currentKernel = pendingKernel;
            pendingKernel = nullptr;
            crossfading = true;
            crossfadePos = 0;
        }
    }

    // The playing kernels' places in the schedule all lie within the partition: in steady use
    // nothing is left here.
    for (Kernel* k : { currentKernel, crossfading ? fadingKernel : nullptr })
        if (k != nullptr)
            completeNext (k, accumulatorFor (k), numChannels);
}

void PartitionedConvolver::finishPartition (int numChannels) noexcept
{
    Accumulator* playing[2] = { currentKernel != nullptr ? &accumulatorFor (currentKernel) : nullptr,
                                crossfading && fadingKernel != nullptr ? &accumulatorFor (fadingKernel) : nullptr };
    if (playing[1] == playing[0])
        playing[1] = nullptr;
    for (auto* acc : playing)
        if (acc != nullptr)
        {
            if (! spread())
                renderAtBoundary (acc->kernel, *acc, numChannels);
            for (int ch = 0; ch < 2; ++ch)
            {
                std::swap (acc->tailNow[ch], acc->tailNext[ch]);
                std::swap (acc->headNow[ch], acc->headNext[ch]);
            }
            empty (*acc);
        }

    // Its partial sums were for the partition that is now the newest.
    if (pendingKernel != nullptr)
        empty (accumulatorFor (pendingKernel));
}

void PartitionedConvolver::processPartition (int numChannels) noexcept
{
    beginPartition (numChannels);
    input->endPartition (numChannels);
    finishPartition (numChannels);
}

// The uniform schedule's step at the boundary, the input's newest spectrum just taken: the
// kernel's first partition with it added to the later partitions' sums (complete by now), and the
// whole output partition transformed back.
void PartitionedConvolver::renderAtBoundary (Kernel* kernel, Accumulator& acc, int numChannels) noexcept
{
    const int p = input->partitionSize;
    const double* h = kernel->partitionSpectrum (0);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const double* x = input->spectrum (ch, input->fdlIndex);
        double* sum = acc.sum[ch].data();
        complexMultiplyAccumulate (sum, sum + p + 1, h, h + p + 1, x, x + p + 1, p + 1);
    }
    transformBack (acc.sum, numChannels, p, input->fft, acc.tailNext[0].data(), acc.tailNext[1].data());
}

// The later partitions' part of the next output partition: the remaining products, both channels
// in one inverse transform.
void PartitionedConvolver::renderTail (Kernel* kernel, Accumulator& acc, int numChannels) noexcept
{
    if (acc.tailDone)
        return;
    acc.tailDone = true;
    const int p = input->partitionSize;
    const int total = numChannels * productsPerChannel (kernel);
    if (total == 0)
    {
        for (auto& v : acc.tailNext)
            std::fill (v.begin(), v.end(), 0.0);
        return;
    }
    accumulate (kernel, acc, total, numChannels);

    transformBack (acc.sum, numChannels, p, input->fft, acc.tailNext[0].data(), acc.tailNext[1].data());
}

// The first partition's part of half an output partition: its two halves with the latest two
// half-partition windows. The first half's window (ending at the last boundary) plays in the
// second half of the partition now playing; the second half's in the first half of the next.
void PartitionedConvolver::renderHalf (Kernel* kernel, Accumulator& acc, bool second, int numChannels) noexcept
{
    bool& done = second ? acc.secondHalfDone : acc.firstHalfDone;
    if (done)
        return;
    done = true;
    input->ensureHead (second, numChannels);

    const int q = input->halfSize;
    const int newest = second ? input->secondHalfSlot() : ConvolutionInput::firstHalfSlot;
    const int earlier = second ? ConvolutionInput::firstHalfSlot : input->earlierHalfSlot();
    for (int ch = 0; ch < numChannels; ++ch)
    {
        double* sum = input->headSum[ch].data();
        std::fill (sum, sum + 2 * q + 2, 0.0);
        for (int h = 0; h < 2; ++h)
        {
            const double* g = kernel->headSpectrum (h);
            const double* x = input->headSpectrum (ch, h == 0 ? newest : earlier);
            complexMultiplyAccumulate (sum, sum + q + 1, g, g + q + 1, x, x + q + 1, q + 1);
        }
    }

    double* out[2] = { second ? acc.headNext[0].data() : acc.headNow[0].data() + q,
                       second ? acc.headNext[1].data() : acc.headNow[1].data() + q };
    transformBack (input->headSum, numChannels, q, input->headFft, out[0], out[1]);
}

// Sums of bins 0..half of one or two channels back to the time domain in one transform of
// 2 half points (A + iB, the upper bins from the conjugates), scaled; overlap-save keeps the
// second half of the result.
void PartitionedConvolver::transformBack (const std::vector<double>* sums, int numChannels, int half,
                                          const Fft& transform, double* out0, double* out1) noexcept
{
    // The transform's points as (real, imaginary) pairs of doubles, as std::complex lays them out.
    double* w = reinterpret_cast<double*> (input->work.data());
    const int n = 2 * half;
    const double* aRe = sums[0].data();
    const double* aIm = aRe + half + 1;
    if (numChannels > 1)
    {
        const double* bRe = sums[1].data();
        const double* bIm = bRe + half + 1;
        for (int k = 0; k <= half; ++k)
        {
            w[2 * k] = aRe[k] - bIm[k];
            w[2 * k + 1] = aIm[k] + bRe[k];
        }
        for (int k = 1; k < half; ++k)
        {
            w[2 * (n - k)] = aRe[k] + bIm[k];
            w[2 * (n - k) + 1] = bRe[k] - aIm[k];
        }
    }
    else
    {
        for (int k = 0; k <= half; ++k)
        {
            w[2 * k] = aRe[k];
            w[2 * k + 1] = aIm[k];
        }
        for (int k = 1; k < half; ++k)
        {
            w[2 * (n - k)] = aRe[k];
            w[2 * (n - k) + 1] = -aIm[k];
        }
    }
    transform.perform (input->work.data(), true);

    const double scale = 1.0 / n;
    const double* second = w + n;
    for (int i = 0; i < half; ++i)
    {
        out0[i] = second[2 * i] * scale;
        out1[i] = second[2 * i + 1] * scale;
    }
}
