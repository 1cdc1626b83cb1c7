// The band columns: their slots as the band host holds them, the mouse's gestures on slots,
// knobs and switches, the header's range and error texts.
#include "tests/Slots.h"
#include "tests/gui/ColumnsTest.h"
#include "window/BandNames.h"

namespace
{
using gui::GestureLog;
using Columns = gui::ColumnsTest;

using gui::minus;

// The tests' literals hold non-ASCII characters such as "·", "×" and "–". juce::String's plain
// char* constructor expects ASCII only, so they are read as UTF-8 here.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
}

//==============================================================================
TEST_F (Columns, SlotStatesInBothLanguages)
{
    // Gain is installed switched on and delay switched off, which gives the live slots their two
    // colours below.
    install (0, 0, test::fixtures::gain(), true);
    install (0, 1, test::fixtures::delay(), false);
    // A record that carries only a description name stands for a plug-in the session names but
    // this computer lacks. The slot shows it with the "MISSING:" prefix.
    record (0, 2).description.name = "ZamGhost"; // saved with a project, not on this computer
    // The second argument is the band count, as HeadersNameEachBandAndItsRange shows, so three
    // columns are shown.
    auto& e = open (0, 3);
    auto& lows = column (0);

    struct Tip
    {
        const char* english;
        const char* spanish;
    };
    const Tip live { "Click = open its window · dot = turn on or off · × = remove\n"
                     "Drag = reorder within the band; to another band = copy",
                     "Clic = abrir su ventana · punto = encender o apagar · × = quitar\n"
                     "Arrastrar = cambiar de orden en la banda; a otra banda = copiar" };
    const Tip missing { "This plugin isn't on this computer; its settings are kept as they were with the session\n× = remove",
                        "Este plugin no está en el equipo; su ajuste se guarda tal cual con la sesión\n× = quitar" };
    const Tip empty { "Empty slot: click to choose a plugin", "Hueco vacío: clic para elegir un plugin" };

    struct Case
    {
        int index;
        const char* english;
        const char* spanish;
        Tip tip;
    };
    // Empty slots show their 1-based number: index 3 reads "4" and index 7, the last slot, reads
    // "8".
    const Case cases[] {
        { 0, "OrvantelGain", "OrvantelGain", live },
        { 1, "OrvantelDelay", "OrvantelDelay", live },
        { 2, "MISSING: ZamGhost", "FALTA: ZamGhost", missing },
        { 3, "4", "4", empty },
        { 7, "8", "8", empty },
    };
    for (bool english : { true, false })
    {
        SCOPED_TRACE (english ? "English" : "Spanish");
        language.setEnglish (english);
        for (auto& c : cases)
        {
            auto& s = slot (0, c.index);
            const auto texts = gui::textsOf (s);
            const auto* name = gui::findText (texts, english ? c.english : c.spanish);
            ASSERT_NE (name, nullptr) << c.index;
            EXPECT_EQ (s.getTooltip(), utf8 (english ? c.tip.english : c.tip.spanish)) << c.index;
        }
    }
    // English is restored so the sections below can look up the English names.
    language.setEnglish (true);

    {
        SCOPED_TRACE ("fonts and colours");
        const auto texts = gui::textsOf (lows);
        const auto* on = gui::findText (texts, "OrvantelGain");
        const auto* off = gui::findText (texts, "OrvantelDelay");
        const auto* ghost = gui::findText (texts, "MISSING: ZamGhost");
        const auto* number = gui::findText (texts, "4");
        ASSERT_TRUE (on != nullptr && off != nullptr && ghost != nullptr && number != nullptr);
        EXPECT_EQ (gui::hex (on->colour), gui::hex (ui::Palette::texto));
        EXPECT_EQ (gui::hex (off->colour), gui::hex (ui::Palette::rotulos));
        EXPECT_EQ (gui::hex (ghost->colour), gui::hex (ui::Palette::rotulos));
        EXPECT_TRUE (on->bold);
        EXPECT_FLOAT_EQ (on->height, 11.0f);
        EXPECT_EQ (number->typeface, "<Monospaced>");
        // Slot numbers use the label colour at alpha 0x99 and a monospaced face. Names are bold
        // and 11 px high.
        EXPECT_EQ (gui::hex (number->colour), gui::hex (ui::Palette::rotulos.withAlpha ((juce::uint8) 0x99)));
        // Names start right of the dot zone.
        EXPECT_NEAR (on->bounds.getX(), (float) slot (0, 0).getX() + 24.0f, 2.0f);
    }

    {
        SCOPED_TRACE ("dots and plates");
        // Points are given relative to a slot and converted to column coordinates, because
        // colourAt reads from the column lows.
        const auto pixel = [&] (ov::BandColumn::Slot& s, juce::Point<int> p) {
            return gui::hex (gui::colourAt (lows, s.getX() + p.x, s.getY() + p.y));
        };
        // (12, 12) is the dot's centre and (4, 4) a corner of the plate. A missing plug-in shows
        // the same colour at both points, which means no dot is drawn.
        EXPECT_EQ (pixel (slot (0, 0), { 12, 12 }), gui::hex (ui::Palette::acento)) << "on";
        EXPECT_EQ (pixel (slot (0, 1), { 12, 12 }), gui::hex (ui::Palette::placa.brighter (0.35f))) << "off";
        EXPECT_EQ (pixel (slot (0, 2), { 12, 12 }), pixel (slot (0, 2), { 4, 4 })) << "a missing plug-in has no dot";
        EXPECT_EQ (pixel (slot (0, 0), { 4, 4 }), gui::hex (ui::Palette::placa));
        const auto blend = [&] (ov::BandColumn::Slot& s, juce::Point<int> p, juce::Colour expected) {
            const auto c = gui::colourAt (lows, s.getX() + p.x, s.getY() + p.y);
            EXPECT_TRUE (gui::near (c, gui::over (ui::Palette::panel, expected), 2)) << gui::hex (c) << " " << gui::hex (expected);
        };
        // The plates of missing and empty slots are translucent, so the expected colour is the
        // plate blended over the panel, within 2 per channel for rounding.
        blend (slot (0, 2), { 4, 4 }, ui::Palette::placa.withAlpha ((juce::uint8) 0x80));
        blend (slot (0, 3), { 30, 4 }, ui::Palette::placa.withAlpha (0.4f));
    }

    {
        SCOPED_TRACE ("a tip as the mouse finds it");
        gui::saveScreenshot (*frame, "band-columns/slot-states");
        // The pointer rests on the name of the missing slot until JUCE shows its tooltip, which
        // must include the remove hint.
        gui::move (slot (0, 2), nameOf (slot (0, 2)));
        ASSERT_TRUE (gui::pumpUntil ([] { return gui::findShownTooltip() != nullptr; }));
        EXPECT_NE (gui::findText (gui::textsOf (*gui::findShownTooltip()), utf8 ("× = remove")), nullptr);
        gui::saveScreenshot (gui::screenSnapshot (frame->getScreenBounds()), "band-columns/slot-tip");
    }
    juce::ignoreUnused (e);
}

