// What a host hears from the built plug-in: the ZERO LATENCY sum, solo, mute and level, the
// bypasses, DELTA and click-free gain changes.
#include "engine/PluginProcessor.h"
#include "engine/dsp/ZeroLatencyCrossover.h"
#include "tests/Slots.h"
#include "tests/TestHost.h"
#include "tests/helpers/BandBuffers.h"
#include "tests/helpers/ProcessorRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Tone
{
    double hz;
    float amplitude;
};

// A stereo test signal, the same at every run: tones (the right channel a little later in phase),
// a constant and white noise, all continuous over the stream.
struct Signal
{
    std::vector<Tone> tones;
    float offset = 0.0f;
    float noise = 0.0f;

    float at (std::int64_t n, int channel) const
    {
        double x = offset;
        for (auto& tone : tones)
            x += tone.amplitude * std::sin (juce::MathConstants<double>::twoPi * tone.hz * (double) n / sampleRate + 0.7 * channel);
        if (noise != 0.0f)
        {
            // splitmix64 of the sample's position: repeatable noise, uniform in [-1, 1).
            auto z = (std::uint64_t) (2 * n + channel) + 0x9e3779b97f4a7c15ull;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            z ^= z >> 31;
            x += noise * ((double) (z >> 11) * 0x1.0p-52 - 1.0);
        }
        return (float) x;
    }

    juce::AudioBuffer<float> render (std::int64_t from, int samples) const
    {
        juce::AudioBuffer<float> buffer (2, samples);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, at (from + i, c));
        return buffer;
    }
};

// Anything that plays blocks and takes parameter values: the built plug-in in the test host, or
// the processor in this process.
class Player
{
public:
    explicit Player (Signal s) : signal (std::move (s)) {}
    virtual ~Player() = default;

    virtual void set (const juce::String& id, float plainValue) = 0;

    // ORVANTEL's own state blob, out and in.
    virtual juce::MemoryBlock state() = 0;
    virtual void setState (const juce::MemoryBlock& blob) = 0;
    // The latency reported to the host, once it is the expected one or the wait has run out.
    virtual int latency (int expected) = 0;
    // Released and prepared again, as a host does before it starts playing afresh.
    virtual void prepareAgain() = 0;
    // Returns once the changes that a played block handed over have been made.
    virtual void awaitChanges() {}

    // Plays the next samples of the signal in host blocks and returns the output.
    juce::AudioBuffer<float> play (int samples)
    {
        auto out = signal.render (position, samples);
        for (int pos = 0; pos < samples; pos += blockSize)
        {
            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, pos, juce::jmin (blockSize, samples - pos));
            processBlock (block);
        }
        position += samples;
        return out;
    }

    // Plays long enough for every change to have settled. After the first block, which hands the
    // changes to the plug-in, it waits until the plug-in's message thread has made them (the band
    // count), long before a transition would stop waiting for it.
    void settle (double seconds = 0.5)
    {
        play (blockSize);
        awaitChanges();
        play ((int) (seconds * sampleRate));
    }

    const Signal signal;

protected:
    virtual void processBlock (juce::AudioBuffer<float>& block) = 0;

private:
    std::int64_t position = 0;
};

class PluginPlayer : public Player
{
public:
    explicit PluginPlayer (Signal s) : Player (std::move (s))
    {
        if (host.loaded())
            host.prepare (sampleRate, blockSize);
    }

    ~PluginPlayer() override
    {
        if (host.loaded())
            host.parameter ("cut1")->removeListener (&bandCount);
    }

    void set (const juce::String& id, float plainValue) override
    {
        if (id == "bands") // a choice: its texts are the counts
        {
            auto* bands = host.parameter (id);
            const auto value = (plainValue - 2.0f) / 3.0f;
            if (bands->getValue() != value && ! bandCount.awaited.exchange (true))
            {
                bandCount.told = false;
                host.parameter ("cut1")->addListener (&bandCount);
            }
            bands->setValue (value);
        }
        else
            host.setParameter (id, plainValue);
    }

    // A new band count reaches the plug-in's message thread with the next block, which changes it
    // and tells the host the crossovers of the new count.
    void awaitChanges() override
    {
        if (! bandCount.awaited.exchange (false))
            return;
        EXPECT_TRUE (test::pumpUntil ([&] { return bandCount.told.exchange (false); })) << "the new band count was not made";
        host.parameter ("cut1")->removeListener (&bandCount);
    }

