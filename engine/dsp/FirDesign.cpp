/*
 * Designs the linear-phase low-pass FIR and turns its taps into the partitioned spectra a
 * LinearPhaseKernel holds. designLinearPhaseFir chains the tap design into makeFirKernel. The
 * kernel gets zero-padded 2p-point spectra per partition and p-point spectra of the first
 * partition's two halves.
 */
#include "engine/dsp/FirDesign.h"
#include "engine/dsp/Fft.h"

#include <algorithm>
#include <cmath>
#include <complex>

double besselI0 (double x) noexcept
{
    // The sum runs over (x/2)^(2m) / (m!)^2. Each term comes from the previous one times (x /
    // 2m)^2, so no factorial or power is formed.
    double sum = 1.0, term = 1.0;
    for (int m = 1; m <= 59; ++m)
    {
        const double ratio = x / (m + m);
        term = term * (ratio * ratio);
        sum = sum + term;
    }
    return sum;
}

std::vector<double> designLinearPhaseTaps (double cutoffHz, double sampleRate)
{
    constexpr double pi = 3.141592653589793;
    const int length = 16384 * linearPhaseRateFactor (sampleRate);
    const int half = length / 2;

    // Above half the sample rate the sinc would alias into a filter with bumps; there the
    // low-pass passes everything.
    const double nu = std::min (cutoffHz / sampleRate, 0.5);
    const double denominator = besselI0 (6.0);

    std::vector<double> taps ((size_t) length, 0.0);
    double sum = 0.0;
    // Index 0 is never written and stays zero. Indices 1..length-1 are centred on half, with t
    // running over (-1, 1) for the Kaiser window.
    for (int n = -(half - 1); n <= half - 1; ++n)
    {
        const double s = n == 0 ? 2.0 * nu : std::sin (2.0 * nu * n * pi) / (n * pi);
        const double t = (double) n / half;
        const double tap = besselI0 (6.0 * std::sqrt (1.0 - t * t)) * s / denominator;
        taps[(size_t) (half + n)] = tap;
        sum += tap;
    }
    // Normalising to a sum of one gives unit gain at DC. At nu = 0.5 every off-centre sinc is near
    // zero, so the result is close to a unit impulse.
    for (auto& tap : taps)
        tap /= sum;
    return taps;
}

std::unique_ptr<LinearPhaseKernel> makeFirKernel (const std::vector<double>& taps, int partitionSize,
                                                  double sampleRate)
{
    const int length = (int) taps.size();
    const int p = partitionSize;
    auto kernel = std::make_unique<LinearPhaseKernel>();
    kernel->sampleRate = sampleRate;
    kernel->length = length;
    kernel->partitionSize = p;
    // The count rounds up, so the last partition can be short. Example: 16384 taps at p = 1024
    // give 16 partitions.
    kernel->partitionCount = (length + p - 1) / p;
    kernel->spectra.assign ((size_t) kernel->partitionCount * (size_t) (2 * p + 2), 0.0);

    Fft fft;
    fft.setSize (2 * p);
    std::vector<std::complex<double>> work ((size_t) (2 * p));
    for (int f = 0; f < kernel->partitionCount; ++f)
    {
        std::fill (work.begin(), work.end(), std::complex<double>());
        // Each partition fills only the first p of 2p points. The zero half lets overlap-save
        // discard the wrapped part. The taps are real, so bins above p mirror 0..p and only those
        // are stored.
        for (int k = 0; k < p && f * p + k < length; ++k)
            work[(size_t) k] = { taps[(size_t) (f * p + k)], 0.0 };
        fft.perform (work.data(), false);

        double* block = kernel->spectra.data() + (size_t) f * (size_t) (2 * p + 2);
        for (int k = 0; k <= p; ++k)
        {
            block[k] = work[(size_t) k].real();
            block[p + 1 + k] = work[(size_t) k].imag();
        }
    }

    // The first partition again as two halves, transformed at the partition size.
    const int q = p / 2;
    kernel->headSpectra.assign ((size_t) (2 * (p + 2)), 0.0);
    fft.setSize (p);
    for (int half = 0; half < 2; ++half)
    {
        std::fill (work.begin(), work.end(), std::complex<double>());
        // After setSize(p) only the first p entries of work are transformed. Each half of q taps
        // is zero-padded to p points, and bins 0..q are stored in blocks of p + 2.
        for (int k = 0; k < q && half * q + k < length; ++k)
            work[(size_t) k] = { taps[(size_t) (half * q + k)], 0.0 };
        fft.perform (work.data(), false);

        double* block = kernel->headSpectra.data() + (size_t) half * (size_t) (p + 2);
        for (int k = 0; k <= q; ++k)
        {
            block[k] = work[(size_t) k].real();
            block[q + 1 + k] = work[(size_t) k].imag();
        }
    }
    return kernel;
}

std::unique_ptr<LinearPhaseKernel> designLinearPhaseFir (double cutoffHz, double sampleRate)
{
    // Partition size and tap count both scale by the rate factor, so every rate gives 16
    // partitions.
    const int partitionSize = 1024 * linearPhaseRateFactor (sampleRate);
    auto kernel = makeFirKernel (designLinearPhaseTaps (cutoffHz, sampleRate), partitionSize, sampleRate);
    kernel->frequency = cutoffHz;
    return kernel;
}
