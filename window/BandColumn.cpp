/*
 * Draws one band's column and turns mouse events on its slots into operations on the processor's
 * band host. Slots hold no state of their own: they forward painting, tooltips and mouse events to
 * the column, which reads the slot's record from processor.host.slots[band][index] each time. A
 * drag keeps its target column in dropColumn on the column it started from, while the target keeps
 * the landing row in its own dropIndex. slotReleased then either applies that drop (a move within
 * the band or a copy to another band) or, when no drag took place, hit-tests the click zones. The
 * switches and knobs are bound to the band's parameters, named by prefix and band number.
 */
#include "window/BandColumn.h"
#include "engine/AppSettings.h"
#include "engine/PluginProcessor.h"
#include "look/Drawing.h"
#include "look/Palette.h"
#include "window/BandNames.h"
#include "window/Format.h"

namespace ov
{
namespace
{
using ui::Palette;
}

//==============================================================================
BandColumn::Slot::Slot (BandColumn& owner, int slotIndex) : column (owner), index (slotIndex)
{
}

BandColumn::Slot::~Slot() = default;

void BandColumn::Slot::mouseDown (const juce::MouseEvent&)
{
    // A press that never turns into a drag reaches slotReleased with dropColumn null, which sends
    // it down the click path instead of the drop path.
    column.dropIndex = -1;
    column.dropColumn = nullptr;
}

void BandColumn::Slot::mouseDrag (const juce::MouseEvent& e)
{
    // All drag state lives on the column, so a slot only forwards its events together with itself.
    column.slotDragged (*this, e);
}

void BandColumn::Slot::mouseUp (const juce::MouseEvent& e)
{
    column.slotReleased (*this, e);
}

void BandColumn::Slot::paint (juce::Graphics& g)
{
    column.paintSlot (g, *this);
}

juce::String BandColumn::Slot::getTooltip()
{
    // The state is read again on each hover, so the tooltip follows slots that are filled, removed
    // or go missing while the window stays open.
    switch (column.stateOf (index))
    {
        case SlotState::empty:
            return tr ("Hueco vacío: clic para elegir un plugin", "Empty slot: click to choose a plugin");
        case SlotState::live:
            return tr ("Clic = abrir su ventana · punto = encender o apagar · × = quitar\n"
                       "Arrastrar = cambiar de orden en la banda; a otra banda = copiar",
                       "Click = open its window · dot = turn on or off · × = remove\n"
                       "Drag = reorder within the band; to another band = copy");
        case SlotState::missing:
            return tr ("Este plugin no está en el equipo; su ajuste se guarda tal cual con la sesión\n× = quitar",
                       "This plugin isn't on this computer; its settings are kept as they were with the session\n"
                       "× = remove");
    }
    return {};
}

//==============================================================================
BandColumn::BandColumn (OrvantelAudioProcessor& p, int bandIndex) : processor (p), band (bandIndex)
{
    // Assertion only: the column must be built on the message thread or with the message manager
    // locked.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    for (int i = 0; i < numSlots; ++i)
    {
        // Each slot's index, 0 to numSlots − 1, selects its record in the band host. Repainting on
        // mouse activity keeps paintSlot's hover colours current.
        auto* slot = slots.add (new Slot (*this, i));
        slot->setRepaintsOnMouseActivity (true);
        addAndMakeVisible (slot);
    }

    for (auto* button : { &soloButton, &muteButton, &bypassButton, &deltaButton })
    {
        button->setClickingTogglesState (true);
        addAndMakeVisible (button);
    }

    // The parameter IDs are the prefix plus the band number, so band 2's switches bind to "solo2",
    // "mute2" and so on.
    soloAttachment = std::make_unique<juce::ButtonParameterAttachment> (parameter ("solo"), soloButton);
    muteAttachment = std::make_unique<juce::ButtonParameterAttachment> (parameter ("mute"), muteButton);
    bypassAttachment = std::make_unique<juce::ButtonParameterAttachment> (parameter ("bypass"), bypassButton);
    deltaAttachment = std::make_unique<juce::ButtonParameterAttachment> (parameter ("delta"), deltaButton);
    mixAttachment = std::make_unique<juce::SliderParameterAttachment> (parameter ("mix"), mixKnob);
    levelAttachment = std::make_unique<juce::SliderParameterAttachment> (parameter ("level"), levelKnob);

    // These double-click values are in the parameters' own units: 100 % for MIX and 0 dB for
    // LEVEL, matching the tooltips.
    mixKnob.setDoubleClickReturnValue (true, 100.0);
    levelKnob.setDoubleClickReturnValue (true, 0.0);

    for (auto* knob : { &mixKnob, &levelKnob })
    {
        // The knob faces and value texts are drawn by the column's paint, so a value change must
        // repaint the whole column.
        knob->onValueChange = [this] { repaint(); };
        addAndMakeVisible (knob);
    }
}

BandColumn::~BandColumn()
{
    // A drag the column goes under (the window closing): the attachments, which would end the
    // host's gestures at the release, go before the knobs.
    mixKnob.endOpenGesture (parameter ("mix"));
    levelKnob.endOpenGesture (parameter ("level"));
}

juce::RangedAudioParameter& BandColumn::parameter (const char* prefix) const
{
    // For example, band 0 with prefix "level" looks up "level0".
    auto* found = processor.parameters.getParameter (prefix + juce::String (band));
    jassert (found != nullptr);
    return *found;
}

int BandColumn::numBands() const
{
    // For example, with a band count of 3 and this column at band 4, names, colours and the range
    // are computed as if there were 5 bands, so this band is drawn as the last one.
    return juce::jmax (processor.readBandCount(), band + 1);
}

BandColumn::SlotState BandColumn::stateOf (int index) const
{
    // An empty name means nothing is assigned. A name with an instance is live. A name without an
    // instance is missing: the record is kept, but no plug-in is loaded for it.
    const auto& record = processor.host.slots[band][index];
    if (record.description.name.isEmpty())
        return SlotState::empty;
    return record.instance != nullptr ? SlotState::live : SlotState::missing;
}

//==============================================================================
void BandColumn::updateTexts()
{
    soloButton.setTooltip (tr ("Escucha solo esta banda (y las demás que tengan SOLO)",
                               "Listen to this band only (and any other band with SOLO)"));
    muteButton.setTooltip (tr ("Silencia esta banda", "Silences this band"));
    bypassButton.setTooltip (tr ("Salta los plugins de esta banda; la latencia sigue compensada",
                                 "Skips this band's plugins; latency stays compensated"));
    deltaButton.setTooltip (tr ("Escucha solo lo que cambian los plugins de esta banda (antes de NIVEL); las demás "
                                "callan\nCon varias, se suman. Manda sobre el DELTA general",
                                "Hear only what this band's plugins change (before LEVEL); the other bands go quiet\n"
                                "Several add up. Overrides the global DELTA"));
    mixKnob.setTooltip (tr ("MEZCLA: cuánto suenan los plugins frente a la banda limpia, alineadas\n"
                            "Shift + arrastrar = fino · doble clic = 100 %",
                            "MIX: how much of the plugins against the clean band, aligned\n"
                            "Shift + drag = fine · double-click = 100 %"));
    levelKnob.setTooltip (tr ("NIVEL de la banda, de −24 a +12 dB\nShift + arrastrar = fino · doble clic = 0 dB",
                              "Band LEVEL, −24 to +12 dB\nShift + drag = fine · double-click = 0 dB"));
    // The header and knob captions come from tr in paint, so they follow the new language only
    // after this repaint.
    repaint();
}

void BandColumn::showError (const juce::String& text)
{
    errorText = text;
    repaint();

    // The SafePointer covers a column deleted before the timer fires. Comparing the text keeps an
    // older timer from clearing a newer error: if A is shown at 0 s and B at 2 s, A's timer at 3 s
    // leaves B, and B's timer clears it at 5 s.
    juce::Component::SafePointer<BandColumn> column (this);
    juce::Timer::callAfterDelay (errorMilliseconds, [column, text] {
        if (column != nullptr && column->errorText == text)
        {
            column->errorText.clear();
            column->repaint();
        }
    });
}

//==============================================================================
void BandColumn::resized()
{
    // Margins are 10 px at the sides and 8 px at top and bottom. jmax keeps the area non-negative
    // when the column is smaller than its margins.
    auto area = juce::Rectangle<int> (10, 8, juce::jmax (0, getWidth() - 20), juce::jmax (0, getHeight() - 16));
    headerArea = area.removeFromTop (20);
    area.removeFromTop (6);

    for (auto* slot : slots)
    {
        // Each slot gets 24 px of height with a 3 px gap below it, so slot i starts at i ×
        // slotPitch below the first one. slotDragged relies on that pitch.
        slot->setBounds (area.removeFromTop (slotHeight));
        area.removeFromTop (slotPitch - slotHeight);
    }

    area.removeFromTop (7);
    // y0 is the top of the control strip, shared by the button grid and the knobs.
    const int y0 = area.getY();

    // The left 124 px hold a 2 × 2 grid placed in column coordinates. For i = 3, the button sits
    // at x = 74, y = y0 + 29, each button 60 × 24.
    area.removeFromLeft (juce::jmin (124, area.getWidth()));
    juce::TextButton* buttons[] { &soloButton, &muteButton, &bypassButton, &deltaButton };
    for (int i = 0; i < 4; ++i)
        buttons[i]->setBounds (10 + (i % 2) * 64, y0 + (i / 2) * 29, 60, 24);

    // The rest is split into two knob columns. A 14 px caption strip sits on top and a 16 px value
    // strip at the bottom, and side is the remaining height, so the knobs are square.
    area.removeFromLeft (8);
    const int half = area.getWidth() / 2;
    const auto captionStrip = area.removeFromTop (14);
    const auto valueStrip = area.removeFromBottom (16);
    const int side = area.getHeight();
    // The caption strip is removed only to shrink the area; paintKnob draws the caption 14 px
    // above the knob's top.
    juce::ignoreUnused (captionStrip);

    // Each call takes the next half from the left. The value text area extends 4 px beyond the
    // half on each side, and the knob is centred in it: with a half of 80 and a side of 60, it
    // starts 10 px in.
    const auto place = [&] (Knob& knob, juce::Rectangle<int>& valueArea) {
        const auto column = area.removeFromLeft (juce::jmin (half, area.getWidth()));
        valueArea = { column.getX() - 4, valueStrip.getY(), column.getWidth() + 8, 16 };
        knob.setBounds (column.getX() + (column.getWidth() - side) / 2, y0 + 14, side, side);
    };
    place (mixKnob, mixValueArea);
    place (levelKnob, levelValueArea);
}

juce::String BandColumn::rangeText() const
{
    // Crossover k lies between bands k and k + 1. With 3 bands, band 0 shows "< f0", band 1 shows
    // "f0 – f1" and band 2 shows "> f1".
    const auto frequency = [this] (int crossover) { return formatFrequency (processor.readCrossover (crossover)); };
    if (band == 0)
        return "< " + frequency (0);
    if (band == numBands() - 1)
        return "> " + frequency (band - 1);
    return frequency (band - 1) + juce::String::fromUTF8 (" – ") + frequency (band);
}

void BandColumn::paint (juce::Graphics& g)
{
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

    const int n = numBands();
    const auto colour = getBandColour (band, n);
    // Capping the dot at the header width keeps the text area from going negative in a very narrow
    // column.
    const int dotWidth = juce::jmin (10, headerArea.getWidth());
    g.setColour (colour);
    g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f)
                       .withCentre ({ (float) headerArea.getX() + (float) dotWidth / 2.0f, (float) headerArea.getCentreY() }));

    auto textArea = headerArea;
    textArea.removeFromLeft (dotWidth);
    textArea.removeFromLeft (juce::jmin (6, textArea.getWidth()));
    const auto text = textArea.toFloat();

    g.setColour (Palette::texto);
    g.setFont (makeBoldFont (12.0f));
    g.drawText (getBandName (band, n), text, juce::Justification::centredLeft, true);

    // An error takes the range's place at the right, while the band name stays at the left.
    if (errorText.isNotEmpty())
    {
        g.setColour (Palette::warning);
        g.setFont (makeBoldFont (11.0f));
        g.drawText (errorText, text, juce::Justification::centredRight, true);
    }
    else
    {
        g.setColour (Palette::rotulos);
        g.setFont (makeMonospacedFont (11.0f));
        g.drawText (rangeText(), text, juce::Justification::centredRight, true);
    }

    paintKnob (g, mixKnob, "mix", false, tr ("MEZCLA", "MIX"), formatNumber (mixKnob.getValue(), 0) + " %", mixValueArea);
    paintKnob (g, levelKnob, "level", true, tr ("NIVEL", "LEVEL"), formatLevel (levelKnob.getValue()), levelValueArea);
}

