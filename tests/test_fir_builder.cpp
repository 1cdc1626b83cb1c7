// The FIR builder thread, the kernel hand-over between it and the audio thread, and the
// kernels that the processor designs while preparing.
#include "engine/FirBuilder.h"
#include "engine/PluginProcessor.h"
#include "engine/dsp/FirDesign.h"
#include "tests/TestHost.h"
#include "tests/helpers/BandBuffers.h"
#include "tests/helpers/ProcessorRig.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <thread>

namespace
{
using Schedule = FirBuilder::Schedule;

struct FirBuilderTest : ::testing::Test
{
    test::TemporaryHome home;
    test::ScopedLanguage language;
    long createdBefore = LinearPhaseKernel::created.load(), freedBefore = LinearPhaseKernel::freed.load();

    long designed() const { return LinearPhaseKernel::created.load() - createdBefore; }
    long alive() const { return designed() - (LinearPhaseKernel::freed.load() - freedBefore); }
};

// A running FIR builder that feeds an engine of its own, and the mode it follows (the raw value
// of the `mode` parameter). Prepared as the processor prepares them: the engine for the rate and
// block size, the builder told of the rate and, in LINEAR PHASE, the kernels of the default
// crossovers designed and offered at once.
struct BuilderRig
{
    BuilderRig() { builder.start(); }

    void prepare (double rate, int samplesPerBlock)
    {
        engine.prepare (rate, samplesPerBlock);
        builder.followSampleRate (rate);
        if (mode.load() >= 0.5f)
        {
            for (int i = 0; i < maxCrossovers; ++i)
                EXPECT_TRUE (engine.offerKernel (i, designLinearPhaseFir (defaultCrossovers[(size_t) i], rate).release()));
        }
    }

    LinearPhaseCrossover engine;
    std::atomic<float> mode { 0.0f };
    FirBuilder builder { engine, mode }; // last: it stops before the engine goes
};

bool waitFor (const std::function<bool()>& done, int timeoutMs = test::hangTimeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}

// Waits until the builder has made two whole passes since the call: each pass frees the kernels
// the audio thread refused before it designs anything, so a kernel refused and then freed twice
// over shows that a whole pass came in between. (The refused kernels count as designed.)
void waitForTwoPasses (BuilderRig& rig)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        const auto freedBefore = LinearPhaseKernel::freed.load();
        // For a rate the engine does not have: refused at once. Crossover 3, for which nothing
        // is requested.
        rig.builder.handOver (3).store (designLinearPhaseFir (640.0, rig.engine.sampleRate / 2.0).release());
        rig.builder.collect();
        EXPECT_TRUE (waitFor ([&] { return LinearPhaseKernel::freed.load() > freedBefore; }));
    }
}
} // namespace

TEST (FirBuilderSchedule, DesignsAtOnceFirstThenAfter50MillisecondsOfStillness)
{
    Schedule s;
    s.follow (0);
    struct Step
    {
        std::optional<double> request;
        double now;
        bool build;
        const char* what;
    };
    const Step steps[] = {
        { std::nullopt, 0.0, false, "a crossover not in use is never designed" },
        { 500.0, 10.0, true, "nothing built yet at this rate: at once" },
        { 500.0, 20.0, true, "still unbuilt until handed over" },
    };
    for (const auto& step : steps)
        EXPECT_EQ (s.shouldBuild (0, step.request, step.now), step.build) << step.what;

    s.built[0] = 500.0;
    const Step drag[] = {
        { 500.0, 30.0, false, "the value built" },
        { 510.0, 40.0, false, "moving" },
        { 520.0, 50.0, false, "moving" },
        { 530.0, 60.0, false, "moving" },
        { 530.0, 109.0, false, "still for 49 ms" },
        { 530.0, 110.0, true, "still for 50 ms" },
        { 500.0, 120.0, false, "back at the value built" },
        { 500.0, 500.0, false, "back at the value built, long after" },
    };
    for (const auto& step : drag)
        EXPECT_EQ (s.shouldBuild (0, step.request, step.now), step.build) << step.what << " at " << step.now;

    // A sample-rate change forgets what was built: the next request is designed at once.
    s.follow (0);
    EXPECT_FALSE (s.shouldBuild (0, 500.0, 501.0));
    s.follow (1);
    EXPECT_TRUE (s.shouldBuild (0, 500.0, 502.0));
    EXPECT_TRUE (s.shouldBuild (1, 3000.0, 502.0));

    // A crossover dropped and raised again with its old value: nothing to do.
    s.built[2] = 8000.0;
    EXPECT_FALSE (s.shouldBuild (2, std::nullopt, 600.0));
    EXPECT_FALSE (s.shouldBuild (2, 8000.0, 700.0));
    EXPECT_FALSE (s.shouldBuild (2, 8000.0, 800.0));

    // Values no crossover can have are never designed.
    EXPECT_FALSE (s.shouldBuild (3, std::numeric_limits<double>::quiet_NaN(), 900.0));
    EXPECT_FALSE (s.shouldBuild (3, std::numeric_limits<double>::infinity(), 900.0));
    EXPECT_FALSE (s.shouldBuild (3, 0.0, 900.0));
}

