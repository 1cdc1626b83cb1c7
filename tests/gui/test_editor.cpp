// The plug-in window's frame: its size and scale, the header's controls, its texts in both
// languages, tips, the About box and the gestures a host sees.
#include "tests/gui/EditorTest.h"
#include "window/Emblem.h"
#include "window/Format.h"

namespace
{
using gui::GestureLog;
using Editor = gui::EditorTest;

using gui::minus;
}

//==============================================================================
TEST_F (Editor, OpensAtTheRememberedScaleWithinTheScreen)
{
    // Every expected size below was worked out for this screen, so a different screen fails here
    // first.
    ASSERT_EQ (userArea(), juce::Rectangle<int> (0, 0, 1920, 1080)) << "the tests expect a 1920 x 1080 screen";

    // uiH is the stored height, 0 meaning none was saved; minWidth and minHeight are the
    // constrainer's limits.
    struct Case
    {
        int uiH, numBands, width, height, minWidth, minHeight;
    };
    // Sizes are the logical canvas, 960, 1084 or 1352 wide by 630, times uiH / 630. For 5 bands,
    // 1.6 would give a width of 2163, more than 95 % of 1920, so the width becomes 1824 and the
    // height 1824 × 630 / 1352, which rounds to 850. The 4- and 5-band minimums are 0.6 of the
    // logical size: 1084 × 0.6 gives 650, 1352 × 0.6 gives 811 and 630 × 0.6 gives 378.
    const Case cases[] {
        { 0, 3, 960, 630, 768, 504 },      // never saved: scale 1.0
        { 0, 2, 960, 630, 768, 504 },      // 2 bands share 3 bands' width
        { 315, 3, 480, 315, 480, 315 },    // scale 0.5; the minimum follows it below 0.8
        { 200, 3, 480, 315, 480, 315 },    // no smaller than 0.5
        { 2000, 3, 1536, 1008, 768, 504 }, // no larger than 1.6
        { 2000, 5, 1824, 850, 811, 378 },  // 1.6 would not fit: 95 % of the screen's width
        { 378, 4, 650, 378, 650, 378 },    // scale 0.6
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE ("uiH " + juce::String (c.uiH) + ", " + juce::String (c.numBands) + " bands");
        // Opens a fresh window for each row, so no size carries over from the row before.
        auto& e = open (c.uiH, c.numBands);
        EXPECT_EQ (e.getWidth(), c.width);
        EXPECT_EQ (e.getHeight(), c.height);
        EXPECT_EQ (frame->getBounds().getWidth(), c.width);
        const auto* constrainer = e.getConstrainer();
        const int w = OrvantelEditor::logicalWidth (c.numBands);
        EXPECT_EQ (constrainer->getMinimumWidth(), c.minWidth);
        EXPECT_EQ (constrainer->getMinimumHeight(), c.minHeight);
        // 1.6 times the logical width in integer maths: 960 gives 1536.
        EXPECT_EQ (constrainer->getMaximumWidth(), w * 8 / 5);
        EXPECT_EQ (constrainer->getMaximumHeight(), 1008);
        // Keeps the window in the canvas's proportions, 960 / 630 for 3 bands.
        EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), w / 630.0);
        EXPECT_TRUE (e.isResizable());
        // The size actually opened is written back to the processor for the next opening.
        EXPECT_EQ (processor.editorWidth.load(), c.width);
        EXPECT_EQ (processor.editorHeight.load(), c.height);

        // The canvas is the logical size, scaled to the window.
        EXPECT_EQ (e.body.getBounds(), juce::Rectangle<int> (0, 0, w, 630));
        // Both axes use the same factor, window width over logical width: 480 / 960 gives 0.5.
        EXPECT_NEAR (e.body.getTransform().mat00, c.width / (double) w, 1e-6);
        EXPECT_NEAR (e.body.getTransform().mat11, c.width / (double) w, 1e-6);

        ASSERT_TRUE (test::pumpTimerTicks (OrvantelEditor::timerIntervalMs, 3)); // the timer keeps the layout
        EXPECT_EQ (e.getWidth(), c.width);
    }
}

TEST_F (Editor, HostScaleKeepsTheWindowOnTheScreen)
{
    auto& e = open();
    // The 3-band default at scale 1.0.
    ASSERT_EQ (e.getWidth(), 960);

    // The wrapper sets the scale, then gives the editor its previous size back; the window
    // follows on the next tick.
    frame->setHostScale (2.0f);
    // Straight after the scale change the size is still 960; the new size arrives only on a tick.
    EXPECT_EQ (e.getWidth(), 960);
    ASSERT_TRUE (gui::pumpUntil ([&] { return e.getWidth() != 960; }));
    // The height sets the limit: 95 % of 1080 is 1026, halved that is 513, and 513 × 960 / 630
    // rounds to 782. The frame doubles both sides.
    EXPECT_EQ (e.getWidth(), 782);
    EXPECT_EQ (e.getHeight(), 513);
    EXPECT_EQ (frame->getWidth(), 1564);
    EXPECT_EQ (frame->getHeight(), 1026);
    EXPECT_LE (frame->getHeight(), 0.95 * userArea().getHeight());
    EXPECT_LE (frame->getWidth(), 0.95 * userArea().getWidth());
    // The stored size is the editor's own, without the host's factor.
    EXPECT_EQ (processor.editorHeight.load(), 513);

    // Back to the host's scale 1: the window keeps its own scale.
    frame->setHostScale (1.0f);
    // layoutPending turning false marks the tick that handled the change.
    ASSERT_TRUE (gui::pumpUntil ([&] { return ! e.layoutPending; }));
    EXPECT_EQ (e.getWidth(), 782);
    EXPECT_EQ (frame->getWidth(), 782);

    // The header still answers where it is drawn.
    frame->setHostScale (2.0f);
    ASSERT_TRUE (gui::pumpUntil ([&] { return ! e.layoutPending; }));
    // The click lands where the button is drawn at scale 2, so the mouse mapping follows the host
    // scale.
    gui::click (e.bypassButton);
    EXPECT_EQ (value ("bypass"), 1.0f);
}

