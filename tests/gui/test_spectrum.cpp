// The spectrum view: the analysis of what the processor plays, the curve at any sample rate, the
// shaded bands with their names and the crossover handles, and the drag of a crossover as the
// host sees it.
#include "engine/AppSettings.h"
#include "look/Palette.h"
#include "tests/gui/EditorTest.h"
#include "window/BandNames.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
using gui::GestureLog;

struct Point
{
    float x, y;
};

std::vector<Point> pointsOf (const juce::Path& path)
{
    std::vector<Point> points;
    for (juce::Path::Iterator it (path); it.next();)
        points.push_back ({ it.x1, it.y1 });
    return points;
}

int count (const GestureLog& log, const juce::String& event)
{
    return (int) std::count (log.events.begin(), log.events.end(), event);
}

struct SpectrumTest : gui::EditorTest
{
    juce::Random random { 18 };
    double phase = 0.0;
    float pink[3] {};

    ov::Spectrum& spectrum() { return editor().spectrum; }

    // Opens the window with its timer stopped: the test decides when the spectrum updates.
    ov::Spectrum& openStill (int numBands, double sampleRate = 48000.0)
    {
        // Prepares the processor before the window opens so the window starts at that rate. With
        // the timer stopped, only the test's own update() calls change the levels.
        prepare (sampleRate);
        open (630, numBands);
        editor().stopTimer();
        settle();
        return spectrum();
    }

    // Lets the processor settle on the band count the window opened with: the message loop runs
    // its update, and the output, which a band-count change fades out, carries the signal again.
    // The spectrum FIFO is emptied after.
    void settle()
    {
        // Each block carries a constant 0.5 on both channels. Once the band-count fade is over,
        // the output's magnitude rises past 0.4.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // The loop runs at most 400 blocks (204800 samples). It may break only from the tenth
        // block on, and only when no update is pending and the signal is back.
        for (int block = 0; block < 400; ++block)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (0, i, 0.5f);
            buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
            processor.processBlock (buffer, midi);
            gui::pump (1);
            if (block >= 10 && ! processor.isUpdatePending() && buffer.getMagnitude (0, 0, buffer.getNumSamples()) > 0.4f)
                break;
        }
        // This fails if the 400 blocks ran out while the processor still had an update pending.
        ASSERT_FALSE (processor.isUpdatePending());
        std::vector<float> scratch (ov::Spectrum::readSize);
        // Drains the FIFO in chunks of readSize until a read returns 0, so the settling signal
        // never reaches the levels of the test that follows.
        while (processor.readSpectrumSamples (scratch.data()) > 0)
        {
        }
    }

    // Plays numSamples through the processor, stereo, in blocks of 512.
    void play (int numSamples, const std::function<float()>& next)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        while (numSamples > 0)
        {
            // The last block is shorter: 700 samples play as 512 and then 188.
            const int n = juce::jmin (512, numSamples);
            // Resizes without clearing or reallocating. Every sample of the new size is written
            // just below.
            buffer.setSize (2, n, false, false, true);
            for (int i = 0; i < n; ++i)
            {
                // Each call to next() gives one sample, copied to both channels so left and right
                // match.
                const float s = next();
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }
            processor.processBlock (buffer, midi);
            numSamples -= n;
        }
    }

    std::function<float()> sine (double hz)
    {
        // The phase advance per sample in radians. For 1 kHz at 48 kHz it is 2π·1000/48000 ≈
        // 0.131.
        const double step = juce::MathConstants<double>::twoPi * hz / processor.getSampleRate();
        // The lambda steps the fixture's shared phase member. A generator made later carries on
        // from where an earlier one stopped, so the wave has no jump between ticks.
        return [this, step] {
            const auto s = (float) std::sin (phase);
            phase += step;
            return s;
        };
    }

    // Roughly pink noise (equal energy per octave), which the display's tilt shows flat.
    std::function<float()> pinkNoise()
    {
        return [this] {
            // Uniform white noise in [-1, 1) from the fixture's Random. Its fixed seed of 18 makes
            // the noise the same on every run.
            const float white = random.nextFloat() * 2.0f - 1.0f;
            // Three one-pole low-pass states with different poles. Their weighted sum, plus a
            // little of the white noise, tilts the spectrum downward. The 0.25 scales the sum
            // down.
            pink[0] = 0.99765f * pink[0] + white * 0.0990460f;
            pink[1] = 0.96300f * pink[1] + white * 0.2965164f;
            pink[2] = 0.57000f * pink[2] + white * 1.0526913f;
            return 0.25f * (pink[0] + pink[1] + pink[2] + white * 0.1848f);
        };
    }

    // Ticks of the window: a tick's worth of samples (33 ms), then the update.
    void ticks (int n, const std::function<float()>& next)
    {
        // Rounds up, so a tick never plays fewer samples than 33 ms at the current rate.
        const int perTick = (int) std::ceil (processor.getSampleRate() * 0.033);
        for (int t = 0; t < n; ++t)
        {
            // Plays the tick's samples first and then updates, so each update sees exactly one
            // tick of new audio.
            play (perTick, next);
            spectrum().update();
        }
    }

    float levelAt (double hz)
    {
        // getLevels() is indexed by FFT bin. The bin width is the rate divided by fftSize, and the
        // level read is the one of the bin nearest hz.
        const double binHz = processor.getSampleRate() / ov::Spectrum::fftSize;
        return spectrum().getLevels()[(size_t) std::lround (hz / binHz)];
    }
};
using Spectrum = SpectrumTest;
}

