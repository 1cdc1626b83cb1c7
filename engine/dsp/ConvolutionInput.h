#pragma once

#include "engine/dsp/Fft.h"

#include <complex>
#include <vector>

// The signal side of uniformly partitioned overlap-save convolution: the partition being
// filled and the one before it, the spectra of the last partitionCount input blocks (two
// partitions each, the frequency-domain delay line) and a plain delay line of the
// convolution's latency. Convolvers that filter the same signal can share one.
class ConvolutionInput
{
public:
    void prepare (int kernelLength, int partitionSize);
    void reset() noexcept;

    // Takes numSamples (at most partitionSize - fill) samples per channel into the partition
    // being filled and through the delay line; what the line gives for them lands in
    // delayedOut. Does not advance fill.
    void write (const double* const* chunk, int numChannels, int numSamples) noexcept;

    // At a partition boundary: the spectra of the completed block go into the next slot of the
    // delay line (two channels in one transform) and the completed partition becomes the
    // previous one.
    void transform (int numChannels) noexcept;

    // Bins 0..partitionSize of one slot: real parts, then at partitionSize + 1 imaginary parts.
    const double* spectrum (int channel, int slot) const noexcept
    {
        return fdl[channel].data() + (size_t) slot * (size_t) (2 * partitionSize + 2);
    }

    int partitionSize = 256;
    int partitionCount = 1;
    int latency = 0;  // partitionSize + kernelLength / 2: the length of the delay line
    int fill = 0;     // samples of the partition being filled
    int fdlIndex = 0; // slot of the newest spectrum
    int delayPos = 0;
    Fft fft; // 2 partitionSize points; the convolvers on this input use it too
    std::vector<std::complex<double>> work;
    std::vector<double> inputBlock[2], previousBlock[2], delayedOut[2], delayLine[2], fdl[2];
};