TEST_F (Editor, BandCountFromTheHostWidensTheWindowAndResizingKeepsTheRatio)
{
    auto& e = open();
    // 4 bands widen the canvas to 1084, so at scale 1.0 the window grows to 1084 by 630.
    setBands (4);
    ASSERT_TRUE (gui::pumpUntil ([&] { return e.getWidth() == 1084; }));
    EXPECT_EQ (e.getHeight(), 630);
    EXPECT_EQ (frame->getWidth(), 1084);
    const auto* constrainer = e.getConstrainer();
    EXPECT_EQ (constrainer->getMinimumWidth(), 650);
    EXPECT_EQ (constrainer->getMinimumHeight(), 378);
    // 1084 × 8 / 5 is 1734.4, truncated to 1734.
    EXPECT_EQ (constrainer->getMaximumWidth(), 1734);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1008);
    EXPECT_EQ (processor.editorWidth.load(), 1084);

    juce::MemoryBlock state;
    // The stored size also goes into the saved state, as the uiW and uiH attributes.
    processor.getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("uiW"), 1084);
    EXPECT_EQ (xml->getIntAttribute ("uiH"), 630);

    // The resize corner, dragged down and to the right: the ratio stays, the size is stored.
    const juce::Point<int> corner (e.getWidth() - 5, e.getHeight() - 5);
    gui::press (e, corner);
    gui::drag (e, corner + juce::Point<int> (60, 10));
    gui::drag (e, corner + juce::Point<int> (200, 40));
    gui::release (e, corner + juce::Point<int> (200, 40));
    EXPECT_GT (e.getWidth(), 1084);
    // The tolerance is two pixels of height, to allow for rounding.
    EXPECT_NEAR (e.getWidth() / (double) e.getHeight(), 1084.0 / 630.0, 2.0 / 630.0);
    EXPECT_EQ (processor.editorWidth.load(), e.getWidth());
    EXPECT_EQ (processor.editorHeight.load(), e.getHeight());
    EXPECT_EQ (frame->getWidth(), e.getWidth());
    EXPECT_NEAR (e.body.getTransform().mat00, e.getWidth() / 1084.0, 1e-6);

    // A band count change keeps the scale the user chose.
    const double chosen = e.getWidth() / 1084.0;
    setBands (5);
    ASSERT_TRUE (gui::pumpUntil ([&] { return e.shownBands == 5; }));
    // 5 bands keep the chosen factor on their wider 1352 canvas, to within a pixel.
    EXPECT_NEAR (e.getWidth(), 1352 * chosen, 1.0);
    EXPECT_NEAR (e.getHeight(), 630 * chosen, 1.0);

    // Sizes no window has are not stored.
    frame->setVisible (false);
    const int storedWidth = processor.editorWidth.load(), storedHeight = processor.editorHeight.load();
    // A zero side, a width of 25000 or a height of 20001 is rejected, while 20000 by 9320 below is
    // stored.
    for (auto size : { juce::Point<int> (0, 630), juce::Point<int> (960, 0), juce::Point<int> (25000, 630),
                       juce::Point<int> (960, 20001) })
    {
        e.setSize (size.x, size.y);
        EXPECT_EQ (processor.editorWidth.load(), storedWidth) << size.toString();
        EXPECT_EQ (processor.editorHeight.load(), storedHeight) << size.toString();
    }
    e.setSize (20000, 9320);
    EXPECT_EQ (processor.editorWidth.load(), 20000);
}

TEST_F (Editor, ChoicesThatAreNotNumbersReadAsTheDefaults)
{
    // A host or a project may hand over values that are not numbers; the window reads the
    // choices as the engine does.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // The raw values are overwritten directly, outside the parameters' normal range.
    processor.parameters.getRawParameterValue ("bands")->store (nan);
    processor.parameters.getRawParameterValue ("mode")->store (nan);
    // The frame is built after the NaNs are stored, so the editor reads them when it is
    // constructed.
    frame = std::make_unique<gui::EditorFrame> (processor);
    auto& e = editor();
    // A NaN band count reads as 3 bands, which gives the 960 width; a NaN mode reads as item 1.
    EXPECT_EQ (e.shownBands, 3);
    EXPECT_EQ (e.getWidth(), 960);
    EXPECT_EQ (e.modeBox.getSelectedId(), 1);
    gui::show (*frame);
    ASSERT_TRUE (test::pumpTimerTicks (OrvantelEditor::timerIntervalMs, 3));
    EXPECT_EQ (e.shownBands, 3);
    // Switching to Spanish refills the mode box's texts, and the selection stays on item 1, zero
    // latency.
    gui::click (e.languageButton);
    EXPECT_EQ (e.modeBox.getSelectedId(), 1);
    EXPECT_EQ (e.modeBox.getText(), "CERO LATENCIA");
}

