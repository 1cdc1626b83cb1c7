/*
 * Builds and runs the plug-in's window: a header of controls bound to parameters, a spectrum and
 * one column per band on a shared canvas, with the plug-in manager laid over it, the hosted
 * plug-ins' windows, the About box and the theme editor. The constructor wires every callback and
 * then runs one layout and one tick at once. From then on the timer applies palette changes and
 * re-lays out after band-count or host-scale changes. On every sixth tick it also updates the
 * latency text and lets plug-in windows follow their plug-ins. updateLayout picks the window size
 * and its limits, while resized stores that size in the processor and places everything on the
 * canvas. Plug-in windows sit in one flat array at band × slots per band + slot, which both the
 * slot callbacks and followPluginWindows use.
 */
#include "window/Editor.h"
#include "engine/AppSettings.h"
#include "engine/PluginProcessor.h"
#include "look/Drawing.h"
#include "look/Palette.h"
#include "look/ThemeFiles.h"
#include "look/ThemeMenu.h"
#include "window/BandNames.h"
#include "window/Emblem.h"
#include "window/Format.h"

#include <cmath>

namespace
{
// The saved colour theme goes into the palette before any look is built.
OrvantelAudioProcessor& withSavedTheme (OrvantelAudioProcessor& processor)
{
    // This runs while the base class's constructor arguments are evaluated, before any member look
    // or control is built, so they all start from the saved palette.
    loadThemeFromSettings (appSettings);
    return processor;
}

// Returns a reference so that the attachments and outputParameter can bind to it directly.
juce::RangedAudioParameter& parameterOf (OrvantelAudioProcessor& processor, const char* id)
{
    auto* parameter = processor.parameters.getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

// Limits for the opening scale taken from the remembered height: 945 px gives 1.5, while 1260 px
// gives 2.0, which is cut to 1.6.
constexpr double minimumOpeningScale = 0.5, maximumOpeningScale = 1.6;
// The window never covers more of its screen than this, across or down.
constexpr double screenShare = 0.95;
}

OrvantelEditor::OrvantelEditor (OrvantelAudioProcessor& p)
    : juce::AudioProcessorEditor (withSavedTheme (p)),
      processor (p),
      manager (*p.library, p.host),
      outputParameter (parameterOf (p, "out"))
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    tipsWindow.showTips = [] { return AppSettings::tipsEnabled(); };
    aboutZone.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setLookAndFeel (&look);
    logo = createLogo();

    addAndMakeVisible (body);
    body.addAndMakeVisible (spectrum);

    // Columns exist for all five bands from the start and are added hidden; updateLayout shows
    // only the first n, so a band dropped by a lower count keeps its column.
    for (int band = 0; band < maxBands; ++band)
    {
        auto column = std::make_unique<ov::BandColumn> (processor, band);
        // Checked because openManager is only assigned further down the constructor.
        column->onChoosePlugin = [this, band] (int slot) {
            if (openManager)
                openManager (band, slot);
        };
        column->onOpenPluginWindow = [this, band] (int slot) { openPluginWindow (band, slot); };
        column->onRemovePlugin = [this, band] (int slot) { removePlugin (band, slot); };
        body.addChildComponent (*column);
        columns[band] = std::move (column);
    }

    // The mode box gets its items later, in updateTexts, which also sets its selection from the
    // processor.
    modeAttachment = std::make_unique<juce::ComboBoxParameterAttachment> (parameterOf (processor, "mode"), modeBox);

    // Items must exist before the attachment is made, since it selects by item index: ids 1 to 4
    // stand for 2 to 5 bands.
    bandsBox.addItemList ({ "2", "3", "4", "5" }, 1);
    bandsAttachment = std::make_unique<juce::ComboBoxParameterAttachment> (parameterOf (processor, "bands"), bandsBox);

