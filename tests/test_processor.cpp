// The processor object itself, in this process: what a VST3 host cannot show directly.
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "tests/TestHost.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// Each TEST_F gets its own TemporaryHome and ScopedLanguage. As fixture members they are built
// before the test body and destroyed after it, so every processor created in a body lives entirely
// inside them.
struct ProcessorTest : ::testing::Test
{
    test::TemporaryHome home;
    test::ScopedLanguage language;
};

using test::layoutOf;
}

// A single program that has an empty name, an editor, and a bypass parameter that is the same
// object as "bypass" in parameters.
TEST_F (ProcessorTest, SmallOverridesAndLayouts)
{
    OrvantelAudioProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_TRUE (p.getProgramName (0).isEmpty());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getBypassParameter(), p.parameters.getParameter ("bypass"));
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");

    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // Only matching mono or stereo pairs are accepted. A mismatched width, a disabled side, or a
    // matching but wider set such as quadraphonic is rejected.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::disabled(), Set::disabled(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
    };
    // Streaming both descriptions names the layout pair that failed.
    for (auto& c : cases)
        EXPECT_EQ (p.isBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();

    // A sample rate of 0 divides the tail by 1.
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 0.0);
}

// The English pass uses a decimal point and the Spanish pass a decimal comma. 999.9 stays in Hz
// with one decimal, while 999.95 rounds up into kHz with two decimals and becomes "1.00 kHz".
// Percent drops the decimal when it is whole, as in "100 %".
TEST_F (ProcessorTest, ValueTextsAtTheirThresholds)
{
    struct Case
    {
        juce::String text, english, spanish;
    };
    for (int english : { 1, 0 })
    {
        language.setEnglish (english != 0);
        // The array is built inside the loop, after setEnglish, so each conversion runs in that
        // pass's language.
        const Case cases[] = {
            { frequencyToText (200.0f, 0), "200.0 Hz", "200,0 Hz" },
            { frequencyToText (999.9f, 0), "999.9 Hz", "999,9 Hz" },
            { frequencyToText (999.95f, 0), "1.00 kHz", "1,00 kHz" },
            { frequencyToText (2500.0f, 0), "2.50 kHz", "2,50 kHz" },
            { frequencyToText (20000.0f, 0), "20.00 kHz", "20,00 kHz" },
            { decibelsToText (3.5f, 0), "+3.5 dB", "+3,5 dB" },
            { decibelsToText (0.0f, 0), "0.0 dB", "0,0 dB" },
            { decibelsToText (-24.0f, 0), "-24.0 dB", "-24,0 dB" },
            { percentToText (100.0f, 0), "100 %", "100 %" },
            { percentToText (37.5f, 0), "37.5 %", "37,5 %" },
        };
        for (auto& c : cases)
            EXPECT_EQ (c.text, english ? c.english : c.spanish);
    }

    struct Parse
    {
        float value, expected;
    };
    // Parsing accepts either decimal separator and a k or K suffix that multiplies by 1000 ("1,5k"
    // gives 1500), and it ignores the unit text. Input without a number, such as "Hz" or "nan",
    // gives 0. 30k is not clamped to any range here.
    const Parse parses[] = {
        { textToFrequency ("1,5k"), 1500.0f },
        { textToFrequency ("1.5 kHz"), 1500.0f },
        { textToFrequency ("1.5K"), 1500.0f },
        { textToFrequency ("800 Hz"), 800.0f },
        { textToFrequency ("Hz"), 0.0f },
        { textToFrequency ("30k"), 30000.0f },
        { textToDecibels ("+3,5 dB"), 3.5f },
        { textToDecibels ("-6 dB"), -6.0f },
        { textToFrequency ("nan"), 0.0f },
        { textToDecibels ("nan"), 0.0f },
    };
    for (auto& c : parses)
        EXPECT_FLOAT_EQ (c.value, c.expected);
    // Infinite and overflowing inputs, including "1e999k" where the suffix multiplies an overflow,
    // must come back finite. The test does not pin their value.
    for (auto* text : { "inf", "-inf", "1e999k", "-Infinity" })
    {
        EXPECT_TRUE (std::isfinite (textToFrequency (text))) << text;
        EXPECT_TRUE (std::isfinite (textToDecibels (text))) << text;
    }
}

