#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <complex>
#include <random>
#include <vector>

// The tests' and the benchmarks' signals, the same at every run.
namespace test
{
// n values uniform in [low, high), drawn one after the other from a std::mt19937 seeded with seed.
template <typename T>
std::vector<T> uniformNoise (int n, unsigned seed, T low, T high)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<T> u (low, high);
    std::vector<T> values ((size_t) n);
    for (auto& x : values)
        x = u (rng);
    return values;
}

// Noise between -0.5 and 0.5.
inline std::vector<float> noise (int n, unsigned seed)
{
    return uniformNoise (n, seed, -0.5f, 0.5f);
}

// n complex values with real and imaginary parts between -1 and 1, drawn in that order.
std::vector<std::complex<double>> complexNoise (int n, unsigned seed);

// numChannels channels of juce::Random (seed) values, channel after channel: nextFloat() × scale
// + offset.
juce::AudioBuffer<float> randomBuffer (int numChannels, int numSamples, int seed, float scale, float offset);

// Stereo white noise, uniform in [-0.5, 0.5).
juce::AudioBuffer<float> stereoNoise (int numSamples, int seed);
}
