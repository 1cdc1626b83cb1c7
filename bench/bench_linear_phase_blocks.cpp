// LINEAR PHASE block by block through the plug-in's processor: 5 stereo bands, 20 s of noise at
// each rate and block size, every block timed. Reported as shares of the block period: the
// median, the 99th and 99.9th percentiles and the worst block, and how many blocks took longer
// than their period (each one a dropout in a host). Run it pinned to one core of a quiet machine
// (taskset -c N) for figures that mean something.
#include "engine/PluginProcessor.h"
#include "engine/dsp/CrossoverRules.h"
#include "tests/helpers/ProcessorRig.h"
#include "tests/helpers/Signals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace
{
constexpr double playedSeconds = 20.0;
constexpr int noiseLength = 1 << 16;

void linearPhaseBlocks (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int blockSize = (int) state.range (1);
    const int blocks = (int) (playedSeconds * rate / blockSize);

    test::ProcessorRig rig;
    rig.set ("mode", 1.0f);
    rig.setBandCount (maxBands);
    for (int i = 0; i < maxCrossovers; ++i)
        rig.set ("cut" + juce::String (i + 1), (float) defaultCrossovers[(size_t) i]);
    rig.processor.prepareToPlay (rate, blockSize);

    const std::vector<float> noise[2] = { test::noise (noiseLength, 1), test::noise (noiseLength, 2) };
    juce::AudioBuffer<float> buffer (2, blockSize);
    int pos = 0;
    auto playBlock = [&] {
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < blockSize; ++k)
                buffer.setSample (ch, k, noise[ch][(size_t) ((pos + k) % noiseLength)]);
        pos = (pos + blockSize) % noiseLength;
        rig.play (buffer);
    };
    // Past the kernels' adoption and fade, and the crossovers' glide.
    for (int i = 0; i < (int) (0.5 * rate) / blockSize; ++i)
        playBlock();

    std::vector<double> times;
    times.reserve ((size_t) blocks);
    for (auto _ : state)
    {
        times.clear();
        for (int i = 0; i < blocks; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            playBlock();
            times.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        }
        benchmark::DoNotOptimize (buffer.getSample (1, blockSize - 1));
    }

    const double period = blockSize / rate;
    double total = 0.0;
    for (double t : times)
        total += t;
    const auto over = std::count_if (times.begin(), times.end(), [&] (double t) { return t > period; });
    std::sort (times.begin(), times.end());
    auto share = [&] (double fraction) {
        return times[(size_t) (fraction * (double) (times.size() - 1))] / period;
    };
    state.counters["mean"] = total / (double) times.size() / period;
    state.counters["median"] = share (0.5);
    state.counters["p99"] = share (0.99);
    state.counters["p99.9"] = share (0.999);
    state.counters["worst"] = times.back() / period;
    state.counters["over"] = (double) over;
    state.counters["period_us"] = period * 1e6;
}
} // namespace

BENCHMARK (linearPhaseBlocks)
    ->ArgNames ({ "rate", "block" })
    ->Args ({ 48000, 32 })
    ->Args ({ 96000, 32 })
    ->Args ({ 192000, 64 })
    ->Args ({ 48000, 512 })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