//==============================================================================
TEST_F (Spectrum, ASineSettlesAtItsLevelWithTheTilt)
{
    struct Case
    {
        double hz, expectedDb;
    };
    // The expected levels rise 3 dB per octave around 1 kHz: 500 Hz reads -3 dB and 2 kHz reads +3
    // dB. This is the tilt the display applies.
    for (const auto c : { Case { 1000.0, 0.0 }, Case { 2000.0, 3.0 }, Case { 500.0, -3.0 } })
    {
        SCOPED_TRACE (c.hz);
        // Prepares and opens the window again for each case, so every case starts from the same
        // setup.
        auto& s = openStill (3);
        ticks (40, sine (c.hz));
        EXPECT_NEAR (levelAt (c.hz), c.expectedDb, 1.5);

        if (c.hz == 1000.0)
        {
            const auto points = pointsOf (s.buildCurve());
            // Screen y grows downward, so the smallest y is the curve's peak.
            const auto top = std::min_element (points.begin(), points.end(),
                                               [] (auto& a, auto& b) { return a.y < b.y; });
            EXPECT_NEAR (top->x, s.hzToX (1000.0), 4.0);
            // The tolerance is the pixel distance between 0 dB and -3 dB, so the peak must sit
            // within 3 dB of 0 dB.
            EXPECT_NEAR (top->y, s.levelToY (0.0), s.levelToY (-3.0) - s.levelToY (0.0));
        }

        // The FIFO empty: one tick lowers every level by 1.5 dB.
        const auto before = s.getLevels();
        // The last tick's update already read every sample played, so this update gets none and
        // shows only the decay.
        s.update();
        for (size_t j = 0; j < before.size(); ++j)
            ASSERT_NEAR (s.getLevels()[j], before[j] - 1.5f, 1e-3f) << j;
    }
}

