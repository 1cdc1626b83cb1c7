#pragma once

#include "engine/dsp/Fft.h"
#include "engine/dsp/LinearPhaseKernel.h"
#include "engine/dsp/SpscRing.h"

#include <complex>
#include <vector>

namespace test
{
// The plain form of the LINEAR PHASE convolver, kept as the yardstick of the engine's output:
// uniformly partitioned overlap-save convolution whose every partition boundary transforms the
// newest input, multiplies the first partition and transforms back each kernel's sum at once.
// The products with older input spectra are spread over the partition; kernels are adopted at
// the same boundaries, and faded in the same way, as in the engine.
class ReferenceInput
{
public:
    void prepare (int kernelLength, int partitionSize);
    void reset() noexcept;
    void write (const double* const* chunk, int numChannels, int numSamples) noexcept;
    void transform (int numChannels) noexcept;

    const double* spectrum (int channel, int slot) const noexcept
    {
        return fdl[channel].data() + (size_t) slot * (size_t) (2 * partitionSize + 2);
    }

    int partitionSize = 256;
    int partitionCount = 1;
    int latency = 0;
    int fill = 0;
    int fdlIndex = 0;
    int delayPos = 0;
    Fft fft;
    std::vector<std::complex<double>> work;
    std::vector<double> inputBlock[2], previousBlock[2], delayedOut[2], delayLine[2], fdl[2];
};

// One unit with an input of its own. It holds kernels without owning them: the test that offers
// them frees them.
class ReferenceConvolver
{
public:
    using Kernel = LinearPhaseKernel;

    struct Accumulator
    {
        Kernel* kernel = nullptr;
        int count = 0;
        std::vector<double> sum[2];
    };

    ReferenceConvolver() = default;
    ReferenceConvolver (const ReferenceConvolver&) = delete;
    ReferenceConvolver& operator= (const ReferenceConvolver&) = delete;

    void prepare (int kernelLength, int partitionSize, double sampleRate);
    void reset() noexcept;
    bool offerKernel (Kernel* kernel) noexcept;
    void process (double* channel0, double* channel1, int numSamples) noexcept;
    void releaseKernels();
    Kernel* takeRetiredKernel() noexcept { return retireRing.pop().value_or (nullptr); }

    const Kernel* getCurrentKernel() const noexcept { return currentKernel; }
    bool isCrossfading() const noexcept { return crossfading; }

private:
    static constexpr int kernelsPerOffer = 3;

    bool canTakeKernel() const noexcept { return retireRing.freeSpace() >= kernelsPerOffer; }
    void attach (ReferenceInput& source, double sampleRate);
    void resetOutput() noexcept;
    void renderChunk (double* const* output, int numChannels, int numSamples) noexcept;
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

    ReferenceInput ownInput;
    ReferenceInput* input = &ownInput;

    int crossfadeLength = 1;
    int crossfadePos = 0;
    bool crossfading = false;
    Kernel* currentKernel = nullptr;
    Kernel* fadingKernel = nullptr;
    Kernel* pendingKernel = nullptr;
    std::vector<double> outputCurrent[2], outputPrevious[2];
    Accumulator accumulators[3];
    SpscRing<Kernel*, 128> retireRing;
};
}
