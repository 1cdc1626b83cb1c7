#include "bench/LinkwitzRileyNetwork.h"
#include "engine/dsp/ZeroLatencyCrossover.h"

// The 5-band stereo split at 48 kHz: the ZERO LATENCY engine against a network of JUCE's
// Linkwitz-Riley filters that produces the same bands. Reported as time per stereo sample.
namespace
{
void zeroLatencyCrossover (benchmark::State& state)
{
    bench::StereoBlocks blocks;
    ZeroLatencyCrossover crossover;
    crossover.prepare (bench::sampleRate);
    crossover.setTargets (bench::crossovers.data(), bench::numBands);

    for (auto _ : state)
    {
        crossover.process (blocks.inputPointers.data(), 2, bench::blockSize, blocks.output.bands);
        benchmark::ClobberMemory();
    }
    bench::reportPerStereoSample (state);
}

void juceLinkwitzRileyNetwork (benchmark::State& state)
{
    bench::StereoBlocks blocks;
    bench::LinkwitzRileyNetwork network;
    for (auto _ : state)
    {
        network.process (blocks);
        benchmark::ClobberMemory();
    }
    bench::reportPerStereoSample (state);
}
}

BENCHMARK (zeroLatencyCrossover);
BENCHMARK (juceLinkwitzRileyNetwork);
