// Band names and colours, and the window's knob on the processor's OUTPUT parameter.
#include "engine/PluginProcessor.h"
#include "look/Drawing.h"
#include "tests/gui/GuiTest.h"
#include "window/BandNames.h"
#include "window/Knob.h"

#include <cstring>

namespace
{
using BandLook = gui::Test;

// One band position's caption in English and in Spanish; getBandName's result is compared against
// these strings exactly.
struct Position
{
    const char* english;
    const char* spanish;
};
// Indexed by position, 0 at the bottom to 4 at the top; smaller band counts use only some
// positions, but in every case below the lowest band is 0 and the top band is 4.
const Position positions[] {
    { "LOWS", "BAJOS" },
    { "LOW MIDS", "MEDIOS BAJOS" },
    { "MIDS", "MEDIOS" },
    { "HIGH MIDS", "MEDIOS ALTOS" },
    { "HIGHS", "ALTOS" },
};

// Expected colour for a position, which must be 0 to 4. Only the top position depends on the
// theme: with a theme file it follows ui::Palette::secundario, otherwise it is the fixed
// 0xff8aa9c4. The loop below passes false, so it expects that fixed colour even though secundario
// has just been set to green.
juce::Colour colourOfPosition (int position, bool themeFileApplied)
{
    const juce::Colour colours[] { ui::Palette::destacado, juce::Colour (0xffd59a86), ui::Palette::acento,
                                   juce::Colour (0xffa99ad6),
                                   themeFileApplied ? ui::Palette::secundario : juce::Colour (0xff8aa9c4) };
    return colours[position];
}
}

// Each row pins getBandName and getBandColour for one band and count in both languages, so any
// change to how bands map onto the five positions fails row by row. Two bands use positions 0 and
// 4, three use 0, 2 and 4, and four leave out the middle position 2.
TEST_F (BandLook, NamesAndColoursByPlace)
{
    // band count (as given), band (as given), position among the five
    struct Case
    {
        // numBands and band go to the functions unchanged; position indexes positions and
        // colourOfPosition.
        int numBands, band, position;
    };
    // Worked clamp examples: in { 6, 3, 3 } the count 6 is read as 5, so band 3 lands on position
    // 3; in { 1, 1, 4 } the count 1 is read as 2, so band 1 is the top band, position 4.
    const Case cases[] {
        { 2, 0, 0 },
        { 2, 1, 4 },
        { 3, 0, 0 },
        { 3, 1, 2 },
        { 3, 2, 4 },
        { 4, 0, 0 },
        { 4, 1, 1 },
        { 4, 2, 3 },
        { 4, 3, 4 },
        { 5, 0, 0 },
        { 5, 1, 1 },
        { 5, 2, 2 },
        { 5, 3, 3 },
        { 5, 4, 4 },
        // band indices at or above the count fall on the cells that hold 0
        { 2, 3, 0 },
        { 3, 4, 0 },
        { 4, 4, 0 },
        // clamped: band to 0..4, count to 2..5
        { 3, -1, 0 },
        { 5, 9, 4 },
        { 1, 1, 4 },
        { 0, 1, 4 },
        { -3, 1, 4 },
        { 6, 3, 3 },
        { 99, 2, 2 },
    };
    // The top band's own colour with the built-in theme, whatever secundario holds.
    ui::Palette::secundario = juce::Colour (0xff00ff00);
    for (auto& c : cases)
    {
        // Labels a failure with the band and count, since every row runs through the same loop
        // body.
        SCOPED_TRACE (juce::String ("band ") + juce::String (c.band) + " of " + juce::String (c.numBands));
        // getBandName reads the shared language setting, so the language is set before each call
        // rather than once per row.
        language.setEnglish (true);
        EXPECT_EQ (getBandName (c.band, c.numBands), positions[c.position].english);
        language.setEnglish (false);
        EXPECT_EQ (getBandName (c.band, c.numBands), positions[c.position].spanish);
        // Colours are compared as hex strings so that a failure prints readable ARGB values.
        EXPECT_EQ (gui::hex (getBandColour (c.band, c.numBands)), gui::hex (colourOfPosition (c.position, false)));
    }
    // Top band of 2 with the built-in theme: the fixed colour, not the green just stored in
    // secundario.
    EXPECT_EQ (gui::hex (getBandColour (1, 2)), "ff8aa9c4");

    // With a theme file applied, the top band takes the theme's secundario.
    std::array<juce::Colour, 8> theme = ui::builtInColours();
    // Slot 7 reaches the top band, as the checks at the 2- and 5-band tops show.
    theme[7] = juce::Colour (0xff123456);
    // Slot 3 reaches position 2, the middle band of three.
    theme[3] = juce::Colour (0xff654321);
    const auto file = themeFileNamed ("Bandas.qftema");
    // ASSERT rather than EXPECT: the checks below mean nothing if the file was not written and
    // applied.
    ASSERT_TRUE (writeThemeFile ({ "Bandas", theme }, file));
    ASSERT_TRUE (applyThemeFile (appSettings, file));
    EXPECT_EQ (gui::hex (getBandColour (1, 2)), "ff123456");
    EXPECT_EQ (gui::hex (getBandColour (4, 5)), "ff123456");
    EXPECT_EQ (gui::hex (getBandColour (1, 3)), "ff654321");
    // Position 1 keeps its fixed colour, so neither changed slot feeds it.
    EXPECT_EQ (gui::hex (getBandColour (1, 4)), "ffd59a86");

    // Going back to the built-in theme restores the fixed top colour as well.
    applyBuiltInTheme (appSettings);
    EXPECT_EQ (gui::hex (getBandColour (1, 2)), "ff8aa9c4");
}