    juce::MemoryBlock state() override { return host.processorState(); }
    void setState (const juce::MemoryBlock& blob) override { host.setProcessorState (blob); }
    int latency (int expected) override { return host.latencyAfter (expected); }
    void prepareAgain() override
    {
        host->releaseResources();
        host.prepare (sampleRate, blockSize);
    }

    test::PluginHost host;

private:
    void processBlock (juce::AudioBuffer<float>& block) override { host.process (block); }

    // Hears the plug-in tell the host a crossover (from its message thread).
    struct Told : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { told = true; }
        void parameterGestureChanged (int, bool) override {}
        std::atomic<bool> awaited { false }, told { false };
    } bandCount;
};

// The processor in this process, for the host's bypass that a VST3 host reaches only through the
// bypass parameter.
class ProcessorPlayer : public Player
{
public:
    explicit ProcessorPlayer (Signal s, bool hostBypass = false) : Player (std::move (s)), bypassed (hostBypass)
    {
        rig.processor.prepareToPlay (sampleRate, blockSize);
    }

    void set (const juce::String& id, float plainValue) override
    {
        rig.set (id, plainValue);
        rig.processor.handleUpdateNowIfNeeded();
    }

    juce::MemoryBlock state() override { return rig.state(); }
    void setState (const juce::MemoryBlock& blob) override { rig.setState (blob); }
    int latency (int expected) override
    {
        test::pumpUntil ([&] { return rig.processor.getLatencySamples() == expected; });
        return rig.processor.getLatencySamples();
    }
    void prepareAgain() override
    {
        rig.processor.releaseResources();
        rig.processor.prepareToPlay (sampleRate, blockSize);
    }

    test::ProcessorRig rig;

private:
    void processBlock (juce::AudioBuffer<float>& block) override { rig.play (block, bypassed); }

    bool bypassed;
};

struct Setting
{
    const char* id;
    float value;
};

void setAll (Player& player, const std::vector<Setting>& settings)
{
    for (auto& s : settings)
        player.set (s.id, s.value);
}

// Puts the delay fixture at `latency` samples into slot 0 of a band through the player's state
// (nothing for 0), waits for the host to be told the latency and prepares the player again, so
// that it starts afresh: every band silent for the latency, then fading in over 10 ms.
void delayBand (Player& player, int band, int latency)
{
    if (latency == 0)
        return;
    const auto delay = test::fixtures::delay();
    player.setState (test::withSlots (player.state(), { { band, 0, delay, test::pluginState (delay, "latency", (float) latency) } }));
    EXPECT_EQ (player.latency (latency), latency) << "the host is told";
    player.prepareAgain();
}

// Amplitude of the tone at hz in the first samples of x, which must hold whole periods of it
// (and of every other tone in x, so that they do not leak into each other).
double amplitudeOf (const float* x, int samples, double hz)
{
    double s = 0.0, c = 0.0;
    for (int i = 0; i < samples; ++i)
    {
        const double phase = juce::MathConstants<double>::twoPi * hz * i / sampleRate;
        s += x[i] * std::sin (phase);
        c += x[i] * std::cos (phase);
    }
    return 2.0 * std::sqrt (s * s + c * c) / samples;
}

double decibels (double ratio) { return 20.0 * std::log10 (ratio); }

// The input through the ZERO LATENCY split alone, its bands summed: the all-pass of the input
// that every bypass must give, aligned sample for sample.
juce::AudioBuffer<float> splitSum (const juce::AudioBuffer<float>& input, const double* crossovers, int numBands)
{
    ZeroLatencyCrossover split;
    split.prepare (sampleRate);
    split.setTargets (crossovers, numBands);
    const int samples = input.getNumSamples();
    test::BandBuffers bands (samples);
    split.process (input.getArrayOfReadPointers(), 2, samples, bands.bands);
    juce::AudioBuffer<float> sum (2, samples);
    sum.clear();
    for (int b = 0; b < numBands; ++b)
        for (int c = 0; c < 2; ++c)
            sum.addFrom (c, 0, bands.samples[(size_t) b][(size_t) c].data(), samples);
    return sum;
}

