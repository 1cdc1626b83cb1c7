#pragma once

#include "engine/dsp/BandLimits.h"
#include "engine/dsp/LinearPhaseKernel.h"
#include "engine/dsp/PartitionedConvolver.h"

#include <atomic>
#include <vector>

// Linear-phase FIR crossovers applied by partitioned FFT convolution. Four low-pass units, one
// per crossover, and a fifth that only delays; band 0 is the first low-pass, band b the
// difference of low-passes b and b - 1, the top band the delayed input minus the highest
// active low-pass, so the bands add up to the input delayed by the latency. All five units
// filter the same input and share its history and forward transforms.
//
// Threading: the audio thread processes and offers kernels; prepare and releaseKernels run while
// it does not (prepareToPlay, destruction). The retire ring of each unit is the only thing shared
// with another thread (the FIR builder, which takes the retired kernels).
class LinearPhaseCrossover
{
public:
    using Kernel = LinearPhaseKernel;

    LinearPhaseCrossover();

    // Not on the audio thread: sizes everything for the rate, with the convolution's schedule
    // for the rate or the one given; held kernels stay.
    void prepare (double sampleRate, int maxBlockSize);
    void prepare (double sampleRate, int maxBlockSize, ConvolutionSchedule schedule);
    // Not on the audio thread: every unit gives up its kernels; the applied frequencies go to 0.
    void releaseKernels();
    void reset() noexcept;
    void process (const float* const* input, int numChannels, int numSamples, int numBands,
                  float* const* const* bands) noexcept;

    // Audio thread: whether unit can take a kernel now, and the offer itself. A kernel is
    // taken only when the engine is prepared and the kernel was designed for its length and
    // rate; then its frequency becomes the unit's applied frequency. False: the caller keeps it.
    bool canTakeKernel (int unit) const noexcept { return lowPass[unit].canTakeKernel(); }
    bool offerKernel (int unit, Kernel* kernel) noexcept;

    // Whether each of the first count units has last accepted the kernel of exactly the
    // frequency given for it.
    bool appliesFrequencies (const double* frequencies, int count) const noexcept;

    // The reading side of a unit's retire ring (the FIR builder; the owner once it has stopped).
    Kernel* takeRetiredKernel (int unit) noexcept { return lowPass[unit].takeRetiredKernel(); }

    PartitionedConvolver lowPass[maxCrossovers];
    PartitionedConvolver delayUnit;

    // Set when preparing (host thread), read by the latency report on the message thread.
    std::atomic<int> latency { 0 };
    int maxBlockSize = 0;
    int kernelLength = 0;
    double sampleRate = 0.0;
    double appliedFrequencies[maxCrossovers] {};

private:
    ConvolutionInput input;
    std::vector<double> inputBuffers[2], lowBuffers[maxCrossovers][2], delayBuffers[2];
};