// Storing NaN in the raw atomics bypasses the parameter range, so the read* helpers themselves
// must fall back to the defaults: 3 bands, zero latency, 2500 Hz and 100 % mix.
TEST_F (ProcessorTest, NonFiniteParameterValuesReadAsDefaults)
{
    OrvantelAudioProcessor p;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    for (auto* id : { "bands", "mode", "cut2", "mix3" })
        p.parameters.getRawParameterValue (id)->store (nan);
    EXPECT_EQ (p.readBandCount(), 3);
    EXPECT_EQ (p.readMode(), CrossoverMode::zeroLatency);
    EXPECT_FLOAT_EQ (p.readCrossover (1), 2500.0f);
    EXPECT_FLOAT_EQ (p.readBandParameter (3, OrvantelAudioProcessor::bMix), 100.0f);

    struct Case
    {
        const char* id;
        float raw;
        int bands;
        CrossoverMode mode;
    };
    // A raw value of 7 is clamped to 5 bands and -3 to 2, while infinity is treated like NaN and
    // gives the default 3 rather than 5. For mode, anything at or above 4 reads as linearPhase and
    // -1 as zeroLatency.
    constexpr auto zeroLatency = CrossoverMode::zeroLatency, linearPhase = CrossoverMode::linearPhase;
    const Case cases[] = {
        { "bands", 7.0f, 5, zeroLatency },
        { "bands", -3.0f, 2, zeroLatency },
        { "bands", std::numeric_limits<float>::infinity(), 3, zeroLatency },
        { "mode", 4.0f, 3, linearPhase },
        { "mode", -1.0f, 3, zeroLatency },
    };
    for (auto& c : cases)
    {
        // Each case first resets bands to raw 1 (3 bands) and mode to 0, so only c.id differs and
        // the other field is expected at its default.
        p.parameters.getRawParameterValue ("bands")->store (1.0f);
        p.parameters.getRawParameterValue ("mode")->store (0.0f);
        p.parameters.getRawParameterValue (c.id)->store (c.raw);
        EXPECT_EQ (p.readBandCount(), c.bands) << c.id << " " << c.raw;
        EXPECT_EQ (p.readMode(), c.mode) << c.id << " " << c.raw;
    }

    // Preparing with such values still works.
    p.parameters.getRawParameterValue ("bands")->store (nan);
    p.parameters.getRawParameterValue ("mode")->store (nan);
    // With bands and mode both NaN, preparing must still succeed and report a latency of 0, which
    // matches mode falling back to zeroLatency.
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST_F (ProcessorTest, FreshProcessorHasTheDocumentedDefaults)
{
    OrvantelAudioProcessor p;
    struct Case
    {
        const char* id;
        float value;
    };
    // The raw "bands" value of 1.0 is what readBandCount reports as 3.
    const Case cases[] = { { "cut1", 200.0f }, { "cut2", 2500.0f }, { "cut3", 8000.0f }, { "cut4", 16000.0f }, { "bands", 1.0f }, { "mode", 0.0f }, { "out", 0.0f }, { "bypass", 0.0f }, { "delta", 0.0f } };
    for (auto& c : cases)
        EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue (c.id)->load(), c.value) << c.id;
    // All five bands are checked, including those not in use at the default count of 3.
    for (int b = 0; b < 5; ++b)
    {
        EXPECT_FLOAT_EQ (p.readBandParameter (b, OrvantelAudioProcessor::bMix), 100.0f);
        EXPECT_FLOAT_EQ (p.readBandParameter (b, OrvantelAudioProcessor::bLevel), 0.0f);
        for (auto which : { OrvantelAudioProcessor::bSolo, OrvantelAudioProcessor::bMute,
                            OrvantelAudioProcessor::bBypass, OrvantelAudioProcessor::bDelta })
            EXPECT_FLOAT_EQ (p.readBandParameter (b, which), 0.0f);
    }
    EXPECT_EQ (p.readBandCount(), 3);
    auto* cut = p.parameters.getParameter ("cut1");
    // 632.4555² ≈ 400000, so the middle of the normalised travel lands on a geometric midpoint
    // rather than an arithmetic one.
    EXPECT_NEAR (cut->convertFrom0to1 (0.5f), 632.4555f, 0.01f);
}

