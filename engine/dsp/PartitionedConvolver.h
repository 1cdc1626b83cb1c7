#pragma once

#include "engine/dsp/ConvolutionInput.h"
#include "engine/dsp/LinearPhaseKernel.h"
#include "engine/dsp/SpscRing.h"

#include <complex>
#include <vector>

// sumRe[i] += aRe[i] bRe[i] - aIm[i] bIm[i] and sumIm[i] += aRe[i] bIm[i] + aIm[i] bRe[i], i < count.
void complexMultiplyAccumulate (double* sumRe, double* sumIm, const double* aRe, const double* aIm,
                                const double* bRe, const double* bIm, int count) noexcept;

// Convolution with one linear-phase kernel at a time, partitioned, with a 20 ms crossfade
// whenever the kernel changes. Without a kernel the output is the input delayed by the latency,
// which is also the delay of the filtered output.
//
// The output of a partition is the overlap-save convolution of the kernel's later partitions with
// the input up to the partition before the last, summed during the partition before it, plus the
// kernel's first partition applied to the newest input. The input's schedule says how:
// - uniform: at the boundary, the first partition's product is added to the sums and the whole
//   output partition transformed back at once;
// - spread: the later partitions' sums are transformed back during the partition before, and the
//   first partition is applied in two halves with half-partition windows, each taken and
//   transformed back during the half before it plays. So no block carries a whole partition's
//   transforms: they and the products fall at fixed places spread over the partition, staggered
//   between the units that share an input.
// Both give the same output to rounding, with the same latency.
//
// Threading: one thread processes and offers kernels (the audio thread); the retire ring has that
// thread as its only writer and one other thread as its only reader (takeRetiredKernel).
class PartitionedConvolver
{
public:
    using Kernel = LinearPhaseKernel;
    static constexpr int retireCapacity = 128;

    // One kernel's work in progress: the sums of its later partitions' products for the next
    // output partition, and its output for the partition playing now and the next one.
    struct Accumulator
    {
        Kernel* kernel = nullptr;
        int count = 0;               // partition products summed so far
        std::vector<double> sum[2];  // bins 0..P real parts, then imaginary parts
        bool tailDone = false;       // the sums transformed back into tailNext (spread)
        bool firstHalfDone = false;  // the first partition's part of headNow's second half
        bool secondHalfDone = false; // the same of headNext's first half
        // Output of the partition playing now and of the next one: the later partitions' part
        // (with the uniform schedule the whole output) and the first partition's (spread only;
        // silent when uniform).
        std::vector<double> tailNow[2], tailNext[2], headNow[2], headNext[2];
    };

    PartitionedConvolver() = default;
    PartitionedConvolver (const PartitionedConvolver&) = delete;
    PartitionedConvolver& operator= (const PartitionedConvolver&) = delete;

    // Sizes everything for kernels of kernelLength taps in partitions of partitionSize, with the
    // schedule given or the one for the rate; held kernels stay unless their partitions no longer
    // fit. Not on the audio thread.
    void prepare (int kernelLength, int partitionSize, double sampleRate, ConvolutionSchedule schedule);
    void prepare (int kernelLength, int partitionSize, double sampleRate)
    {
        prepare (kernelLength, partitionSize, sampleRate, convolutionScheduleFor (sampleRate));
    }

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

    // The output of one chunk (input->fill not yet advanced) and the work due by its end.
    void renderChunk (double* const* output, int numChannels, int numSamples) noexcept;
    void renderOutput (double* const* output, int numChannels, int from, int to) noexcept;
    void schedule (int numChannels, int numSamples) noexcept;
    // Around the input's step at a partition boundary.
    void beginPartition (int numChannels) noexcept;
    void finishPartition (int numChannels) noexcept;
    void processPartition (int numChannels) noexcept;

    void renderAtBoundary (Kernel* kernel, Accumulator& acc, int numChannels) noexcept;
    void renderTail (Kernel* kernel, Accumulator& acc, int numChannels) noexcept;
    void renderHalf (Kernel* kernel, Accumulator& acc, bool second, int numChannels) noexcept;
    void transformBack (const std::vector<double>* sums, int numChannels, int half, const Fft& transform,
                        double* out0, double* out1) noexcept;
    void completeNext (Kernel* kernel, Accumulator& acc, int numChannels) noexcept;
    void accumulate (Kernel* kernel, Accumulator& acc, int target, int numChannels) noexcept;
    Accumulator* findAccumulator (const Kernel* kernel) noexcept;
    Accumulator& accumulatorFor (Kernel* kernel) noexcept;
    static void empty (Accumulator& acc) noexcept;
    int productsPerChannel (const Kernel* kernel) const noexcept;
    void retire (Kernel* kernel) noexcept;
    void detach (const Kernel* kernel) noexcept;

    bool spread() const noexcept { return input->schedule == ConvolutionSchedule::spread; }
    // This unit's places in the partition with the spread schedule, in ticks of the input
    // (ConvolutionInput::at).
    int firstHalfTick() const noexcept { return 5 + 6 * stagger; }
    int secondHalfTick() const noexcept { return 35 + 6 * stagger; }
    int tailTick() const noexcept { return 38 + 6 * stagger; }

    ConvolutionInput ownInput;
    ConvolutionInput* input = &ownInput;

    int crossfadeLength = 1;
    int crossfadePos = 0;
    bool crossfading = false;
    Kernel* currentKernel = nullptr;
    Kernel* fadingKernel = nullptr;
    Kernel* pendingKernel = nullptr;
    int stagger = 0; // 0..3: which of the units sharing an input this is
    Accumulator accumulators[3];
    SpscRing<Kernel*, retireCapacity> retireRing;
};
