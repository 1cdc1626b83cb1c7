/*
 * Splits up to two channels into numBands bands with linear-phase crossovers, using several
 * low-pass convolvers and one delay-only convolver that all read one shared ConvolutionInput.
 * prepare sizes that input and binds every unit to it. offerKernel hands designed kernels to the
 * low-pass units and records their frequencies. process copies each block into double buffers and
 * feeds the shared input in chunks that stop at partition boundaries, letting every unit render
 * each chunk. At a boundary it runs the units' begin step, then the input's transform, then their
 * finish step, and finally forms the bands from differences of neighbouring low-pass outputs.
 */
#include "engine/dsp/LinearPhaseCrossover.h"

#include <algorithm>

LinearPhaseCrossover::LinearPhaseCrossover()
{
    // The units' transforms fall at different places in the partition.
    for (int u = 0; u < maxCrossovers; ++u)
        lowPass[u].stagger = u;
}

void LinearPhaseCrossover::prepare (double rate, int blockSize)
{
    prepare (rate, blockSize, convolutionScheduleFor (rate));
}

void LinearPhaseCrossover::prepare (double rate, int blockSize, ConvolutionSchedule schedule)
{
    // Kernel length and partition size scale with the rate factor: at 48000 Hz this gives 16384
    // taps in partitions of 1024, at 96000 Hz 32768 taps in partitions of 2048.
    const int r = linearPhaseRateFactor (rate);
    // On the first prepare kernelLength is 0, so there are no held kernels to release.
    if (kernelLength != 0 && kernelLength != 16384 * r)
        releaseKernels(); // kernels of another length no longer fit the units
    sampleRate = rate;
    maxBlockSize = std::max (1, blockSize);
    kernelLength = 16384 * r;

    input.prepare (kernelLength, 1024 * r, schedule);
    for (auto& unit : lowPass)
        unit.attach (input, rate);
    delayUnit.attach (input, rate);
    // The latency comes from the shared input alone, since every unit attaches to it.
    latency = input.latency;

    for (int ch = 0; ch < 2; ++ch)
    {
        inputBuffers[ch].assign ((size_t) maxBlockSize, 0.0);
        delayBuffers[ch].assign ((size_t) maxBlockSize, 0.0);
        for (auto& unit : lowBuffers)
            unit[ch].assign ((size_t) maxBlockSize, 0.0);
    }
}

void LinearPhaseCrossover::releaseKernels()
{
    for (auto& unit : lowPass)
        unit.releaseKernels();
    std::fill (std::begin (appliedFrequencies), std::end (appliedFrequencies), 0.0);
}

void LinearPhaseCrossover::reset() noexcept
{
    input.reset();
    for (auto& unit : lowPass)
        unit.reset();
    delayUnit.reset();
}

bool LinearPhaseCrossover::offerKernel (int unit, Kernel* kernel) noexcept
{
    // Rejects any kernel before the first prepare, and any designed for another length or rate;
    // the frequency is recorded only once the unit itself accepts the kernel.
    if (kernelLength == 0 || kernel == nullptr || kernel->length != kernelLength || kernel->sampleRate != sampleRate)
        return false;
    if (! lowPass[unit].offerKernel (kernel))
        return false;
    appliedFrequencies[unit] = kernel->frequency;
    return true;
}

bool LinearPhaseCrossover::appliesFrequencies (const double* frequencies, int count) const noexcept
{
    // This is an exact comparison, and count must not exceed the size of appliedFrequencies.
    for (int i = 0; i < count; ++i)
        if (appliedFrequencies[i] != frequencies[i])
            return false;
    return true;
}

void LinearPhaseCrossover::process (const float* const* in, int numChannels, int numSamples, int numBands,
                                    float* const* const* bands) noexcept
{
    // Before prepare, the band outputs are left untouched.
    if (maxBlockSize == 0)
        return;
    const int c = std::min (numChannels, 2);
    const int n = std::clamp (numBands, minBands, maxBands);

    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        const int length = std::min (maxBlockSize, numSamples - start);
        for (int ch = 0; ch < c; ++ch)
            std::copy (in[ch] + start, in[ch] + start + length, inputBuffers[ch].data());

        // Every unit runs whatever the band count, in steps that end at partition boundaries;
        // the input is written and transformed once for all of them (at the boundary, or with
        // the spread schedule at their places in the partition as the units ask for them).
        for (int pos = 0; pos < length;)
        {
            // d stops at the next partition boundary: with fill at 1000 of 1024 and 100 samples
            // left, d is 24.
            const int d = std::min (input.partitionSize - input.fill, length - pos);
            const double* chunk[2] = { inputBuffers[0].data() + pos, inputBuffers[1].data() + pos };
            input.write (chunk, c, d);
            for (int u = 0; u < maxCrossovers; ++u)
            {
                double* out[2] = { lowBuffers[u][0].data() + pos, lowBuffers[u][1].data() + pos };
                lowPass[u].renderChunk (out, c, d);
            }
            double* delayed[2] = { delayBuffers[0].data() + pos, delayBuffers[1].data() + pos };
            delayUnit.renderChunk (delayed, c, d);

            // fill advances only after rendering, because renderChunk reads the position at which
            // the chunk started.
            input.fill += d;
            if (input.fill == input.partitionSize)
            {
                input.fill = 0;
                // The begin step runs before the input's transform and the finish step after it,
                // because adoption and sum completion need the old spectra while the uniform
                // boundary step needs the newest one.
                for (auto& unit : lowPass)
                    unit.beginPartition (c);
                delayUnit.beginPartition (c);
                input.endPartition (c);
                for (auto& unit : lowPass)
                    unit.finishPartition (c);
                delayUnit.finishPartition (c);
            }
            pos += d;
        }

        for (int ch = 0; ch < c; ++ch)
        {
            const double* below = nullptr;
            for (int b = 0; b < n; ++b)
            {
                // With three bands this gives low0, low1 minus low0, and delayed minus low1, so
                // the bands sum to the delayed input.
                const double* upper = b < n - 1 ? lowBuffers[b][ch].data() : delayBuffers[ch].data();
                float* out = bands[b][ch] + start;
                for (int k = 0; k < length; ++k)
                    out[k] = (float) (upper[k] - (below != nullptr ? below[k] : 0.0));
                below = upper;
            }
        }
    }
}