    latencyLabel.setFont (makeMonospacedFont (13.0f));
    latencyLabel.setColour (juce::Label::textColourId, ui::Palette::destacado);
    latencyLabel.setJustificationType (juce::Justification::centredLeft);

    outputAttachment = std::make_unique<juce::SliderParameterAttachment> (outputParameter, outputKnob);
    outputKnob.setDoubleClickReturnValue (true, 0.0);
    // The knob's face and its value text are drawn by paintBody, so the canvas repaints on each
    // change.
    outputKnob.onValueChange = [this] { body.repaint(); };

    bypassButton.setClickingTogglesState (true);
    deltaButton.setClickingTogglesState (true);
    deltaAttachment = std::make_unique<juce::ButtonParameterAttachment> (parameterOf (processor, "delta"), deltaButton);
    bypassButton.setLookAndFeel (&warnLook);
    bypassAttachment = std::make_unique<juce::ButtonParameterAttachment> (parameterOf (processor, "bypass"), bypassButton);

    languageButton.onClick = [this] {
        // Flips the stored language, then rewrites every caption and tooltip in it.
        AppSettings::setFlag (appSettings.languageCache, "lang", ! AppSettings::isEnglish());
        updateTexts();
    };

    tipsButton.setComponentID (ui::TipsWindow::alwaysShownId);
    tipsButton.getProperties().set ("dot", true);
    tipsButton.setToggleState (AppSettings::tipsEnabled(), juce::dontSendNotification);
    tipsButton.onClick = [this] {
        AppSettings::setFlag (appSettings.tipsCache, "tips", ! AppSettings::tipsEnabled());
        // Reads the setting back instead of trusting the click, so the button shows what was
        // actually stored.
        tipsButton.setToggleState (AppSettings::tipsEnabled(), juce::dontSendNotification);
    };

    aboutZone.onClick = [this] { showAbout(); };

    for (auto* c : std::initializer_list<juce::Component*> { &aboutZone, &bandsBox, &modeBox, &latencyLabel, &outputKnob,
                                                             &bypassButton, &deltaButton, &languageButton, &tipsButton })
        body.addAndMakeVisible (c);
    // Last, so that it lies above everything else when shown.
    body.addChildComponent (manager);
    // Assigned only once the manager is on the canvas; the columns' callbacks call it through this
    // function.
    openManager = [this] (int band, int slot) { manager.openFor (band, slot); };
    // The manager reads the band count when it needs it, not once at construction.
    manager.shownBandCount = [this] { return processor.readBandCount(); };

    updateTexts();
    // With no plug-ins known yet, the manager starts on its introduction.
    if (processor.library->knownPlugins.getNumTypes() == 0)
        manager.showIntro();

    // The remembered height sets the opening scale; 0 means nothing is remembered, so the scale
    // stays 1.0.
    if (const int h = processor.editorHeight.load(); h > 0)
        scale = juce::jlimit (minimumOpeningScale, maximumOpeningScale, h / (double) logicalHeight);

    setResizable (true, true);
    // The first layout uses `scale`, because shownBands is still 0.
    updateLayout();
    // One tick at once, with tickCount at 0, so colours and the latency text are in place before
    // the timer's first call.
    timerCallback();
    startTimer (timerIntervalMs);
}