TEST_F (FirBuilderTest, ConstructedAndDestroyedLeavesNoKernel)
{
    for (int i = 0; i < 3; ++i)
    {
        OrvantelAudioProcessor p;
        test::setPlain (p, "mode", 1.0f);
        EXPECT_TRUE (p.getFirBuilder().isRunning());
    }
    EXPECT_EQ (alive(), 0);
}

TEST_F (FirBuilderTest, PreparingInLinearPhaseDesignsEveryActiveCrossover)
{
    {
        OrvantelAudioProcessor p;
        test::setPlain (p, "mode", 1.0f);
        test::setPlain (p, "bands", 3.0f); // five bands
        p.prepareToPlay (48000.0, 512);

        // The kernels carry the crossovers as the parameters hold them (already spaced), as the
        // first block will apply them; a crossover that differs is not applied.
        const auto& engine = p.getLinearPhase();
        auto& builder = p.getFirBuilder();
        const double defaults[4] = { 200.0, 2500.0, 8000.0, 16000.0 };
        double crossovers[4];
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (engine.appliedFrequencies[i], (double) p.readCrossover (i));
            EXPECT_NEAR (engine.appliedFrequencies[i], defaults[i], 0.01);
            EXPECT_NE (engine.lowPass[i].getPendingKernel(), nullptr);
            crossovers[i] = p.readCrossover (i);
        }
        EXPECT_EQ (designed(), 4);
        EXPECT_TRUE (engine.appliesFrequencies (crossovers, 4));
        crossovers[3] += 1.0;
        EXPECT_TRUE (engine.appliesFrequencies (crossovers, 3));
        EXPECT_FALSE (engine.appliesFrequencies (crossovers, 4));
        crossovers[3] -= 1.0;
        EXPECT_EQ (p.getLatencySamples(), 9216 + p.host.maxLatency.load());

        // The same rate again keeps the generation and the kernels.
        const int generation = builder.getGeneration();
        p.prepareToPlay (48000.0, 256);
        EXPECT_EQ (builder.getGeneration(), generation);
        EXPECT_TRUE (engine.appliesFrequencies (crossovers, 4));

        // A new rate withdraws every kernel and empties the hand-over slots before designing anew.
        auto stale = designLinearPhaseFir (1000.0, 48000.0);
        builder.handOver (2).store (stale.release());
        test::setPlain (p, "mode", 0.0f);
        p.prepareToPlay (96000.0, 256);
        EXPECT_EQ (builder.getGeneration(), generation + 1);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (engine.appliedFrequencies[i], 0.0);
            EXPECT_EQ (engine.lowPass[i].getCurrentKernel(), nullptr);
            EXPECT_EQ (engine.lowPass[i].getPendingKernel(), nullptr);
            EXPECT_EQ (builder.handOver (i).load(), nullptr);
        }
        EXPECT_FALSE (engine.appliesFrequencies (crossovers, 4));
        EXPECT_EQ (p.getLatencySamples(), p.host.maxLatency.load());
    }
    EXPECT_EQ (alive(), 0);
}

