/*
 * Keeps the input's spectra for a partitioned convolution. write stores each chunk in inputBlock
 * and runs it through a delay line of latency samples; advance makes the spectra due at the
 * current position in the partition; endPartition rotates the three blocks and moves to the next
 * slot of fdl, which keeps one two-block spectrum per kernel partition, while headFdl keeps
 * half-size spectra. Each spectrum is made at most once per partition, under its done flag.
 */
#include "engine/dsp/ConvolutionInput.h"

#include <algorithm>
#include <cstring>

namespace
{
// Where the input's own transforms fall in a partition, in ticks (ConvolutionInput::at).
constexpr int firstHalfTick = 1, tailTick = 3, secondHalfTick = 33;
} // namespace

void ConvolutionInput::prepare (int kernelLength, int size, ConvolutionSchedule newSchedule)
{
    schedule = newSchedule;
    partitionSize = size;
    halfSize = size / 2;
    // For kernelLength 1000 and size 256: partitionCount is 4 (1000 / 256 rounded up) and latency
    // is 256 + 500 = 756.
    partitionCount = (kernelLength + size - 1) / size;
    latency = size + kernelLength / 2;
    fft.setSize (2 * size);
    headFft.setSize (size);
    work.assign ((size_t) (2 * size), {});
    for (int ch = 0; ch < 2; ++ch)
    {
        inputBlock[ch].assign ((size_t) size, 0.0);
        previousBlock[ch].assign ((size_t) size, 0.0);
        olderBlock[ch].assign ((size_t) size, 0.0);
        delayedOut[ch].assign ((size_t) size, 0.0);
        delayLine[ch].assign ((size_t) latency, 0.0);
        // A spectrum keeps bins 0 to half, real parts then imaginary parts: 2 * size + 2 doubles
        // for a full window, size + 2 for a head window.
        fdl[ch].assign ((size_t) partitionCount * (size_t) (2 * size + 2), 0.0);
        headFdl[ch].assign ((size_t) (3 * (size + 2)), 0.0);
        headSum[ch].assign ((size_t) (size + 2), 0.0);
    }
    reset();
}

void ConvolutionInput::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
        for (auto* v : { &inputBlock[ch], &previousBlock[ch], &olderBlock[ch], &delayLine[ch], &fdl[ch], &headFdl[ch] })
            std::fill (v->begin(), v->end(), 0.0);
    fill = 0;
    fdlIndex = 0;
    delayPos = 0;
    headParity = 0;
    // The spectra of a silent history are zero: nothing is due before the middle of the partition.
    tailDone = true;
    headFirstDone = true;
    headSecondDone = false;
}

void ConvolutionInput::write (const double* const* chunk, int numChannels, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        std::memcpy (inputBlock[ch].data() + fill, chunk[ch], sizeof (double) * (size_t) numSamples);

        // Through the delay line in pieces that stop at its end: read what leaves, write what enters.
        double* line = delayLine[ch].data();
        // Each channel starts from the same delayPos, which moves once after all channels;
        // delayedOut then holds the input of latency samples earlier.
        int pos = delayPos, done = 0;
        while (done < numSamples)
        {
            // With latency 5, delayPos 3 and 4 samples: a piece of 2 at positions 3 and 4, then 2
            // at positions 0 and 1, leaving delayPos at 2.
            const int piece = std::min (numSamples - done, latency - pos);
            std::memcpy (delayedOut[ch].data() + done, line + pos, sizeof (double) * (size_t) piece);
            std::memcpy (line + pos, chunk[ch] + done, sizeof (double) * (size_t) piece);
            done += piece;
            pos = (pos + piece) % latency;
        }
    }
    delayPos = (delayPos + numSamples) % latency;
}

void ConvolutionInput::advance (int position, int numChannels) noexcept
{
    // The uniform schedule makes its only spectrum in endPartition.
    if (schedule == ConvolutionSchedule::uniform)
        return;
    if (position >= at (firstHalfTick))
        ensureHead (false, numChannels);
    if (position >= at (tailTick))
        ensureTail (numChannels);
    // The second head window reads the first halfSize samples of inputBlock, so the position has
    // to reach halfSize as well.
    if (position >= std::max (halfSize, at (secondHalfTick)))
        ensureHead (true, numChannels);
}