OrvantelEditor::~OrvantelEditor()
{
    // The plug-ins' windows close with the window, remembering where they were.
    for (int i = 0; i < (int) std::size (pluginWindows); ++i)
        closePluginWindow (i);

    // Stopped before anything else goes, so no tick runs on a window being taken apart.
    stopTimer();

    // deleteAndZero also clears the safe pointer, so nothing refers to a deleted box.
    if (aboutBox != nullptr)
        aboutBox.deleteAndZero();

    // A theme being made goes unsaved: its window and editor go without their callbacks, and the
    // stored theme comes back.
    if (themeEditor != nullptr)
    {
        themeWindow.reset();
        themeEditor.reset();
        loadThemeFromSettings (appSettings);
    }

    // A drag the window closes under: its attachment, which ends the host's gesture at the
    // release, goes before the knob.
    outputKnob.endOpenGesture (outputParameter);

    // Both looks are detached before the members holding them are destroyed.
    bypassButton.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

//==============================================================================
int OrvantelEditor::logicalWidth (int numBands)
{
    // Up to 3 bands, columns get 316 px each and otherwise 268 px, plus 12 px; never below 960, so
    // 2 bands (644) give 960.
    return juce::jmax (960, (numBands <= 3 ? 316 : 268) * numBands + 12);
}

void OrvantelEditor::setScaleFactor (float newScale)
{
    juce::AudioProcessorEditor::setScaleFactor (newScale);
    // Only a real change asks for a layout, and that layout waits for the next tick.
    if (newScale != hostScale)
    {
        hostScale = newScale;
        layoutPending = true;
    }
}

void OrvantelEditor::timerCallback()
{
    // The palette's generation counter rises on each change, so a mismatch means the looks are
    // stale.
    if (ui::Palette::generation.load() != seenGeneration)
        refreshColours();

    // Keeps the button in step with the shared setting, however it was changed.
    tipsButton.setToggleState (AppSettings::tipsEnabled(), juce::dontSendNotification);

    // Covers a band count changed by the host or by automation as well as a pending scale change.
    if (layoutPending || processor.readBandCount() != shownBands)
        updateLayout();

    spectrum.update();

    // Ticks 0, 6, 12 and so on go on to the slow refresh; the others end here.
    if (tickCount++ % ticksPerSlowRefresh != 0)
        return;

    // Before the processor has a sample rate, 48 kHz is assumed.
    const double rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 48000.0;
    const double ms = processor.getLatencySamples() * 1000.0 / rate;
    // One decimal only between 0 and 10 ms; 0 ms and 10 ms or more show whole numbers.
    latencyLabel.setText (formatNumber (ms, ms > 0.0 && ms < 10.0 ? 1 : 0) + " ms", juce::dontSendNotification);

    followPluginWindows();
    body.repaint();
}

void OrvantelEditor::refreshColours()
{
    seenGeneration = ui::Palette::generation.load();
    // Both looks take the new palette, then every child is told, so controls drawn by the looks
    // repaint in it.
    look.applyPalette();
    warnLook.applyPalette();
    latencyLabel.setColour (juce::Label::textColourId, ui::Palette::destacado);
    // Only the latency label is coloured directly, so it gets the new colour by hand.
    sendLookAndFeelChange();
    repaint();
}

//==============================================================================
void OrvantelEditor::openPluginWindow (int band, int slot)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const int index = band * ov::Host::slotsPerBand + slot;
    // A slot has at most one window; a second request brings that window to the front.
    if (auto& open = pluginWindows[index])
    {
        open->toFront (true);
        return;
    }

    const auto& record = processor.host.slots[band][slot];
    // An empty slot opens nothing.
    if (record.instance == nullptr)
        return;

    // The title carries the band's name at the current band count.
    const auto title = record.description.name + " - ORVANTEL " + getBandName (band, processor.readBandCount());
    // The window opens where the processor remembers the last window for that slot.
    auto window = std::make_unique<ov::PluginWindow> (record.instance, title, processor.windowPositions[(size_t) index], nullptr);

    // The close button asks for the window's deletion once its own handler has returned. The
    // window is looked up again then: it may have followed its plug-in to another slot, or be
    // gone already (another window, even one at the same address, is never taken for it).
    window->onClose = [editor = juce::Component::SafePointer<OrvantelEditor> (this),
                       shown = juce::Component::SafePointer<ov::PluginWindow> (window.get())] {
        juce::MessageManager::callAsync ([editor, shown] {
            if (editor != nullptr && shown != nullptr)
                editor->closePluginWindow (*shown);
        });
    };
    pluginWindows[index] = std::move (window);
}