TEST_F (Editor, HeaderLayoutInCanvasPixels)
{
    struct Case
    {
        int numBands, shift;
    };
    // shift is how much wider the canvas is than with 3 bands: 1084 - 960 = 124 and 1352 - 960 =
    // 392. Every header control moves by that amount, while the about zone stays put.
    for (auto c : { Case { 3, 0 }, Case { 4, 124 }, Case { 5, 392 } })
    {
        SCOPED_TRACE (juce::String (c.numBands) + " bands");
        auto& e = open (0, c.numBands, false);
        const int s = c.shift;
        EXPECT_EQ (e.tipsButton.getBounds(), juce::Rectangle<int> (920 + s, 10, 28, 28));
        EXPECT_EQ (e.languageButton.getBounds(), juce::Rectangle<int> (882 + s, 10, 34, 28));
        EXPECT_EQ (e.deltaButton.getBounds(), juce::Rectangle<int> (806 + s, 10, 64, 28));
        EXPECT_EQ (e.bypassButton.getBounds(), juce::Rectangle<int> (728 + s, 10, 72, 28));
        // outputValueArea is a rectangle the editor paints into, not a component.
        EXPECT_EQ (e.outputValueArea, juce::Rectangle<int> (652 + s, 10, 64, 28));
        // The knob is 30 tall against the others' 28, so it sits at y 9 and its centre, 9 + 15 =
        // 24, matches theirs, 10 + 14.
        EXPECT_EQ (e.outputKnob.getBounds(), juce::Rectangle<int> (622 + s, 9, 30, 30));
        EXPECT_EQ (e.latencyLabel.getBounds(), juce::Rectangle<int> (498 + s, 10, 58, 28));
        EXPECT_EQ (e.modeBox.getBounds(), juce::Rectangle<int> (298 + s, 10, 136, 28));
        EXPECT_EQ (e.bandsBox.getBounds(), juce::Rectangle<int> (234 + s, 10, 52, 28));
        EXPECT_EQ (e.aboutZone.getBounds(), juce::Rectangle<int> (0, 0, 162, 48));
        // The spectrum spans the canvas inside 12-pixel margins: 960 - 24 = 936 wide for 3 bands.
        EXPECT_EQ (e.spectrumArea, juce::Rectangle<int> (12, 60, OrvantelEditor::logicalWidth (c.numBands) - 24, 176));
    }

    // The band columns' places: 2 of 462, 3 of 304, 4 or 5 of 256, 12 apart.
    for (auto [numBands, width] : { std::pair (2, 462), std::pair (3, 304), std::pair (4, 256), std::pair (5, 256) })
    {
        auto& e = open (0, numBands, false);
        for (int i = 0; i < numBands; ++i)
            EXPECT_EQ (e.columnAreas[i], juce::Rectangle<int> (12 + i * (width + 12), 248, width, 344))
                << numBands << " bands, column " << i;
    }
}

TEST_F (Editor, HeaderControlsAnswerAtEveryScale)
{
    // The smallest opening scale, 1.0, and the largest (which 5 bands cannot have on this screen).
    for (int numBands : { 3, 5 })
        for (int uiH : { 315, 630, 1008 })
        {
            SCOPED_TRACE (juce::String (numBands) + " bands, uiH " + juce::String (uiH));
            auto& e = open (uiH, numBands);

            // The tips setting is shared, so its current value is read first and a second click
            // restores it.
            const bool tips = AppSettings::tipsEnabled();
            gui::click (e.tipsButton);
            EXPECT_EQ (AppSettings::tipsEnabled(), ! tips);
            EXPECT_EQ (e.tipsButton.getToggleState(), ! tips);
            // Stored as "1" for on and "0" for off.
            EXPECT_EQ (storedSetting ("tips"), tips ? "0" : "1");
            gui::click (e.tipsButton);
            EXPECT_EQ (AppSettings::tipsEnabled(), tips);

            // Each round starts in English; one click turns it to Spanish and the next turns it
            // back.
            gui::click (e.languageButton);
            EXPECT_FALSE (AppSettings::isEnglish());
            EXPECT_EQ (e.languageButton.getButtonText(), "ES");
            gui::click (e.languageButton);
            EXPECT_TRUE (AppSettings::isEnglish());
            EXPECT_EQ (e.languageButton.getButtonText(), "EN");

            for (auto* id : { "bypass", "delta" })
            {
                auto& button = juce::String (id) == "bypass" ? e.bypassButton : e.deltaButton;
                gui::click (button);
                EXPECT_EQ (value (id), 1.0f) << id;
                EXPECT_TRUE (button.getToggleState()) << id;
                gui::click (button);
                EXPECT_EQ (value (id), 0.0f) << id;
            }

            choose (e.modeBox, "LINEAR PHASE");
            EXPECT_EQ (processor.readMode(), CrossoverMode::linearPhase);
            choose (e.bandsBox, "4");
            EXPECT_EQ (processor.readBandCount(), 4);
            // The window follows the band count on a later tick, so this waits rather than
            // checking at once.
            EXPECT_TRUE (gui::pumpUntil ([&] { return e.shownBands == 4; }));
            // Mode returns to zero latency so that the next round's LINEAR PHASE choice is a real
            // change.
            setFromHost ("mode", 0.0f);
        }
}

