// What the host hears of the musician's work: the built ORVANTEL.vst3 in JUCE's VST3 hosting, its
// window and the window of a plug-in it hosts driven by the X server's own pointer events. Every
// change to what the project saves that the musician makes there marks the host's project
// modified (JUCE's VST3 hosting turns the plug-in's setDirty into audioProcessorChanged with
// nonParameterStateChanged); playing, looking and the host's own restore do not.
//
// The bundle's window is another module's component: the tests cannot reach into it. Where its
// parts are comes from a twin, an OrvantelEditor of the same size built in this process from the
// same sources, and what it shows is read back from the display.
#include "hosting/Library.h"
#include "tests/Slots.h"
#include "tests/fixtures/Controls.h"
#include "tests/gui/EditorFrame.h"
#include "tests/gui/ThemeTesting.h"
#include "tests/gui/XDisplay.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>

namespace
{
namespace xdisplay = gui::xdisplay;

// Long enough for many ticks of the plug-in's 10 ms timer: at least as long, and at least as many
// ticks of a 10 ms timer of this process, however seldom a busy machine lets the loop turn.
constexpr int quietMs = 300;

void pumpQuietly (int ms)
{
    ASSERT_TRUE (test::pumpTimerTicks (10, ms / 10));
}

// The hosted ORVANTEL's "project modified" notices, and those that came off the message thread.
struct Notices : juce::AudioProcessorListener
{
    explicit Notices (juce::AudioProcessor* p) : processor (p)
    {
        if (processor != nullptr)
            processor->addListener (this);
    }
    ~Notices() override
    {
        if (processor != nullptr)
            processor->removeListener (this);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (! details.nonParameterStateChanged)
            return;
        if (! juce::MessageManager::existsAndIsCurrentThread())
            ++offThread;
        ++count;
    }

    juce::AudioProcessor* processor;
    std::atomic<int> count { 0 }, offThread { 0 };
};

// The saved project's slots, per band: the letter after "Orvantel" of each plug-in's name
// (lower case when it is switched off), '.' for an empty slot; bands joined by '|'.
juce::String savedSlots (const juce::XmlElement& state, int numBands = 2)
{
    juce::StringArray bands;
    auto* all = state.getChildByName ("BANDS");
    for (int b = 0; b < numBands; ++b)
    {
        juce::String text ("........");
        if (all != nullptr)
            for (auto* band : all->getChildWithTagNameIterator ("BAND"))
                if (band->getIntAttribute ("index") == b)
                    for (auto* slot : band->getChildWithTagNameIterator ("SLOT"))
                        if (auto* plugin = slot->getChildByName ("PLUGIN"))
                        {
                            const auto letter = plugin->getStringAttribute ("name").fromFirstOccurrenceOf ("Orvantel", false, false).substring (0, 1);
                            const int index = slot->getIntAttribute ("index");
                            text = text.replaceSection (index, 1, slot->getIntAttribute ("on") != 0 ? letter : letter.toLowerCase());
                        }
        bands.add (text);
    }
    return bands.joinIntoString ("|");
}

// A screenshot's name for a step: "project-changes/switch-off" for "switch off".
juce::String screenshotName (const juce::String& step)
{
    return "project-changes/" + step.removeCharacters ("'").replaceCharacter (' ', '-');
}

// How many pixels of two images of one size differ by more than a little in any channel.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight() + 1;
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! gui::near (a.getPixelAt (x, y), b.getPixelAt (x, y), 8))
                ++count;
    return count;
}

// Blocks of 64 samples of a tone through the hosted ORVANTEL on a thread of their own, as a
// host's audio thread plays them, about one a millisecond, until it goes.
class Playing
{
public:
    explicit Playing (test::PluginHost& h) : host (h), thread ([this] { run(); }) {}
    ~Playing()
    {
        stop = true;
        thread.join();
    }

    std::atomic<int> blocks { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 64);
        double phase = 0.0;
        while (! stop)
        {
            for (int i = 0; i < 64; ++i, phase += 0.05)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, 0.5f * (float) std::sin (phase));
            host.process (buffer);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    test::PluginHost& host;
    std::atomic<bool> stop { false };
    std::thread thread;
};

