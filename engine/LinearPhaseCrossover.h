#pragma once

#include <atomic>
#include <vector>

// Linear-phase FIR crossovers applied by partitioned FFT convolution.
class LinearPhaseCrossover
{
public:
    // One designed linear-phase low-pass, owned by exactly one holder at a time.
    struct Kernel
    {
        double frequency = 0.0;
        double sampleRate = 0.0;
        int length = 0;
        std::vector<double> taps;
    };

    static int latencyForRate (double sampleRate);

    void prepare (double sampleRate, int blockSize);
    void releaseKernels();
    void reset();
    void process (const float* const* input, int numChannels, int numSamples, int numBands,
                  float* const* const* bands);

    // Empties the kernels retired by the low-pass units; the caller deletes them.
    Kernel* takeRetiredKernel (int unit);

    // Set when preparing (host thread), read by the latency report on the message thread.
    std::atomic<int> latency { 0 };
    int kernelLength = 0;
    double sampleRate = 0.0;
    double appliedFrequencies[4] {};
};
