#pragma once

#include "engine/dsp/Fft.h"
#include "engine/dsp/LinearPhaseKernel.h"

#include <complex>
#include <vector>

// When the convolution's transforms run.
// - uniform: at each partition boundary the completed partition's spectrum, the kernel's first
//   partition applied to it and one inverse transform per kernel (the products of the later
//   partitions are summed ahead, spread over the partition). The least work in all, but the
//   boundary's block carries a share of it that grows with the partition.
// - spread: nothing at the boundary; the kernels' first partition applied in halves with
//   half-partition windows, every transform at its own place in the partition. 30-40 % more
//   work in all, but no block holds more than one transform.
enum class ConvolutionSchedule
{
    uniform,
    spread
};

// The schedule for a sample rate: the partitions grow with the rate (1024 samples below
// 88.2 kHz, 2048 from there, 4096 from 176.4 kHz) while the period of a host block of a given
// length shrinks, so from 88.2 kHz a uniform boundary can take most of a small block's period.
// The choice depends on the rate only, so the output never depends on the host's block sizes.
inline ConvolutionSchedule convolutionScheduleFor (double sampleRate) noexcept
{
    return linearPhaseRateFactor (sampleRate) > 1 ? ConvolutionSchedule::spread : ConvolutionSchedule::uniform;
}

// The signal side of partitioned overlap-save convolution: the partition being filled and the
// two before it, the spectra of the last partitionCount input blocks (two partitions each, the
// frequency-domain delay line), the spectra of the last three half-partition windows (for the
// kernels' first partition, applied in halves by the spread schedule), and a plain delay line of
// the convolution's latency. Convolvers that filter the same signal can share one.
//
// With the spread schedule none of the transforms falls on a partition boundary: the spectrum of a
// completed partition is taken during the partition after it, and each half-partition window
// during the half after it, at fixed places in the partition (advance) or earlier when a convolver
// needs it (ensure...). With the uniform schedule the spectrum is taken at the boundary and the
// half-partition windows are not used.
//
// Threading: one thread (the audio thread) uses it, with the convolvers that share it.
class ConvolutionInput
{
public:
    void prepare (int kernelLength, int partitionSize, ConvolutionSchedule schedule);
    void reset() noexcept;

    // Takes numSamples (at most partitionSize - fill) samples per channel into the partition
    // being filled and through the delay line; what the line gives for them lands in
    // delayedOut. Does not advance fill.
    void write (const double* const* chunk, int numChannels, int numSamples) noexcept;

    // The transforms whose place in the partition lies at or before position (samples of the
    // partition received so far, fill included), each once per partition; none when uniform.
    void advance (int position, int numChannels) noexcept;
    // The spectrum of the partition completed at the last boundary, in slot fdlIndex.
    void ensureTail (int numChannels) noexcept;
    // The window that ends at the last boundary (first) or half a partition after it (second).
    void ensureHead (bool second, int numChannels) noexcept;

    // At a partition boundary: the completed partition becomes the previous one (and, when
    // uniform, is transformed at once).
    void endPartition (int numChannels) noexcept;

    // The place in the partition of a schedule step: tick of 64 per partition.
    int at (int tick) const noexcept { return (int) ((long long) tick * partitionSize / ticksPerPartition); }
    static constexpr int ticksPerPartition = 64;

    // Bins 0..partitionSize of one slot: real parts, then at partitionSize + 1 imaginary parts.
    const double* spectrum (int channel, int slot) const noexcept
    {
        return fdl[channel].data() + (size_t) slot * (size_t) (2 * partitionSize + 2);
    }
    // Bins 0..partitionSize / 2 of a half-partition window's spectrum, the same layout, in one of
    // three slots: the window ending at the last boundary (firstHalfSlot), the one ending half a
    // partition later (secondHalfSlot) and the one that ended half a partition before the last
    // boundary (earlierHalfSlot).
    const double* headSpectrum (int channel, int slot) const noexcept
    {
        return headFdl[channel].data() + (size_t) slot * (size_t) (partitionSize + 2);
    }
    static constexpr int firstHalfSlot = 0;
    int secondHalfSlot() const noexcept { return 1 + headParity; }
    int earlierHalfSlot() const noexcept { return 2 - headParity; }

    ConvolutionSchedule schedule = ConvolutionSchedule::uniform;
    int partitionSize = 256;
    int halfSize = 128;
    int partitionCount = 1;
    int latency = 0;  // partitionSize + kernelLength / 2: the length of the delay line
    int fill = 0;     // samples of the partition being filled
    int fdlIndex = 0; // slot of the newest spectrum
    int delayPos = 0;
    Fft fft;     // 2 partitionSize points; the convolvers on this input use it too
    Fft headFft; // partitionSize points, the same
    std::vector<std::complex<double>> work;
    std::vector<double> inputBlock[2], previousBlock[2], olderBlock[2], delayedOut[2], delayLine[2], fdl[2];
    std::vector<double> headFdl[2]; // three windows: the first half's, and the second half's of
                                    // this partition and the one before, by headParity
    std::vector<double> headSum[2]; // a convolver's working sums of the halves

private:
    // The spectrum of first[ch][0..half) followed by second[ch][0..half), two channels in one
    // transform of 2 half points, into bins 0..half of destination[ch].
    void transformWindow (const double* const* first, const double* const* second, int half, const Fft& transform,
                          double* const* destination, int numChannels) noexcept;

    int headParity = 0;
    bool tailDone = true, headFirstDone = true, headSecondDone = false;
};