TEST_F (BandLook, Screenshot)
{
    // Paints one row for each band count from 2 to 5, each band drawn as a rounded panel with a
    // 6-pixel strip in its colour and its name in that same colour.
    struct Bands : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (ui::Palette::fondo);
            for (int n = 2; n <= 5; ++n)
            {
                // Shares the width left after 12-pixel margins and gaps: at 960 pixels, 2 bands
                // get (960 - 24 - 12) / 2 = 462, and 5 bands get 888 / 5, truncated to 177.
                const int width = (getWidth() - 24 - 12 * (n - 1)) / n;
                for (int b = 0; b < n; ++b)
                {
                    // Rows are 44 pixels apart, so the 5-band row runs from y 144 to 176, inside
                    // the 190-pixel height set below.
                    const juce::Rectangle<int> area (12 + b * (width + 12), 12 + (n - 2) * 44, width, 32);
                    g.setColour (ui::Palette::panel);
                    g.fillRoundedRectangle (area.toFloat(), 4.0f);
                    // This colour is used for both the strip and the text, so the band name is
                    // drawn in the band colour too.
                    g.setColour (getBandColour (b, n));
                    g.fillRect (area.withWidth (6));
                    g.setFont (makeBoldFont (12.0f));
                    // The text starts 14 pixels in, clear of the 6-pixel strip.
                    g.drawText (getBandName (b, n), area.withTrimmedLeft (14), juce::Justification::centredLeft, true);
                }
            }
        }
    } bands;
    bands.setSize (960, 190);
    gui::show (bands);
    const auto texts = gui::textsOf (bands);
    // HIGH MIDS appears only in the 4- and 5-band rows, at position 3 in both, so whichever match
    // is found must carry position 3's colour.
    ASSERT_NE (gui::findText (texts, "HIGH MIDS"), nullptr);
    EXPECT_EQ (gui::hex (gui::findText (texts, "HIGH MIDS")->colour), "ffa99ad6");
    gui::saveScreenshot (bands, "look/band-colours");
}

namespace
{
// The processor's OUTPUT parameter and gestures on it, as a host sees them.
struct Recorder : juce::AudioProcessorParameter::Listener
{
    juce::StringArray events;
    juce::AudioProcessorParameter* parameter = nullptr;
    // Collapses a run of value changes into one entry, so a drag logs as "begin value end" however
    // many steps it takes.
    void parameterValueChanged (int, float) override
    {
        if (events.isEmpty() || ! events[events.size() - 1].startsWith ("value"))
            events.add ("value");
    }
    // Each gesture start and end gets an entry of its own.
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }
};

// Hosts an ov::Knob attached to the processor's "out" parameter and records what a host listening
// to that parameter would see.
struct OutputKnob : juce::Component
{
    // Declared first, so it is built before out binds to one of its parameters and destroyed after
    // everything that refers to it.
    OrvantelAudioProcessor processor;
    ov::Knob knob;
    // Held by pointer so that the destructor can drop it while the knob and the parameter still
    // exist.
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    // A reference bound during construction, so it relies on processor being declared above it.
    juce::RangedAudioParameter& out = *processor.parameters.getParameter ("out");
    Recorder recorder;