//==============================================================================
TEST_F (Columns, GesturesOnSlots)
{
    auto& e = open (0, 3);
    int chosenBand = -1, chosenSlot = -1;
    // Replacing openManager records which band and slot asked for a plug-in, without opening the
    // manager.
    e.openManager = [&] (int band, int index) {
        chosenBand = band;
        chosenSlot = index;
    };
    // Points in the editor's body, for drops that fall outside every column.
    const auto canvas = [&] (int x, int y) { return std::pair<juce::Component*, juce::Point<int>> (&e.body, { x, y }); };
    const auto slotCentre = [&] (int band, int index) {
        return std::pair<juce::Component*, juce::Point<int>> (&slot (band, index), gui::centreOf (slot (band, index)));
    };

    struct Case
    {
        const char* what;
        juce::String before0, before1;
        std::function<void()> gesture;
        juce::String after0, after1;
    };
    // Each layout string has one character per slot: a letter for a filled slot and "." for an
    // empty one. A move removes the slot and inserts it at the target: C at 2 moved to 5 turns
    // ABCDEFGH into ABDEFCGH. A copy inserts and shifts the rest down: C into XY at 1 gives XCY.
    const Case cases[] {
        { "click on an empty slot chooses a plug-in", "AB......", "........",
          [&] { gui::click (slot (0, 3), nameOf (slot (0, 3))); }, "AB......", "........" },
        { "× on a missing plug-in empties its slot", "ABC.....", "........",
          [&] { gui::click (slot (0, 1), removeMarkOf (slot (0, 1))); }, "A.C.....", "........" },
        { "the dot of a missing plug-in does nothing", "ABC.....", "........",
          [&] { gui::click (slot (0, 1), dotOf (slot (0, 1))); }, "ABC.....", "........" },
        { "slot 2 dragged to 5", "ABCDEFGH", "........",
          [&] { auto [c, p] = slotCentre (0, 5); dragSlot (slot (0, 2), *c, p); }, "ABDEFCGH", "........" },
        { "on its own place: nothing", "ABCDEFGH", "........",
          [&] { auto [c, p] = slotCentre (0, 2); dragSlot (slot (0, 2), *c, p); }, "ABCDEFGH", "........" },
        { "under 5 px is a click", "ABC.....", "........",
          [&] {
              // A movement of 3, 2 px stays under the drag threshold named by the case, so the
              // release still counts as a click on ×.
              auto& s = slot (0, 1);
              gui::press (s, removeMarkOf (s));
              gui::drag (s, removeMarkOf (s) + juce::Point<int> (3, 2));
              gui::release (s, removeMarkOf (s) + juce::Point<int> (3, 2));
          },
          "A.C.....", "........" },
        { "released above every column: to the top", "ABCDEFGH", "........",
          [&] { auto [c, p] = canvas (150, 150); dragSlot (slot (0, 3), *c, p); }, "DABCEFGH", "........" },
        { "released below every column: to the bottom", "ABCDEFGH", "........",
          [&] { auto [c, p] = canvas (150, 600); dragSlot (slot (0, 3), *c, p); }, "ABCEFGHD", "........" },
        { "onto another band: a copy", "ABC.....", "XY......",
          [&] { auto [c, p] = slotCentre (1, 1); dragSlot (slot (0, 2), *c, p); }, "ABC.....", "XCY....." },
        { "onto a full band: nothing", "ABC.....", "STUVWXYZ",
          [&] { auto [c, p] = slotCentre (1, 4); dragSlot (slot (0, 0), *c, p); }, "ABC.....", "STUVWXYZ" },
        { "an empty slot is not dragged", "A.......", "........",
          [&] { auto [c, p] = slotCentre (0, 5); dragSlot (slot (0, 3), *c, p); }, "A.......", "........" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fill (0, c.before0);
        fill (1, c.before1);
        chosenBand = chosenSlot = -1;
        c.gesture();
        EXPECT_EQ (layout (0), c.after0);
        EXPECT_EQ (layout (1), c.after1);
        // After every gesture no column may keep a drop marker or a drop target.
        for (int band = 0; band < 3; ++band)
        {
            EXPECT_EQ (column (band).dropIndex, -1) << band;
            EXPECT_EQ (column (band).dropColumn, nullptr) << band;
        }
        // The expectation is chosen by the case's name. A drag started on an empty slot also ends
        // as a request for slot 3, so renaming either case changes what is checked.
        const bool chose = juce::String (c.what).startsWith ("click on an empty") || juce::String (c.what).startsWith ("an empty");
        EXPECT_EQ (chosenBand, chose ? 0 : -1);
        EXPECT_EQ (chosenSlot, chose ? 3 : -1);
    }

    {
        SCOPED_TRACE ("the drop marker follows the pointer; a full band shows none");
        fill (0, "ABC.....");
        fill (1, "XY......");
        auto [c, p] = slotCentre (1, 4);
        // With false, the button stays held, as the later releases show, so the marker can be read
        // mid-drag.
        dragSlot (slot (0, 1), *c, p, false);
        EXPECT_EQ (column (1).dropIndex, 4);
        EXPECT_EQ (column (0).dropIndex, -1);
        EXPECT_EQ (column (0).dropColumn, &column (1));
        // The marker's 1.5 px outline covers three quarters of the slot's first pixel column.
        const auto edge = [&] (int index) { return gui::colourAt (column (1), slot (1, index).getX() + 1, slot (1, index).getY() + 12); };
        EXPECT_TRUE (gui::near (edge (4), gui::over (edge (3), ui::Palette::acento.withAlpha (0.75f)), 4))
            << gui::hex (edge (4)) << " " << gui::hex (edge (3));
        gui::saveScreenshot (*frame, "band-columns/drop-marker");

        fill (2, "STUVWXYZ");
        // Over a full band the column is still the drop target, but it shows no index, and the
        // release leaves both bands unchanged.
        gui::drag (slot (0, 1), slot (0, 1).getLocalPoint (&slot (2, 4), gui::centreOf (slot (2, 4))));
        EXPECT_EQ (column (1).dropIndex, -1);
        EXPECT_EQ (column (2).dropIndex, -1);
        EXPECT_EQ (column (0).dropColumn, &column (2));
        gui::release (slot (0, 1), slot (0, 1).getLocalPoint (&slot (2, 4), gui::centreOf (slot (2, 4))));
        EXPECT_EQ (layout (2), "STUVWXYZ");
        EXPECT_EQ (layout (0), "ABC.....");
    }

    {
        SCOPED_TRACE ("a column hidden during the drag takes nothing");
        fill (0, "ABC.....");
        fill (2, "........");
        auto [c, p] = slotCentre (2, 0);
        dragSlot (slot (0, 0), *c, p, false);
        EXPECT_EQ (column (2).dropIndex, 0);
        // Cutting to two bands hides column 2 while the button is held. A release where its slot
        // used to be must then insert nothing.
        setBands (2);
        ASSERT_TRUE (gui::pumpUntil ([&] { return ! column (2).isVisible(); }));
        gui::release (slot (0, 0), slot (0, 0).getLocalPoint (&slot (2, 0), gui::centreOf (slot (2, 0))));
        EXPECT_EQ (layout (2), "........");
        EXPECT_EQ (layout (0), "ABC.....");
    }
}

TEST_F (Columns, LivePluginsAreSwitchedRemovedAndCopiedWithTheirState)
{
    auto gain = create (test::fixtures::gain());
    ASSERT_NE (gain, nullptr);
    const auto state = test::pluginState (test::fixtures::gain(), "gain", -6.0f);
    // The gain parameter is set to −6 before install, so the copy's state can be compared with a
    // value that is not the default.
    gain->setStateInformation (state.getData(), (int) state.getSize());
    juce::String error;
    // The last argument installs the plug-in switched off: the first click on the dot below turns
    // it on.
    ASSERT_TRUE (processor.host.install (0, 1, gain, &error, false)) << error;
    install (0, 2, test::fixtures::delay());
    open (0, 3);

    {
        SCOPED_TRACE ("the dot switches it");
        gui::click (slot (0, 1), dotOf (slot (0, 1)));
        EXPECT_TRUE (record (0, 1).on);
        EXPECT_EQ (gui::hex (gui::colourAt (slot (0, 1), 12, 12)), gui::hex (ui::Palette::acento));
        gui::click (slot (0, 1), dotOf (slot (0, 1)));
        EXPECT_FALSE (record (0, 1).on);
    }
    {
        SCOPED_TRACE ("a copy to another band: the same state and switch, the source unchanged");
        auto* source = record (0, 1).instance.get();
        // The copy gets its own instance with the source's state and its off switch. The source
        // keeps its instance and place.
        dragSlot (slot (0, 1), slot (2, 5), gui::centreOf (slot (2, 5)));
        EXPECT_EQ (layout (2), ".....O..");
        ASSERT_NE (record (2, 5).instance, nullptr);
        EXPECT_NE (record (2, 5).instance.get(), source);
        EXPECT_FALSE (record (2, 5).on);
        EXPECT_NEAR (test::parameter (*record (2, 5).instance, "gain")->getValue(),
                     test::parameter (*source, "gain")->getValue(), 1e-6f);
        EXPECT_EQ (record (0, 1).instance.get(), source);
        EXPECT_EQ (layout (0), ".OO.....");
    }
    {
        SCOPED_TRACE ("× removes a live plug-in");
        gui::click (slot (0, 2), removeMarkOf (slot (0, 2)));
        EXPECT_EQ (layout (0), ".O......");
        EXPECT_EQ (record (0, 2).instance, nullptr);
        // An emptied record is switched on again, which is the value an empty slot is checked for
        // here.
        EXPECT_TRUE (record (0, 2).on);
    }
}

TEST_F (Columns, ARefusedCopyShowsItsErrorInTheTargetsHeaderForThreeSeconds)
{
    install (0, 0, test::fixtures::gain());
    open (0, 3);
    // A factory that returns no instance makes every copy fail, so the drop is refused.
    processor.host.instanceFactory = [] (const juce::PluginDescription&) { return std::unique_ptr<juce::AudioPluginInstance>(); };

    // The error cannot show before the release: timing from there bounds its time from below,
    // however long the release takes to be handled. What it shows is read before the message
    // loop runs again, so its time cannot have run out first on a busy machine.
    dragSlot (slot (0, 0), slot (2, 2), gui::centreOf (slot (2, 2)), false);
    const auto shownAt = juce::Time::getMillisecondCounter();
    gui::releaseUnpumped (slot (0, 0), slot (0, 0).getLocalPoint (&slot (2, 2), gui::centreOf (slot (2, 2))));
    EXPECT_EQ (layout (2), "........");
    EXPECT_EQ (layout (0), "O.......");
    // The error goes to the target column's header, not the source's, and both layouts stay as
    // they were.
    EXPECT_EQ (column (2).errorText, "Couldn't open the plugin");

    const auto texts = gui::textsOf (column (2));
    const auto* error = gui::findText (texts, "Couldn't open the plugin");
    ASSERT_NE (error, nullptr);
    EXPECT_EQ (gui::hex (error->colour), gui::hex (ui::Palette::warning));
    EXPECT_TRUE (error->bold);
    // The error is right-aligned with the header and replaces the range text while it shows.
    EXPECT_NEAR (error->bounds.getRight(), (float) column (2).headerArea.getRight(), 2.0f);
    EXPECT_EQ (gui::findText (texts, "> 2.5 kHz"), nullptr) << "the error takes the range's place";
    gui::saveScreenshot (*frame, "band-columns/refused-copy");

    ASSERT_TRUE (gui::pumpUntil ([&] { return column (2).errorText.isEmpty(); }));
    // Only a lower bound is checked. 2900 ms is 100 ms short of the three seconds named in the
    // test.
    EXPECT_GE (juce::Time::getMillisecondCounter() - shownAt, 2900u);
    EXPECT_NE (gui::findText (gui::textsOf (column (2)), "> 2.5 kHz"), nullptr);
}

//==============================================================================
TEST_F (Columns, KnobsAndSwitchesReachTheHostInOneGestureEach)
{
    auto& e = open (0, 3);
    GestureLog log (processor);
    auto& mids = column (1);
    const auto knobCentre = [] (ov::Knob& k) { return gui::centreOf (k); };

    struct Case
    {
        ov::Knob& knob;
        const char* id;
        float start, dragged, back;
    };
    // A 40 px drag moves 40/250 of the range. MIX falls from 100 to 84, and LEVEL, with a 36 dB
    // range, rises from 0 by 5.76 dB. The back values are the defaults that a double-click and an
    // Alt-click restore.
    const Case knobs[] {
        { mids.mixKnob, "mix1", 100.0f, 100.0f - 100.0f * 40.0f / 250.0f, 100.0f },
        { mids.levelKnob, "level1", 0.0f, 36.0f * 40.0f / 250.0f, 0.0f },
    };
    for (auto& k : knobs)
    {
        SCOPED_TRACE (k.id);
        // MIX starts at its top and LEVEL at 0 dB, so MIX is dragged down (positive y) and LEVEL
        // up.
        const float direction = k.start == 100.0f ? 1.0f : -1.0f; // down for MIX, up for LEVEL
        const auto centre = knobCentre (k.knob);
        log.events.clear();
        gui::press (k.knob, centre);
        gui::drag (k.knob, centre.translated (0, (int) (20 * direction)));
        gui::drag (k.knob, centre.translated (0, (int) (40 * direction)));
        gui::release (k.knob, centre.translated (0, (int) (40 * direction)));
        // Two drag steps must still reach the host as one gesture: a single begin and a single end
        // around the change.
        EXPECT_EQ (log.text (k.id), "begin, value, end");
        EXPECT_NEAR (value (k.id), k.dragged, 0.15f);

        log.events.clear();
        gui::doubleClick (k.knob, centre);
        EXPECT_EQ (value (k.id), k.back);
        EXPECT_TRUE (log.balanced()) << log.text (k.id);
        // The double-click must change the value exactly once, between a begin and an end, with no
        // later change.
        const int change = log.events.indexOf ("value " + juce::String (k.id));
        ASSERT_GE (change, 1) << log.text (k.id);
        EXPECT_EQ (log.events[change - 1], "begin " + juce::String (k.id));
        EXPECT_EQ (log.events[change + 1], "end " + juce::String (k.id));
        EXPECT_EQ (log.events.indexOf ("value " + juce::String (k.id), false, change + 1), -1);

        // The knob is moved away from its default first, so the Alt-click has something to reset.
        setFromHost (k.id, k.dragged);
        log.events.clear();
        gui::click (k.knob, centre, juce::ModifierKeys::altModifier);
        EXPECT_EQ (value (k.id), k.back);
        EXPECT_EQ (log.text (k.id), "begin, value, end");
    }

    {
        SCOPED_TRACE ("the values under the knobs");
        setFromHost ("mix1", 42.0f);
        setFromHost ("level1", -24.0f);
        const auto texts = gui::textsOf (mids);
        EXPECT_NE (gui::findText (texts, "42 %"), nullptr);
        // Negative levels use gui::minus, not "-", and one decimal place.
        EXPECT_NE (gui::findText (texts, minus + "24.0 dB"), nullptr);
        EXPECT_NE (gui::findText (texts, "MIX"), nullptr);
        EXPECT_NE (gui::findText (texts, "LEVEL"), nullptr);
    }

    {
        SCOPED_TRACE ("switches");
        juce::TextButton* buttons[] { &mids.soloButton, &mids.muteButton, &mids.bypassButton, &mids.deltaButton };
        const char* ids[] { "solo1", "mute1", "bypass1", "delta1" };
        for (int i = 0; i < 4; ++i)
        {
            log.events.clear();
            gui::click (*buttons[i]);
            EXPECT_EQ (value (ids[i]), 1.0f) << ids[i];
            EXPECT_EQ (log.text (ids[i]), "begin, value, end") << ids[i];
            // A change from the host must turn the button off again, so each button's test starts
            // from off.
            setFromHost (ids[i], 0.0f);
            EXPECT_FALSE (buttons[i]->getToggleState()) << ids[i];
        }
    }

    {
        SCOPED_TRACE ("the window closed during a drag of LEVEL");
        log.events.clear();
        const auto centre = knobCentre (mids.levelKnob);
        gui::press (mids.levelKnob, centre);
        gui::drag (mids.levelKnob, centre.translated (0, -30));
        EXPECT_TRUE (mids.levelKnob.isDragOpen());
        // The window closes while the knob is held, and the release goes to the frame. The host
        // must still see the gesture end exactly once.
        frame->close();
        gui::release (*frame, { 10, 10 });
        EXPECT_EQ (log.text ("level1"), "begin, value, end");
        EXPECT_TRUE (log.balanced()) << log.text();
    }
    juce::ignoreUnused (e);
}

//==============================================================================
TEST_F (Columns, HeadersNameEachBandAndItsRange)
{
    struct Case
    {
        int numBands;
        std::vector<const char*> english, spanish, ranges;
    };
    const Case cases[] {
        { 3, { "LOWS", "MIDS", "HIGHS" }, { "BAJOS", "MEDIOS", "ALTOS" }, { "< 200 Hz", "200 Hz – 2.5 kHz", "> 2.5 kHz" } },
        { 2, { "LOWS", "HIGHS" }, { "BAJOS", "ALTOS" }, {} },
        { 5, { "LOWS", "LOW MIDS", "MIDS", "HIGH MIDS", "HIGHS" }, { "BAJOS", "MEDIOS BAJOS", "MEDIOS", "MEDIOS ALTOS", "ALTOS" }, {} },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.numBands) + " bands");
        auto& e = open (0, c.numBands);
        // The editor always holds five columns; those at or past the band count are hidden.
        for (int band = 0; band < 5; ++band)
            EXPECT_EQ (column (band).isVisible(), band < c.numBands) << band;

        for (int band = 0; band < c.numBands; ++band)
        {
            EXPECT_EQ (column (band).getBounds(), e.columnAreas[band]);
            for (bool english : { true, false })
            {
                language.setEnglish (english);
                const auto texts = gui::textsOf (column (band));
                const auto* name = gui::findText (texts, utf8 (english ? c.english[(size_t) band] : c.spanish[(size_t) band]));
                ASSERT_NE (name, nullptr) << band;
                EXPECT_TRUE (name->bold);
                EXPECT_FLOAT_EQ (name->height, 12.0f);
                EXPECT_EQ (gui::hex (name->colour), gui::hex (ui::Palette::texto));
                // Range texts are checked only for three bands. In Spanish the decimal point
                // becomes a comma.
                if (! c.ranges.empty())
                {
                    auto range = utf8 (c.ranges[(size_t) band]);
                    if (! english)
                        range = range.replace ("2.5", "2,5");
                    const auto* drawn = gui::findText (texts, range);
                    ASSERT_NE (drawn, nullptr) << range;
                    EXPECT_EQ (drawn->typeface, "<Monospaced>");
                    EXPECT_EQ (gui::hex (drawn->colour), gui::hex (ui::Palette::rotulos));
                }
            }
            language.setEnglish (true);
            // The band's colour: its header dot.
            const auto& header = column (band).headerArea;
            // The header dot, 5 px in from the header's left edge, must have the band's own colour
            // for this band count.
            EXPECT_EQ (gui::hex (gui::colourAt (column (band), header.getX() + 5, header.getCentreY())),
                       gui::hex (getBandColour (band, c.numBands)));
        }
    }

    {
        SCOPED_TRACE ("5 bands in Spanish, crossovers from the host");
        auto& e = open (0, 5);
        // Pumping lets the crossovers set by the band count settle first, so they do not overwrite
        // the host's values afterwards.
        gui::pump (200); // the band count's own crossover spread first
        setFromHost ("cut1", 80.0f);
        setFromHost ("cut2", 400.0f);
        setFromHost ("cut3", 1500.0f);
        setFromHost ("cut4", 9000.0f);
        gui::click (e.languageButton);
        ASSERT_FALSE (AppSettings::isEnglish());
        // 1500 and 9000 Hz read as kHz with one decimal (1,5 and 9,0), while 80 and 400 stay in
        // Hz.
        const auto ranges = { "< 80 Hz", "80 Hz – 400 Hz", "400 Hz – 1,5 kHz", "1,5 kHz – 9,0 kHz", "> 9,0 kHz" };
        int band = 0;
        for (auto* range : ranges)
            EXPECT_NE (gui::findText (gui::textsOf (column (band++)), utf8 (range)), nullptr) << range;
        EXPECT_NE (gui::findText (gui::textsOf (column (2)), "MEZCLA"), nullptr);
        EXPECT_NE (gui::findText (gui::textsOf (column (2)), "NIVEL"), nullptr);
        EXPECT_EQ (column (3).levelKnob.getTooltip(), utf8 ("NIVEL de la banda, de −24 a +12 dB\nShift + arrastrar = fino · doble clic = 0 dB"));
        EXPECT_EQ (column (3).soloButton.getTooltip(), utf8 ("Escucha solo esta banda (y las demás que tengan SOLO)"));
        gui::saveScreenshot (*frame, "band-columns/5-bands-spanish");
        // The second click toggles back to English for the English tooltips.
        gui::click (e.languageButton);
        EXPECT_EQ (column (3).mixKnob.getTooltip(), utf8 ("MIX: how much of the plugins against the clean band, aligned\n"
                                                          "Shift + drag = fine · double-click = 100 %"));
        EXPECT_EQ (column (3).deltaButton.getTooltip(),
                   "Hear only what this band's plugins change (before LEVEL); the other bands go quiet\n"
                   "Several add up. Overrides the global DELTA");
    }
}

