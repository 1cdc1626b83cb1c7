// The built ORVANTEL.vst3 as a host sees it: identity, buses, parameters, latency.
#include "engine/Parameters.h"
#include "engine/dsp/ZeroLatencyCrossover.h"
#include "tests/TestHost.h"

#include <gtest/gtest.h>

namespace
{
using test::layoutOf;

// Expected identity of one parameter: its id, its name in English and Spanish, and its default
// text in each language. The Spanish texts use a comma as the decimal mark.
struct ParameterExpectation
{
    const char* id;
    const char* english;
    const char* spanish;
    const char* defaultEnglish;
    const char* defaultSpanish;
};

// Builds the expected list in host order, 39 in all. Six global parameters come first (indices
// 0–5). Then come six per band for five bands (indices 6–35), with ids suffixed 0–4 and names
// numbered 1–5. Last are out, bypass and delta (36–38). So band 0's mix is index 6 + 3 = 9 and its
// level is 10.
std::vector<ParameterExpectation> expectedParameters()
{
    std::vector<ParameterExpectation> list {
        { "cut1", "Crossover 1", "Cruce 1", "200.0 Hz", "200,0 Hz" },
        { "cut2", "Crossover 2", "Cruce 2", "2.50 kHz", "2,50 kHz" },
        { "cut3", "Crossover 3", "Cruce 3", "8.00 kHz", "8,00 kHz" },
        { "cut4", "Crossover 4", "Cruce 4", "16.00 kHz", "16,00 kHz" },
        { "bands", "Bands", "Bandas", "3", "3" },
        { "mode", "Mode", "Modo", "ZERO LATENCY", "CERO LATENCIA" },
    };
    // Owns the per-band strings whose c_str pointers the list keeps. It is static so they outlive
    // the return, and it is cleared on each call, so a list's pointers hold only until the next
    // call.
    static std::vector<std::string> storage;
    storage.clear();
    // 5 bands × 6 parameters × 3 strings = 90. Reserving them all up front means push_back never
    // reallocates, so the c_str pointers taken earlier stay valid.
    storage.reserve (5 * 6 * 3);
    // prefixes, ids and defaults are parallel tables indexed by k, so their orders must stay
    // aligned.
    const char* prefixes[][2] = { { "Solo", "Solo" }, { "Mute", "Silencio" }, { "Bypass", "Bypass" }, { "Mix", "Mezcla" }, { "Level", "Nivel" }, { "Delta", "Delta" } };
    const char* ids[] = { "solo", "mute", "bypass", "mix", "level", "delta" };
    const char* defaults[][2] = { { "Off", "Off" }, { "Off", "Off" }, { "Off", "Off" }, { "100 %", "100 %" }, { "0.0 dB", "0,0 dB" }, { "Off", "Off" } };
    for (int band = 0; band < 5; ++band)
        for (int k = 0; k < 6; ++k)
        {
            storage.push_back (ids[k] + std::to_string (band));
            storage.push_back (std::string (prefixes[k][0]) + " band " + std::to_string (band + 1));
            storage.push_back (std::string (prefixes[k][1]) + " banda " + std::to_string (band + 1));
            const auto n = storage.size();
            list.push_back ({ storage[n - 3].c_str(), storage[n - 2].c_str(), storage[n - 1].c_str(),
                              defaults[k][0], defaults[k][1] });
        }
    list.push_back ({ "out", "Output", "Salida", "0.0 dB", "0,0 dB" });
    list.push_back ({ "bypass", "Bypass", "Bypass", "Off", "Off" });
    list.push_back ({ "delta", "Delta", "Delta", "Off", "Off" });
    return list;
}

juce::AudioProcessorParameter& parameterAt (test::PluginHost& host, int index)
{
    // Indexes the hosted processor's parameter array with no bounds check, so indices must match
    // expectedParameters.
    return *host->getParameters()[index];
}

// Text shown for the normalised value of a typed text: the round trip a host makes.
juce::String typed (juce::AudioProcessorParameter& p, const juce::String& text)
{
    // Converts text to a normalised value and back, so "1,5k" on cut1 becomes 1.50 kHz in English
    // and 1,50 kHz in Spanish.
    return p.getText (p.getValueForText (text), 64);
}

// Checks names, defaults and texts in the language the process was started with.
void checkParameters (bool english)
{
    test::PluginHost host;
    ASSERT_TRUE (host.loaded()) << host.error;
    const auto expected = expectedParameters();
    // Both the host's count and the engine's numParameters must equal the 39 expected, so adding a
    // parameter means extending this list.
    ASSERT_EQ (host->getParameters().size(), (int) expected.size());
    ASSERT_EQ ((int) expected.size(), numParameters);

    for (int i = 0; i < (int) expected.size(); ++i)
    {
        auto& p = parameterAt (host, i);
        SCOPED_TRACE (expected[(size_t) i].id);
        EXPECT_EQ (parameterIds()[i], expected[(size_t) i].id);
        EXPECT_EQ (p.getName (100), english ? expected[(size_t) i].english : expected[(size_t) i].spanish);
        EXPECT_EQ (p.getText (p.getDefaultValue(), 64),
                   english ? expected[(size_t) i].defaultEnglish : expected[(size_t) i].defaultSpanish);
        // A freshly loaded instance sits at its defaults.
        EXPECT_EQ (p.getText (p.getValue(), 64), p.getText (p.getDefaultValue(), 64));
    }

    auto& cut1 = parameterAt (host, 0);
    auto& mode = parameterAt (host, 5);
    auto& mix0 = parameterAt (host, 9);
    auto& level0 = parameterAt (host, 10);
    // These indices follow expectedParameters: mode is 5, mix0 is 9, level0 is 10 and out is 36.
    auto& out = parameterAt (host, 36);
    const juce::String dot = english ? "." : ",";

    struct Case
    {
        juce::AudioProcessorParameter* p;
        const char* text;
        juce::String shown;
    };
    // Out-of-range or unparsable input clamps. On cut1, "30k" and "inf" give the 20 kHz top, while
    // "abc", "nan" and "-inf" give the 20 Hz bottom. Level clamps -100 to -24 dB, "inf" to +12 dB
    // and "nan" to 0 dB. Mix keeps the half of "37.5" but shows "37,5" as 37 % in both languages.
    const Case cases[] = {
        { &cut1, "200", "200" + dot + "0 Hz" },
        { &cut1, "999.9", "999" + dot + "9 Hz" },
        { &cut1, "1000", "1" + dot + "00 kHz" },
        { &cut1, "2500", "2" + dot + "50 kHz" },
        { &cut1, "1,5k", "1" + dot + "50 kHz" },
        { &cut1, "1.5 kHz", "1" + dot + "50 kHz" },
        { &cut1, "1.5K", "1" + dot + "50 kHz" },
        { &cut1, "800 Hz", "800" + dot + "0 Hz" },
        { &cut1, "abc", "20" + dot + "0 Hz" },
        { &cut1, "30k", "20" + dot + "00 kHz" },
        { &cut1, "nan", "20" + dot + "0 Hz" },
        { &cut1, "inf", "20" + dot + "00 kHz" },
        { &cut1, "-inf", "20" + dot + "0 Hz" },
        { &level0, "3.5", "+3" + dot + "5 dB" },
        { &level0, "+3,5 dB", "+3" + dot + "5 dB" },
        { &level0, "0", "0" + dot + "0 dB" },
        { &level0, "-24", "-24" + dot + "0 dB" },
        { &level0, "-100", "-24" + dot + "0 dB" },
        { &level0, "nan", "0" + dot + "0 dB" },
        { &level0, "inf", "+12" + dot + "0 dB" },
        { &out, "-6 dB", "-6" + dot + "0 dB" },
        { &mix0, "100", "100 %" },
        { &mix0, "37.5", "37" + dot + "5 %" },
        { &mix0, "37,5", "37 %" },
        { &mode, english ? "LINEAR PHASE" : "FASE LINEAL", english ? "LINEAR PHASE" : "FASE LINEAL" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (typed (*c.p, c.text), c.shown);
        // Whatever the text, the normalised value stays finite, even for nan or inf.
        EXPECT_TRUE (std::isfinite (c.p->getValueForText (c.text)));
    }

    // The crossover's middle of travel is the geometric centre of 20 Hz..20 kHz.
    EXPECT_EQ (cut1.getText (0.5f, 64), "632" + dot + "5 Hz");
}
}

TEST (Plugin, IdentityAndBusLayouts)
{
    test::TemporaryHome home;
    test::PluginHost host;
    ASSERT_TRUE (host.loaded()) << host.error;
    EXPECT_EQ (host->getName(), "ORVANTEL");
    EXPECT_EQ (host.description.manufacturerName, "Quimerafonte");
    EXPECT_EQ (host.description.version, "1.1.2");
    EXPECT_FALSE (host->acceptsMidi());
    EXPECT_FALSE (host->producesMidi());
    ASSERT_NE (host->getBypassParameter(), nullptr);
    // The host's bypass is the global one at index 37, not a per-band bypass.
    EXPECT_EQ (host->getBypassParameter(), host->getParameters()[37]);

    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // Only matching mono or stereo on both sides is accepted; mixed widths and four channels are
    // refused.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE ((c.in.getDescription() + " -> " + c.out.getDescription()).toStdString());
        EXPECT_EQ (host->checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted);
    }
    EXPECT_TRUE (host.setLayout (Set::mono(), Set::mono()));
    EXPECT_EQ (host->getTotalNumInputChannels(), 1);
    EXPECT_TRUE (host.setLayout (Set::stereo(), Set::stereo()));
    EXPECT_EQ (host->getTotalNumOutputChannels(), 2);
}