    OutputKnob()
    {
        attachment = std::make_unique<juce::SliderParameterAttachment> (*processor.parameters.getParameter ("out"), knob);
        // 0.0 is in the slider's units, which the attachment makes decibels, so a double click
        // returns to 0 dB.
        knob.setDoubleClickReturnValue (true, 0.0);
        // A 30-pixel square at (40, 40): knob-local (15, 15) is its centre, and the window's (55,
        // 55) falls on it.
        knob.setBounds (40, 40, 30, 30);
        addAndMakeVisible (knob);
        setSize (200, 120);
        // Added last, after the attachment has synced the knob, so only changes made by the tests
        // are recorded.
        out.addListener (&recorder);
    }

    // The listener comes off first because the parameter lives on in processor after recorder has
    // been destroyed.
    ~OutputKnob() override
    {
        out.removeListener (&recorder);
        attachment.reset();
    }

    void paint (juce::Graphics& g) override { g.fillAll (ui::Palette::fondo); }

    // Moves the parameter as a host would, lets pending messages reach the knob, then clears the
    // log so each scenario starts from an empty record.
    void setDecibels (float db)
    {
        out.setValueNotifyingHost (out.convertTo0to1 (db));
        gui::pump (20);
        recorder.events.clear();
    }

    // Ranges over 0 to 1, where 0.1 is 3.6 dB of the 36 dB range.
    float normalised() const { return out.getValue(); }
};
}

TEST_F (BandLook, KnobTurnsThroughTheKnobPaintersAngles)
{
    ov::Knob knob;
    const auto rotary = knob.getRotaryParameters();
    juce::uint32 start = 0, end = 0;
    // The angles are compared bit for bit rather than within a tolerance, so the knob and its
    // painter must agree exactly.
    std::memcpy (&start, &rotary.startAngleRadians, 4);
    std::memcpy (&end, &rotary.endAngleRadians, 4);
    EXPECT_EQ (start, 0x407B53D2u);
    EXPECT_EQ (end, 0x410A3AE7u);
    EXPECT_TRUE (rotary.stopAtEnd);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    // The knob paints nothing itself, which is why a later test checks that it still takes the
    // mouse.
    EXPECT_EQ (knob.getAlpha(), 0.0f);
}

TEST_F (BandLook, KnobDragsAtTheirSensitivities)
{
    OutputKnob w;
    gui::show (w);
    const juce::Point<int> centre (15, 15);

    {
        SCOPED_TRACE ("25 pixels: a tenth of the range");
        // -12 dB lies well inside -24 to +12, so a move of 0.1 either way stays clear of both
        // ends.
        w.setDecibels (-12.0f);
        const auto from = w.normalised();
        gui::press (w.knob, centre);
        // A step partway along, so the log has more than one value change to collapse.
        gui::drag (w.knob, centre.translated (0, -10));
        gui::drag (w.knob, centre.translated (0, -25));
        gui::release (w.knob, centre.translated (0, -25));
        // 25 pixels move 0.1 of the range, so 250 pixels cover all of it.
        EXPECT_NEAR (w.normalised() - from, 0.1f, 0.001f);
        EXPECT_EQ (w.recorder.events.joinIntoString (" "), "begin value end");
    }
    {
        SCOPED_TRACE ("to the right counts as up");
        w.setDecibels (-12.0f);
        const auto from = w.normalised();
        gui::press (w.knob, centre);
        gui::drag (w.knob, centre.translated (25, 0));
        gui::release (w.knob, centre.translated (25, 0));
        EXPECT_NEAR (w.normalised() - from, 0.1f, 0.001f);
    }
    {
        SCOPED_TRACE ("with Shift held at the press: a hundredth (on the parameter's 0.1 dB steps)");
        w.setDecibels (-12.0f);
        const auto from = w.normalised();
        gui::press (w.knob, centre, juce::ModifierKeys::shiftModifier);
        gui::drag (w.knob, centre.translated (0, -25), juce::ModifierKeys::shiftModifier);
        // 25 pixels with Shift give 0.01, or 0.36 dB; the tolerance is one 0.1 dB step in
        // normalised units, 0.1 / 36, because the parameter snaps to that step.
        EXPECT_NEAR (w.normalised() - from, 0.01f, 0.1f / 36.0f);
        gui::drag (w.knob, centre.translated (0, -250), juce::ModifierKeys::shiftModifier);
        gui::release (w.knob, centre.translated (0, -250), juce::ModifierKeys::shiftModifier);
        // 250 pixels with Shift give 0.1, a tenth of the unmodified rate.
        EXPECT_NEAR (w.normalised() - from, 0.1f, 0.001f);
    }
    {
        SCOPED_TRACE ("Shift pressed or let go during a drag changes nothing");
        w.setDecibels (-12.0f);
        const auto from = w.normalised();
        gui::press (w.knob, centre);
        gui::drag (w.knob, centre.translated (0, -10));
        // Shift appears only during the drag; the rate chosen at the press still holds.
        gui::drag (w.knob, centre.translated (0, -25), juce::ModifierKeys::shiftModifier);
        gui::release (w.knob, centre.translated (0, -25), juce::ModifierKeys::shiftModifier);
        EXPECT_NEAR (w.normalised() - from, 0.1f, 0.001f);

        // from still holds the normalised value of -12 dB, so it serves this second drag as well.
        w.setDecibels (-12.0f);
        gui::press (w.knob, centre, juce::ModifierKeys::shiftModifier);
        gui::drag (w.knob, centre.translated (0, -10), juce::ModifierKeys::shiftModifier);
        gui::drag (w.knob, centre.translated (0, -25));
        gui::release (w.knob, centre.translated (0, -25));
        // Shift is let go during the drag; the fine rate chosen at the press stays.
        EXPECT_NEAR (w.normalised() - from, 0.01f, 0.1f / 36.0f);
    }
}

