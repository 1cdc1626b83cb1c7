#pragma once

#include <random>
#include <vector>

namespace test
{
// Five bands of two channels of float samples and the pointer table that the splitting
// engines write through.
struct BandBuffers
{
    explicit BandBuffers (int numSamples, float initial = 0.0f)
    {
        for (int b = 0; b < 5; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                storage[b][ch].assign ((size_t) numSamples, initial);
                channels[b][ch] = storage[b][ch].data();
            }
            bands[b] = channels[b];
        }
    }

    std::vector<float> storage[5][2];
    float* channels[5][2] {};
    float* const* bands[5] {};
};

// Reproducible noise between -0.5 and 0.5.
inline std::vector<float> noise (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> u (-0.5f, 0.5f);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = u (rng);
    return v;
}
} // namespace test