void BandColumn::paintKnob (juce::Graphics& g, Knob& knob, const char* prefix, bool bipolar, const juce::String& caption,
                            const juce::String& value, juce::Rectangle<int> valueArea)
{
    auto& p = parameter (prefix);
    const auto& range = p.getNormalisableRange();
    // The arc of the bipolar LEVEL knob starts from the normalised position of 0 dB. On a linear
    // −24 to +12 dB range that would be 24/36 ≈ 0.67, and MIX starts from 0.
    const float reference = bipolar ? range.convertTo0to1 (range.snapToLegalValue (0.0f)) : 0.0f;
    const auto bounds = knob.getBounds();
    // The face is drawn from the parameter's normalised value, while the text value is passed in
    // from the knob in display units.
    drawKnob (g, bounds.toFloat(), p.getValue(), getBandColour (band, numBands()), reference, 1.0f);

    g.setColour (Palette::rotulos);
    g.setFont (makeBoldFont (10.0f));
    g.drawText (caption, juce::Rectangle<int> (valueArea.getX(), bounds.getY() - 14, valueArea.getWidth(), 12).toFloat(),
                juce::Justification::centred, true);

    g.setColour (Palette::texto);
    g.setFont (makeMonospacedFont (12.0f));
    g.drawText (value, valueArea.toFloat(), juce::Justification::centred, true);
}