TEST_F (BandLook, KnobAltClickSetsZeroDecibelsInOneGesture)
{
    OutputKnob w;
    gui::show (w);
    const juce::Point<int> centre (15, 15);

    // A drag first, so that the slider holds a finished drag of its own.
    w.setDecibels (-12.0f);
    gui::press (w.knob, centre);
    gui::drag (w.knob, centre.translated (0, -25));
    gui::release (w.knob, centre.translated (0, -25));

    w.setDecibels (-10.0f);
    // The value jumps to 0 dB at the press itself, as one complete gesture.
    gui::press (w.knob, centre, juce::ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ (w.out.convertFrom0to1 (w.normalised()), 0.0f);
    EXPECT_EQ (w.recorder.events.joinIntoString (" "), "begin value end");

    // No drag follows the press, whether Alt stays held or not.
    gui::drag (w.knob, centre.translated (0, -40), juce::ModifierKeys::altModifier);
    gui::drag (w.knob, centre.translated (0, -60));
    gui::release (w.knob, centre.translated (0, -60));
    EXPECT_FLOAT_EQ (w.out.convertFrom0to1 (w.normalised()), 0.0f);
    EXPECT_EQ (w.recorder.events.joinIntoString (" "), "begin value end");

    // Also when the double click is not set to return anywhere.
    w.knob.setDoubleClickReturnValue (false, 0.0);
    w.setDecibels (-10.0f);
    gui::click (w.knob, centre, juce::ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ (w.out.convertFrom0to1 (w.normalised()), 0.0f);

    // A double click returns to 0 dB too (JUCE's own).
    w.knob.setDoubleClickReturnValue (true, 0.0);
    w.setDecibels (-10.0f);
    gui::doubleClick (w.knob, centre);
    EXPECT_FLOAT_EQ (w.out.convertFrom0to1 (w.normalised()), 0.0f);
}

TEST_F (BandLook, KnobIsInvisibleYetTakesTheMouse)
{
    OutputKnob w;
    gui::show (w);
    // Both points lie inside the knob's square, 40 to 70, yet show only the background.
    EXPECT_EQ (gui::hex (gui::colourAt (w, 55, 55)), gui::hex (ui::Palette::fondo));
    EXPECT_EQ (gui::hex (gui::colourAt (w, 42, 42)), gui::hex (ui::Palette::fondo));
    EXPECT_EQ (w.getComponentAt (55, 55), &w.knob);

    w.setDecibels (0.0f);
    gui::press (w, { 55, 55 });
    gui::drag (w, { 55, 30 });
    gui::release (w, { 55, 30 });
    // 25 pixels up from 0 dB is 0.1 of the 36 dB range, which gives 3.6 dB.
    EXPECT_NEAR (w.out.convertFrom0to1 (w.normalised()), 3.6f, 0.01f);
}