// The largest difference between a and b delayed by delayOfB samples (and scaled), from sample
// `from` of a on (which must be at least delayOfB).
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from,
                         float scaleOfB = 1.0f, int delayOfB = 0)
{
    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = from; i < a.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (c, i) - scaleOfB * b.getSample (c, i - delayOfB)));
    return worst;
}

constexpr float minus100dB = 1.0e-5f;
}

// The bands of the ZERO LATENCY split add up to an all-pass: every frequency comes out at its
// level, at the crossovers too, whatever the band count (and so wherever the crossovers lie).
TEST (Audio, ZeroLatencySumIsFlatForEveryBandCount)
{
    test::TemporaryHome home;
    Signal signal;
    for (double hz : { 30.0, 200.0, 2500.0, 12000.0 })
        signal.tones.push_back ({ hz, 0.2f });

    for (int bands = 2; bands <= 5; ++bands)
    {
        SCOPED_TRACE (std::to_string (bands) + " bands");
        PluginPlayer player (signal);
        ASSERT_TRUE (player.host.loaded()) << player.host.error;
        player.set ("bands", (float) bands);
        player.settle();

        // One second: whole periods of every tone.
        const auto out = player.play ((int) sampleRate);
        for (int c = 0; c < 2; ++c)
            for (auto& tone : signal.tones)
                EXPECT_NEAR (decibels (amplitudeOf (out.getReadPointer (c), out.getNumSamples(), tone.hz) / tone.amplitude),
                             0.0, 0.01)
                    << tone.hz << " Hz, channel " << c;

        // The split has that many bands: the highest of them alone keeps 12 kHz and drops 30 Hz.
        player.set ("solo" + juce::String (bands - 1), 1);
        player.settle (0.25);
        const auto top = player.play ((int) sampleRate);
        EXPECT_NEAR (decibels (amplitudeOf (top.getReadPointer (0), top.getNumSamples(), 12000.0) / 0.2), 0.0, 0.1);
        EXPECT_LT (decibels (amplitudeOf (top.getReadPointer (0), top.getNumSamples(), 30.0) / 0.2), -60.0);
    }
}

// Three bands split at 100 Hz and 8 kHz, one tone deep inside each: what SOLO, MUTE, LEVEL and
// OUTPUT leave of each tone.
TEST (Audio, SoloMuteAndLevelPerBand)
{
    test::TemporaryHome home;
    const double tones[3] = { 20.0, 900.0, 18000.0 }; // bands 0, 1 and 2
    Signal signal;
    for (double hz : tones)
        signal.tones.push_back ({ hz, 0.25f });

    constexpr double gone = -1000.0; // below -60 dB
    struct Case
    {
        const char* what;
        std::vector<Setting> settings;
        double expected[3]; // dB per tone
        bool silent;
    };
    const Case cases[] = {
        { "nothing set", {}, { 0, 0, 0 }, false },
        { "solo and mute on one band", { { "solo1", 1 }, { "mute1", 1 } }, { gone, gone, gone }, true },
        { "solo on band 0", { { "solo0", 1 } }, { 0, gone, gone }, false },
        { "solo on bands 0 and 2", { { "solo0", 1 }, { "solo2", 1 } }, { 0, gone, 0 }, false },
        { "mute on band 1", { { "mute1", 1 } }, { 0, gone, 0 }, false },
        { "level -24 dB on band 1", { { "level1", -24 } }, { 0, -24, 0 }, false },
        { "level -24 dB on soloed band 1", { { "level1", -24 }, { "solo1", 1 } }, { gone, -24, gone }, false },
        { "output -6 dB", { { "out", -6 } }, { -6, -6, -6 }, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PluginPlayer player (signal);
        ASSERT_TRUE (player.host.loaded()) << player.host.error;
        setAll (player, { { "cut1", 100 }, { "cut2", 8000 } });
        setAll (player, c.settings);
        player.settle();

        const auto out = player.play ((int) sampleRate); // whole periods of the three tones
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int t = 0; t < 3; ++t)
            {
                const double db = decibels (amplitudeOf (out.getReadPointer (ch), out.getNumSamples(), tones[t]) / 0.25);
                if (c.expected[t] == gone)
                    EXPECT_LT (db, -60.0) << tones[t] << " Hz, channel " << ch;
                else
                    EXPECT_NEAR (db, c.expected[t], 0.1) << tones[t] << " Hz, channel " << ch;
            }
            if (c.silent)
            {
                EXPECT_LT (out.getMagnitude (ch, 0, out.getNumSamples()), minus100dB) << "channel " << ch;
            }
        }
    }
}

