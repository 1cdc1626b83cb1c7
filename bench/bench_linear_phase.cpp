// LINEAR PHASE costs: the five-band stereo split against four juce::dsp::Convolution low-passes
// producing the same split, the worst single block against the block period, and the FFT
// against FFTW's double complex transform.
#include "bench/Comparisons.h"
#include "engine/dsp/CrossoverRules.h"
#include "engine/dsp/Fft.h"
#include "engine/dsp/FirDesign.h"
#include "engine/dsp/LinearPhaseCrossover.h"
#include "tests/helpers/BandBuffers.h"
#include "tests/helpers/Signals.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace
{
const auto& crossovers = defaultCrossovers;

// Enough 64-sample blocks to cover forty partitions of the largest size (4096 samples).
constexpr int blocksTimed = 40 * 4096 / 64;

// The time of each processed block: the mean per stereo sample, the worst block, the block at
// the 99.5th percentile (the worst but for the odd moment the machine was busy elsewhere) and
// the block period, as counters.
struct BlockTimer
{
    using Clock = std::chrono::steady_clock;
    // One duration in nanoseconds per timed block, in call order until report sorts them.
    std::vector<double> times;

    template <typename Fn>
    void time (Fn&& fn)
    {
        const auto start = Clock::now();
        fn();
        // Only fn's own time is recorded, not the benchmark loop around it.
        times.push_back ((double) std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now() - start).count());
    }

    void report (benchmark::State& state, double rate, int blockSize)
    {
        // For example 64 samples at 48 kHz give 1333.3 ns, so period_us is 1.33.
        const double periodNs = 1e9 * blockSize / rate;
        double total = 0.0;
        for (double t : times)
            total += t;
        std::sort (times.begin(), times.end());
        const double worst = times.back();
        // With 2560 blocks the index is 2559 × 0.995 = 2546.2, truncated to 2546, leaving the 13
        // slowest blocks above it.
        const double high = times[(size_t) ((double) (times.size() - 1) * 0.995)];
        // The mean per sample frame: total time over blocks times block size.
        state.counters["ns_per_sample"] = total / ((double) times.size() * blockSize);
        state.counters["worst_us"] = worst * 1e-3;
        state.counters["p99.5_us"] = high * 1e-3;
        state.counters["period_us"] = periodNs * 1e-3;
        // Above 1, a block took longer than the audio it covers lasts in real time.
        state.counters["worst_of_period"] = worst / periodNs;
        state.counters["p99.5_of_period"] = high / periodNs;
    }
};

// Times processBlock once per benchmark iteration.
template <typename Fn>
void timeBlocks (benchmark::State& state, Fn&& processBlock, const test::BandBuffers& out, double rate,
                 int blockSize)
{
    BlockTimer timer;
    // The registrations fix the iterations at blocksTimed, so the vector does not grow while
    // blocks are timed.
    timer.times.reserve ((size_t) blocksTimed);
    for (auto _ : state)
    {
        timer.time (processBlock);
        // Keeps a top-band output sample observable so the work is not dropped.
        benchmark::DoNotOptimize (out.samples[4][1][0]);
    }
    timer.report (state, rate, blockSize);
}

void linearPhaseSplit (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int blockSize = (int) state.range (1);
    LinearPhaseCrossover engine;
    engine.prepare (rate, blockSize);
    // One kernel per crossover, handed over as a raw pointer; the engine holds them until
    // releaseKernels, and the retired ones are deleted at the end.
    for (int i = 0; i < 4; ++i)
        engine.offerKernel (i, designLinearPhaseFir (crossovers[(size_t) i], rate).release());

    // 65,536 samples per channel; both block sizes divide it (1024 blocks of 64, 128 of 512), so
    // pos wraps exactly and no block reads past the end.
    const auto left = test::noise (1 << 16, 1), right = test::noise (1 << 16, 2);
    test::BandBuffers out (blockSize);
    int pos = 0;
    auto processBlock = [&] {
        const float* in[2] = { left.data() + pos, right.data() + pos };
        engine.process (in, 2, blockSize, 5, out.bands);
        pos = (pos + blockSize) % (1 << 16);
    };
    // Past adoption and the crossfade.
    for (int i = 0; i < 3 * engine.kernelLength / blockSize; ++i)
        processBlock();

    timeBlocks (state, processBlock, out, rate, blockSize);

    // Drains every retired kernel of the four crossovers so none is left undeleted when the engine
    // goes.
    engine.releaseKernels();
    for (int u = 0; u < 4; ++u)
        while (auto* k = engine.takeRetiredKernel (u))
            delete k;
}

