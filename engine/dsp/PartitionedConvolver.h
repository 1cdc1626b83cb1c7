#pragma once

#include "engine/dsp/ConvolutionInput.h"
#include "engine/dsp/LinearPhaseKernel.h"
#include "engine/dsp/SpscRing.h"

#include <complex>
#include <vector>

// sumRe[i] += aRe[i] bRe[i] - aIm[i] bIm[i] and sumIm[i] += aRe[i] bIm[i] + aIm[i] bRe[i], i < count.
void complexMultiplyAccumulate (double* sumRe, double* sumIm, const double* aRe, const double* aIm,
                                const double* bRe, const double* bIm, int count) noexcept;

// Convolution with one linear-phase kernel at a time, uniformly partitioned, with a 20 ms
// crossfade whenever the kernel changes. Without a kernel the output is the input delayed by
// the latency, which is also the delay of the filtered output.
//
// Threading: one thread processes and offers kernels (the audio thread); the retire ring has that
// thread as its only writer and one other thread as its only reader (takeRetiredKernel).
class PartitionedConvolver
{
public:
    using Kernel = LinearPhaseKernel;
    static constexpr int retireCapacity = 128;

    struct Accumulator
    {
        Kernel* kernel = nullptr;
        int count = 0;              // partition products summed so far
        std::vector<double> sum[2]; // bins 0..P real parts, then imaginary parts
    };

    PartitionedConvolver() = default;
    PartitionedConvolver (const PartitionedConvolver&) = delete;
    PartitionedConvolver& operator= (const PartitionedConvolver&) = delete;

    // Sizes everything for kernels of kernelLength taps in partitions of partitionSize; held
    // kernels stay unless their partitions no longer fit. Not on the audio thread.
    void prepare (int kernelLength, int partitionSize, double sampleRate);

    // Clears the signal history; the kernels stay.
    void reset() noexcept;

    // Makes kernel the pending one, to be adopted at a partition boundary; a pending kernel it
    // displaces goes to the retire ring. Refuses (false, the caller keeps it) a kernel whose
    // partitions do not fit, and any kernel while the ring lacks room for everything an offer
    // may give up (canTakeKernel). Offering a kernel the unit already holds changes nothing
    // more than making it pending again.
    bool offerKernel (Kernel* kernel) noexcept;
    bool canTakeKernel() const noexcept { return retireRing.freeSpace() >= kernelsPerOffer; }

    // Filters in place: one channel when channel1 is null, else two.
    void process (double* channel0, double* channel1, int numSamples) noexcept;

    // Gives up every kernel into the retire ring, deleting those it cannot hold. Not on the
    // audio thread.
    void releaseKernels();

    // The retire ring's reading side: the oldest retired kernel, null when none.
    Kernel* takeRetiredKernel() noexcept { return retireRing.pop().value_or (nullptr); }

    int getLatency() const noexcept { return input->latency; }
    int getCrossfadeLength() const noexcept { return crossfadeLength; }
    bool isCrossfading() const noexcept { return crossfading; }
    const Kernel* getCurrentKernel() const noexcept { return currentKernel; }
    const Kernel* getPendingKernel() const noexcept { return pendingKernel; }
    const Kernel* getFadingKernel() const noexcept { return fadingKernel; }

private:
    friend class LinearPhaseCrossover;

    // A pending kernel displaced at once, then at most two more (the fading one and the one
    // it replaces) before the next offer.
    static constexpr int kernelsPerOffer = 3;

    // Binds the unit to the input it filters and sizes its own buffers.
    void attach (ConvolutionInput& source, double sampleRate);
    void resetOutput() noexcept;

    // The output of one chunk (input->fill not yet advanced) and the partition products spread
    // over it.
    void renderChunk (double* const* output, int numChannels, int numSamples) noexcept;
    // Around the input's transform at a partition boundary.
    void beginPartition (int numChannels) noexcept;
    void finishPartition (int numChannels) noexcept;
    void processPartition (int numChannels) noexcept;

    void renderKernel (Kernel* kernel, std::vector<double>* output, int numChannels) noexcept;
    void accumulateTail (Kernel* kernel, Accumulator& acc, int numChannels) noexcept;
    void accumulate (Kernel* kernel, Accumulator& acc, int target, int slotBase) noexcept;
    Accumulator* findAccumulator (const Kernel* kernel) noexcept;
    Accumulator& accumulatorFor (Kernel* kernel) noexcept;
    int productsPerChannel (const Kernel* kernel) const noexcept;
    void retire (Kernel* kernel) noexcept;
    void detach (const Kernel* kernel) noexcept;

    ConvolutionInput ownInput;
    ConvolutionInput* input = &ownInput;

    int crossfadeLength = 1;
    int crossfadePos = 0;
    bool crossfading = false;
    Kernel* currentKernel = nullptr;
    Kernel* fadingKernel = nullptr;
    Kernel* pendingKernel = nullptr;
    std::vector<double> outputCurrent[2], outputPrevious[2];
    Accumulator accumulators[3];
    SpscRing<Kernel*, retireCapacity> retireRing;
};