TEST_F (Columns, LayoutOfAColumn)
{
    open (0, 3);
    auto& mids = column (1);
    ASSERT_EQ (mids.getWidth(), 304);
    EXPECT_EQ (mids.headerArea, juce::Rectangle<int> (10, 8, 284, 20));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (mids.slots[i]->getBounds(), juce::Rectangle<int> (10, 34 + 27 * i, 284, 24)) << i;
    // The switches form a 2 × 2 grid of 60 px buttons, 4 px apart across and 5 px apart down.
    EXPECT_EQ (mids.soloButton.getBounds(), juce::Rectangle<int> (10, 257, 60, 24));
    EXPECT_EQ (mids.muteButton.getBounds(), juce::Rectangle<int> (74, 257, 60, 24));
    EXPECT_EQ (mids.bypassButton.getBounds(), juce::Rectangle<int> (10, 286, 60, 24));
    EXPECT_EQ (mids.deltaButton.getBounds(), juce::Rectangle<int> (74, 286, 60, 24));
    EXPECT_EQ (mids.mixKnob.getBounds(), juce::Rectangle<int> (155, 271, 49, 49));
    EXPECT_EQ (mids.levelKnob.getBounds(), juce::Rectangle<int> (231, 271, 49, 49));
    // Each value area is 84 px wide, centred under its 49 px knob.
    EXPECT_EQ (mids.mixValueArea, juce::Rectangle<int> (138, 320, 84, 16));
    EXPECT_EQ (mids.levelValueArea, juce::Rectangle<int> (214, 320, 84, 16));
}

// A click on an empty slot opens the plug-in manager over the window, aimed at that slot.
TEST_F (Columns, EmptySlotOpensTheManagerForItself)
{
    auto& e = open (0, 3);
    ASSERT_FALSE (e.manager.isVisible());
    gui::click (slot (2, 5), nameOf (slot (2, 5)));
    ASSERT_TRUE (gui::pumpUntil ([&] { return e.manager.isVisible(); }));
    EXPECT_EQ (e.manager.targetBand, 2);
    EXPECT_EQ (e.manager.targetSlot, 5);
    // The hint names the band, HIGHS, and counts slots from 1, so slot index 5 reads as slot 6.
    EXPECT_NE (gui::findText (gui::textsOf (e), juce::String::fromUTF8 ("Double-click to load into HIGHS \xc2\xb7 slot 6")), nullptr);
}