// Every bypass gives the input through the split alone, its bands aligned, at unity: the levels,
// solo, mute, output level and both DELTA kinds do not count, and the latency stays, also the one
// of a plug-in in a band (the delay fixture at 1000 samples): the output is then the split sum
// 1000 samples later. A VST3 host bypasses the plug-in through its bypass parameter (the global
// BYPASS); processBlockBypassed is what the other formats' hosts call.
TEST (Audio, BypassesKeepTheBandsAlignedAndTheLatency)
{
    test::TemporaryHome home;
    Signal signal;
    signal.noise = 0.5f;
    const std::vector<Setting> everything = {
        { "level0", -24 },
        { "level2", 6 },
        { "solo1", 1 },
        { "mute2", 1 },
        { "out", -12 },
        { "delta", 1 },
        { "delta1", 1 },
        { "bypass0", 1 },
    };
    const auto input = signal.render (0, (int) sampleRate / 2);
    const auto expected = splitSum (input, defaultCrossovers.data(), 3);
    constexpr int settled = 4800; // past the band host's hold and fade-in after preparing

    for (int latency : { 0, 1000 })
    {
        SCOPED_TRACE (latency == 0 ? "no plug-ins" : "the delay fixture at 1000 samples in band 1");
        auto check = [&] (Player& player) {
            const auto out = player.play (input.getNumSamples());
            EXPECT_LT (largestDifference (out, expected, settled + latency, 1.0f, latency), 1.0e-5f);
            EXPECT_EQ (player.latency (latency), latency);
        };

        {
            SCOPED_TRACE ("the host's bypass through VST3");
            PluginPlayer player (signal);
            ASSERT_TRUE (player.host.loaded()) << player.host.error;
            ASSERT_EQ (player.host->getBypassParameter(), player.host.parameter ("bypass"));
            delayBand (player, 1, latency);
            setAll (player, everything);
            player.host->getBypassParameter()->setValue (1.0f);
            check (player);
        }
        {
            SCOPED_TRACE ("the global BYPASS in process");
            ProcessorPlayer player (signal);
            delayBand (player, 1, latency);
            setAll (player, everything);
            player.set ("bypass", 1);
            check (player);
        }
        {
            SCOPED_TRACE ("processBlockBypassed");
            ProcessorPlayer player (signal, true);
            delayBand (player, 1, latency);
            setAll (player, everything);
            check (player);
        }
    }
}

// A band holding a plug-in with 1000 samples of latency (the delay fixture): ORVANTEL reports
// 1000 samples, the host is told, and the output is what ORVANTEL without plug-ins and with the
// same parameters plays, 1000 samples later. After preparing, every band holds silence for the
// latency (counted down in whole blocks) and then fades in over 10 ms.
TEST (Audio, PluginLatencyDelaysTheWholeOutput)
{
    test::TemporaryHome home;
    Signal signal;
    signal.noise = 0.5f;
    signal.tones.push_back ({ 200.0, 0.2f });
    const std::vector<Setting> settings = { { "cut1", 150 }, { "level0", -6 }, { "level2", 3 }, { "out", -3 } };
    constexpr int latency = 1000;

    PluginPlayer delayed (signal), plain (signal);
    ASSERT_TRUE (delayed.host.loaded() && plain.host.loaded());
    setAll (delayed, settings);
    setAll (plain, settings);
    EXPECT_EQ (delayed.latency (0), 0);
    delayBand (delayed, 1, latency);
    EXPECT_EQ (delayed.latency (latency), latency) << "after preparing again";
    plain.prepareAgain();

    const auto out = delayed.play ((int) sampleRate / 2);
    const auto reference = plain.play ((int) sampleRate / 2);
    EXPECT_EQ (out.getMagnitude (0, latency), 0.0f) << "silent for the latency";
    constexpr int settled = 4 * blockSize; // the hold in whole blocks, then 10 ms of fade-in
    EXPECT_EQ (largestDifference (out, reference, settled, 1.0f, latency), 0.0f);
    EXPECT_GT (reference.getMagnitude (0, reference.getNumSamples()), 0.1f);
    EXPECT_EQ (plain.latency (0), 0);
}