void OrvantelEditor::closePluginWindow (int index)
{
    if (auto& window = pluginWindows[index])
    {
        // The position is stored under this index before the window goes, for the next window
        // opened here.
        processor.windowPositions[(size_t) index] = window->getScreenPosition();
        window.reset();
    }
}

void OrvantelEditor::closePluginWindow (const ov::PluginWindow& window)
{
    // Searched by address, because the window may have moved to another index since it opened.
    for (int i = 0; i < (int) std::size (pluginWindows); ++i)
        if (pluginWindows[i].get() == &window)
            closePluginWindow (i);
}

void OrvantelEditor::removePlugin (int band, int slot)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    closePluginWindow (band * ov::Host::slotsPerBand + slot);
    processor.host.removeSlot (band, slot);
}

void OrvantelEditor::followPluginWindows()
{
    constexpr int perBand = ov::Host::slotsPerBand;
    for (int band = 0; band < ov::Host::numSlotBands; ++band)
    {
        // This band's part of the flat window array.
        auto* windows = pluginWindows + band * perBand;
        const auto& records = processor.host.slots[band];
        // The windows regrouped by the slot their plug-in is now in.
        std::unique_ptr<ov::PluginWindow> followed[perBand];

        for (int k = 0; k < perBand; ++k)
        {
            if (windows[k] == nullptr)
                continue;
            for (int j = 0; j < perBand; ++j)
            {
                // A window goes to the first free slot whose instance is its own. For example,
                // after a plug-in moves from slot 0 to slot 2, the window at 0 moves to
                // followed[2].
                if (followed[j] == nullptr && records[j].instance != nullptr && records[j].instance == windows[k]->instance)
                {
                    followed[j] = std::move (windows[k]);
                    break;
                }
            }
        }

        // What is left shows a plug-in that is no longer in the band.
        for (int k = 0; k < perBand; ++k)
        {
            // Windows that were moved are already null here, so only the leftovers close, each
            // storing its position at its old index.
            closePluginWindow (band * perBand + k);
            windows[k] = std::move (followed[k]);
        }
    }
}

void OrvantelEditor::updateLayout()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    layoutPending = false;
    // Keeps the user's scale across a band-count change: a 1440 px window over a 960 px canvas is
    // 1.5, so 5 bands then ask for 1352 × 1.5 = 2028 px.
    double s = shownBands > 0 ? getWidth() / (double) logicalWidth (shownBands) : scale;

    const int n = processor.readBandCount();
    shownBands = n;
    for (int i = 0; i < maxBands; ++i)
        columns[i]->setVisible (i < n);
    // A manager opened for a band that has just gone closes.
    manager.followBandCount();
    const int w = logicalWidth (n);

    // Within the screen the window is on, at the host's scale.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // Before the window is shown, the primary display stands in for the one it is on.
    const auto* display = isShowing() ? displays.getDisplayForRect (getScreenBounds()) : displays.getPrimaryDisplay();
    // With a 1920 px wide work area, 5 bands and a host scale of 1.0, the width cap is 0.95 × 1920
    // / 1352 ≈ 1.35.
    if (display != nullptr && ! display->userArea.isEmpty() && hostScale > 0.0f)
        s = juce::jmin (s,
                        screenShare * display->userArea.getWidth() / (w * (double) hostScale),
                        screenShare * display->userArea.getHeight() / (logicalHeight * (double) hostScale));

    // The smallest scale is 0.8 up to 3 bands and 0.6 otherwise, lowered to s when s is smaller,
    // so the size set below stays within the limits.
    const double lower = juce::jmin (n <= 3 ? 0.8 : 0.6, s);
    getConstrainer()->setFixedAspectRatio (w / (double) logicalHeight);
    // The largest size is 8/5 of the canvas; 1008 is 630 × 8 / 5.
    setResizeLimits (juce::roundToInt (w * lower), juce::roundToInt (logicalHeight * lower), w * 8 / 5, 1008);

    setSize (juce::roundToInt (w * s), juce::roundToInt (logicalHeight * s));
    // setSize calls resized only when the size changes, so a new band count at the same size still
    // gets its layout.
    resized();
}

