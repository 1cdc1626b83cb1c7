#pragma once

#include "engine/dsp/BandLimits.h"
#include "engine/dsp/LinearPhaseCrossover.h"
#include "engine/dsp/SpscRing.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <optional>

// The builder of LINEAR PHASE kernels: a thread of its own ("constructor de FIR") that designs
// the kernel of each crossover the audio thread asks for, hands it over, and frees the kernels
// that come back from the engine. It designs nothing while the mode is ZERO LATENCY.
//
// Threading:
// - the builder thread (run): designs, hands over and frees, every 10 ms;
// - the audio thread: request and collect;
// - followSampleRate, and the destructor, on the host's thread while the audio thread does not
//   process (prepareToPlay, the processor's destructor); the destructor stops the thread first.
// They share only atomics: the requests, the engine's rate and its generation (one more at every
// rate change), one hand-over slot per crossover and a ring of refused kernels back to the
// builder. Each kernel has exactly one holder at any moment, and the audio thread frees none.
class FirBuilder : private juce::Thread
{
public:
    using Kernel = LinearPhaseKernel;

    // Designs kernels for engine while mode (the raw value of the `mode` parameter) selects
    // LINEAR PHASE. Not started.
    FirBuilder (LinearPhaseCrossover& engine, const std::atomic<float>& mode);
    // Stops the thread, withdraws every kernel from the engine and frees every kernel on its way.
    ~FirBuilder() override;

    void start();
    bool isRunning() const { return isThreadRunning(); }

    // Host thread, while the audio thread does not process: the engine has a new sample rate.
    // Every kernel is withdrawn from the engine and the hand-over slots are emptied; the next pass
    // designs every requested crossover at once at the new rate.
    void followSampleRate (double sampleRate);
    int getGeneration() const noexcept { return generation.load(); }

    // Audio thread: what to design for a crossover; nothing when the crossover is not in use.
    void request (int crossover, std::optional<double> frequency) noexcept;
    std::optional<double> getRequest (int crossover) const noexcept;

    // Audio thread, once per block: takes the finished kernels into the engine; a kernel the
    // engine refuses (designed for another rate) goes back to the builder.
    void collect() noexcept;

    // The hand-over slot of one crossover: the builder puts a finished kernel there, the audio
    // thread takes it.
    std::atomic<Kernel*>& handOver (int crossover) noexcept { return handOverSlots[(size_t) crossover]; }

    // When to design: at once for a crossover with nothing built since the last sample-rate
    // change, otherwise once its requested value has stood still for 50 ms. The builder thread's.
    struct Schedule
    {
        std::array<std::optional<double>, maxCrossovers> built {}; // request last handed over
        std::array<std::optional<double>, maxCrossovers> seen {};  // request last observed
        std::array<double, maxCrossovers> changedAt {};            // when seen last changed, in ms
        std::optional<int> lastGeneration;

        // Forgets what was built when the sample rate has changed since the last call.
        void follow (int generation) noexcept;
        // Tracks the request of a crossover and tells whether to design it now.
        bool shouldBuild (int crossover, std::optional<double> request, double nowMs) noexcept;
    };

private:
    void run() override;
    // Frees the kernels that the engine's units retired and the ones the audio thread refused.
    void freeReturnedKernels();

    LinearPhaseCrossover& engine;
    const std::atomic<float>& mode;

    // Handed over between the threads.
    static constexpr double notInUse = -1.0; // a request slot's value for no request
    std::array<std::atomic<double>, maxCrossovers> requests;
    std::atomic<int> generation { 0 };
    std::atomic<double> sampleRate { 48000.0 };
    std::array<std::atomic<Kernel*>, maxCrossovers> handOverSlots {};
    SpscRing<Kernel*, 16> returned; // refused by the audio thread, back to the builder

    JUCE_DECLARE_NON_COPYABLE (FirBuilder)
};