void BandColumn::paintSlot (juce::Graphics& g, Slot& slot)
{
    const int w = slot.getWidth(), h = slot.getHeight();
    // Passing false counts only the slot itself under the mouse, not its children.
    const bool hover = slot.isMouseOver (false);
    const auto state = stateOf (slot.index);
    const auto plate = juce::Rectangle<float> (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f);

    if (state == SlotState::empty)
    {
        g.setColour (Palette::placa.withAlpha (hover ? 0.7f : 0.4f));
        g.fillRoundedRectangle (plate, 4.0f);
        g.setColour (Palette::rotulos.withAlpha ((juce::uint8) 0x99));
        g.setFont (makeMonospacedFont (10.0f));
        // An empty slot shows its 1-based number in the dot zone.
        g.drawText (juce::String (slot.index + 1), juce::Rectangle<float> (0.0f, 0.0f, (float) juce::jmin (dotZone, w), (float) h),
                    juce::Justification::centred, true);
        g.setColour (hover ? Palette::acento : Palette::rotulos);
        g.setFont (makeBoldFont (15.0f));
        g.drawText ("+", slot.getLocalBounds().toFloat(), juce::Justification::centred, true);
    }
    else
    {
        const auto& record = processor.host.slots[band][slot.index];
        const bool live = state == SlotState::live;
        g.setColour (! live ? Palette::placa.withAlpha ((juce::uint8) 0x80) : hover ? Palette::placa.brighter (0.1f)
                                                                                    : Palette::placa);
        g.fillRoundedRectangle (plate, 4.0f);

        // Each zone is capped by what is left of the width. For w = 200, the zones are 24, 22 and
        // 22, and the name gets 200 − 68 − 4 = 128 px. Missing slots get no window zone, so their
        // name runs up to the ×.
        const int dot = juce::jmin (dotZone, w);
        const int remove = juce::jmin (removeZone, w - dot);
        const int window = live ? juce::jmin (windowZone, w - dot - remove) : 0;

        if (live)
        {
            g.setColour (record.on ? Palette::acento : Palette::placa.brighter (0.35f));
            g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre ({ (float) dot / 2.0f, (float) h / 2.0f }));
        }

        // The × is centred in the rightmost removeZone pixels, the same zone slotReleased tests
        // for removal.
        const auto cross = juce::Point<float> ((float) (w - remove) + (float) remove / 2.0f, (float) h / 2.0f);
        g.setColour (Palette::rotulos);
        g.drawLine (cross.x - 3.5f, cross.y - 3.5f, cross.x + 3.5f, cross.y + 3.5f, 1.5f);
        g.drawLine (cross.x - 3.5f, cross.y + 3.5f, cross.x + 3.5f, cross.y - 3.5f, 1.5f);

        if (live)
        {
            const auto icon = juce::Point<float> ((float) (w - remove - window) + (float) window / 2.0f, (float) h / 2.0f);
            g.drawRoundedRectangle (icon.x - 5.5f, icon.y - 4.5f, 11.0f, 9.0f, 1.5f, 1.2f);
            g.fillRect (icon.x - 5.5f, icon.y - 4.5f, 11.0f, 2.5f);
        }

        const auto name = live ? record.description.name : tr ("FALTA: ", "MISSING: ") + record.description.name;
        g.setColour (live && record.on ? Palette::texto : Palette::rotulos);
        g.setFont (makeBoldFont (11.0f));
        g.drawText (name, juce::Rectangle<float> ((float) dot, 0.0f, (float) juce::jmax (0, w - dot - remove - window - 4), (float) h),
                    juce::Justification::centredLeft, true);
    }

    // The drop outline is drawn last, over any state, so a drag can also point at a filled slot.
    if (slot.index == dropIndex)
    {
        g.setColour (Palette::acento);
        g.drawRoundedRectangle (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, 4.0f, 1.5f);
    }
}

