#pragma once

#include "engine/dsp/BandLimits.h"
#include "look/ClickZone.h"
#include "look/ThemeEditor.h"
#include "look/ThemeWindow.h"
#include "look/TipsWindow.h"
#include "look/TurquesaLookAndFeel.h"
#include "look/WarnLookAndFeel.h"
#include "window/BandColumn.h"
#include "window/Knob.h"
#include "window/Manager.h"
#include "window/PluginWindow.h"
#include "window/Spectrum.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class OrvantelAudioProcessor;

// The plug-in's window. Everything it shows lies on one logical canvas, `body`, of
// logicalWidth (band count) x 630 pixels, scaled as a whole to the window's width; the window
// keeps the canvas's aspect ratio, so the scale is the same across and down. The scale the user
// chooses (by resizing) is remembered by the processor as the window's size; a band-count change
// keeps it. The host may scale the whole window further (setScaleFactor); the window then stays
// within 95 % of the screen it is on.
//
// Members are declared so that they go in the right order: the parameter attachments before the
// controls they drive, the controls before the canvas that holds them, the looks last.
//
// Threading: message thread only. Nothing here waits for the message thread: a host builds and
// scales the window while it holds the message manager's lock from its own thread.
class OrvantelEditor : public juce::AudioProcessorEditor,
                       public juce::Timer
{
public:
    explicit OrvantelEditor (OrvantelAudioProcessor&);
    ~OrvantelEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    // The host's scale of the whole window (a transform, the window's own size unchanged).
    void setScaleFactor (float newScale) override;

    // Re-reads the band count, sets the canvas width, the size limits and the aspect ratio,
    // keeps the current scale (within the screen) and lays the window out again.
    void updateLayout();
    // Paints the canvas (called by `body`).
    void paintBody (juce::Graphics&);
    // Sets every caption and tooltip in the current language.
    void updateTexts();
    // The About box (a click on the logo or the title), which leads to the theme menu.
    void showAbout();
    // Opens the theme editor in its window beside this one (a new one replaces an open one).
    void openThemeEditor();

    // Re-applies the palette to the looks and every control (after a theme change).
    void refreshColours();
    // Opens the window of the plug-in in a band's slot, or brings its open window to the front.
    void openPluginWindow (int band, int slot);
    // Closes the slot's window and empties the slot.
    void removePlugin (int band, int slot);
    // Closes a plug-in window (index band x slots per band + slot, or the window itself, wherever its plug-in
    // now is), remembering its position in the processor.
    void closePluginWindow (int index);
    void closePluginWindow (const ov::PluginWindow& window);
    // Lets each open plug-in window follow its plug-in within the band, and closes the windows
    // whose plug-ins have left their band.
    void followPluginWindows();

    static constexpr int timerIntervalMs = 33;
    // The latency text and the plug-in windows are looked at on every sixth tick (about 200 ms).
    static constexpr int ticksPerSlowRefresh = 6;

    // The canvas width for a band count: 960 for 2 and 3 bands, 1084 for 4, 1352 for 5.
    static int logicalWidth (int numBands);
    static constexpr int logicalHeight = 630;
    static constexpr int headerHeight = 48;
    static constexpr int footerHeight = 26;

    // The logical canvas: its bounds are (0, 0, logicalWidth, 630), its transform scales it to
    // the window.
    class Body : public juce::Component
    {
    public:
        explicit Body (OrvantelEditor& e) : editor (&e) { setOpaque (true); }
        void paint (juce::Graphics& g) override { editor->paintBody (g); }

    private:
        OrvantelEditor* editor;
    };

    //==============================================================================
    // Opens the plug-in manager for a band's slot; empty until the end of the constructor.
    std::function<void (int band, int slot)> openManager;
    OrvantelAudioProcessor& processor;

    ui::TurquesaLookAndFeel look;
    WarnLookAndFeel warnLook;
    ui::TipsWindow tipsWindow { this, 600 };
    ui::ClickZone aboutZone;
    std::unique_ptr<juce::Drawable> logo;
    Body body { *this };
    ov::Spectrum spectrum { processor };

    // Where the spectrum and the band columns go, in canvas coordinates (set by resized).
    juce::Rectangle<int> spectrumArea;
    juce::Rectangle<int> columnAreas[maxBands];

    std::unique_ptr<ov::BandColumn> columns[maxBands];

    juce::ComboBox modeBox, bandsBox;
    juce::Label latencyLabel;
    ov::Knob outputKnob;
    juce::TextButton languageButton, tipsButton { "?" }, bypassButton { "BYPASS" }, deltaButton { "DELTA" };

    std::unique_ptr<juce::ComboBoxParameterAttachment> modeAttachment, bandsAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> bypassAttachment, deltaAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> outputAttachment;

    // Where the OUTPUT value is written, in canvas coordinates.
    juce::Rectangle<int> outputValueArea;

    // The hosted plug-ins' windows, at band x slots per band + slot.
    std::unique_ptr<ov::PluginWindow> pluginWindows[ov::Host::numSlots];

    // The plug-in manager, laid over the whole canvas while it is shown.
    ov::Manager manager;

    // The theme editor and the window that shows it, while the user makes a theme.
    std::unique_ptr<ui::tema::Editor> themeEditor;
    std::unique_ptr<fam::VentanaTema> themeWindow;

    // Timer ticks so far.
    int tickCount = 0;
    // The palette generation last applied; -1 before the first.
    int seenGeneration = -1;

    // The band count the layout was last made for; 0 before the first layout.
    int shownBands = 0;
    // The window's own scale when it opens, from the size the processor remembers.
    double scale = 1.0;
    // The host's scale of the whole window.
    float hostScale = 1.0f;
    // The host changed its scale: the layout follows on the next tick (the host sets the
    // window's size back after setScaleFactor, which would undo a layout made inside it).
    bool layoutPending = false;

private:
    juce::RangedAudioParameter& outputParameter;
    // The About box while it is open; it goes with the window.
    juce::Component::SafePointer<juce::Component> aboutBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvantelEditor)
};