TEST_F (Editor, TextsOfTheHeaderAndTheFooter)
{
    {
        SCOPED_TRACE ("the subtitle only where there is room: 4 and 5 bands");
        for (int numBands : { 2, 3, 4, 5 })
        {
            open (0, numBands, false);
            EXPECT_EQ (drawn ("MULTIBAND"), numBands >= 4) << numBands;
            // Switches the language through the fixture rather than the button.
            language.setEnglish (false);
            EXPECT_EQ (drawn ("MULTIBANDA"), numBands >= 4) << numBands;
            language.setEnglish (true);
        }
    }

    auto& e = open (0, 3, false);
    {
        SCOPED_TRACE ("captions and title");
        const auto all = texts();
        auto* title = gui::findText (all, "ORVANTEL");
        ASSERT_NE (title, nullptr);
        EXPECT_TRUE (title->bold);
        EXPECT_FLOAT_EQ (title->height, 18.0f);
        EXPECT_EQ (gui::hex (title->colour), gui::hex (ui::Palette::texto));
        for (auto* caption : { "BANDS", "LATENCY", "OUTPUT" })
        {
            auto* t = gui::findText (all, caption);
            ASSERT_NE (t, nullptr) << caption;
            EXPECT_TRUE (t->bold);
            EXPECT_FLOAT_EQ (t->height, 10.0f);
            EXPECT_EQ (gui::hex (t->colour), gui::hex (ui::Palette::rotulos));
        }
        // Right-aligned against their controls.
        EXPECT_NEAR (gui::findText (all, "BANDS")->bounds.getRight(), 234 - 6, 1.5f);
        EXPECT_NEAR (gui::findText (all, "OUTPUT")->bounds.getRight(), 622 - 6, 1.5f);
    }

    {
        SCOPED_TRACE ("the OUTPUT value");
        struct Case
        {
            float dB;
            bool english;
            const char* text;
        };
        // 0.04 shows as 0.0 with no sign, while 0.1 gains a plus; Spanish uses a decimal comma.
        const Case cases[] {
            { 0.04f, true, "0.0 dB" },
            { 0.1f, true, "+0.1 dB" },
            { -24.0f, true, "-24.0 dB" },
            { 3.5f, false, "+3,5 dB" },
            { 12.0f, true, "+12.0 dB" },
            { -0.1f, false, "-0,1 dB" },
        };
        for (auto& c : cases)
        {
            language.setEnglish (c.english);
            setFromHost ("out", c.dB);
            // Lets the change reach the window before its texts are read.
            gui::pump (20);
            // The drawn text uses gui::minus wherever the table writes a hyphen.
            const auto expected = juce::String (c.text).replace ("-", minus);
            const auto all = texts();
            auto* t = gui::findText (all, expected);
            ASSERT_NE (t, nullptr) << expected;
            EXPECT_EQ (t->typeface, "<Monospaced>");
            EXPECT_FLOAT_EQ (t->height, 12.0f);
            // Centred in the 64-wide value area, at 652 + 32.
            EXPECT_NEAR (t->bounds.getCentreX(), 652 + 32, 1.5f);
        }
        language.setEnglish (true);
    }

    {
        SCOPED_TRACE ("the footer");
        // The footer's text before any prepare() call.
        EXPECT_TRUE (drawn ("total latency 0 samples at 48 kHz")) << "no sample rate yet";
        setFromHost ("mode", 1.0f);
        prepare (48000.0);
        // 9216 samples at 48 kHz are 192 ms, the linear-phase latency that the mode box's tip
        // names.
        EXPECT_EQ (processor.getLatencySamples(), 9216);
        const auto all = texts();
        auto* footer = gui::findText (all, "total latency 9216 samples at 48 kHz");
        ASSERT_NE (footer, nullptr);
        EXPECT_EQ (footer->typeface, "<Monospaced>");
        EXPECT_FLOAT_EQ (footer->height, 11.0f);
        EXPECT_NEAR (footer->baseline.x, 12.0f, 1.0f);
        EXPECT_EQ (gui::hex (footer->colour), gui::hex (ui::Palette::rotulos));

        // The same 9216 samples at 44.1 kHz, a rate shown with one decimal.
        prepare (44100.0);
        EXPECT_TRUE (drawn ("total latency 9216 samples at 44.1 kHz"));
        language.setEnglish (false);
        EXPECT_TRUE (drawn ("latencia total 9216 muestras a 44,1 kHz"));
        language.setEnglish (true);
        // At 96 kHz the latency doubles to 18432 samples.
        prepare (96000.0);
        EXPECT_TRUE (drawn ("total latency 18432 samples at 96 kHz"));
    }
    // e exists only so that the window is opened with 3 bands.
    juce::ignoreUnused (e);
}