struct ProjectChanges : gui::Test
{
    // The list file knows both fixtures (sorted: OrvantelControls, OrvantelGain) before either
    // ORVANTEL reads it; a theme file waits in the themes folder.
    static bool prepareHome()
    {
        ov::Library library (ov::Library::defaultListFile());
        library.knownPlugins.addType (test::describe (test::fixtures::controls()));
        library.knownPlugins.addType (test::describe (test::fixtures::gain()));
        library.save();
        gui::writeTheme ("Noche.qftema", 4);
        return true;
    }

    const bool homePrepared = prepareHome();
    test::PluginHost host;
    Notices notices { host.loaded() ? &host.plugin() : nullptr };
    std::unique_ptr<gui::EditorFrame> frame;
    // The title of the window of the controls fixture in the first band.
    const juce::String controlsWindow = "OrvantelControls - ORVANTEL LOWS";

    // The twin: the same window in this process, for where things are.
    OrvantelAudioProcessor twinProcessor;
    gui::EditorFrame twin { twinProcessor };

    ProjectChanges()
    {
        if (host.loaded())
            host.prepare (48000.0, 64);
    }

    ~ProjectChanges() override { frame.reset(); }

    OrvantelEditor& twinEditor() { return twin.editor(); }

    //==============================================================================
    // The bundle's window, as a host opens it, once the display shows it (its header in the
    // panel colour of the theme in use).
    void openWindow (juce::Colour panel = ui::Palette::panel)
    {
        frame = std::make_unique<gui::EditorFrame> (host.plugin());
        gui::show (*frame);
        EXPECT_TRUE (gui::pumpUntil ([&] { return frame->view().getBounds() == twinEditor().getBounds(); }))
            << frame->view().getBounds().toString() << " against " << twinEditor().getBounds().toString();
        EXPECT_TRUE (gui::pumpUntil ([&] { return shownAt ({ 540, 44 }) == panel; }))
            << gui::hex (shownAt ({ 540, 44 }));
    }

    void closeWindow()
    {
        frame.reset();
        gui::pump (50);
    }

    // A point of the window (its own coordinates) on the screen, and what the display shows there.
    juce::Point<int> onScreen (juce::Point<int> inWindow) const { return frame->view().getScreenPosition() + inWindow; }
    juce::Colour shownAt (juce::Point<int> inWindow) const
    {
        const auto p = onScreen (inWindow);
        return gui::displaySnapshot ({ p.x, p.y, 1, 1 }).getPixelAt (0, 0);
    }
    juce::Image shown() const { return gui::displaySnapshot (frame->getScreenBounds()); }

    // Whether the display shows in an area of the window what the twin paints there.
    bool showsAsTheTwin (juce::Rectangle<int> area)
    {
        const auto expected = gui::snapshot (twinEditor()).getClippedImage (area);
        const auto p = onScreen (area.getPosition());
        return differingPixels (gui::displaySnapshot (area.withPosition (p)), expected) <= area.getWidth() * area.getHeight() / 100;
    }

    // A part of the twin (a point in it, by default its centre) in the window's coordinates.
    juce::Point<int> pointOf (juce::Component& part, std::optional<juce::Point<int>> local = {})
    {
        return twinEditor().getLocalPoint (&part, local.value_or (gui::centreOf (part)));
    }
    juce::Rectangle<int> areaOf (juce::Component& part, juce::Rectangle<int> local)
    {
        return twinEditor().getLocalArea (&part, local);
    }

    // The twin's slot, and points of it: the on/off dot, the name, the remove mark.
    ov::BandColumn::Slot& slot (int band, int index) { return *twinEditor().columns[band]->slots[index]; }
    juce::Point<int> dotOf (int band, int index) { return pointOf (slot (band, index), juce::Point<int> { 12, 12 }); }
    juce::Point<int> nameOf (int band, int index) { return pointOf (slot (band, index), juce::Point<int> { 60, 12 }); }
    juce::Point<int> removeMarkOf (int band, int index)
    {
        auto& s = slot (band, index);
        return pointOf (s, juce::Point<int> { s.getWidth() - 11, 12 });
    }

