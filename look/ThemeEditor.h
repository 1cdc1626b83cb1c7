#pragma once

#include "look/Palette.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <functional>

struct AppSettings;

namespace ui::tema
{
// Makes a colour theme from the colours in use: eight swatches (one per palette key, each
// opening a colour picker), a name field, and SAVE, CANCEL and FOLDER. Every picker movement goes
// into the palette at once (without a new generation), so the plug-in window behind shows it.
// SAVE writes the theme file, applies it and closes; CANCEL applies the stored theme again and
// closes. The panel is 440 x 300, at the bottom right of a larger editor until it is dragged.
//
// Threading: message thread only.
class Editor : public juce::Component
{
public:
    explicit Editor (AppSettings& settings);
    ~Editor() override;

    // Saves the working copy under the typed name and applies it; false (with a warning box)
    // when the file could not be written or read back, the editor staying as it is.
    bool save();
    // Applies the stored theme again, dropping the live changes.
    void cancel();
    // A picker's colour for a key index (0..7; others do nothing), made opaque: into the
    // working copy, its swatch and the palette.
    void setLiveColour (int index, juce::Colour colour);
    // Opens the colour picker of a key index beside its swatch.
    void openPicker (int index);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Where the panel lies in the editor.
    juce::Rectangle<int> panelBounds() const;

    static constexpr int panelWidth = 440, panelHeight = 300;
    static constexpr int maxNameLength = 60;

    // One colour field; a release inside it is a click.
    class Swatch : public juce::Component
    {
    public:
        Swatch() = default;
        ~Swatch() override;

        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        juce::Colour colour { 0x00000000 };
        std::function<void()> onClick;
    };

    // The colour picker: hue and brightness fields, RGB sliders and an editable hex text, with
    // no alpha. Every change reaches onColour.
    class LivePicker : public juce::ColourSelector,
                       public juce::ChangeListener
    {
    public:
        LivePicker();
        ~LivePicker() override;

        void changeListenerCallback (juce::ChangeBroadcaster*) override;

        std::function<void (juce::Colour)> onColour;
    };

    //==============================================================================
    // Called after every live colour change.
    std::function<void()> onChange;
    // Called after a save and after a cancel, as the editor's last action; may destroy it.
    std::function<void()> onClose;

    juce::Point<int> panelOffset, dragStart;
    AppSettings* settings;
    ui::Theme theme;
    std::array<Swatch, Palette::numColours> swatches;
    juce::TextEditor nameField;
    juce::TextButton saveButton, cancelButton, folderButton;

    // The call-out box of the picker while it is open.
    juce::Component::SafePointer<juce::CallOutBox> pickerBox;

private:
    void setSaveButtonColour();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

// What the name field keeps of a text: no control characters, no white space but plain spaces.
juce::String themeNameFieldText (const juce::String& text);
}