TEST_F (Editor, LanguageButtonSwitchesEveryTextAndKeepsTheMode)
{
    // Set before the window opens, so the mode box starts on LINEAR PHASE.
    setFromHost ("mode", 1.0f);
    // 4 bands, so that the subtitle is drawn and can be checked among the captions.
    auto& e = open (0, 4);
    EXPECT_EQ (e.modeBox.getText(), "LINEAR PHASE");

    struct Tip
    {
        juce::SettableTooltipClient& control;
        const char* english;
        const char* spanish;
    };
    // Expected tips in both languages, passed through fromUTF8 because several contain accents and
    // other non-ASCII characters.
    const Tip tips[] {
        { e.modeBox, "How the bands are split\nZERO LATENCY: no delay, with the phase shift of a normal crossover\n"
                     "LINEAR PHASE: no phase shift, at the cost of 192 ms of latency",
          "Cómo se parten las bandas\nCERO LATENCIA: sin retraso, con el giro de fase de un cruce normal\n"
          "FASE LINEAL: sin giro de fase, a cambio de 192 ms de latencia" },
        { e.latencyLabel, "Total latency ORVANTEL reports to the DAW: the mode's plus the slowest band's",
          "Latencia total que ORVANTEL avisa al DAW: la del modo más la de la banda más lenta" },
        { e.outputKnob, "OUTPUT, −24 to +12 dB\nShift + drag = fine · double-click = 0 dB",
          "SALIDA, de −24 a +12 dB\nShift + arrastrar = fino · doble clic = 0 dB" },
        { e.bandsBox, "BANDS: how many the signal is split into (2 to 5). On change, the crossovers take their default "
                      "spread;\nbands left over keep their plugins and come back when the number goes up",
          "BANDAS: en cuántas se parte la señal (2 a 5). Al cambiarlo, los cortes toman su reparto de serie;\n"
          "las bandas que sobran guardan sus plugins y vuelven al subir el número" },
        { e.bypassButton, "Global BYPASS: every band without its plugins, aligned with the latency\nIt's the DAW's own bypass",
          "BYPASS general: todas las bandas sin sus plugins, alineadas con la latencia\nEs el mismo bypass del DAW" },
        { e.deltaButton, "Global DELTA: hear only what ORVANTEL changes (the output minus the BYPASS output)\n"
                         "Plugins, MIX, LEVEL, SOLO and MUTE all count; with no changes, silence",
          "DELTA general: escucha solo lo que cambia ORVANTEL (la salida menos la de BYPASS)\n"
          "Cuentan los plugins, MEZCLA, NIVEL, SOLO y MUTE; sin cambios, silencio" },
        { e.languageButton, "Language: English (click for Spanish)", "Idioma: español (pulsa para inglés)" },
        { e.tipsButton, "Turns the tips on or off", "Enciende o apaga las ayudas" },
        { e.aboutZone, "About ORVANTEL", "Acerca de ORVANTEL" },
    };
    struct Caption
    {
        const char* english;
        const char* spanish;
    };
    const Caption captions[] {
        { "BANDS", "BANDAS" },
        { "LATENCY", "LATENCIA" },
        { "OUTPUT", "SALIDA" },
        { "MULTIBAND", "MULTIBANDA" },
        { "LINEAR PHASE", "FASE LINEAL" },
        { "EN", "ES" },
        { "total latency 0 samples at 48 kHz", "latencia total 0 muestras a 48 kHz" },
    };

    // Nothing is stored until the language has been switched once.
    EXPECT_EQ (storedSetting ("lang"), "");
    for (bool english : { true, false, true })
    {
        SCOPED_TRACE (english ? "English" : "Spanish");
        // Clicks only when the language must change, so each click's stored value, "1" for English
        // and "0" for Spanish, can be checked.
        if (english != AppSettings::isEnglish())
        {
            gui::click (e.languageButton);
            EXPECT_EQ (storedSetting ("lang"), english ? "1" : "0");
        }
        EXPECT_EQ (AppSettings::isEnglish(), english);

        for (auto& t : tips)
            EXPECT_EQ (t.control.getTooltip(), juce::String::fromUTF8 (english ? t.english : t.spanish));
        const auto all = texts();
        for (auto& c : captions)
            EXPECT_NE (gui::findText (all, juce::String::fromUTF8 (english ? c.english : c.spanish)), nullptr)
                << (english ? c.english : c.spanish);
        // The other language's captions must all be gone; the EN row is left out of this check.
        for (auto& c : captions)
        {
            if (juce::String (c.english) != "EN")
            {
                EXPECT_EQ (gui::findText (all, juce::String::fromUTF8 (english ? c.spanish : c.english)), nullptr)
                    << (english ? c.spanish : c.english);
            }
        }

        EXPECT_EQ (e.modeBox.getNumItems(), 2);
        EXPECT_EQ (e.modeBox.getItemText (0), english ? "ZERO LATENCY" : "CERO LATENCIA");
        EXPECT_EQ (e.modeBox.getItemText (1), english ? "LINEAR PHASE" : "FASE LINEAL");
        // Item 2, linear phase, stays selected through each switch, and the processor's mode does
        // not change.
        EXPECT_EQ (e.modeBox.getSelectedId(), 2);
        EXPECT_EQ (processor.readMode(), CrossoverMode::linearPhase);
        // Captions that read the same in both languages.
        EXPECT_EQ (e.bypassButton.getButtonText(), "BYPASS");
        EXPECT_EQ (e.deltaButton.getButtonText(), "DELTA");
        EXPECT_EQ (e.tipsButton.getButtonText(), "?");
    }
}