void OrvantelEditor::resized()
{
    const int width = getWidth(), height = getHeight();
    // A zero or absurd size, as while the window is being built, is not remembered.
    if (width > 0 && width <= 20000 && height > 0 && height <= 20000)
    {
        processor.editorWidth.store (width);
        processor.editorHeight.store (height);
    }

    // At least minBands, so the column width below never divides by zero before the first layout.
    const int n = juce::jmax (minBands, shownBands);
    const int w = logicalWidth (n);
    body.setBounds (0, 0, w, logicalHeight);
    if (width > 0)
        body.setTransform (juce::AffineTransform::scale ((float) width / (float) w));

    manager.setBounds (0, 0, w, logicalHeight);
    aboutZone.setBounds (0, 0, 162, headerHeight);

    // The header's controls, from the right.
    auto row = juce::Rectangle<int> (12, 10, w - 24, headerHeight - 20);
    // Each call cuts the given width off the right of the row; the bare calls leave gaps, some
    // kept for captions that paintBody draws.
    const auto take = [&row] (int amount) { return row.removeFromRight (amount); };
    tipsButton.setBounds (take (28));
    take (4);
    languageButton.setBounds (take (34));
    take (12);
    deltaButton.setBounds (take (64));
    take (6);
    bypassButton.setBounds (take (72));
    take (12);
    outputValueArea = take (64);
    // Only the x of the cut is used; the knob gets a fixed 30 px square at y 9.
    outputKnob.setBounds (take (30).getX(), 9, 30, 30);
    take (54); // OUTPUT
    take (12);
    latencyLabel.setBounds (take (58));
    take (64); // LATENCY
    modeBox.setBounds (take (136));
    take (12);
    bandsBox.setBounds (take (52));

    spectrumArea = { 12, 60, w - 24, 176 };
    spectrum.setBounds (spectrumArea);

    // For 3 bands on a 960 px canvas, (960 − 24 − 24) / 3 = 304 px per column.
    const int columnWidth = (w - 24 - 12 * (n - 1)) / n;
    auto columnsRow = juce::Rectangle<int> (12, 248, w - 24, 344);
    for (int i = 0; i < n; ++i)
    {
        columnAreas[i] = columnsRow.removeFromLeft (columnWidth);
        columnsRow.removeFromLeft (12);
        columns[i]->setBounds (columnAreas[i]);
    }
}

//==============================================================================
void OrvantelEditor::paint (juce::Graphics& g)
{
    g.fillAll (ui::Palette::fondo);
}