void ConvolutionInput::ensureTail (int numChannels) noexcept
{
    if (tailDone)
        return;
    // Set before the work and cleared only by endPartition, so whichever call comes first makes
    // the partition's tail spectrum, once.
    tailDone = true;
    const double* first[2] = { olderBlock[0].data(), olderBlock[1].data() };
    const double* second[2] = { previousBlock[0].data(), previousBlock[1].data() };
    // The window is the two blocks before the current one, oldest first; its spectrum fills slot
    // fdlIndex of the history.
    double* destination[2] = { fdl[0].data() + (size_t) fdlIndex * (size_t) (2 * partitionSize + 2),
                               fdl[1].data() + (size_t) fdlIndex * (size_t) (2 * partitionSize + 2) };
    transformWindow (first, second, partitionSize, fft, destination, numChannels);
}

void ConvolutionInput::ensureHead (bool second, int numChannels) noexcept
{
    // The first half's window comes first: the second half's does not replace what it needs.
    if (! headFirstDone)
    {
        headFirstDone = true;
        const double* a[2] = { previousBlock[0].data(), previousBlock[1].data() };
        const double* b[2] = { previousBlock[0].data() + halfSize, previousBlock[1].data() + halfSize };
        double* destination[2] = { headFdl[0].data() + (size_t) firstHalfSlot * (size_t) (partitionSize + 2),
                                   headFdl[1].data() + (size_t) firstHalfSlot * (size_t) (partitionSize + 2) };
        transformWindow (a, b, halfSize, headFft, destination, numChannels);
    }
    if (second && ! headSecondDone)
    {
        headSecondDone = true;
        const double* a[2] = { previousBlock[0].data() + halfSize, previousBlock[1].data() + halfSize };
        const double* b[2] = { inputBlock[0].data(), inputBlock[1].data() };
        double* destination[2] = { headFdl[0].data() + (size_t) secondHalfSlot() * (size_t) (partitionSize + 2),
                                   headFdl[1].data() + (size_t) secondHalfSlot() * (size_t) (partitionSize + 2) };
        transformWindow (a, b, halfSize, headFft, destination, numChannels);
    }
}

void ConvolutionInput::endPartition (int numChannels) noexcept
{
    // fdlIndex wraps after partitionCount partitions, so the history holds one spectrum per kernel
    // partition.
    fdlIndex = (fdlIndex + 1) % partitionCount;
    headParity ^= 1;
    tailDone = false;
    headFirstDone = false;
    headSecondDone = false;
    for (int ch = 0; ch < 2; ++ch)
    {
        // The two swaps turn (older, previous, input) into (previous, input, older): the finished
        // block becomes previousBlock and the oldest storage is reused as the next inputBlock,
        // with no allocation.
        std::swap (olderBlock[ch], previousBlock[ch]);
        std::swap (previousBlock[ch], inputBlock[ch]);
    }
    // Both blocks of the tail window are complete here, so under the uniform schedule its spectrum
    // is made at once.
    if (schedule == ConvolutionSchedule::uniform)
        ensureTail (numChannels);
}

void ConvolutionInput::transformWindow (const double* const* first, const double* const* second, int half,
                                        const Fft& transform, double* const* destination, int numChannels) noexcept
{
    const bool stereo = numChannels > 1;
    for (int i = 0; i < half; ++i)
    {
        // Channel 0 goes into the real parts and channel 1 into the imaginary parts; mono leaves
        // the imaginary parts zero, so the transform is channel 0's spectrum as it stands.
        work[(size_t) i] = { first[0][i], stereo ? first[1][i] : 0.0 };
        work[(size_t) (half + i)] = { second[0][i], stereo ? second[1][i] : 0.0 };
    }
    transform.perform (work.data(), false);

    // Two real signals from one complex transform: X[k] and the conjugate of X[n - k].
    const int n = 2 * half;
    double* re0 = destination[0];
    double* im0 = re0 + half + 1;
    if (stereo)
    {
        double* re1 = destination[1];
        double* im1 = re1 + half + 1;
        for (int k = 0; k <= half; ++k)
        {
            const auto x = work[(size_t) k];
            // With half 4, n is 8: bin 0 pairs with itself, bin 1 with 7, bin 4 with itself, the
            // modulo keeping k = 0 in range; then X0 = (Z[k] + conj Z[n - k]) / 2 and X1 = (Z[k] -
            // conj Z[n - k]) / 2i.
            const auto y = work[(size_t) ((n - k) % n)];
            re0[k] = (x.real() + y.real()) * 0.5;
            im0[k] = (x.imag() - y.imag()) * 0.5;
            re1[k] = (x.imag() + y.imag()) * 0.5;
            im1[k] = (y.real() - x.real()) * 0.5;
        }
    }
    else
    {
        for (int k = 0; k <= half; ++k)
        {
            re0[k] = work[(size_t) k].real();
            im0[k] = work[(size_t) k].imag();
        }
    }
}