// Four JUCE convolutions with the same low-pass taps, in single precision, and a plain delay
// for the top band: the same five bands.
void juceConvolutionSplit (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int blockSize = (int) state.range (1);
    // The delay of the top band; the loaded response is awaited below at 2 × centre samples.
    const int centre = 8192 * linearPhaseRateFactor (rate);

    std::unique_ptr<juce::dsp::Convolution> lowPass[4];
    for (int i = 0; i < 4; ++i)
    {
        lowPass[i] = std::make_unique<juce::dsp::Convolution>();
        lowPass[i]->prepare ({ rate, (juce::uint32) blockSize, 2 });
        const auto taps = designLinearPhaseTaps (crossovers[(size_t) i], rate);
        juce::AudioBuffer<float> ir (1, (int) taps.size());
        for (int t = 0; t < (int) taps.size(); ++t)
            ir.setSample (0, t, (float) taps[(size_t) t]);
        lowPass[i]->loadImpulseResponse (std::move (ir), rate, juce::dsp::Convolution::Stereo::no,
                                         juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    }

    const auto left = test::noise (1 << 16, 1), right = test::noise (1 << 16, 2);
    juce::AudioBuffer<float> low[4];
    for (auto& b : low)
        b.setSize (2, blockSize);
    // One ring of centre samples per channel: reading a slot before writing it delays the input by
    // exactly centre samples.
    std::vector<float> delayLine[2] = { std::vector<float> ((size_t) centre, 0.0f), std::vector<float> ((size_t) centre, 0.0f) };
    int delayPos = 0;
    test::BandBuffers out (blockSize);
    float* channels[5][2];
    for (int b = 0; b < 5; ++b)
        for (int ch = 0; ch < 2; ++ch)
            channels[b][ch] = out.bands[b][ch];
    int pos = 0;

    auto processBlock = [&] {
        const float* in[2] = { left.data() + pos, right.data() + pos };
        for (int i = 0; i < 4; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
                low[i].copyFrom (ch, 0, in[ch], blockSize);
            juce::dsp::AudioBlock<float> block (low[i]);
            lowPass[i]->process (juce::dsp::ProcessContextReplacing<float> (block));
        }
        for (int ch = 0; ch < 2; ++ch)
        {
            int d = delayPos;
            for (int k = 0; k < blockSize; ++k)
            {
                const float delayed = delayLine[ch][(size_t) d];
                delayLine[ch][(size_t) d] = in[ch][k];
                d = d + 1 == centre ? 0 : d + 1;
                float below = 0.0f;
                // Band b is the difference of neighbouring low-passes, lowest first, and the top
                // band is the delayed input minus the highest, so the five bands always sum to the
                // delayed input.
                for (int b = 0; b < 4; ++b)
                {
                    const float l = low[b].getSample (ch, k);
                    channels[b][ch][k] = l - below;
                    below = l;
                }
                channels[4][ch][k] = delayed - below;
            }
        }
        // delayPos wraps at the ring length and pos at the noise length, both one block on.
        delayPos = (delayPos + blockSize) % centre;
        pos = (pos + blockSize) % (1 << 16);
    };

    // The impulse responses load on JUCE's background thread and are installed by process().
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    // Feeds blocks until every convolution reports a response of 2 × centre samples, or 30 s pass;
    // timing starts either way.
    while (std::any_of (std::begin (lowPass), std::end (lowPass),
                        [&] (auto& c) { return c->getCurrentIRSize() != 2 * centre; })
           && std::chrono::steady_clock::now() < deadline)
    {
        processBlock();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    // Then four response lengths' worth of blocks before timing.
    for (int i = 0; i < 4 * 2 * centre / blockSize; ++i)
        processBlock();

    timeBlocks (state, processBlock, out, rate, blockSize);
}

// Forward and inverse transforms in turn on one buffer, brought back to scale now and then.
template <typename Transform>
void transformPairs (benchmark::State& state, std::complex<double>* data, int n, Transform&& transform)
{
    // An unnormalised forward and inverse pair multiplies the data by n, so eight pairs multiply
    // it by n^8; this factor, applied every eighth pair, brings it back before values grow out of
    // range.
    const double scale = std::pow ((double) n, -8.0);
    long count = 0;
    for (auto _ : state)
    {
        transform (false);
        transform (true);
        if (++count % 8 == 0)
            for (int i = 0; i < n; ++i)
                data[i] *= scale;
    }
    // Two transforms per iteration; the inverted rate is seconds per transform.
    state.counters["s_per_transform"] = benchmark::Counter ((double) count * 2.0,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ownFft (benchmark::State& state)
{
    const int n = (int) state.range (0);
    Fft fft;
    fft.setSize (n);
    auto data = test::complexNoise (n, 3);
    // The same noise seed as the FFTW run, so both transform the same data.
    transformPairs (state, data.data(), n, [&] (bool inverse) { fft.perform (data.data(), inverse); });
}

void fftwFft (benchmark::State& state)
{
    const int n = (int) state.range (0);
    auto* data = reinterpret_cast<std::complex<double>*> (fftw_malloc (sizeof (fftw_complex) * (size_t) n));
    auto* raw = reinterpret_cast<fftw_complex*> (data);
    // In place on one array; FFTW_MEASURE overwrites the array while planning, which is why the
    // noise is copied in only after both plans.
    const fftw_plan forward = fftw_plan_dft_1d (n, raw, raw, FFTW_FORWARD, FFTW_MEASURE);
    const fftw_plan backward = fftw_plan_dft_1d (n, raw, raw, FFTW_BACKWARD, FFTW_MEASURE);
    const auto values = test::complexNoise (n, 3);
    std::copy (values.begin(), values.end(), data);
    transformPairs (state, data, n, [&] (bool inverse) { fftw_execute (inverse ? backward : forward); });
    fftw_destroy_plan (forward);
    fftw_destroy_plan (backward);
    fftw_free (data);
}

// The targets: the whole split at most half the cost of the four JUCE convolutions, the FFT
// within twice FFTW's time.
const bool linearPhaseCompared = [] {
    // The names follow Google Benchmark's naming for the registrations below, argument names and
    // values then the fixed iteration count, as in
    // "linearPhaseSplit/rate:48000/block:64/iterations:2560".
    for (const char* rate : { "48000", "96000", "192000" })
        for (const char* block : { "64", "512" })
        {
            const auto args = std::string ("/rate:") + rate + "/block:" + block + "/iterations:"
                              + std::to_string (blocksTimed);
            // The names are copied into the registered comparison's strings, so these temporaries
            // may end with the statement; CPU times are compared.
            bench::compareAtEnd (("linearPhaseSplit" + args).c_str(), ("juceConvolutionSplit" + args).c_str(), 0.5);
        }
    for (const char* n : { "2048", "4096", "8192" })
        bench::compareAtEnd ((std::string ("ownFft/n:") + n).c_str(), (std::string ("fftwFft/n:") + n).c_str(), 2.0);
    return true;
}();
} // namespace

// Six cases for each split, each run for exactly blocksTimed iterations, so each iteration times
// one block.
BENCHMARK (linearPhaseSplit)
    ->ArgNames ({ "rate", "block" })
    ->ArgsProduct ({ { 48000, 96000, 192000 }, { 64, 512 } })
    ->Iterations (blocksTimed)
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (juceConvolutionSplit)
    ->ArgNames ({ "rate", "block" })
    ->ArgsProduct ({ { 48000, 96000, 192000 }, { 64, 512 } })
    ->Iterations (blocksTimed)
    ->Unit (benchmark::kMicrosecond);
// Both FFTs run at the same three sizes, so each ownFft name has its fftwFft reference.
BENCHMARK (ownFft)->ArgName ("n")->Arg (2048)->Arg (4096)->Arg (8192)->Unit (benchmark::kMicrosecond);
BENCHMARK (fftwFft)->ArgName ("n")->Arg (2048)->Arg (4096)->Arg (8192)->Unit (benchmark::kMicrosecond);