TEST_F (Editor, NumberFormats)
{
    struct Case
    {
        const char* what;
        double value;
        const char* spanish;
        const char* english;
    };
    // The digit at the end of "number N" is the count of decimals. -0.04 at one decimal loses its
    // sign, -0.05 rounds away from zero to -0.1, and 1.005 gives 1.00 at two decimals. NaN and
    // infinity print as zero. Frequencies stay in whole hertz below 999.5, take one decimal of kHz
    // below 10000 Hz and whole kHz from there on. At 0.045 a level already shows +0.0, while 0.04
    // shows 0.0 with no sign.
    const Case cases[] {
        { "number 1", -12.5, "-12,5", "-12.5" },
        { "number 1", -0.04, "0,0", "0.0" },
        { "number 1", -0.05, "-0,1", "-0.1" },
        { "number 1", 3.26, "3,3", "3.3" },
        { "number 0", 12345.4, "12345", "12345" },
        { "number 0", -0.4, "0", "0" },
        { "number 0", -0.6, "-1", "-1" },
        { "number 2", 1.005, "1,00", "1.00" },
        { "number 1", std::numeric_limits<double>::quiet_NaN(), "0,0", "0.0" },
        { "number 0", std::numeric_limits<double>::infinity(), "0", "0" },
        { "frequency", 20.0, "20 Hz", "20 Hz" },
        { "frequency", 999.4, "999 Hz", "999 Hz" },
        { "frequency", 999.5, "1,0 kHz", "1.0 kHz" },
        { "frequency", 1200.0, "1,2 kHz", "1.2 kHz" },
        { "frequency", 9999.0, "10,0 kHz", "10.0 kHz" },
        { "frequency", 10000.0, "10 kHz", "10 kHz" },
        { "frequency", 20000.0, "20 kHz", "20 kHz" },
        { "level", 0.04, "0,0 dB", "0.0 dB" },
        { "level", 0.045, "+0,0 dB", "+0.0 dB" },
        { "level", 0.1, "+0,1 dB", "+0.1 dB" },
        { "level", 3.5, "+3,5 dB", "+3.5 dB" },
        { "level", -6.0, "-6,0 dB", "-6.0 dB" },
        { "level", -24.0, "-24,0 dB", "-24.0 dB" },
    };
    for (auto& c : cases)
        for (bool english : { false, true })
        {
            language.setEnglish (english);
            const juce::String what (c.what);
            // formatNumber's decimal count comes from the last character of the case name.
            const auto text = what == "frequency" ? formatFrequency (c.value)
                              : what == "level"   ? formatLevel (c.value)
                                                  : formatNumber (c.value, what.getLastCharacters (1).getIntValue());
            EXPECT_EQ (text, juce::String (english ? c.english : c.spanish).replace ("-", minus))
                << c.what << " " << c.value << (english ? " in English" : " in Spanish");
        }
}

TEST_F (Editor, TipsOffLeaveOnlyTheTipsButtonsTip)
{
    auto& e = open();
    // Turns the tips off; every check below runs with them off.
    gui::click (e.tipsButton);
    ASSERT_FALSE (AppSettings::tipsEnabled());
    gui::move (*frame, { frame->getWidth() / 2, frame->getHeight() / 2 });
    gui::pump (700);

    // The hover must pass the delay, so the missing tip below comes from the tips being off and
    // not from too short a hover.
    ASSERT_TRUE (gui::hoverPastTheTipDelay (e.tipsWindow, e.bypassButton, 600));
    EXPECT_EQ (gui::findShownTooltip(), nullptr) << "a tip while tips are off";

    // Tips never show where the last press was.
    gui::move (e.tipsButton, gui::centreOf (e.tipsButton).translated (4, 3));
    ASSERT_TRUE (gui::pumpUntil ([] { return gui::findShownTooltip() != nullptr; }));
    EXPECT_NE (gui::findText (gui::textsOf (*gui::findShownTooltip()), "Turns the tips on or off"), nullptr);
    // The tip is shown inside the editor, not as a window of its own.
    EXPECT_EQ (gui::findShownTooltip()->getParentComponent(), &e);

    // The setting changed elsewhere (another window of the module) reaches the button on a tick.
    AppSettings::setFlag (appSettings.tipsCache, "tips", true);
    EXPECT_TRUE (gui::pumpUntil ([&] { return e.tipsButton.getToggleState(); }));
}