void OrvantelEditor::paintBody (juce::Graphics& g)
{
    using ui::Palette;
    const int w = body.getWidth();
    const auto centredLeft = juce::Justification::centredLeft, centredRight = juce::Justification::centredRight;

    g.fillAll (Palette::fondo);
    g.setColour (Palette::panel);
    g.fillRect (0, 0, w, headerHeight);

    if (logo != nullptr)
        logo->drawWithin (g, { 10.0f, 10.0f, 28.0f, 28.0f }, juce::RectanglePlacement::centred, 1.0f);

    g.setColour (Palette::texto);
    g.setFont (makeBoldFont (18.0f));
    g.drawText ("ORVANTEL", juce::Rectangle<int> (52, 0, 110, headerHeight), centredLeft, true);

    const auto bands = bandsBox.getBounds(), latency = latencyLabel.getBounds(), knob = outputKnob.getBounds();
    g.setColour (Palette::rotulos);
    // The caption runs from x 166 to 72 px left of the bands box and is drawn only when that
    // leaves at least 90 px.
    if (bands.getX() - 238 >= 90)
    {
        g.setFont (makeBoldFont (12.0f));
        g.drawText (tr ("MULTIBANDA", "MULTIBAND"), juce::Rectangle<int> (166, 0, bands.getX() - 238, headerHeight),
                    centredLeft, true);
    }

    g.setFont (makeBoldFont (10.0f));
    g.drawText (tr ("BANDAS", "BANDS"), bands.withX (bands.getX() - 62).withWidth (56), centredRight, true);
    g.drawText (tr ("LATENCIA", "LATENCY"), latency.withX (latency.getX() - 64).withWidth (58), centredRight, true);
    g.drawText (tr ("SALIDA", "OUTPUT"), knob.withX (knob.getX() - 54).withWidth (48), centredRight, true);

    const auto& range = outputParameter.getNormalisableRange();
    // The knob is drawn here from the parameter's normalised value, with the normalised position
    // of 0 dB passed as well.
    drawKnob (g, knob.toFloat(), outputParameter.getValue(), Palette::destacado,
              range.convertTo0to1 (range.snapToLegalValue (0.0f)), 1.0f);

    g.setColour (Palette::placa);
    g.fillRoundedRectangle (outputValueArea.toFloat(), 4.0f);
    g.setColour (Palette::texto);
    g.setFont (makeMonospacedFont (12.0f));
    g.drawText (formatLevel (outputKnob.getValue()), outputValueArea, juce::Justification::centred, true);

    // The footer: the latency the host is told, in samples.
    const int footerTop = logicalHeight - footerHeight;
    g.setColour (Palette::panel);
    g.fillRect (0, footerTop, w, footerHeight);

    const double rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 48000.0;
    // A whole number of kilohertz shows no decimal: 48000 gives 48 and 44100 gives 44.1.
    const auto kHz = formatNumber (rate / 1000.0, std::fmod (rate, 1000.0) != 0.0 ? 1 : 0);
    const auto samples = juce::String (processor.getLatencySamples());
    g.setColour (Palette::rotulos);
    g.setFont (makeMonospacedFont (11.0f));
    g.drawText (tr ("latencia total ", "total latency ") + samples + tr (" muestras a ", " samples at ") + kHz + " kHz",
                juce::Rectangle<int> (12, footerTop, w - 24, footerHeight), centredLeft, true);
}