TEST (Plugin, ParametersInEnglish)
{
    // Names and texts follow the language the process was started with, so each language runs in a
    // child process started with its own LANG.
    test::TemporaryHome home ("en_US.UTF-8");
    juce::String output;
    EXPECT_TRUE (test::runInFreshProcess ("PluginChild.ParametersInEnglish", { "LANG=en_US.UTF-8" }, &output)) << output;
}

TEST (Plugin, ParametersInSpanish)
{
    test::TemporaryHome home ("es_ES.UTF-8");
    juce::String output;
    EXPECT_TRUE (test::runInFreshProcess ("PluginChild.ParametersInSpanish", { "LANG=es_ES.UTF-8" }, &output)) << output;
}

TEST (PluginChild, ParametersInEnglish)
{
    ORVANTEL_CHILD_ONLY;
    checkParameters (true);
}

TEST (PluginChild, ParametersInSpanish)
{
    ORVANTEL_CHILD_ONLY;
    checkParameters (false);
}

TEST (Plugin, ZeroLatencyReportsNoLatencyAtEveryRate)
{
    test::TemporaryHome home;
    test::PluginHost host;
    ASSERT_TRUE (host.loaded()) << host.error;
    // Each rate is prepared and then released in turn, and none of them may report latency or a
    // tail.
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        host.prepare (rate, 512);
        EXPECT_EQ (host.latencyAfter (0), 0);
        EXPECT_DOUBLE_EQ (host->getTailLengthSeconds(), 0.0);
        host->releaseResources();
    }
}