TEST_F (ProcessorTest, ConstructedAndDestroyedManyTimesWithoutPreparing)
{
    // Also the description-only use of hosts: nothing but construction and destruction.
    for (int i = 0; i < 50; ++i)
    {
        // Latency must read 0 before any prepareToPlay.
        auto p = std::make_unique<OrvantelAudioProcessor>();
        EXPECT_EQ (p->getLatencySamples(), 0);
    }
}

// Without prepareToPlay, processBlock must leave the buffer untouched, so the single 0.5 sample
// survives, and nothing may reach the spectrum FIFO.
TEST_F (ProcessorTest, UnpreparedProcessorLeavesAudioAndFifoAlone)
{
    OrvantelAudioProcessor p;
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 3, 0.5f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 3), 0.5f);
    // A single read returns at most 1024 samples, so dest is sized to that.
    float dest[1024];
    EXPECT_EQ (p.readSpectrumSamples (dest), 0);
}

TEST_F (ProcessorTest, SpectrumFifoIsReadInPiecesOfAtMost1024)
{
    OrvantelAudioProcessor p;
    p.prepareToPlay (48000.0, 1000);
    juce::MidiBuffer midi;
    int written = 0;
    std::vector<float> monoMix; // of the output blocks
    // Three blocks of 1000 give 3000 samples, and the reads return 1024 + 1024 + 952 = 3000, then
    // 0.
    for (int block : { 1000, 1000, 1000 })
    {
        juce::AudioBuffer<float> buffer (2, block);
        for (int i = 0; i < block; ++i)
        {
            // Ramps with channel 1 offset by 2 make every sample distinct, so a wrong order or
            // channel shows up when compared with the output mono mix.
            buffer.setSample (0, i, (float) (written + i));
            buffer.setSample (1, i, (float) (written + i) + 2.0f);
        }
        p.processBlock (buffer, midi);
        for (int i = 0; i < block; ++i)
            monoMix.push_back ((buffer.getSample (0, i) + buffer.getSample (1, i)) * 0.5f);
        written += block;
    }

    float dest[1024];
    int read = 0;
    for (int expected : { 1024, 1024, 952, 0 })
    {
        const int n = p.readSpectrumSamples (dest);
        ASSERT_EQ (n, expected);
        for (int i = 0; i < n; ++i)
            ASSERT_FLOAT_EQ (dest[i], monoMix[(size_t) (read + i)]) << "the mono mix, in order";
        read += n;
    }

    // A full FIFO keeps 8191 samples and drops the rest; a 0-sample block writes nothing.
    juce::AudioBuffer<float> big (1, 9000), none (1, 0);
    p.processBlock (none, midi);
    EXPECT_EQ (p.readSpectrumSamples (dest), 0);
    p.processBlock (big, midi);
    int total = 0;
    // Drains the FIFO until a read returns 0.
    while (int n = p.readSpectrumSamples (dest))
        total += n;
    EXPECT_EQ (total, 8191);
}

TEST_F (ProcessorTest, BandCountChangeAndHostThreadCallsHaveOneWriter)
{
    // The host prepares and saves on its own thread while the message thread changes the band
    // count; run under ThreadSanitizer this reports any unguarded sharing.
    OrvantelAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    std::atomic<bool> done { false };
    std::thread hostThread ([&] {
        juce::MemoryBlock state;
        for (int i = 0; i < 20; ++i)
        {
            // Alternating rates make each pass a real re-preparation, and the saved state is
            // restored at once so both calls run against the band-count changes.
            p.prepareToPlay (i % 2 == 0 ? 44100.0 : 48000.0, 256);
            p.getStateInformation (state);
            p.setStateInformation (state.getData(), (int) state.getSize());
        }
        done = true;
    });

    auto* bands = p.parameters.getParameter ("bands");
    int step = 0;
    while (! done)
    {
        // step % 4 gives raw 0 to 3, which is 2 to 5 bands.
        bands->setValueNotifyingHost (bands->convertTo0to1 ((float) (step++ % 4)));
        test::pump (2);
    }
    hostThread.join();
    // After the host thread ends, pumping lets the last band change settle, so host.numBands has
    // to agree with the parameter.
    test::pump (20);
    EXPECT_EQ (p.host.numBands, p.readBandCount());
}