//==============================================================================
BandColumn* BandColumn::columnAt (juce::Point<float> pointInParent)
{
    // Looks for a visible sibling column under the point. With no parent, or with the pointer
    // between columns, the drag targets this column instead.
    if (auto* parent = getParentComponent())
        for (auto* child : parent->getChildren())
            if (auto* column = dynamic_cast<BandColumn*> (child))
                if (column->isVisible() && column->getBounds().toFloat().contains (pointInParent))
                    return column;
    return this;
}

void BandColumn::slotDragged (Slot& slot, const juce::MouseEvent& e)
{
    // Empty slots cannot be dragged. Below the threshold, no target is set, so the release still
    // counts as a click.
    if (stateOf (slot.index) == SlotState::empty || e.getDistanceFromDragStart() < dragThreshold)
        return;

    auto* parent = getParentComponent();
    auto* target = parent != nullptr ? columnAt (e.getEventRelativeTo (parent).position) : this;

    // Moving to another column clears the previous target's marker so only one column shows a drop
    // row.
    if (dropColumn != nullptr && dropColumn != target)
    {
        dropColumn->dropIndex = -1;
        dropColumn->repaint();
    }
    dropColumn = target;

    // Another band accepts the slot only if it has an empty record. This column is always
    // accepted, since a move needs no free slot.
    const auto& records = processor.host.slots[target->band];
    const bool hasRoom = std::any_of (std::begin (records), std::end (records),
                                      [] (const auto& record) { return record.description.name.isEmpty(); });
    if (target == this || hasRoom)
    {
        // The row comes from the offset below the first slot: dy = 60 gives 60 / 27 = 2. The clamp
        // sends points above or below the rows to the first or last slot.
        const float dy = e.getEventRelativeTo (target).position.y - (float) target->slots[0]->getY();
        target->dropIndex = juce::jlimit (0, numSlots - 1, (int) (dy / (float) slotPitch));
    }
    else
    {
        target->dropIndex = -1;
    }
    target->repaint();
}

