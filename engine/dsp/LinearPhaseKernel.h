#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

// One designed linear-phase low-pass as the convolvers use it: the spectra of its partitions.
// Owned at every moment by exactly one holder (the FIR builder, a hand-over slot, a convolver,
// a ring); created and freed only away from the audio thread.
struct LinearPhaseKernel
{
    LinearPhaseKernel() noexcept { created.fetch_add (1, std::memory_order_relaxed); }
    ~LinearPhaseKernel() { freed.fetch_add (1, std::memory_order_relaxed); }
    LinearPhaseKernel (const LinearPhaseKernel&) = delete;
    LinearPhaseKernel& operator= (const LinearPhaseKernel&) = delete;

    double sampleRate = 0.0; // the rate it was designed for
    double frequency = 0.0;  // the crossover frequency it was designed for, in Hz
    int length = 0;          // taps
    int partitionSize = 0;
    int partitionCount = 0;
    // Per partition f, at f * (2 partitionSize + 2): the real parts of bins 0..partitionSize of
    // the 2 partitionSize-point FFT of the partition's taps (second half zero), then their
    // imaginary parts.
    std::vector<double> spectra;

    // The first partition once more as two halves of partitionSize / 2 taps: per half h, at
    // h * (partitionSize + 2), the real parts of bins 0..partitionSize / 2 of the
    // partitionSize-point FFT of the half's taps (second half zero), then their imaginary parts.
    std::vector<double> headSpectra;

    const double* partitionSpectrum (int f) const noexcept
    {
        return spectra.data() + (std::size_t) f * (std::size_t) (2 * partitionSize + 2);
    }
    const double* headSpectrum (int h) const noexcept
    {
        return headSpectra.data() + (std::size_t) h * (std::size_t) (partitionSize + 2);
    }

    // Kernels made and destroyed in this process so far.
    static inline std::atomic<long> created { 0 };
    static inline std::atomic<long> freed { 0 };
};

// Rate factor of the LINEAR PHASE kernels: 1 below 88200 Hz, 2 from 88200 Hz, 4 from 176400 Hz.
inline int linearPhaseRateFactor (double sampleRate) noexcept
{
    return sampleRate >= 176400.0 ? 4 : (sampleRate >= 88200.0 ? 2 : 1);
}