TEST (Plugin, PreparedPluginWithoutPluginsPlaysTheSplitSum)
{
    test::TemporaryHome home;
    test::PluginHost host;
    ASSERT_TRUE (host.loaded()) << host.error;
    // The plug-in plays 1024 samples in four 256-sample blocks, while the reference split below
    // runs all 1024 at once.
    host.prepare (48000.0, 256);
    constexpr int total = 1024;
    juce::AudioBuffer<float> signal (2, total);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < total; ++i)
            signal.setSample (c, i, std::sin (0.01f * (float) i + (float) c));
    juce::AudioBuffer<float> output (signal);
    for (int pos = 0; pos < total; pos += 256)
    {
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, pos, 256);
        host.process (block);
    }

    // With no plug-ins loaded the output is the sum of the three default bands: the all-pass of
    // the input that the ZERO LATENCY split adds up to. After preparing, the bands fade in over
    // 10 ms (480 samples).
    ZeroLatencyCrossover split;
    split.prepare (48000.0);
    const double crossovers[4] = { 200.0, 2500.0, 8000.0, 16000.0 };
    // The reference uses the same default cuts and three bands as a fresh instance.
    split.setTargets (crossovers, 3);
    juce::AudioBuffer<float> bands[3] = { { 2, total }, { 2, total }, { 2, total } };
    float* const* bandPointers[3] = { bands[0].getArrayOfWritePointers(), bands[1].getArrayOfWritePointers(),
                                      bands[2].getArrayOfWritePointers() };
    split.process (signal.getArrayOfReadPointers(), 2, total, bandPointers);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < total; ++i)
        {
            const float sum = bands[0].getSample (c, i) + bands[1].getSample (c, i) + bands[2].getSample (c, i);
            // 512 is the first block boundary past the 480-sample fade-in. Before it the output
            // may be quieter than the sum but never louder.
            if (i >= 512)
                ASSERT_NEAR (output.getSample (c, i), sum, 1e-6f) << i;
            else
                ASSERT_LE (std::abs (output.getSample (c, i)), std::abs (sum) + 1e-6f) << i;
        }
}

TEST (Plugin, StateRoundTripKeepsParameters)
{
    test::TemporaryHome home;
    juce::MemoryBlock state;
    {
        test::PluginHost host;
        ASSERT_TRUE (host.loaded()) << host.error;
        auto& level = parameterAt (host, 10);
        level.setValueNotifyingHost (level.getValueForText ("-6"));
        // Messages are pumped until the level reads -6.0 dB, so the state saved next holds the new
        // value.
        test::pumpUntil ([&] { return level.getText (level.getValue(), 64) == "-6.0 dB"; });
        host->getStateInformation (state);
    }
    test::PluginHost host;
    ASSERT_TRUE (host.loaded()) << host.error;
    // The state is restored into a fresh instance, and pumpUntil fails the test if the level never
    // comes to read -6.0 dB.
    host->setStateInformation (state.getData(), (int) state.getSize());
    auto& level = parameterAt (host, 10);
    EXPECT_TRUE (test::pumpUntil ([&] { return level.getText (level.getValue(), 64) == "-6.0 dB"; }));
}