void BandColumn::slotReleased (Slot& slot, const juce::MouseEvent& e)
{
    const int index = slot.index;

    if (dropColumn != nullptr)
    {
        auto* target = dropColumn;
        dropColumn = nullptr;
        // The drag state is cleared before acting, so a refused copy or a hidden target leaves no
        // marker behind.
        const int at = target->dropIndex;
        target->dropIndex = -1;

        // A column hidden during the drag (fewer bands) takes nothing: nobody would see it land.
        // A slot emptied during the drag has nothing to give.
        if (target->isVisible() && at >= 0 && stateOf (index) != SlotState::empty)
        {
            if (target == this)
            {
                if (at != index)
                    processor.host.moveSlot (band, index, at);
            }
            else
            {
                juce::String error;
                // A refused copy reports its reason, which the target column shows in its header.
                if (! processor.host.copyToBand (band, index, target->band, at, error))
                    target->showError (error);
            }
        }
        target->repaint();
        repaint();
        // A release that ended a drag is never treated as a click as well.
        return;
    }

    // The state is read again at release, since the slot may have changed during the press.
    const auto state = stateOf (index);
    const int x = e.getPosition().x;
    if (state == SlotState::empty)
    {
        if (onChoosePlugin)
            onChoosePlugin (index);
        return;
    }

    // The remove zone is tested first, so it works on missing slots too; missing slots ignore
    // every other click. For w = 200, x ≥ 178 removes and x < 24 toggles. Anything between,
    // including the window icon and the name, opens the window.
    if (x >= slot.getWidth() - removeZone)
    {
        if (onRemovePlugin)
            onRemovePlugin (index);
    }
    else if (state == SlotState::missing)
    {
        return;
    }
    else if (x < dotZone)
    {
        // The on/off state is flipped through the host; the repaint below shows the new dot
        // colour.
        processor.host.setSlotOn (band, index, ! processor.host.slots[band][index].on);
    }
    else if (onOpenPluginWindow)
    {
        onOpenPluginWindow (index);
    }
    repaint();
}
}