    //==============================================================================
    // The mouse, through the X server.
    void clickAt (juce::Point<int> inWindow)
    {
        const auto p = onScreen (inWindow);
        xdisplay::pointerClick (p.x, p.y);
        gui::pump (50);
    }

    void dragIn (juce::Point<int> from, juce::Point<int> to)
    {
        const auto a = onScreen (from), b = onScreen (to);
        xdisplay::pointerDrag (a.x, a.y, b.x, b.y, 4, [] { gui::pump (30); });
        gui::pump (50);
    }

    // An empty slot's click opens the manager; a double-click on a row of the collection loads
    // that plug-in into the slot.
    void install (int band, int index, int row)
    {
        auto& manager = twinEditor().manager;
        twinEditor().openManager (band, index);
        ASSERT_TRUE (manager.isVisible());
        ASSERT_EQ (manager.page, ov::Manager::collectionPage);
        // The panel's top, down to the list: its tabs and the slot it loads into.
        const auto top = areaOf (manager, manager.panelBounds.withBottom (manager.pluginList.getY()));
        const auto rowArea = areaOf (manager.pluginList, manager.pluginList.getRowPosition (row, true));
        const auto target = rowArea.getCentre().withX (rowArea.getX() + 100);

        clickAt (nameOf (band, index));
        EXPECT_TRUE (gui::pumpUntil ([&] { return showsAsTheTwin (top); })) << "the manager for the slot";
        gui::saveScreenshot (shown(), "project-changes/manager");
        manager.setVisible (false);

        const auto p = onScreen (target);
        xdisplay::pointerDoubleClick (p.x, p.y);
        gui::pump (50);
    }

    // The window of a slot's plug-in (its name clicked), once the display shows the plug-in's own
    // editor in it.
    std::optional<xdisplay::ScreenWindow> openPluginWindow (int band, int index, const juce::String& title)
    {
        clickAt (nameOf (band, index));
        std::optional<xdisplay::ScreenWindow> window;
        gui::pumpUntil ([&] {
            window = xdisplay::findWindow (title.toStdString());
            return window.has_value()
                   && gui::displaySnapshot ({ window->x + 4, window->y + 4, 1, 1 }).getPixelAt (0, 0) == juce::Colour (0xff3a6ea5);
        });
        return window;
    }

