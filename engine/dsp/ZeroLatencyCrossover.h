#pragma once

#include "engine/dsp/BandLimits.h"

// Fourth-order Linkwitz-Riley crossovers built from state-variable sections (topology-preserving
// transform, double precision), splitting from the lowest crossover upwards. Every band below
// the top two also runs one all-pass section per higher crossover, so all bands share one phase
// and their sum is an all-pass of the input. Adds no latency.
//
// Crossover frequencies glide towards new targets in the log2 domain with a 20 ms time constant,
// one step every 32 samples of the stream.
//
// Threading: one thread at a time (the audio thread, and prepareToPlay while it does not process).
class ZeroLatencyCrossover
{
public:
    static constexpr int maxBands = ::maxBands;
    static constexpr int maxCrossovers = ::maxCrossovers;
    static constexpr int smoothingInterval = 32;

    void prepare (double sampleRate);
    // Clears every filter state; the next setTargets jumps to its frequencies.
    void reset();
    // frequencies: numBands - 1 crossovers in Hz, ascending.
    void setTargets (const double* frequencies, int numBands);
    // bands[b][ch]: output of band b, channel ch; writes bands 0..numBands-1 of channels 0 and 1
    // at most.
    void process (const float* const* input, int numChannels, int numSamples, float* const* const* bands);

    // One state-variable section: its coefficients and the integrator states of both channels.
    struct Section
    {
        double g = 0.0, k = 0.0, a1 = 0.0;
        double ic1eq[2] {}, ic2eq[2] {};
    };

private:
    void designCrossoverCoefficients();
    void smoothingStep();
    template <int numCrossovers, typename Lanes>
    void processRun (const float* const* input, int start, int count, float* const* const* bands);
    template <typename Lanes>
    void processRun (const float* const* input, int start, int count, float* const* const* bands);

    double sampleRate = 48000.0;
    double smoothing = 0.0;
    double targetLog2[maxCrossovers] {};
    double currentLog2[maxCrossovers] {};
    bool snapPending = true;
    bool designCurrent = false; // the sections are designed for currentLog2 at sampleRate
    int countdown = 0;
    int numBands = 3;

    // Per crossover: the shared first stage A, the second low-pass stage B, the second high-pass
    // stage C.
    Section crossoverSections[maxCrossovers][3];
    // [band][crossover]: the all-pass that aligns a band with a higher crossover.
    Section allPassSections[maxBands - 2][maxCrossovers];
};