//==============================================================================
void OrvantelEditor::updateTexts()
{
    // Rebuilding the items clears the selection, which is then restored from the processor without
    // notification, so the parameter is left alone.
    modeBox.clear (juce::dontSendNotification);
    modeBox.addItem (tr ("CERO LATENCIA", "ZERO LATENCY"), 1);
    modeBox.addItem (tr ("FASE LINEAL", "LINEAR PHASE"), 2);
    modeBox.setSelectedId (processor.readMode() == CrossoverMode::linearPhase ? 2 : 1, juce::dontSendNotification);

    modeBox.setTooltip (tr ("Cómo se parten las bandas\n"
                            "CERO LATENCIA: sin retraso, con el giro de fase de un cruce normal\n"
                            "FASE LINEAL: sin giro de fase, a cambio de 192 ms de latencia",
                            "How the bands are split\n"
                            "ZERO LATENCY: no delay, with the phase shift of a normal crossover\n"
                            "LINEAR PHASE: no phase shift, at the cost of 192 ms of latency"));
    latencyLabel.setTooltip (tr ("Latencia total que ORVANTEL avisa al DAW: la del modo más la de la banda más lenta",
                                 "Total latency ORVANTEL reports to the DAW: the mode's plus the slowest band's"));
    outputKnob.setTooltip (tr ("SALIDA, de −24 a +12 dB\nShift + arrastrar = fino · doble clic = 0 dB",
                               "OUTPUT, −24 to +12 dB\nShift + drag = fine · double-click = 0 dB"));
    bandsBox.setTooltip (tr ("BANDAS: en cuántas se parte la señal (2 a 5). Al cambiarlo, los cortes toman su reparto "
                             "de serie;\nlas bandas que sobran guardan sus plugins y vuelven al subir el número",
                             "BANDS: how many the signal is split into (2 to 5). On change, the crossovers take their "
                             "default spread;\nbands left over keep their plugins and come back when the number goes up"));
    bypassButton.setTooltip (tr ("BYPASS general: todas las bandas sin sus plugins, alineadas con la latencia\n"
                                 "Es el mismo bypass del DAW",
                                 "Global BYPASS: every band without its plugins, aligned with the latency\n"
                                 "It's the DAW's own bypass"));
    deltaButton.setTooltip (tr ("DELTA general: escucha solo lo que cambia ORVANTEL (la salida menos la de BYPASS)\n"
                                "Cuentan los plugins, MEZCLA, NIVEL, SOLO y MUTE; sin cambios, silencio",
                                "Global DELTA: hear only what ORVANTEL changes (the output minus the BYPASS output)\n"
                                "Plugins, MIX, LEVEL, SOLO and MUTE all count; with no changes, silence"));
    languageButton.setButtonText (tr ("ES", "EN"));
    languageButton.setTooltip (tr ("Idioma: español (pulsa para inglés)", "Language: English (click for Spanish)"));
    tipsButton.setTooltip (tr ("Enciende o apaga las ayudas", "Turns the tips on or off"));
    aboutZone.setTooltip (tr ("Acerca de ORVANTEL", "About ORVANTEL"));
    spectrum.setTooltip (tr ("Espectro de la salida, cada banda en su tono\nArrastra un corte para moverlo; si se acercan a "
                             "menos de media octava, el otro cede",
                             "Output spectrum, each band in its own shade\nDrag a crossover to move it; closer than half an "
                             "octave, the other one gives way"));

    // Columns and the manager rewrite their own texts, then the canvas repaints its painted
    // captions.
    for (auto& column : columns)
        column->updateTexts();

    manager.setTexts();
    body.repaint();
}

void OrvantelEditor::showAbout()
{
    // At most one About box; a second click brings it forward.
    if (aboutBox != nullptr)
    {
        aboutBox->toFront (true);
        return;
    }

    // A window of its own; its theme menu opens beside the logo area while the window exists.
    showAboutBox (
        appSettings, "ORVANTEL 1.1.2",
        tr ("Contenedor multibanda de Quimerafonte. Gratis.\n\n"
            "Parte la señal en 2 a 5 bandas y pasa cada una por su propia cadena de hasta 8 plugins, con "
            "la latencia compensada entre bandas. Arrastra los cortes sobre el espectro.",
            "Multiband container by Quimerafonte. Free.\n\n"
            "Splits the signal into 2 to 5 bands and runs each one through its own chain of up to 8 "
            "plugins, with latency compensated across bands. Drag the crossovers on the spectrum."),
        aboutZone, [this] { openThemeEditor(); }, [this] { refreshColours(); });
    // The box is taken as the top modal component; if that is not an AlertWindow, the pointer
    // stays null.
    aboutBox = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}

void OrvantelEditor::openThemeEditor()
{
    // The old window goes first, before the editor it shows is replaced below.
    themeWindow.reset();
    themeEditor = std::make_unique<ui::tema::Editor> (appSettings);
    themeEditor->onChange = [this] { refreshColours(); };
    // Closing drops both, window first, and reapplies whatever palette is current.
    themeEditor->onClose = [this] {
        themeWindow.reset();
        themeEditor.reset();
        refreshColours();
    };
    // Closing the window asks the editor to cancel, unless the editor is already gone.
    themeWindow = std::make_unique<fam::VentanaTema> (*themeEditor, *this, [this] {
        if (themeEditor != nullptr)
            themeEditor->cancel();
    });
}
