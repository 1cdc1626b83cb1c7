#include "engine/dsp/ConvolutionInput.h"

#include <algorithm>
#include <cstring>

void ConvolutionInput::prepare (int kernelLength, int size)
{
    partitionSize = size;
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
        fdl[ch].assign ((size_t) partitionCount * (size_t) (2 * size + 2), 0.0);
    }
    reset();
}

void ConvolutionInput::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
        for (auto* v : { &inputBlock[ch], &previousBlock[ch], &delayLine[ch], &fdl[ch] })
            std::fill (v->begin(), v->end(), 0.0);
    fill = 0;
    fdlIndex = 0;
    delayPos = 0;
}

void ConvolutionInput::write (const double* const* chunk, int numChannels, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        std::memcpy (inputBlock[ch].data() + fill, chunk[ch], sizeof (double) * (size_t) numSamples);

        // Through the delay line in pieces that stop at its end: read what leaves, write what enters.
        double* line = delayLine[ch].data();
        int pos = delayPos, done = 0;
        while (done < numSamples)
        {
            const int piece = std::min (numSamples - done, latency - pos);
            std::memcpy (delayedOut[ch].data() + done, line + pos, sizeof (double) * (size_t) piece);
            std::memcpy (line + pos, chunk[ch] + done, sizeof (double) * (size_t) piece);
            done += piece;
            pos = (pos + piece) % latency;
        }
    }
    delayPos = (delayPos + numSamples) % latency;
}

void ConvolutionInput::transform (int numChannels) noexcept
{
    const int p = partitionSize;
    fdlIndex = (fdlIndex + 1) % partitionCount;

    const bool stereo = numChannels > 1;
    for (int i = 0; i < p; ++i)
    {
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
            const auto y = work[(size_t) ((2 * p - k) % (2 * p))];
            re0[k] = (x.real() + y.real()) * 0.5;
            im0[k] = (x.imag() - y.imag()) * 0.5;
            re1[k] = (x.imag() + y.imag()) * 0.5;
            im1[k] = (y.real() - x.real()) * 0.5;
        }
    }
    else
    {
        for (int k = 0; k <= p; ++k)
        {
            re0[k] = work[(size_t) k].real();
            im0[k] = work[(size_t) k].imag();
        }
    }

    for (int ch = 0; ch < 2; ++ch)
        std::swap (inputBlock[ch], previousBlock[ch]);
}