// Plug-ins saved switched off come back switched off from a project: a band holding the gain
// fixture at -20 dB and the delay fixture at 1000 samples, both off, is only delayed by the
// delay's latency, so the output is what ORVANTEL without plug-ins plays, 1000 samples later.
TEST (Audio, SlotsSavedOffComeBackOff)
{
    test::TemporaryHome home;
    Signal signal;
    signal.noise = 0.5f;
    signal.tones.push_back ({ 200.0, 0.2f });
    constexpr int latency = 1000;

    PluginPlayer reopened (signal), plain (signal);
    ASSERT_TRUE (reopened.host.loaded() && plain.host.loaded());
    const auto gain = test::fixtures::gain(), delay = test::fixtures::delay();
    reopened.setState (test::withSlots (reopened.state(), {
                                                              { 1, 0, gain, test::pluginState (gain, "gain", -20.0f), false },
                                                              { 1, 1, delay, test::pluginState (delay, "latency", (float) latency), false },
                                                          }));
    EXPECT_EQ (reopened.latency (latency), latency) << "a plug-in switched off keeps its latency";
    reopened.prepareAgain();
    plain.prepareAgain();

    const auto document = test::documentOf (reopened.state());
    ASSERT_NE (document, nullptr);
    auto* band = document->getChildByName ("BANDS")->getChildElement (1);
    ASSERT_EQ (band->getNumChildElements(), 2);
    for (auto* slot : band->getChildIterator())
        EXPECT_EQ (slot->getStringAttribute ("on"), juce::String ("0")) << slot->getChildByName ("PLUGIN")->getStringAttribute ("name");

    const auto out = reopened.play ((int) sampleRate / 2);
    const auto reference = plain.play ((int) sampleRate / 2);
    constexpr int settled = 4 * blockSize; // the hold in whole blocks, then 10 ms of fade-in
    EXPECT_EQ (largestDifference (out, reference, settled, 1.0f, latency), 0.0f);
    EXPECT_GT (reference.getMagnitude (0, reference.getNumSamples()), 0.1f);
}

// SOLO counts only among the bands in play: band 4 soloed while there were five bands, then
// three bands: all three play, as three bands without a solo do.
TEST (Audio, SoloOfABandOutOfPlayDoesNotCount)
{
    test::TemporaryHome home;
    const double tones[3] = { 20.0, 900.0, 18000.0 }; // bands 0, 1 and 2 of three
    Signal signal;
    for (double hz : tones)
        signal.tones.push_back ({ hz, 0.25f });

    PluginPlayer soloed (signal), plain (signal);
    ASSERT_TRUE (soloed.host.loaded() && plain.host.loaded());
    setAll (soloed, { { "bands", 5 }, { "solo4", 1 } });
    soloed.settle();
    const auto five = soloed.play ((int) sampleRate);
    EXPECT_LT (decibels (amplitudeOf (five.getReadPointer (0), five.getNumSamples(), 20.0) / 0.25), -60.0)
        << "with five bands only the soloed top band plays";

    soloed.set ("bands", 3);
    soloed.settle();
    // The same crossovers (the band-count changes have moved them).
    for (auto* id : { "cut1", "cut2", "cut3", "cut4" })
        plain.host.parameter (id)->setValue (soloed.host.parameter (id)->getValue());
    plain.settle();
    plain.play ((int) sampleRate);
    plain.settle();

    const auto out = soloed.play ((int) sampleRate);
    const auto reference = plain.play ((int) sampleRate);
    for (int ch = 0; ch < 2; ++ch)
        for (double hz : tones)
            EXPECT_NEAR (decibels (amplitudeOf (out.getReadPointer (ch), out.getNumSamples(), hz) / 0.25), 0.0, 0.1)
                << hz << " Hz, channel " << ch;
    EXPECT_LT (largestDifference (out, reference, 0), 1.0e-5f);
}