TEST_F (Spectrum, TheCurveStaysFiniteAtLowSampleRatesAndRestsOnTheFloorAboveNyquist)
{
    for (const double rate : { 32000.0, 22050.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        auto& s = openStill (5, rate);
        ticks (10, pinkNoise());

        int aboveNyquist = 0;
        for (const auto& p : pointsOf (s.buildCurve()))
        {
            ASSERT_TRUE (std::isfinite (p.x) && std::isfinite (p.y)) << p.x;
            // Converts the point's x back to Hz to decide which side of Nyquist it lies on.
            if (s.xToHz (p.x) > rate / 2.0)
            {
                ++aboveNyquist;
                // Past Nyquist the curve must lie exactly on the bottom edge of the plot.
                EXPECT_EQ (p.y, (float) s.plotHeight()) << p.x;
            }
            else
            {
                EXPECT_LT (p.y, (float) s.plotHeight()) << p.x; // the noise shows
            }
        }
        // The curve must have points past Nyquist at 32 kHz and 22.05 kHz, and none at 44.1 kHz.
        EXPECT_EQ (aboveNyquist > 0, rate < 40000.0);
        if (rate == 32000.0)
            gui::saveScreenshot (s, "spectrum/32-kHz");
    }
}

TEST_F (Spectrum, ANonFiniteSampleLeavesTheLevelsFinite)
{
    auto& s = openStill (3);
    ticks (5, sine (1000.0));

    int n = 0;
    const auto once = sine (1000.0);
    // n counts calls. Call 300 returns NaN and call 500 returns infinity, each instead of a sine
    // sample. once() is not called for those two, so the sine skips no phase.
    play (700, [&] { return ++n == 300 ? std::numeric_limits<float>::quiet_NaN()
                            : n == 500 ? std::numeric_limits<float>::infinity()
                                       : once(); });
    // This update takes in the block that holds the bad samples. The five clean ticks after it
    // check that the levels do not stay poisoned.
    s.update();
    ticks (5, sine (1000.0));

    for (const float level : s.getLevels())
        ASSERT_TRUE (std::isfinite (level));
    for (const auto& p : pointsOf (s.buildCurve()))
        ASSERT_TRUE (std::isfinite (p.y)) << p.x;
}

TEST_F (Spectrum, ThreeBandsShowTheirShadesNamesLabelsAndHandles)
{
    // Both crossovers are set before the window opens, so it opens showing 250 Hz and 1.2 kHz.
    setFromHost ("cut1", 250.0f);
    setFromHost ("cut2", 1200.0f);
    auto& s = openStill (3);
    ticks (20, pinkNoise());

    // Each band's region under the curve: the panel through the band's colour at 0x33.
    const auto image = gui::snapshot (s);
    // A row 3 px above the bottom of the plot, where every band's shade shows.
    const int y = s.plotHeight() - 3;
    const auto curve = pointsOf (s.buildCurve());
    for (const auto& [band, hz] : { std::pair { 0, 70.0 }, std::pair { 1, 700.0 }, std::pair { 2, 7000.0 } })
    {
        // Clearing the low bit makes x even. The test reads the curve as one point per two pixels
        // from the left edge, so x = 100 is point 50.
        const int x = (int) s.hzToX (hz) & ~1; // a curve point, clear of the grid lines
        // The curve must be more than 10 px above the sampled row, so the pixel lies in the shaded
        // region under it.
        ASSERT_LT (curve[(size_t) x / 2].y, (float) y - 10.0f) << band;
        // The expected pixel is the band's colour at alpha 0x33 laid over the panel colour.
        const auto expected = gui::over (ui::Palette::panel, getBandColour (band, 3).withAlpha ((juce::uint8) 0x33));
        EXPECT_TRUE (gui::near (image.getPixelAt (x, y), expected))
            << band << ": " << gui::hex (image.getPixelAt (x, y)) << " instead of " << gui::hex (expected);
    }

    // Band b spans edges[b] to edges[b+1]. Band 0 runs from the left edge to the 250 Hz handle,
    // and band 2 from the 1.2 kHz handle to the right edge.
    const float edges[] = { 0.0f, s.hzToX (250.0), s.hzToX (1200.0), (float) s.getWidth() };
    struct Language
    {
        bool english;
        std::vector<const char*> names;
        const char* upper;
    };
    // Spanish writes the decimal with a comma, so the upper box must read "1,2 kHz".
    for (const auto& shown : { Language { true, { "LOWS", "MIDS", "HIGHS" }, "1.2 kHz" },
                               Language { false, { "BAJOS", "MEDIOS", "ALTOS" }, "1,2 kHz" } })
    {
        language.setEnglish (shown.english);
        const auto texts = gui::textsOf (s);
        for (int band = 0; band < 3; ++band)
        {
            const auto* name = gui::findText (texts, shown.names[(size_t) band]);
            ASSERT_NE (name, nullptr) << shown.names[(size_t) band];
            EXPECT_TRUE (name->bold);
            // Each band name must be centred in its own span, within 2 px.
            EXPECT_NEAR (name->bounds.getCentreX(), (edges[band] + edges[band + 1]) / 2.0f, 2.0f);
        }
        for (const char* label : { "50", "100", "200", "500", "1k", "2k", "5k", "10k" })
            EXPECT_NE (gui::findText (texts, label), nullptr) << label;

        // Two handles, their boxes reading the crossovers.
        const auto* lower = gui::findText (texts, "250 Hz");
        const auto* upper = gui::findText (texts, shown.upper);
        ASSERT_NE (lower, nullptr);
        ASSERT_NE (upper, nullptr);
        EXPECT_NEAR (lower->bounds.getCentreX(), s.hzToX (250.0), 2.0f);
        EXPECT_NEAR (upper->bounds.getCentreX(), s.hzToX (1200.0), 2.0f);
        EXPECT_EQ (gui::findText (texts, shown.english ? "2.5 kHz" : "2,5 kHz"), nullptr);

        // Refreshes the texts before reading the tooltip, so it matches the language just set.
        editor().updateTexts();
        EXPECT_EQ (s.getTooltip(),
                   shown.english
                       ? "Output spectrum, each band in its own shade\nDrag a crossover to move it; closer than half "
                         "an octave, the other one gives way"
                       : "Espectro de la salida, cada banda en su tono\nArrastra un corte para moverlo; si se acercan "
                         "a menos de media octava, el otro cede");
        if (! shown.english)
            gui::saveScreenshot (editor(), "spectrum/3-bands-spanish");
    }
    // Puts English back before the last screenshot.
    language.setEnglish (true);
    editor().updateTexts();
    gui::saveScreenshot (s, "spectrum/3-bands");
}

TEST_F (Spectrum, FiveBandsWithNoise)
{
    auto& s = openStill (5);
    ticks (20, pinkNoise());
    const auto texts = gui::textsOf (s);
    for (const char* name : { "LOWS", "LOW MIDS", "MIDS", "HIGH MIDS", "HIGHS" })
        EXPECT_NE (gui::findText (texts, name), nullptr) << name;
    gui::saveScreenshot (editor(), "spectrum/5-bands");
}

//==============================================================================
TEST_F (Spectrum, AHandleIsTakenWithinEightPixelsTheUpperOneOnATie)
{
    auto& s = openStill (3);
    // h is the upper handle's x. crossoverAt returns a handle index, or -1 when no handle lies
    // within 8 px, with 8 px itself included.
    const float h = s.hzToX (s.crossoverHz (1));
    EXPECT_EQ (s.crossoverAt (h + 8.0f), 1);
    EXPECT_EQ (s.crossoverAt (h - 8.0f), 1);
    EXPECT_EQ (s.crossoverAt (h + 9.0f), -1);
    EXPECT_EQ (s.crossoverAt (h - 9.0f), -1);

    // With the mouse: a press at most 8 px away grabs the handle, 9 px away it does not.
    const int y = 80;
    // ceil and floor keep the whole-pixel presses on the intended side of the float limits. ceil(h
    // - 8) is at most 8 px from h, and floor(h - 9) is at least 9 px away.
    for (const auto& [x, grabbed] : { std::pair { (int) std::ceil (h - 8.0f), 1 }, std::pair { (int) std::floor (h + 8.0f), 1 },
                                      std::pair { (int) std::floor (h - 9.0f), -1 }, std::pair { (int) std::ceil (h + 9.0f), -1 } })
    {
        GestureLog log (processor);
        gui::press (s, { x, y });
        EXPECT_EQ (s.getDragIndex(), grabbed) << x - h;
        gui::release (s, { x, y });
        EXPECT_EQ (s.getDragIndex(), -1);
        // Handle 1 drives the parameter cut2. A grab must open and close exactly one gesture on
        // it, and a miss none.
        EXPECT_EQ (count (log, "begin cut2"), grabbed >= 0 ? 1 : 0) << x - h;
        EXPECT_EQ (count (log, "end cut2"), grabbed >= 0 ? 1 : 0) << x - h;
    }

    // Two handles under 16 px apart: midway the upper one, otherwise the nearer.
    setFromHost ("cut1", 1000.0f);
    // At 1000 Hz and 1060 Hz the handles' 8 px zones overlap, which the assertion below makes sure
    // of.
    setFromHost ("cut2", 1060.0f);
    const float h1 = s.hzToX (s.crossoverHz (0)), h2 = s.hzToX (s.crossoverHz (1));
    ASSERT_LT (h2 - h1, 16.0f);
    EXPECT_EQ (s.crossoverAt ((h1 + h2) / 2.0f), 1);
    EXPECT_EQ (s.crossoverAt (h1 + 1.0f), 0);
    EXPECT_EQ (s.crossoverAt (h2 - 1.0f), 1);
    // One pixel left of the lower handle, so it is nearer the lower handle and grabs index 0.
    gui::press (s, { juce::roundToInt (h1) - 1, y });
    EXPECT_EQ (s.getDragIndex(), 0);
    gui::release (s, { juce::roundToInt (h1) - 1, y });

    // The cursor shows where a handle can be taken.
    gui::move (s, { juce::roundToInt (h2), y });
    EXPECT_TRUE (s.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));
    gui::move (s, { juce::roundToInt (h2) + 40, y });
    EXPECT_TRUE (s.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST_F (Spectrum, DraggingACrossoverOntoItsNeighbourPushesItAway)
{
    auto& s = openStill (3);
    ticks (10, pinkNoise());
    const int y = 80;
    GestureLog log (processor);

    // Grabs the upper crossover at its own pixel. The first drag moves it 20 px left before it
    // lands on the lower one.
    const int start = juce::roundToInt (s.hzToX (s.crossoverHz (1)));
    gui::press (s, { start, y });
    ASSERT_EQ (s.getDragIndex(), 1);

    const int onto = juce::roundToInt (s.hzToX (s.crossoverHz (0)));
    gui::drag (s, { start - 20, y });
    gui::drag (s, { onto, y });
    EXPECT_NEAR (value ("cut2"), s.xToHz ((float) onto), 0.5);
    // The dragged crossover follows the mouse, and the other is pushed to half an octave below it
    // (cut2 / √2).
    EXPECT_NEAR (value ("cut1"), value ("cut2") / std::sqrt (2.0), 0.5);
    gui::saveScreenshot (s, "spectrum/dragging");

    // Drags far past both edges and then back. The crossovers must stay within 20 Hz to 20 kHz,
    // keep at least √2 between them, and match what the spectrum reports.
    for (const int x : { -200, s.getWidth() + 200, onto })
    {
        gui::drag (s, { x, y });
        const float c1 = value ("cut1"), c2 = value ("cut2");
        EXPECT_GE (c1, 20.0f) << x;
        EXPECT_LE (c2, 20000.0f) << x;
        EXPECT_GE (c2 / c1, (float) std::sqrt (2.0) - 1e-3f) << x;
        EXPECT_FLOAT_EQ ((float) s.crossoverHz (0), c1);
        EXPECT_FLOAT_EQ ((float) s.crossoverHz (1), c2);
    }
    EXPECT_NEAR (value ("cut2"), s.xToHz ((float) onto), 0.5);

    gui::release (s, { onto, y });
    EXPECT_EQ (s.getDragIndex(), -1);
    // With three bands, one drag opens and closes exactly one gesture on each of the four
    // crossover parameters.
    for (const char* id : { "cut1", "cut2", "cut3", "cut4" })
    {
        EXPECT_EQ (count (log, juce::String ("begin ") + id), 1) << id;
        EXPECT_EQ (count (log, juce::String ("end ") + id), 1) << id;
    }
    // Even so, the two crossovers unused at three bands receive no value changes.
    EXPECT_EQ (count (log, "value cut3") + count (log, "value cut4"), 0);
}

//==============================================================================
TEST_F (Spectrum, EveryGestureEndsWhenTheWindowClosesMidDrag)
{
    auto& s = openStill (3);
    GestureLog log (processor);
    const int x = juce::roundToInt (s.hzToX (s.crossoverHz (0)));
    gui::press (s, { x, 80 });
    gui::drag (s, { x + 30, 80 });
    ASSERT_EQ (count (log, "begin cut1"), 1);
    // Closing the window mid-drag must end the gestures that the press began, one end each.
    frame->close();
    for (const char* id : { "cut1", "cut2", "cut3", "cut4" })
        EXPECT_EQ (count (log, juce::String ("end ") + id), 1) << id;
}

TEST_F (Spectrum, FewerBandsMidDragStopTheDragAndTheReleaseStillEndsEveryGesture)
{
    prepare (48000.0);
    // Opened with its timer running, unlike openStill, so the window follows the later band
    // change.
    auto& e = open (630, 5);
    settle();
    auto& s = e.spectrum;
    GestureLog log (processor);
    // Handle 3 exists only while five bands are shown.
    const int x = juce::roundToInt (s.hzToX (s.crossoverHz (3)));
    gui::press (s, { x, 80 });
    ASSERT_EQ (s.getDragIndex(), 3);
    gui::drag (s, { x - 20, 80 });

    setBands (3);
    // Waits until the window shows three bands and the processor has applied the change.
    ASSERT_TRUE (gui::pumpUntil ([&] { return e.shownBands == 3 && ! processor.isUpdatePending(); }));
    gui::pump (100);
    const float before[] = { value ("cut1"), value ("cut2"), value ("cut3"), value ("cut4") };
    // The dragged handle is gone at three bands, so these drags must move no crossover.
    gui::drag (s, { 100, 80 });
    gui::drag (s, { 300, 80 });
    const float after[] = { value ("cut1"), value ("cut2"), value ("cut3"), value ("cut4") };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (after[i], before[i]) << i;

    gui::release (s, { 300, 80 });
    for (const char* id : { "cut1", "cut2", "cut3", "cut4" })
    {
        EXPECT_EQ (count (log, juce::String ("begin ") + id), 1) << id;
        EXPECT_EQ (count (log, juce::String ("end ") + id), 1) << id;
    }
}

TEST_F (Spectrum, APressWhileADragIsStillOpenEndsItsGesturesFirst)
{
    auto& s = openStill (3);
    GestureLog log (processor);
    const float x = s.hzToX (s.crossoverHz (0));
    // mouseDown is called directly, so a second press can arrive without the release that should
    // have come between.
    auto& source = *juce::Desktop::getInstance().getMouseSource (0);
    const auto pressAt = [&] (float px) {
        const auto now = juce::Time::getCurrentTime();
        s.mouseDown (juce::MouseEvent (source, { px, 80.0f }, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, &s, &s, now, { px, 80.0f }, now, 1, false));
    };
    pressAt (x);
    pressAt (x); // the first release never came
    // log.text gives one parameter's events joined in order. The second press ends the open
    // gesture before it begins a new one.
    EXPECT_EQ (log.text ("cut1"), "begin, end, begin");
    s.mouseUp (juce::MouseEvent (source, { x, 80.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &s, &s,
                                 juce::Time::getCurrentTime(), { x, 80.0f }, juce::Time::getCurrentTime(), 1, false));
    for (const char* id : { "cut1", "cut2", "cut3", "cut4" })
        EXPECT_EQ (log.text (id), "begin, end, begin, end") << id;
}
