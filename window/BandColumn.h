#pragma once

#include "hosting/Host.h"
#include "window/Knob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class OrvantelAudioProcessor;

namespace ov
{
// One band's column of the window: a header with the band's colour, name and frequency range,
// the band's eight plug-in slots, its SOLO, MUTE, BYPASS and DELTA switches and its MIX and LEVEL
// knobs (painted here). The slots show the band host's records as they are at each paint, and
// turn the mouse into the band host's operations: a click chooses a plug-in for an empty slot,
// opens a live plug-in's window, switches it (the dot) or removes it (the ×); a drag reorders the
// band, or copies the plug-in to another band's column (a sibling in the same parent).
//
// Members are declared so that the attachments go before the controls they drive.
//
// Threading: message thread only.
class BandColumn : public juce::Component
{
public:
    BandColumn (OrvantelAudioProcessor&, int band);
    ~BandColumn() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Sets the tooltips in the current language.
    void updateTexts();
    // Shows text in the header, in the warning colour, for 3 seconds.
    void showError (const juce::String& text);

    // One plug-in slot's row.
    class Slot : public juce::Component,
                 public juce::TooltipClient
    {
    public:
        Slot (BandColumn&, int index);
        ~Slot() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        juce::String getTooltip() override;

        BandColumn& column;
        const int index;

    private:
        JUCE_DECLARE_NON_COPYABLE (Slot)
    };

    static constexpr int numSlots = ov::Host::slotsPerBand;
    static constexpr int slotHeight = 24, slotPitch = 27;
    // Widths of a slot's click zones: the on/off dot at the left, the remove mark at the right,
    // the window icon left of it.
    static constexpr int dotZone = 24, removeZone = 22, windowZone = 22;
    // How far the mouse moves before a press on a slot becomes a drag.
    static constexpr int dragThreshold = 5;
    static constexpr int errorMilliseconds = 3000;

    // The slot callbacks, each given the slot index; the editor fills them.
    std::function<void (int slot)> onChoosePlugin;
    std::function<void (int slot)> onOpenPluginWindow;
    std::function<void (int slot)> onRemovePlugin;

    OrvantelAudioProcessor& processor;
    const int band;
    juce::OwnedArray<Slot> slots;
    // Shown in the header instead of the frequency range while not empty.
    juce::String errorText;
    // Where a dragged slot would land in this column; -1 for none.
    int dropIndex = -1;
    // On the column a drag started from: the column it targets now; null outside a drag.
    BandColumn* dropColumn = nullptr;

    juce::TextButton soloButton { "SOLO" }, muteButton { "MUTE" }, bypassButton { "BYPASS" }, deltaButton { "DELTA" };
    Knob mixKnob, levelKnob;

    std::unique_ptr<juce::ButtonParameterAttachment> soloAttachment, muteAttachment, bypassAttachment, deltaAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> mixAttachment, levelAttachment;

    juce::Rectangle<int> headerArea, mixValueArea, levelValueArea;

private:
    enum class SlotState
    {
        empty,
        live,
        missing
    };

    SlotState stateOf (int index) const;
    // The band count the names, colours and range are drawn for: the current one, or more when
    // this band lies beyond it.
    int numBands() const;
    juce::String rangeText() const;
    juce::RangedAudioParameter& parameter (const char* prefix) const;

    void paintSlot (juce::Graphics&, Slot&);
    void paintKnob (juce::Graphics&, Knob&, const char* prefix, bool bipolar, const juce::String& caption,
                    const juce::String& value, juce::Rectangle<int> valueArea);
    void slotDragged (Slot&, const juce::MouseEvent&);
    void slotReleased (Slot&, const juce::MouseEvent&);
    BandColumn* columnAt (juce::Point<float> pointInParent);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandColumn)
};
}