TEST_F (Editor, GesturesReachTheHostOncePerChange)
{
    auto& e = open();
    // Logs host notifications as "begin out", "value out" and "end out", per parameter ID.
    GestureLog log (processor);
    const juce::Point<int> knob (15, 15);

    {
        SCOPED_TRACE ("OUTPUT: a drag");
        gui::press (e.outputKnob, knob);
        gui::drag (e.outputKnob, knob.translated (0, -20));
        gui::drag (e.outputKnob, knob.translated (0, -40));
        gui::release (e.outputKnob, knob.translated (0, -40));
        EXPECT_EQ (log.text ("out"), "begin, value, end");
        // 40 pixels up from 0 dB is 40 / 250 of 36 dB, or 5.76, with room for the 0.1 dB steps.
        EXPECT_NEAR (value ("out"), 36.0f * 40.0f / 250.0f, 0.11f);
    }
    {
        SCOPED_TRACE ("OUTPUT: a double click goes back to 0 dB");
        log.events.clear();
        gui::doubleClick (e.outputKnob, knob);
        EXPECT_EQ (value ("out"), 0.0f);
        // Each press opens a drag of its own (JUCE's sliders), which changes nothing; the
        // return to 0 dB is one gesture.
        EXPECT_TRUE (log.balanced()) << log.text ("out");
        const int change = log.events.indexOf ("value out");
        EXPECT_EQ (log.events.indexOf ("value out", false, change + 1), -1) << log.text ("out");
        ASSERT_GE (change, 1);
        EXPECT_EQ (log.events[change - 1], "begin out");
        EXPECT_EQ (log.events[change + 1], "end out");
    }
    {
        SCOPED_TRACE ("OUTPUT: Alt-click goes back to 0 dB in one gesture");
        // Starts from -6 dB so that the Alt-click is a real change.
        setFromHost ("out", -6.0f);
        log.events.clear();
        gui::click (e.outputKnob, knob, juce::ModifierKeys::altModifier);
        EXPECT_EQ (value ("out"), 0.0f);
        EXPECT_EQ (log.text ("out"), "begin, value, end");
    }
    {
        SCOPED_TRACE ("buttons and boxes: one gesture per change");
        log.events.clear();
        gui::click (e.bypassButton);
        gui::click (e.deltaButton);
        EXPECT_EQ (log.text ("bypass"), "begin, value, end");
        EXPECT_EQ (log.text ("delta"), "begin, value, end");
        choose (e.modeBox, "LINEAR PHASE");
        choose (e.bandsBox, "5");
        // The processor's update spreads the crossovers for 5 bands on its next tick.
        ASSERT_TRUE (gui::pumpUntil ([&] { return ! processor.isUpdatePending(); }));
        EXPECT_EQ (log.text ("mode"), "begin, value, end");
        EXPECT_EQ (log.text ("bands"), "begin, value, end");
        EXPECT_EQ (processor.readMode(), CrossoverMode::linearPhase);
        EXPECT_EQ (processor.readBandCount(), 5);
        // Choosing what the box already shows changes nothing.
        log.events.clear();
        choose (e.bandsBox, "5");
        // Not even a begin or an end is sent.
        EXPECT_EQ (log.text ("bands"), "");
        // The tips and language buttons are no parameters.
        gui::click (e.tipsButton);
        gui::click (e.languageButton);
        EXPECT_TRUE (log.events.isEmpty()) << log.text();
        // The second click brings English back for the text checks that follow.
        gui::click (e.languageButton);
    }
    {
        SCOPED_TRACE ("changes from the host");
        setFromHost ("bypass", 0.0f);
        setFromHost ("delta", 0.0f);
        setFromHost ("mode", 0.0f);
        setFromHost ("out", 6.0f);
        setBands (2);
        // The processor spreads the crossovers for the new count on its own timer.
        ASSERT_TRUE (gui::pumpUntil ([&] { return e.shownBands == 2 && processor.host.numBands == 2; }));
        EXPECT_FALSE (e.bypassButton.getToggleState());
        EXPECT_FALSE (e.deltaButton.getToggleState());
        EXPECT_EQ (e.modeBox.getText(), "ZERO LATENCY");
        EXPECT_EQ (e.bandsBox.getText(), "2");
        // The knob's value is in dB, matching the host's 6.0.
        EXPECT_EQ (e.outputKnob.getValue(), 6.0);
        EXPECT_TRUE (drawn ("+6.0 dB"));
        // 2 bands share the 3-band width, so at scale 1 the window is back at 960.
        EXPECT_EQ (e.getWidth(), 960);
    }
    {
        SCOPED_TRACE ("the window closed between the press and the release");
        log.events.clear();
        gui::press (e.outputKnob, knob);
        gui::drag (e.outputKnob, knob.translated (0, 30));
        EXPECT_TRUE (e.outputKnob.isDragOpen());
        // Closing in the middle of a drag finishes the open gesture, so the host never sees a
        // begin without an end.
        frame->close();
        EXPECT_EQ (log.text ("out"), "begin, value, end");
        // The release arrives after the knob is gone and adds nothing to the log.
        gui::release (*frame, { 10, 10 });
        EXPECT_EQ (log.text ("out"), "begin, value, end");
        EXPECT_TRUE (log.balanced()) << log.text();
    }
}

TEST_F (Editor, AboutBox)
{
    auto& e = open();
    for (bool english : { true, false })
    {
        SCOPED_TRACE (english ? "English" : "Spanish");
        if (english != AppSettings::isEnglish())
            gui::click (e.languageButton);
        EXPECT_EQ (e.aboutZone.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
        gui::click (e.aboutZone);
        ASSERT_TRUE (gui::pumpUntil ([] { return gui::findAlert() != nullptr; }));
        auto* alert = gui::findAlert();
        EXPECT_EQ (alert->getName(), "ORVANTEL 1.1.2");
        EXPECT_EQ (alert->getDescription(),
                   "ORVANTEL 1.1.2. " + juce::String::fromUTF8 (english ? "Multiband container by Quimerafonte. Free.\n\nSplits the signal into 2 to 5 bands and runs "
                                                                          "each one through its own chain of up to 8 plugins, with latency compensated across bands. "
                                                                          "Drag the crossovers on the spectrum."
                                                                        : "Contenedor multibanda de Quimerafonte. Gratis.\n\nParte la señal en 2 a 5 bandas y pasa cada "
                                                                          "una por su propia cadena de hasta 8 plugins, con la latencia compensada entre bandas. "
                                                                          "Arrastra los cortes sobre el espectro."));
        // Only Themes and Close are offered; the checks below need the Close button to be found.
        EXPECT_EQ (alert->getNumButtons(), 2);
        EXPECT_NE (gui::findButton (*alert, english ? "Themes" : "Temas"), nullptr);
        auto* close = gui::findButton (*alert, english ? "Close" : "Cerrar");
        ASSERT_NE (close, nullptr);
        // It has no parent, so the box is a top-level window.
        EXPECT_EQ (alert->getParentComponent(), nullptr) << "a window of its own";
        if (english)
            gui::saveScreenshot (gui::screenSnapshot (alert->getScreenBounds().getUnion (frame->getScreenBounds())),
                                 "window-frame/about-box");

        // The parameter state as XML, compared again after Close.
        const auto before = processor.parameters.copyState().toXmlString();
        gui::click (*close);
        EXPECT_TRUE (gui::pumpUntil ([] { return gui::findAlert() == nullptr; }));
        EXPECT_EQ (processor.parameters.copyState().toXmlString(), before) << "Close changes nothing";
    }

    // The box goes with the window.
    gui::click (e.aboutZone);
    ASSERT_TRUE (gui::pumpUntil ([] { return gui::findAlert() != nullptr; }));
    // Closing the window removes the box at once, and the box does not come back after pumping.
    frame->close();
    EXPECT_EQ (gui::findAlert(), nullptr);
    gui::pump (100);
    EXPECT_EQ (gui::findAlert(), nullptr);
}

TEST_F (Editor, OpenedAndClosedTwentyTimesWithTheAboutBoxOpen)
{
    for (int i = 0; i < 20; ++i)
    {
        // The band count cycles through 2, 3, 4 and 5 across the iterations.
        auto& e = open (0, 2 + i % 4);
        gui::click (e.aboutZone);
        ASSERT_TRUE (gui::pumpUntil ([] { return gui::findAlert() != nullptr; })) << i;
        // Even rounds leave a press open on the knob as the window goes.
        if (i % 2 == 0)
            gui::press (e.outputKnob, { 15, 15 });
        frame.reset();
        gui::closeEverything();
        EXPECT_EQ (gui::findAlert(), nullptr) << i;
    }
    gui::pump (100);
    // Nothing from the twenty windows or their boxes is left on the desktop.
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 0);
}

