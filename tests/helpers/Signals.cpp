/*
 * Builds test signals from fixed seeds, so every run gets the same values.
 */
#include "tests/helpers/Signals.h"

namespace test
{
std::vector<std::complex<double>> complexNoise (int n, unsigned seed)
{
    // 2n draws in order: value i takes draw 2i as its real part and draw 2i + 1 as its imaginary
    // part.
    const auto parts = uniformNoise (2 * n, seed, -1.0, 1.0);
    std::vector<std::complex<double>> values ((size_t) n);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = { parts[2 * i], parts[2 * i + 1] };
    return values;
}

juce::AudioBuffer<float> randomBuffer (int numChannels, int numSamples, int seed, float scale, float offset)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (seed);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, random.nextFloat() * scale + offset);
    return buffer;
}

juce::AudioBuffer<float> stereoNoise (int numSamples, int seed)
{
    // nextFloat() lies in [0, 1); with scale 1 and offset -0.5, every sample lies in [-0.5, 0.5).
    return randomBuffer (2, numSamples, seed, 1.0f, -0.5f);
}
}