// LEVEL, OUTPUT, SOLO, MUTE, BYPASS and DELTA changed mid-stream ramp over one block: on a
// constant with a slow tone, no sample-to-sample step exceeds the signal's own largest step plus
// one block's share of a full-scale gain change.
TEST (Audio, GainChangesRampWithoutSteps)
{
    test::TemporaryHome home;
    Signal signal;
    signal.offset = 0.4f; // mostly in band 0
    signal.tones.push_back ({ 50.0, 0.1f });
    const double ownStep = 0.1 * juce::MathConstants<double>::twoPi * 50.0 / sampleRate;
    const double peak = 0.5;

    PluginPlayer player (signal);
    ASSERT_TRUE (player.host.loaded()) << player.host.error;
    player.settle (0.25);

    struct Change
    {
        Setting setting;
        bool audible; // on the constant, without band chains
    };
    const Change changes[] = {
        { { "out", -24 }, true },
        { { "out", 0 }, true },
        { { "level0", -24 }, true },
        { { "bypass", 1 }, true },
        { { "bypass", 0 }, true },
        { { "level0", 0 }, true },
        { { "solo1", 1 }, true },
        { { "solo1", 0 }, true },
        { { "mute0", 1 }, true },
        { { "mute0", 0 }, true },
        { { "delta", 1 }, false },
        { { "delta", 0 }, false },
        { { "delta0", 1 }, false },
        { { "delta0", 0 }, false },
    };

    float previous = player.play (blockSize).getSample (0, blockSize - 1);
    double largestStep = 0.0;
    for (auto& change : changes)
    {
        SCOPED_TRACE (juce::String (change.setting.id) + " " + juce::String (change.setting.value));
        const auto before = player.play (blockSize);
        player.set (change.setting.id, change.setting.value);
        const auto after = player.play (10 * blockSize);

        for (auto* part : { &before, &after })
            for (int i = 0; i < part->getNumSamples(); ++i)
            {
                const float x = part->getSample (0, i);
                largestStep = juce::jmax (largestStep, (double) std::abs (x - previous));
                previous = x;
            }
        const float levelBefore = std::abs (before.getSample (0, blockSize - 1));
        const float levelAfter = std::abs (after.getSample (0, after.getNumSamples() - 1));
        if (change.audible)
        {
            EXPECT_GT (std::abs (levelAfter - levelBefore), 0.1f) << "the change is heard";
        }
    }
    EXPECT_LT (largestStep, ownStep + peak / blockSize);
}

// DELTA: with no plug-ins the container changes nothing, so both DELTA kinds null; and with the
// output at -6 dB the global DELTA hears (10^(-6/20) - 1) times the bypassed output.
TEST (Audio, DeltaNullsWithoutPlugins)
{
    test::TemporaryHome home;
    Signal signal;
    signal.noise = 0.5f;
    signal.tones.push_back ({ 200.0, 0.2f });
    const double half = std::pow (10.0, -6.0 / 20.0);

    struct Case
    {
        const char* what;
        std::vector<Setting> settings;
        double scaleOfBypassed; // 0: silence
    };
    const Case cases[] = {
        { "global DELTA", { { "delta", 1 } }, 0.0 },
        { "band DELTA", { { "delta1", 1 } }, 0.0 },
        { "band DELTA, whatever the levels, solo, mute and output say",
          { { "delta2", 1 }, { "level2", -24 }, { "solo0", 1 }, { "mute2", 1 }, { "out", -24 } },
          0.0 },
        { "global DELTA with the output at -6 dB", { { "delta", 1 }, { "out", -6 } }, half - 1.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PluginPlayer player (signal), bypassed (signal);
        ASSERT_TRUE (player.host.loaded() && bypassed.host.loaded());
        setAll (player, c.settings);
        bypassed.set ("bypass", 1);
        player.settle();
        bypassed.settle();

        const auto out = player.play ((int) sampleRate / 2);
        const auto reference = bypassed.play ((int) sampleRate / 2);
        EXPECT_LT (largestDifference (out, reference, 0, (float) c.scaleOfBypassed), minus100dB);
        EXPECT_GT (reference.getMagnitude (0, 0, reference.getNumSamples()), 0.1f);
    }
}