    // Through the About box (a click on the logo area) and its "Themes" button, the theme menu's
    // item for a theme file. Where the button and the item lie in their windows comes from the
    // twin's box and menu, opened here first; the bundle's are found on the screen by title.
    void chooseTheme (const juce::String& name)
    {
        twinEditor().showAbout();
        ASSERT_TRUE (gui::pumpUntil ([] { return gui::findAlert() != nullptr; }));
        auto* box = gui::findAlert();
        auto* themes = gui::findButton (*box, "Themes");
        ASSERT_NE (themes, nullptr);
        const auto themesAt = box->getLocalPoint (themes, gui::centreOf (*themes));
        const auto boxSize = juce::Point<int> (box->getWidth(), box->getHeight());
        gui::closeEverything();
        ASSERT_TRUE (gui::pumpUntil ([] { return gui::findAlert() == nullptr && ! xdisplay::findWindow ("ORVANTEL 1.1.2"); }));

        showThemeMenu (appSettings, twinEditor().aboutZone, {}, {});
        ASSERT_TRUE (gui::pumpUntil ([] { return gui::findOpenMenu() != nullptr; }));
        auto* menu = gui::findOpenMenu();
        const auto texts = gui::textsOf (*menu);
        const auto* item = gui::findText (texts, name);
        ASSERT_NE (item, nullptr) << name;
        const auto itemAt = item->bounds.getCentre().roundToInt();
        const auto menuSize = juce::Point<int> (menu->getWidth(), menu->getHeight());
        gui::closeEverything();
        ASSERT_TRUE (gui::pumpUntil ([] { return gui::findOpenMenu() == nullptr && menuWindows().empty(); }));

        clickAt (pointOf (twinEditor().aboutZone));
        std::optional<xdisplay::ScreenWindow> about;
        ASSERT_TRUE (gui::pumpUntil ([&] { return (about = xdisplay::findWindow ("ORVANTEL 1.1.2")).has_value(); }))
            << "the About box did not show";
        EXPECT_EQ (juce::Point<int> (about->width, about->height), boxSize);
        gui::saveScreenshot (gui::displaySnapshot ({ about->x, about->y, about->width, about->height }), "project-changes/about-box");
        xdisplay::pointerClick (about->x + themesAt.x, about->y + themesAt.y);

        std::vector<xdisplay::ScreenWindow> menus;
        ASSERT_TRUE (gui::pumpUntil ([&] { return ! (menus = menuWindows()).empty(); })) << "the theme menu did not show";
        EXPECT_EQ (juce::Point<int> (menus.front().width, menus.front().height), menuSize);
        gui::pump (300); // menus take no click in their first 250 ms
        const auto& shownMenu = menus.front();
        gui::saveScreenshot (gui::displaySnapshot (frame->getScreenBounds().getUnion (
                                 { shownMenu.x, shownMenu.y, shownMenu.width, shownMenu.height })),
                             "project-changes/theme-menu");
        xdisplay::pointerClick (shownMenu.x + itemAt.x, shownMenu.y + itemAt.y);
        EXPECT_TRUE (gui::pumpUntil ([] { return menuWindows().empty(); })) << "the menu stays";
    }

    // The pop-up menu windows on the screen (JUCE names them "menu"), front-most first.
    static std::vector<xdisplay::ScreenWindow> menuWindows()
    {
        auto windows = xdisplay::findWindows ("menu");
        windows.erase (std::remove_if (windows.begin(), windows.end(), [] (auto& w) { return w.title != "menu"; }), windows.end());
        return windows;
    }

    //==============================================================================
    std::unique_ptr<juce::XmlElement> savedState()
    {
        const auto blob = host.processorState();
        return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    }

    juce::String saved()
    {
        const auto xml = savedState();
        return xml != nullptr ? savedSlots (*xml) : juce::String ("no state");
    }

    // Waits for a notice after the first `before`; then lets any that follow with it arrive.
    bool noticeAfter (int before)
    {
        const bool came = gui::pumpUntil ([&] { return notices.count.load() > before; });
        gui::pump (100);
        return came;
    }

    // No notice while the loop runs for a while.
    bool quiet (int ms = quietMs)
    {
        const int before = notices.count.load();
        pumpQuietly (ms);
        return notices.count.load() == before;
    }
};
} // namespace

