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

    const double* partitionSpectrum (int f) const noexcept
    {
        return spectra.data() + (std::size_t) f * (std::size_t) (2 * partitionSize + 2);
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

// A fixed ring of kernel pointers with one writing and one reading thread; each index has a
// single writer and is published with release ordering after the entry.
template <int Capacity>
class KernelRing
{
public:
    // Writer: false (and nothing stored) when the ring is full.
    bool push (LinearPhaseKernel* kernel) noexcept
    {
        const int w = writeIndex.load (std::memory_order_relaxed);
        const int next = (w + 1) % Capacity;
        if (next == readIndex.load (std::memory_order_acquire))
            return false;
        entries[w] = kernel;
        writeIndex.store (next, std::memory_order_release);
        return true;
    }

    // Reader: the oldest kernel, or null when empty.
    LinearPhaseKernel* pop() noexcept
    {
        const int r = readIndex.load (std::memory_order_relaxed);
        if (r == writeIndex.load (std::memory_order_acquire))
            return nullptr;
        LinearPhaseKernel* kernel = entries[r];
        readIndex.store ((r + 1) % Capacity, std::memory_order_release);
        return kernel;
    }

    // Writer: how many pushes would succeed now (the reader can only make it more).
    int freeSpace() const noexcept
    {
        const int used = (writeIndex.load (std::memory_order_relaxed)
                          - readIndex.load (std::memory_order_acquire) + Capacity)
                         % Capacity;
        return Capacity - 1 - used;
    }

private:
    LinearPhaseKernel* entries[Capacity] {};
    std::atomic<int> writeIndex { 0 }, readIndex { 0 };
};