TEST_F (FirBuilderTest, CollectedKernelsAreOfferedOrReturned)
{
    {
        BuilderRig rig;
        rig.prepare (48000.0, 512);
        auto& engine = rig.engine;
        auto& builder = rig.builder;

        auto fits = designLinearPhaseFir (640.0, 48000.0);
        auto* fitsPtr = fits.get();
        builder.handOver (1).store (fits.release());
        builder.handOver (3).store (designLinearPhaseFir (640.0, 44100.0).release()); // stale rate
        builder.collect();

        EXPECT_EQ (engine.lowPass[1].getPendingKernel(), fitsPtr);
        EXPECT_EQ (engine.appliedFrequencies[1], 640.0);
        EXPECT_EQ (engine.lowPass[3].getPendingKernel(), nullptr);
        EXPECT_EQ (engine.appliedFrequencies[3], 0.0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (builder.handOver (i).load(), nullptr);

        // The builder frees the refused one within a few of its passes.
        EXPECT_TRUE (waitFor ([&] { return alive() == 1; }));
    }
    EXPECT_EQ (alive(), 0);
}

TEST_F (FirBuilderTest, BuilderDesignsRequestedCrossoversOnlyInLinearPhase)
{
    {
        BuilderRig rig;
        rig.prepare (48000.0, 512);
        auto& builder = rig.builder;
        builder.request (0, 300.0);
        builder.request (1, 3000.0);

        // ZERO LATENCY: nothing is designed, whatever is requested.
        waitForTwoPasses (rig);
        EXPECT_EQ (designed(), 2) << "the two refused kernels alone";

        // LINEAR PHASE: both requests at once (nothing built yet at this rate), and no other.
        rig.mode = 1.0f;
        EXPECT_TRUE (waitFor ([&] { return builder.handOver (0).load() != nullptr
                                           && builder.handOver (1).load() != nullptr; }));
        EXPECT_EQ (builder.handOver (0).load()->frequency, 300.0);
        EXPECT_EQ (builder.handOver (1).load()->frequency, 3000.0);
        EXPECT_EQ (builder.handOver (0).load()->sampleRate, 48000.0);
        // The audio thread collects them (with the refused ones); nothing else is designed.
        waitForTwoPasses (rig);
        EXPECT_EQ (designed(), 6);
        EXPECT_EQ (builder.handOver (2).load(), nullptr);

        // A crossover that moves gets a new kernel once the value has settled.
        builder.request (1, 3500.0);
        EXPECT_TRUE (waitFor ([&] { return builder.handOver (1).load() != nullptr; }));
        EXPECT_EQ (builder.handOver (1).load()->frequency, 3500.0);
        EXPECT_EQ (designed(), 7);
    }
    EXPECT_EQ (alive(), 0);
}

TEST_F (FirBuilderTest, EveryKernelIsFreedOnceWhateverTheThreadsDo)
{
    // An audio thread that collects kernels and splits audio while the crossovers move, the
    // band count changes, the sample rate changes between runs, and the builder goes while
    // kernels are still on their way. Run under the sanitizers this also reports any kernel
    // freed twice or touched after it was freed.
    {
        BuilderRig rig;
        rig.mode = 1.0f;

        const double rates[] = { 48000.0, 44100.0, 96000.0, 48000.0, 192000.0, 88200.0 };
        for (double rate : rates)
        {
            rig.prepare (rate, 256);
            std::atomic<bool> stop { false };
            std::thread audio ([&] {
                std::mt19937 rng ((unsigned) rate);
                const auto left = test::noise (256, 1), right = test::noise (256, 2);
                const float* in[2] = { left.data(), right.data() };
                test::BandBuffers out (256);
                int block = 0;
                while (! stop)
                {
                    if (block % 8 == 0)
                    {
                        // Crossovers that jump, are dropped and come back.
                        const int active = 1 + (int) (rng() % 4);
                        for (int i = 0; i < 4; ++i)
                            rig.builder.request (i, i < active ? std::optional<double> (100.0 * (double) (1 + i) * (1.0 + (double) (rng() % 8)))
                                                               : std::nullopt);
                    }
                    rig.builder.collect();
                    rig.engine.process (in, 2, 256, 5, out.bands);
                    ++block;
                    std::this_thread::sleep_for (std::chrono::microseconds (500));
                }
            });
            // A while of it, and at least three designs at this rate, however slowly the
            // threads run.
            const auto before = designed();
            juce::Thread::sleep (250);
            EXPECT_TRUE (waitFor ([&] { return designed() >= before + 3; }));
            stop = true;
            audio.join();
        }
        EXPECT_GT (designed(), 16);
    }
    EXPECT_EQ (alive(), 0);
}

TEST_F (FirBuilderTest, EveryKernelIsFreedOnceThroughBlockProcessing)
{
    // The same through processBlock: the message thread drags the crossovers and changes the
    // band count and the mode while an audio thread plays; the sample rate changes between runs.
    {
        OrvantelAudioProcessor p;
        test::setPlain (p, "mode", 1.0f);
        test::setPlain (p, "bands", 3.0f);

        std::mt19937 rng (11);
        for (double rate : { 48000.0, 96000.0, 44100.0, 192000.0 })
        {
            p.prepareToPlay (rate, 512);
            std::atomic<bool> stop { false };
            std::thread audio ([&] {
                juce::MidiBuffer midi;
                juce::AudioBuffer<float> buffer (2, 512);
                while (! stop)
                {
                    for (int c = 0; c < 2; ++c)
                        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.1f, 512);
                    p.processBlock (buffer, midi);
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
            });
            for (int step = 0; step < 40; ++step)
            {
                test::setPlain (p, "cut" + juce::String (1 + (int) (rng() % 4)),
                                (float) (100.0 * (1.0 + (double) (rng() % 100))));
                if (step % 10 == 9)
                    test::setPlain (p, "bands", (float) (rng() % 4));
                if (step == 25)
                    test::setPlain (p, "mode", 0.0f);
                if (step == 32)
                    test::setPlain (p, "mode", 1.0f);
                test::pump (5);
            }
            // Then every crossover in use and moved once more, to values not used before (at this
            // rate or another): the builder designs each once it has stood still, however slowly
            // the threads run.
            test::setPlain (p, "bands", 3.0f);
            EXPECT_TRUE (test::pumpUntil ([&] { return ! p.isUpdatePending(); }));
            const auto before = designed();
            for (int i = 1; i <= 4; ++i)
                test::setPlain (p, "cut" + juce::String (i), (float) (123 * i * i + rate / 1000.0));
            EXPECT_TRUE (test::pumpUntil ([&] { return designed() >= before + 4; }));
            stop = true;
            audio.join();
            test::pump (5);
        }
        EXPECT_GT (designed(), 16);
    }
    EXPECT_EQ (alive(), 0);
}