//==============================================================================
TEST_F (ProjectChanges, EachChangeInTheWindowMarksTheProjectModified)
{
    ASSERT_TRUE (host.loaded()) << host.error;
    ASSERT_TRUE (xdisplay::canInject()) << "the X server has no XTest extension";
    openWindow();
    EXPECT_TRUE (quiet()) << "opening the window";

    struct Step
    {
        const char* what;
        std::function<void()> act;
        const char* slots; // the saved project's bands 0 and 1 afterwards
    };
    const Step steps[] {
        { "install from the manager", [&] { install (0, 0, 0); }, "C.......|........" },
        { "install another", [&] { install (0, 1, 1); }, "CG......|........" },
        { "move within the band", [&] { dragIn (nameOf (0, 0), pointOf (slot (0, 2))); }, "G.C.....|........" },
        { "copy to another band", [&] { dragIn (nameOf (0, 2), pointOf (slot (1, 0))); }, "G.C.....|C......." },
        { "switch off", [&] { clickAt (dotOf (0, 0)); }, "g.C.....|C......." },
        { "move the hosted plug-in's slider",
          [&] {
              const auto window = openPluginWindow (0, 2, controlsWindow);
              ASSERT_TRUE (window.has_value()) << "the plug-in's window did not show";
              EXPECT_EQ (window->width, 320);
              EXPECT_TRUE (quiet()) << "opening the plug-in's window";
              EXPECT_EQ (test::savedParameter (*savedState(), 0, 2, "gain"), 0.0f);
              using namespace fixture::controls;
              const int y = window->y + sliderY + sliderHeight / 2;
              xdisplay::pointerDrag (window->x + sliderX + sliderWidth / 4, y, window->x + sliderX + sliderWidth / 2, y, 4,
                                     [] { gui::pump (30); });
              gui::pump (50);
          },
          "g.C.....|C......." },
        { "remove", [&] { clickAt (removeMarkOf (1, 0)); }, "g.C.....|........" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const int before = notices.count.load();
        step.act();
        EXPECT_TRUE (noticeAfter (before)) << "no notice";
        EXPECT_EQ (saved(), step.slots);
        gui::saveScreenshot (shown(), screenshotName (step.what));
    }

    // The slider's drag: the gain in the plug-in's saved state, below 0 dB now.
    const auto state = savedState();
    ASSERT_NE (state, nullptr);
    EXPECT_LT (test::savedParameter (*state, 0, 2, "gain"), -10.0f);
    if (const auto window = xdisplay::findWindow (controlsWindow.toStdString()))
        gui::saveScreenshot (gui::displaySnapshot ({ window->x, window->y, window->width, window->height }),
                             "project-changes/hosted-slider");
    EXPECT_EQ (notices.offThread.load(), 0) << "notices off the message thread";
}

// A hosted plug-in that tells of a change of its own state, without a gesture or a parameter
// change, as when a preset is chosen in its own window (the controls fixture's "Next preset",
// clicked there): each click is one notice to the host, from the message thread, and the project
// ORVANTEL saves holds the plug-in's new state.
TEST_F (ProjectChanges, HostedPluginsOwnStateChangeMarksTheProjectModified)
{
    ASSERT_TRUE (host.loaded()) << host.error;
    ASSERT_TRUE (xdisplay::canInject()) << "the X server has no XTest extension";
    openWindow();
    install (0, 0, 0);
    ASSERT_TRUE (noticeAfter (0));
    ASSERT_EQ (saved(), "C.......|........");

    const auto window = openPluginWindow (0, 0, controlsWindow);
    ASSERT_TRUE (window.has_value()) << "the plug-in's window did not show";
    EXPECT_TRUE (quiet()) << "opening the plug-in's window";
    // The preset in the plug-in's state as ORVANTEL saves it (0 before any).
    const auto savedPreset = [this] {
        const auto fixture = test::savedFixtureState (*savedState(), 0, 0);
        return fixture != nullptr ? fixture->getIntAttribute ("preset", 0) : -1;
    };
    ASSERT_EQ (savedPreset(), 0);

    using namespace fixture::controls;
    for (int preset = 1; preset <= 2; ++preset)
    {
        SCOPED_TRACE ("click " + juce::String (preset));
        const int before = notices.count.load();
        xdisplay::pointerClick (window->x + presetX + presetWidth / 2, window->y + presetY + presetHeight / 2);
        EXPECT_TRUE (noticeAfter (before)) << "no notice";
        EXPECT_TRUE (quiet());
        EXPECT_EQ (notices.count.load(), before + 1);
        EXPECT_EQ (savedPreset(), preset);
    }
    // No parameter moved, and the slots are as they were.
    EXPECT_EQ (test::savedParameter (*savedState(), 0, 0, "gain"), 0.0f);
    EXPECT_EQ (saved(), "C.......|........");
    EXPECT_EQ (notices.offThread.load(), 0) << "notices off the message thread";
    gui::saveScreenshot (gui::displaySnapshot ({ window->x, window->y, window->width, window->height }),
                         "project-changes/hosted-preset");
}

TEST_F (ProjectChanges, PlayingLookingAndRestoringLeaveTheProjectUnmodified)
{
    ASSERT_TRUE (host.loaded()) << host.error;
    ASSERT_TRUE (xdisplay::canInject()) << "the X server has no XTest extension";
    const auto empty = host.processorState();
    openWindow();

    // A plug-in to play, look at and restore; its install is a change.
    install (0, 0, 0);
    ASSERT_TRUE (noticeAfter (0));
    ASSERT_EQ (saved(), "C.......|........");
    const auto installed = host.processorState();

    const auto meter = [this] {
        const auto state = savedState();
        return state != nullptr ? test::savedParameter (*state, 0, 0, "meter") : -1.0f;
    };
    // Plays until the hosted plug-in's meter has moved; the message loop runs meanwhile.
    const auto play = [&] {
        const auto start = meter();
        {
            Playing playing (host);
            EXPECT_TRUE (gui::pumpUntil ([&] { return playing.blocks.load() >= 200; }));
        }
        EXPECT_NE (meter(), start) << "the meter moves";
    };
    std::optional<xdisplay::ScreenWindow> hostedWindow;

    struct Case
    {
        const char* what;
        std::function<void()> act;
        const char* slots; // the saved project's bands 0 and 1 afterwards
    };
    const Case cases[] {
        { "the hosted plug-in's window opened",
          [&] {
              hostedWindow = openPluginWindow (0, 0, controlsWindow);
              ASSERT_TRUE (hostedWindow.has_value()) << "the plug-in's window did not show";
          },
          "C.......|........" },
        // The meter moves by itself on the audio thread, and through the open editor's timer on
        // the message thread, where ORVANTEL hears it as a change without a gesture.
        { "audio plays", play, "C.......|........" },
        { "the hosted plug-in's window closed",
          [&] {
              ASSERT_TRUE (hostedWindow.has_value());
              xdisplay::closeWindow (hostedWindow->id);
              EXPECT_TRUE (gui::pumpUntil ([&] { return ! xdisplay::findWindow (controlsWindow.toStdString()).has_value(); }));
          },
          "C.......|........" },
        { "ORVANTEL's window closed", [&] { closeWindow(); }, "C.......|........" },
        { "audio plays with the window closed", play, "C.......|........" },
        { "ORVANTEL's window opened", [&] { openWindow(); }, "C.......|........" },
        { "a theme chosen",
          [&] {
              chooseTheme ("Noche");
              const auto noche = gui::coloursOf (4);
              EXPECT_TRUE (gui::pumpUntil ([&] { return shownAt ({ 540, 44 }) == noche[1]; })) << gui::hex (shownAt ({ 540, 44 }));
              EXPECT_EQ (storedSetting ("temaPropio"), "Noche.qftema");
          },
          "C.......|........" },
        { "the language switched",
          [&] {
              clickAt (pointOf (twinEditor().languageButton));
              EXPECT_TRUE (gui::pumpUntil ([&] { return storedSetting ("lang") == "0"; })) << storedSetting ("lang");
          },
          "C.......|........" },
        { "the host restores the project without the plug-in", [&] { host.setProcessorState (empty); }, "........|........" },
        { "the host restores the project with it", [&] { host.setProcessorState (installed); }, "C.......|........" },
        { "ORVANTEL's window closed again", [&] { closeWindow(); }, "C.......|........" },
        { "the host restores, the window closed", [&] { host.setProcessorState (empty); }, "........|........" },
        { "and again", [&] { host.setProcessorState (installed); }, "C.......|........" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int before = notices.count.load();
        c.act();
        pumpQuietly (quietMs);
        EXPECT_EQ (notices.count.load(), before) << "a notice";
        EXPECT_EQ (saved(), c.slots);
        if (frame != nullptr)
            gui::saveScreenshot (shown(), screenshotName (c.what));
    }
    EXPECT_EQ (notices.offThread.load(), 0) << "notices off the message thread";

    // The window's own change still reaches the host after all that.
    openWindow (gui::coloursOf (4)[1]);
    const int before = notices.count.load();
    clickAt (dotOf (0, 0));
    EXPECT_TRUE (noticeAfter (before));
    EXPECT_EQ (saved(), "c.......|........");
}
