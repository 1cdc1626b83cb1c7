#pragma once

// Fourth-order Linkwitz-Riley crossovers built from state-variable sections, with all-pass
// alignment of the lower bands; adds no latency.
class ZeroLatencyCrossover
{
public:
    void prepare (double sampleRate);
    void reset();
    void setTargets (const double* frequencies, int numBands);
    void process (const float* const* input, int numChannels, int numSamples, float* const* const* bands);

private:
    double sampleRate = 48000.0;
    int numBands = 3;
};