TEST_F (Editor, Logo)
{
    // The built-in emblem fits inside 128 by 128.
    const auto logo = createLogo();
    ASSERT_NE (logo, nullptr);
    const auto bounds = logo->getDrawableBounds();
    EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 128.0f, 128.0f).contains (bounds)) << bounds.toString();
    auto svg = juce::XmlDocument::parse (emblemSvg);
    ASSERT_NE (svg, nullptr);
    EXPECT_EQ (svg->getStringAttribute ("viewBox"), "0 0 128 128");

    // Empty text, text that is not XML, an HTML root and a broken attribute all give no logo.
    for (auto* text : { "", "not xml at all", "<html><body/></html>", "<svg width=\"128/>" })
        EXPECT_EQ (createLogo (text), nullptr) << text;

    // Drawn in the header's left corner; without it the header is plain.
    auto& e = open();
    // (13, 24) lies on the logo, so it must differ from the panel colour by more than 8.
    const auto inLogo = gui::colourAt (e, 13, 24);
    EXPECT_FALSE (gui::near (inLogo, ui::Palette::panel, 8)) << gui::hex (inLogo);
    // Without the logo the same pixel is plain header, and the title text is still drawn.
    e.logo.reset();
    EXPECT_EQ (gui::hex (gui::colourAt (e, 13, 24)), gui::hex (ui::Palette::panel));
    EXPECT_TRUE (drawn ("ORVANTEL"));
}

TEST_F (Editor, PaintedInThePalettesColours)
{
    auto& e = open();
    // The header bar, the footer, the canvas and the OUTPUT value's plate.
    EXPECT_EQ (gui::hex (gui::colourAt (e, 480, 44)), gui::hex (ui::Palette::panel));
    EXPECT_EQ (gui::hex (gui::colourAt (e, 480, 628)), gui::hex (ui::Palette::panel));
    EXPECT_EQ (gui::hex (gui::colourAt (e, 480, 242)), gui::hex (ui::Palette::fondo));
    EXPECT_EQ (gui::hex (gui::colourAt (e, 655, 13)), gui::hex (ui::Palette::placa));
    EXPECT_EQ (gui::hex (e.latencyLabel.findColour (juce::Label::textColourId)), gui::hex (ui::Palette::destacado));
    EXPECT_EQ (e.latencyLabel.getFont().getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    // BYPASS has a look of its own, while DELTA shares the common one.
    EXPECT_EQ (&e.bypassButton.getLookAndFeel(), &e.warnLook);
    EXPECT_EQ (&e.deltaButton.getLookAndFeel(), &e.look);
    EXPECT_TRUE ((bool) e.tipsButton.getProperties()["dot"]);
    EXPECT_EQ (e.tipsButton.getComponentID(), "turquesa.tips");

    // At half the size, the canvas is drawn at half the scale.
    auto& small = open (315);
    EXPECT_EQ (gui::hex (gui::colourAt (small, 240, 22)), gui::hex (ui::Palette::panel));
    EXPECT_EQ (gui::hex (gui::colourAt (small, 240, 313)), gui::hex (ui::Palette::panel));
    EXPECT_EQ (gui::hex (gui::colourAt (small, 240, 121)), gui::hex (ui::Palette::fondo));
}

TEST_F (Editor, Screenshots)
{
    // Captures at scales 1.0, 1.6 as far as the screen allows, and 0.6.
    open (630, 3);
    gui::saveScreenshot (*frame, "window-frame/3-bands-1.0");
    open (1008, 5); // 1.6 is wider than this screen allows: 95 % of its width
    gui::saveScreenshot (*frame, "window-frame/5-bands-1.6");
    open (378, 4);
    gui::saveScreenshot (*frame, "window-frame/4-bands-0.6");

    auto& e = open (630, 4);
    gui::click (e.languageButton);
    gui::saveScreenshot (*frame, "window-frame/spanish");
    gui::click (e.languageButton);

    gui::click (e.bypassButton);
    gui::click (e.deltaButton);
    // A positive level, so the plus sign shows in the capture.
    setFromHost ("out", 3.5f);
    gui::pump (50);
    gui::saveScreenshot (*frame, "window-frame/bypass-delta-on");

    // Hovers over the mode box to bring up its tip.
    gui::move (e.modeBox, gui::centreOf (e.modeBox));
    ASSERT_TRUE (gui::pumpUntil ([] { return gui::findShownTooltip() != nullptr; }));
    // A further pump before the tip is captured.
    gui::pump (100);
    gui::saveScreenshot (*frame, "window-frame/tooltip");
}
