// The plug-in manager: its pages, the plug-in list (search, order, favourites, loading into a
// slot, load failures) and the finder (scans through the real scanner program, ABORT, RETRY),
// used with the mouse in the real plug-in window.
#include "engine/PluginProcessor.h"
#include "hosting/Library.h"
#include "tests/ScannerTesting.h"
#include "tests/gui/ColumnsTest.h"
#include "tests/gui/EditorFrame.h"
#include "tests/gui/GuiTest.h"
#include "tests/gui/PluginLists.h"
#include "window/BandNames.h"

#include <csignal>
#include <optional>

namespace
{
// Drives the plug-in manager overlay inside a real editor window and checks its layout, texts,
// list behaviour and the finder's scan controls against a live library. The Manager fixture owns a
// processor whose library searches one temporary folder. Each test calls open() to build an
// EditorFrame, reaches the overlay through manager(), and acts with gui clicks, typing and
// double-clicks, pumping the message loop wherever the editor reacts asynchronously. Scans run on
// the library's scan thread with separate scanner processes, so tests wait on isScanning or
// nowScanning. ManagerBands changes the band count under an open manager and checks that loads for
// a band out of play install nothing.
const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
const juce::String middleDot = juce::String::fromUTF8 ("\xc2\xb7");

// Members are initialised in declaration order, so library is bound to the processor's library
// before plugins names a folder in the test home; frame stays null until open().
struct Manager : gui::Test
{
    OrvantelAudioProcessor processor;
    // A reference into processor, valid for the fixture's whole life because processor is declared
    // first.
    ov::Library& library = *processor.library;
    // The single VST3 search folder; each test fills it with copies or links as it needs.
    juce::File plugins = home.home().getChildFile ("plugins");
    // Only one editor exists at a time: open() resets this before making a new one.
    std::unique_ptr<gui::EditorFrame> frame;

    // The library scans one folder of the temporary home with the built scanner program and the
    // short probe time-out.
    Manager()
    {
        plugins.createDirectory();
        library.scannerProgram = test::scannerProgram();
        library.scanTimeoutMs = test::probeTimeoutMs;
        // Because the list file is not written here, tests that expect no list file (a cancelled
        // chooser, a removal with nothing chosen) start from none.
        library.searchPaths["VST3"] = plugins.getFullPathName(); // set without saving the list file
    }

    ~Manager() override
    {
        // The editor and its manager go first; then any scan still running is stopped before the
        // processor and its library are destroyed.
        frame.reset();
        library.stopScan();
    }

    // Replaces any earlier window with a fresh frame over the same processor and shows it. The old
    // frame is reset first so two editors never exist together; returns the new editor.
    OrvantelEditor& open()
    {
        frame.reset();
        frame = std::make_unique<gui::EditorFrame> (processor);
        gui::show (*frame);
        return frame->editor();
    }

    // Valid only after open(), since it dereferences frame.
    ov::Manager& manager() { return frame->editor().manager; }

    // Copies a bundle folder into a directory, creating that directory, and returns the copy's
    // full path. A failed copy is reported as a test failure, but the path is still returned.
    juce::String copy (const juce::File& bundle, const juce::File& into)
    {
        auto target = into.getChildFile (bundle.getFileName());
        into.createDirectory();
        EXPECT_TRUE (bundle.copyDirectoryTo (target));
        return target.getFullPathName();
    }

    // The fixtures and links to the 17 Zam bundles of the system; returns the failing bundles.
    juce::StringArray fillThePluginFolder()
    {
        // Fixtures that scan without trouble; their paths are not needed later.
        for (const auto& bundle : { test::fixtures::gain(), test::fixtures::stereoOnly(), test::fixtures::delay() })
            copy (bundle, plugins);
        // Fixtures that crash, hang or hold nothing; their copied paths are collected because the
        // scan must blacklist each of them.
        juce::StringArray failing;
        for (const auto& bundle : { test::fixtures::crash(), test::fixtures::hang(), test::fixtures::empty() })
            failing.add (copy (bundle, plugins));
        // System bundles matched by name pattern, one level deep, are linked rather than copied.
        // The count of 17 underlies the later total of 20 known types: 3 good fixtures plus 17.
        const auto zam = juce::File ("/usr/lib/vst3").findChildFiles (juce::File::findDirectories, false, "Zam*.vst3");
        EXPECT_EQ (zam.size(), 17);
        for (const auto& bundle : zam)
            EXPECT_TRUE (bundle.createSymbolicLink (plugins.getChildFile (bundle.getFileName()), true));
        // sort(false) is case-sensitive, the same order sorted() gives, so the two can be compared
        // directly.
        failing.sort (false);
        return failing;
    }

    // The rows' main texts of a list of the manager.
    static juce::StringArray rowTexts (ov::Manager::Rows& rows)
    {
        // Only the first of each row's text pair is collected; the second line (maker and format)
        // is read separately where a test needs it.
        juce::StringArray texts;
        for (int i = 0; i < rows.getNumRows(); ++i)
            texts.add (rows.rowText (i).first);
        return texts;
    }

    // Takes the array by value and returns a sorted copy, case-sensitive like
    // fillThePluginFolder's result.
    static juce::StringArray sorted (juce::StringArray items)
    {
        items.sort (false);
        return items;
    }

    // A row's point in the plug-in list, x from the row's left edge.
    static juce::Point<int> rowPoint (int row, int x) { return { x, row * 24 + 12 }; }

    // True when gui::findText finds the given text among the texts the manager draws.
    bool drawn (const juce::String& text) { return gui::findText (gui::textsOf (manager()), text) != nullptr; }

    // Pumps the message loop until the library reports no scan; returns false on time-out. If no
    // scan is running, it ends at once.
    bool waitForTheScanToEnd (int timeoutMs)
    {
        return gui::pumpUntil ([this] { return ! library.isScanning(); }, timeoutMs);
    }
};

// Names the visible manager controls in the table's fixed order. Tests compare whole arrays, so
// this order is part of every expected value.
juce::StringArray visibleControls (ov::Manager& m)
{
    juce::StringArray names;
    const std::pair<juce::Component*, const char*> controls[] {
        { &m.searchBox, "search" },
        { &m.pluginList, "plugins" },
        { &m.formatBox, "format" },
        { &m.favouritesTab, "favourites" },
        { &m.collectionTab, "collection" },
        { &m.finderTab, "finder" },
        { &m.closeButton, "close" },
        { &m.openFinderButton, "open finder" },
        { &m.defaultFoldersButton, "update" },
        { &m.folderList, "folders" },
        { &m.addFolderButton, "add" },
        { &m.removeFolderButton, "remove" },
        { &m.blacklistList, "blacklist" },
        { &m.retryButton, "retry" },
        { &m.scanButton, "scan" },
        { &m.abortButton, "abort" },
        { &m.progressBar, "progress" },
    };
    for (const auto& [control, name] : controls)
        if (control->isVisible())
            names.add (name);
    return names;
}
}

//==============================================================================
// The finder's folders, format row, scanning status and folder dialog.
namespace
{
// The list file's PATHS value for VST3, or nullopt when it holds none (or there is no file).
std::optional<juce::String> storedPathsValue (const juce::File& listFile)
{
    // A missing or unparsable file gives null, which is reported as nullopt.
    const auto xml = juce::parseXML (listFile);
    if (xml == nullptr)
        return std::nullopt;
    // The first PATHS element with format VST3 decides. An element with an empty value gives an
    // empty string rather than nullopt, which separates "the last folder was removed" from "reset
    // to the defaults".
    for (auto* element : xml->getChildWithTagNameIterator ("PATHS"))
        if (element->getStringAttribute ("format") == "VST3")
            return element->getStringAttribute ("value");
    return std::nullopt;
}

// The VST3 defaults as the list file stores them once anything is added: three folders with
// trailing separators and the home folder written with a tilde.
const char* const defaultFolders = "~/.vst3/;/usr/lib/vst3/;/usr/local/lib/vst3/";

// The folder dialog that JUCE shows for a folder chooser here, or nullptr.
juce::FileChooserDialogBox* findFolderDialog()
{
    // Walks the top-level windows from the last index down and returns the first that is a file
    // chooser dialog box.
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            return dialog;
    return nullptr;
}
}

//==============================================================================
TEST_F (Manager, AnEmptyListOpensOnTheIntroWhoseButtonShowsTheFinder)
{
    // With nothing known, opening the editor shows the manager on its intro page, covering the
    // whole body.
    auto& e = open();
    auto& m = manager();
    ASSERT_TRUE (m.isVisible());
    EXPECT_EQ (m.page, ov::Manager::introPage);
    EXPECT_EQ (m.getBounds(), e.body.getLocalBounds());
    // The body is 960 by 630, so a 520 by 200 panel centred in it starts at x (960 - 520) / 2 =
    // 220 and y (630 - 200) / 2 = 215.
    EXPECT_EQ (m.panelBounds, juce::Rectangle<int> (220, 215, 520, 200));
    EXPECT_EQ (visibleControls (m), (juce::StringArray { "close", "open finder" }));
    // The button is centred in the panel: 220 + (520 - 220) / 2 = 370. The close button sits 16 in
    // from the top-right corner: x 220 + 520 - 16 - 28 = 696, y 215 + 16 = 231.
    EXPECT_EQ (m.openFinderButton.getBounds(), juce::Rectangle<int> (370, 343, 220, 36));
    EXPECT_EQ (m.closeButton.getBounds(), juce::Rectangle<int> (696, 231, 28, 28));
    EXPECT_TRUE (drawn ("OPEN PLUGIN FINDER"));
    const auto texts = gui::textsOf (m);
    const auto* intro = gui::findText (texts, "To get started, open the plugin finder to scan the plugins on your system");
    ASSERT_NE (intro, nullptr);
    EXPECT_TRUE (intro->bold);
    EXPECT_FLOAT_EQ (intro->height, 15.0f);
    gui::saveScreenshot (*frame, "manager/intro");

    // It lies over the window: a click on a header control behind it reaches the manager.
    gui::click (e.bypassButton);
    // The bypass toggle lies under the overlay; because it stays off, the click was taken by the
    // manager.
    EXPECT_FALSE (e.bypassButton.getToggleState());

    // The intro's button goes straight to the finder page. Scan shows but abort and progress do
    // not, since nothing is scanning, and the list page's search and plug-in list stay hidden.
    gui::click (m.openFinderButton);
    EXPECT_EQ (m.page, ov::Manager::finderPage);
    EXPECT_TRUE (m.finderTab.getToggleState());
    EXPECT_EQ (visibleControls (m), (juce::StringArray { "format", "favourites", "collection", "finder", "close",
                                                         "update", "folders", "add", "remove", "blacklist", "retry",
                                                         "scan" }));
    // The folder list shows the fixture's one search path.
    EXPECT_EQ (rowTexts (*m.folderRows), juce::StringArray { plugins.getFullPathName() });
    EXPECT_EQ (m.scanButton.getButtonText(), "SCAN VST3 PLUGINS");
    EXPECT_EQ (m.selectedFormatName(), "VST3");
    EXPECT_EQ (m.selectedFormatLabel(), "VST3");

    // Closing hides the manager and sets the target band to -1, meaning there is no slot to load
    // into.
    gui::click (m.closeButton);
    EXPECT_FALSE (m.isVisible());
    EXPECT_EQ (m.targetBand, -1);
}

TEST_F (Manager, LaysOutBothPanelSizesCentred)
{
    open();
    auto& m = manager();
    // The list pages use the large panel: (960 - 760) / 2 = 100 and (630 - 500) / 2 = 65.
    m.setPage (ov::Manager::collectionPage);
    const int px = m.panelBounds.getX(), py = m.panelBounds.getY();
    EXPECT_EQ (m.panelBounds, juce::Rectangle<int> (100, 65, 760, 500));

    struct Case
    {
        juce::Component& c;
        int x, y, w, h;
    };
    // Offsets from the panel's top-left for the controls of every page. All are checked while the
    // collection page shows, so hidden finder controls keep their laid-out bounds as well.
    const Case listPage[] {
        { m.closeButton, 716, 16, 28, 28 },
        { m.favouritesTab, 16, 16, 130, 28 },
        { m.collectionTab, 152, 16, 130, 28 },
        { m.finderTab, 288, 16, 130, 28 },
        { m.searchBox, 16, 72, 728, 28 },
        { m.pluginList, 16, 108, 728, 354 },
        { m.formatBox, 92, 58, 130, 28 },
        { m.defaultFoldersButton, 634, 58, 110, 28 },
        { m.folderList, 16, 118, 620, 120 },
        { m.addFolderButton, 644, 118, 100, 28 },
        { m.removeFolderButton, 644, 152, 100, 28 },
        { m.blacklistList, 16, 268, 620, 84 },
        { m.retryButton, 644, 268, 100, 28 },
        { m.scanButton, 16, 448, 728, 36 },
        { m.abortButton, 644, 448, 100, 36 },
        { m.progressBar, 16, 455, 620, 22 },
    };
    for (const auto& c : listPage)
        EXPECT_EQ (c.c.getBounds(), juce::Rectangle<int> (px + c.x, py + c.y, c.w, c.h)) << c.c.getName();
    EXPECT_EQ (m.errorBounds, juce::Rectangle<int> (px + 16, py + 462, 728, 22));
    EXPECT_EQ (m.foldersCaptionBounds, juce::Rectangle<int> (px + 16, py + 98, 728, 20));
    EXPECT_EQ (m.blacklistCaptionBounds, juce::Rectangle<int> (px + 16, py + 248, 728, 20));
    // The status area runs from 404 to 448, ending where the scan button's row begins.
    EXPECT_EQ (m.statusBounds, juce::Rectangle<int> (px + 16, py + 404, 728, 44));

    // Narrower than the panel: it stays centred and reaches past the edges.
    m.setSize (700, 630);
    // The panel keeps its size when the body narrows: x = (700 - 760) / 2 = -30.
    EXPECT_EQ (m.panelBounds, juce::Rectangle<int> (-30, 65, 760, 500));
}

TEST_F (Manager, RowsAreSortedByNameAndSearchedByNameOrManufacturer)
{
    // Alpha and ALPHA2 differ only in case, which shows that the order and the search both ignore
    // case. Flattener's category holds "comp" but must not match the search "comp".
    for (const auto& [name, maker, category] :
         { std::tuple ("beta", "Orvantel Fixtures", "Fx"), std::tuple ("Alpha", "Orvantel Fixtures", "Fx"),
           std::tuple ("ALPHA2", "Orvantel Fixtures", "Fx"), std::tuple ("Compressor", "Someone", "Dynamics"),
           std::tuple ("Squeeze", "CompCo", "Dynamics"), std::tuple ("Flattener", "Someone", "comp") })
        library.knownPlugins.addType (gui::listedPlugin (name, maker, category));

    open();
    auto& m = manager();
    m.setPage (ov::Manager::collectionPage);
    EXPECT_EQ (m.page, ov::Manager::collectionPage);
    EXPECT_TRUE (m.collectionTab.getToggleState());
    EXPECT_FALSE (m.favouritesTab.getToggleState());

    struct Case
    {
        const char* search;
        juce::StringArray rows;
    };
    // Expected rows follow the manager's case-insensitive name order. Blank and padded queries act
    // as their trimmed forms.
    const Case cases[] {
        { "", { "Alpha", "ALPHA2", "beta", "Compressor", "Flattener", "Squeeze" } },
        { " comp ", { "Compressor", "Squeeze" } }, // not the category comp
        { "ALPHA", { "Alpha", "ALPHA2" } },
        { "   ", { "Alpha", "ALPHA2", "beta", "Compressor", "Flattener", "Squeeze" } },
        { "someone", { "Compressor", "Flattener" } },
        { "zzz", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("search '") + c.search + "'");
        // Each case is cleared with a notification, so the typing starts from an empty box and an
        // up-to-date list.
        m.searchBox.setText ({}, juce::sendNotification);
        gui::click (m.searchBox);
        gui::typeText (m.searchBox, c.search);
        EXPECT_EQ (rowTexts (*m.pluginRows), c.rows);
        // The no-match text is drawn exactly when the case expects no rows.
        EXPECT_EQ (drawn ("No plugin matches"), c.rows.isEmpty());
        for (const auto& row : c.rows)
            EXPECT_TRUE (drawn (row)) << row;
        if (juce::String (c.search) == "zzz")
            gui::saveScreenshot (*frame, "manager/no-match");
    }

    m.searchBox.setText ({}, juce::sendNotification);
    gui::pump (50); // the editor tells of the change asynchronously
    // The row's second line is the maker, two spaces, the middle dot, two spaces, then the format.
    EXPECT_EQ (m.pluginRows->rowText (0).second, "Orvantel Fixtures  " + middleDot + "  VST3");
    EXPECT_TRUE (drawn ("Orvantel Fixtures  " + middleDot + "  VST3"));
    gui::saveScreenshot (*frame, "manager/collection");

    // The empty texts, by page.
    library.knownPlugins.clear();
    gui::pump (50);
    EXPECT_TRUE (drawn ("The collection is empty: scan from the FINDER"));
    gui::click (m.favouritesTab);
    EXPECT_EQ (m.page, ov::Manager::favouritesPage);
    // The favourites page has its own empty text, different from the collection's.
    EXPECT_TRUE (drawn (juce::String::fromUTF8 ("No favourites yet: tick a \xe2\x98\x85 in the COLLECTION")));
    gui::click (m.searchBox);
    // A box holding only a space gets the no-match text instead of the page's empty text.
    gui::typeText (m.searchBox, " ");
    EXPECT_TRUE (drawn ("No plugin matches"));
}

TEST_F (Manager, LoadsIntoTheSlotItWasOpenedForAndKeepsFavourites)
{
    // The gain is described from its real bundle so it can be created later; the two placeholder
    // entries sort before and after it.
    const auto gainDescription = test::describe (test::fixtures::gain());
    ASSERT_EQ (gainDescription.name, "OrvantelGain");
    library.knownPlugins.addType (gui::listedPlugin ("Zeta"));
    library.knownPlugins.addType (gainDescription);
    library.knownPlugins.addType (gui::listedPlugin ("Alpha"));

    auto& e = open();
    auto& m = manager();
    // Because something is known, the window does not open the intro by itself.
    EXPECT_FALSE (m.isVisible()) << "something is known: no intro";

    // An empty slot's click: band 1 of 3, the fourth slot.
    e.openManager (1, 3);
    ASSERT_TRUE (m.isVisible());
    EXPECT_EQ (m.page, ov::Manager::collectionPage) << "no favourite yet";
    EXPECT_TRUE (drawn ("Double-click to load into MIDS " + middleDot + " slot 4"));
    ASSERT_EQ (rowTexts (*m.pluginRows), (juce::StringArray { "Alpha", "OrvantelGain", "Zeta" }));

    // The star column ends at x 28: a click left of it marks the favourite and saves the list.
    gui::click (m.pluginList, rowPoint (1, 27));
    gui::pump (50);
    EXPECT_TRUE (library.isFavourite (gainDescription));
    // Reading the list file into a separate Library shows the favourite was written to disk, not
    // only held in memory.
    EXPECT_TRUE (ov::Library (library.listFile).isFavourite (gainDescription)) << "the list file holds it";
    // At x 28 the click is just outside the star column, so it only selects row 0 and leaves its
    // favourite state unchanged.
    gui::click (m.pluginList, rowPoint (0, 28));
    gui::pump (50);
    EXPECT_FALSE (library.isFavourite (m.items[0]));
    EXPECT_EQ (m.pluginList.getSelectedRow(), 0);
    // A double-click on the star toggles twice and loads nothing.
    gui::doubleClick (m.pluginList, rowPoint (1, 27));
    gui::pump (50);
    EXPECT_TRUE (library.isFavourite (gainDescription));
    EXPECT_TRUE (m.isVisible());
    EXPECT_EQ (processor.host.slots[1][3].instance, nullptr);

    // A double-click right of the star loads it into the slot and closes the manager.
    gui::doubleClick (m.pluginList, rowPoint (1, 28));
    EXPECT_FALSE (m.isVisible());
    EXPECT_EQ (m.targetBand, -1);
    ASSERT_NE (processor.host.slots[1][3].instance, nullptr);
    EXPECT_EQ (processor.host.slots[1][3].description.name, "OrvantelGain");
    EXPECT_TRUE (processor.host.slots[1][3].on);

    // The next opening shows the favourites; taking one off there keeps its row, star outlined.
    e.openManager (2, 0);
    EXPECT_EQ (m.page, ov::Manager::favouritesPage);
    EXPECT_TRUE (m.favouritesTab.getToggleState());
    EXPECT_TRUE (drawn ("Double-click to load into HIGHS " + middleDot + " slot 1"));
    ASSERT_EQ (rowTexts (*m.pluginRows), juce::StringArray { "OrvantelGain" });
    const auto listTopLeft = m.pluginList.getPosition();
    m.pluginList.deselectAllRows();
    // Pixel (17, 12) of row 0 lies inside the star. With the selection cleared, a filled star
    // shows the accent colour there.
    EXPECT_EQ (gui::hex (gui::colourAt (m, listTopLeft.x + 17, listTopLeft.y + 12)), gui::hex (ui::Palette::acento));
    gui::saveScreenshot (*frame, "manager/favourites");

    // x 20 is inside the star column, so this click takes the favourite off; the rereads show both
    // memory and file follow.
    gui::click (m.pluginList, rowPoint (0, 20));
    gui::pump (100);
    EXPECT_FALSE (library.isFavourite (gainDescription));
    EXPECT_FALSE (ov::Library (library.listFile).isFavourite (gainDescription));
    m.pluginList.deselectAllRows();
    // The row is not dropped at once: the star becomes an outline whose inside shows the
    // background colour.
    ASSERT_EQ (rowTexts (*m.pluginRows), juce::StringArray { "OrvantelGain" }) << "the row stays";
    EXPECT_EQ (gui::hex (gui::colourAt (m, listTopLeft.x + 17, listTopLeft.y + 12)), gui::hex (ui::Palette::placa))
        << "the star's inside is empty";
    EXPECT_FALSE (m.skipNextRefresh);

    // The next refresh drops it; a collection reached through the tabs after a close has no slot.
    gui::click (m.favouritesTab);
    EXPECT_TRUE (rowTexts (*m.pluginRows).isEmpty());
    gui::click (m.closeButton);
    // Reached this way the collection has no target slot: the heading is the generic one, and a
    // double-click loads nothing and leaves the manager open.
    m.setPage (ov::Manager::collectionPage);
    EXPECT_TRUE (drawn ("Plugins found on this system"));
    gui::doubleClick (m.pluginList, rowPoint (1, 100));
    EXPECT_TRUE (m.isVisible());
    EXPECT_EQ (processor.host.slots[2][0].instance, nullptr);
}

TEST_F (Manager, AFailedLoadShowsWhyAndKeepsTheSlotAndTheManager)
{
    // A mono layout is what makes the stereo-only fixture refuse to load. The processor is
    // prepared at 48 kHz and 512 samples before any load.
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor.setBusesLayout (mono));
    processor.prepareToPlay (48000.0, 512);

    // A bundle that was there at the scan and is gone now, the stereo-only gain, and the gain.
    const auto gone = copy (test::fixtures::delay(), home.home().getChildFile ("gone"));
    auto goneDescription = test::describe (juce::File (gone));
    ASSERT_EQ (goneDescription.name, "OrvantelDelay");
    ASSERT_TRUE (juce::File (gone).deleteRecursively());
    library.knownPlugins.addType (goneDescription);
    library.knownPlugins.addType (test::describe (test::fixtures::stereoOnly()));
    library.knownPlugins.addType (test::describe (test::fixtures::gain()));

    auto& e = open();
    auto& m = manager();
    e.openManager (0, 0);
    // Row 0 is the deleted delay, row 1 the gain and row 2 the stereo-only fixture.
    ASSERT_EQ (rowTexts (*m.pluginRows), (juce::StringArray { "OrvantelDelay", "OrvantelGain", "OrvantelStereo" }));

    struct Case
    {
        int row;
        const char* error;
    };
    for (const auto& c : { Case { 2, "This plugin doesn't support mono" }, Case { 0, "This plugin could not be opened" } })
    {
        gui::doubleClick (m.pluginList, rowPoint (c.row, 100));
        // A failed load sets the error, keeps the manager open with its target band for another
        // try, and leaves the slot empty, name included.
        EXPECT_EQ (m.errorText, c.error);
        EXPECT_TRUE (m.isVisible());
        EXPECT_EQ (m.targetBand, 0);
        EXPECT_EQ (processor.host.slots[0][0].instance, nullptr);
        EXPECT_TRUE (processor.host.slots[0][0].description.name.isEmpty());
        const auto texts = gui::textsOf (m);
        const auto* shown = gui::findText (texts, c.error);
        ASSERT_NE (shown, nullptr) << c.error;
        // The error is drawn in the warning colour, centred inside the error area.
        EXPECT_EQ (gui::hex (shown->colour), gui::hex (ui::Palette::warning));
        EXPECT_TRUE (m.errorBounds.toFloat().contains (shown->bounds.getCentre()));
        if (c.row == 2)
            gui::saveScreenshot (*frame, "manager/load-error");
    }

    // Then one that fits: loaded, the manager closes.
    gui::doubleClick (m.pluginList, rowPoint (1, 100));
    EXPECT_FALSE (m.isVisible());
    EXPECT_NE (processor.host.slots[0][0].instance, nullptr);
    EXPECT_TRUE (m.errorText.isEmpty());
}

TEST_F (Manager, ScanShowsItsProgressBlacklistsTheFailuresAndRetryTakesOneOff)
{
    if (test::forkedScannersMayHang)
        GTEST_SKIP() << "every scanner of the scan must start (see forkedScannersMayHang)";
    const auto failing = fillThePluginFolder();
    open();
    auto& m = manager();
    gui::click (m.openFinderButton);

    // The scan starts synchronously (isScanning is true right after the click), but the button
    // swap and the current file name arrive later, so both are awaited.
    gui::click (m.scanButton);
    ASSERT_TRUE (library.isScanning());
    ASSERT_TRUE (gui::pumpUntil ([&] { return library.nowScanning().isNotEmpty() && ! m.scanButton.isVisible(); }));
    EXPECT_EQ (visibleControls (m), (juce::StringArray { "format", "favourites", "collection", "finder", "close",
                                                         "update", "folders", "add", "remove", "blacklist", "retry",
                                                         "abort", "progress" }));
    // During a scan the format, UPDATE and RETRY are disabled, while ADD and REMOVE stay usable.
    EXPECT_FALSE (m.formatBox.isEnabled());
    EXPECT_FALSE (m.defaultFoldersButton.isEnabled());
    EXPECT_FALSE (m.retryButton.isEnabled());
    EXPECT_TRUE (m.addFolderButton.isEnabled());
    EXPECT_TRUE (m.removeFolderButton.isEnabled());
    // The abort button's colour is held as a component property in hex, compared with the warning
    // colour's ARGB value.
    EXPECT_EQ (m.abortButton.getProperties()["colour"].toString(),
               juce::String::toHexString ((int) ui::Palette::warning.getARGB()));
    {
        const auto texts = gui::textsOf (m);
        const auto* status = gui::findText (texts, "Scanning VST3 plugins" + ellipsis);
        ASSERT_NE (status, nullptr);
        EXPECT_TRUE (status->bold);
        EXPECT_EQ (gui::hex (status->colour), gui::hex (ui::Palette::texto));
        EXPECT_TRUE (m.statusBounds.toFloat().contains (status->bounds.getCentre()));
    }
    gui::saveScreenshot (*frame, "manager/finder-scanning");

    // On each pump iteration progress is sampled against the previous sample. Any drop is
    // remembered, so a bar that ever moved back fails the check below. The time-out is scaled by
    // the build's slowness factor.
    double lastProgress = 0.0;
    bool progressWentBack = false;
    ASSERT_TRUE (gui::pumpUntil ([&] {
        progressWentBack = progressWentBack || m.progressValue < lastProgress;
        lastProgress = m.progressValue;
        return ! library.isScanning();
    },
                                 120000 * ORVANTEL_TEST_SLOWNESS));
    // A short pump lets the end-of-scan updates reach the window before its state is checked.
    gui::pump (100);

    EXPECT_FALSE (progressWentBack);
    EXPECT_EQ (m.progressValue, 1.0);
    EXPECT_TRUE (m.scanButton.isVisible());
    EXPECT_FALSE (m.abortButton.isVisible());
    EXPECT_FALSE (m.progressBar.isVisible());
    EXPECT_TRUE (m.formatBox.isEnabled());
    EXPECT_TRUE (m.retryButton.isEnabled());
    EXPECT_EQ (sorted (rowTexts (*m.blacklistRows)), failing);
    // 3 good fixtures plus 17 linked system bundles; the 3 failing bundles are blacklisted rather
    // than known.
    EXPECT_EQ (library.knownPlugins.getNumTypes(), 20);
    ASSERT_TRUE (library.listFile.existsAsFile());
    EXPECT_EQ (sorted (ov::Library (library.listFile).knownPlugins.getBlacklistedFiles()), failing);
    for (const auto& file : failing)
        EXPECT_TRUE (drawn (file)) << file;
    gui::saveScreenshot (*frame, "manager/finder-idle");

    // RETRY on the empty bundle: its row goes and the list file follows.
    const auto empty = failing[failing.indexOf (plugins.getChildFile ("OrvantelEmpty.vst3").getFullPathName())];
    const int emptyRow = rowTexts (*m.blacklistRows).indexOf (empty);
    ASSERT_GE (emptyRow, 0);
    // x 100 lies in the row's text, away from any star, so a single click only selects the row for
    // RETRY.
    gui::click (m.blacklistList, rowPoint (emptyRow, 100));
    EXPECT_EQ (m.blacklistList.getSelectedRow(), emptyRow);
    gui::click (m.retryButton);
    // Two of the three failures remain, and the list file no longer holds the retried one.
    ASSERT_TRUE (gui::pumpUntil ([&] { return ! rowTexts (*m.blacklistRows).contains (empty); }));
    EXPECT_EQ (m.blacklistRows->getNumRows(), 2);
    EXPECT_FALSE (ov::Library (library.listFile).knownPlugins.getBlacklistedFiles().contains (empty));

    // A double-click takes the hang off too. A rescan tries both again (the hang for the whole
    // probe time-out) and blacklists them again; meanwhile RETRY and a double-click do nothing.
    const auto hang = plugins.getChildFile ("OrvantelHang.vst3").getFullPathName();
    gui::doubleClick (m.blacklistList, rowPoint (rowTexts (*m.blacklistRows).indexOf (hang), 100));
    ASSERT_TRUE (gui::pumpUntil ([&] { return m.blacklistRows->getNumRows() == 1; }));
    gui::click (m.scanButton);
    // The crash row, left from the first scan, is still shown. The hang, now being probed again,
    // is not yet listed.
    ASSERT_TRUE (gui::pumpUntil ([&] { return library.nowScanning() == hang; }));
    ASSERT_TRUE (library.isScanning());
    const auto crash = plugins.getChildFile ("OrvantelCrash.vst3").getFullPathName();
    ASSERT_EQ (rowTexts (*m.blacklistRows), juce::StringArray { crash }) << "failures are blacklisted at the end";
    // A RETRY click, a direct retryRow call and a double-click are all tried while scanning.
    // Calling retryRow directly checks that the refusal lies in the method itself, not only in the
    // disabled button.
    gui::click (m.blacklistList, rowPoint (0, 100));
    gui::click (m.retryButton);
    m.retryRow (0);
    gui::doubleClick (m.blacklistList, rowPoint (0, 100));
    gui::pump (50);
    EXPECT_EQ (rowTexts (*m.blacklistRows), juce::StringArray { crash });
    ASSERT_TRUE (waitForTheScanToEnd (120000 * ORVANTEL_TEST_SLOWNESS));
    gui::pump (100);
    // Both retried files failed again, so the blacklist matches the original failing list in the
    // window and in the file.
    EXPECT_EQ (sorted (rowTexts (*m.blacklistRows)), failing);
    EXPECT_EQ (sorted (ov::Library (library.listFile).knownPlugins.getBlacklistedFiles()), failing);
}

TEST_F (Manager, AbortComesBackAtOnceAndBlamesOnlyEarlierFailures)
{
    if (test::forkedScannersMayHang)
        GTEST_SKIP() << "every scanner of the scan must start (see forkedScannersMayHang)";
    // The folders are scanned in the search path's order: the crash, then the hang.
    const auto first = home.home().getChildFile ("first");
    const auto crash = copy (test::fixtures::crash(), first);
    const auto hang = copy (test::fixtures::hang(), plugins);
    library.searchPaths["VST3"] = first.getFullPathName() + ";" + plugins.getFullPathName();

    open();
    auto& m = manager();
    gui::click (m.openFinderButton);
    gui::click (m.scanButton);
    ASSERT_TRUE (gui::pumpUntil ([&] { return library.nowScanning() == hang; }));
    // The pause lets the probe request reach the hanging scanner before the abort.
    gui::pump (300); // the request is on its way, the scanner hangs
    ASSERT_TRUE (library.isScanning());
    EXPECT_TRUE (drawn ("OrvantelHang.vst3")) << "the status names the file";

    // The abort must return faster than the scanner would end on its own.
    const auto start = test::Clock::now();
    gui::click (m.abortButton);
    EXPECT_LT (test::secondsSince (start), test::scannerOwnEndSeconds) << "the abort ended the hanging scanner";
    EXPECT_FALSE (library.isScanning());
    EXPECT_TRUE (m.scanButton.isVisible());
    EXPECT_FALSE (m.abortButton.isVisible());
    // Only the crash, which failed before the abort, is blacklisted; the hang under probe at the
    // abort is not. No scanner child process remains.
    EXPECT_EQ (rowTexts (*m.blacklistRows), juce::StringArray { crash });
    EXPECT_EQ (ov::Library (library.listFile).knownPlugins.getBlacklistedFiles(), juce::StringArray { crash });
    EXPECT_TRUE (test::childProcesses().empty());
}

TEST_F (Manager, ScansEndOverLinkedFoldersAndStopDuringALongWalk)
{
    open();
    auto& m = manager();
    gui::click (m.openFinderButton);

    // Runs only where every forked scanner starts.
    if (! test::forkedScannersMayHang)
    {
        SCOPED_TRACE ("two links to the folder itself");
        const auto gain = copy (test::fixtures::gain(), plugins);
        // Two links back to the folder itself form a loop. The scan must still finish and find the
        // gain just once, under its real path rather than through a link.
        ASSERT_TRUE (plugins.createSymbolicLink (plugins.getChildFile ("again"), true));
        ASSERT_TRUE (plugins.createSymbolicLink (plugins.getChildFile ("and again"), true));
        gui::click (m.scanButton);
        ASSERT_TRUE (waitForTheScanToEnd (20000 * ORVANTEL_TEST_SLOWNESS));
        ASSERT_EQ (library.knownPlugins.getNumTypes(), 1);
        EXPECT_EQ (library.knownPlugins.getTypes()[0].fileOrIdentifier, gain);
    }

    {
        SCOPED_TRACE ("ABORT during the walk of 20000 folders");
        const auto tree = home.home().getChildFile ("tree");
        // 100 by 200 nested folders: 20000 in all.
        for (int i = 0; i < 100; ++i)
            for (int j = 0; j < 200; ++j)
                ASSERT_TRUE (tree.getChildFile (juce::String (i)).getChildFile (juce::String (j)).createDirectory());
        library.searchPaths["VST3"] = tree.getFullPathName();

        // Aborted right after the start, long before the walk could end. A walk that went on
        // to its end would have read its last folder, whose time of last access would then be
        // later than its making (the file system notes a first read after a change).
        gui::click (m.scanButton);
        // Abort is clicked straight after the start, and the scan must already be over when the
        // click returns.
        ASSERT_TRUE (library.isScanning());
        gui::click (m.abortButton);
        EXPECT_FALSE (library.isScanning());
        // As text, "99" comes after every other name from 0 to 199, so 99/99 is the last folder in
        // name order.
        const auto last = tree.getChildFile ("99").getChildFile ("99");
        // Equal access and modification times mean the folder was never read after it was made.
        EXPECT_EQ (last.getLastAccessTime(), last.getLastModificationTime()) << "the walk went on to its end";
        EXPECT_TRUE (m.scanButton.isVisible());
    }
}

TEST_F (Manager, EditorsComeAndGoDuringAScan)
{
    // Under ThreadSanitizer this holds the listener registrations against the scan thread.
    fillThePluginFolder();
    // The scan is started directly on the library, before any window exists.
    library.startScan ("VST3");
    ASSERT_TRUE (library.isScanning());
    // Twenty editors are opened and destroyed while the scan runs, each registering with and
    // leaving the library as scan updates arrive.
    for (int i = 0; i < 20; ++i)
    {
        open();
        gui::pump (30);
        frame.reset();
        gui::pump (10);
    }
    ASSERT_TRUE (waitForTheScanToEnd (120000 * ORVANTEL_TEST_SLOWNESS));

    open();
    auto& m = manager();
    m.setPage (ov::Manager::collectionPage);
    // The manager lists every known type whatever the scan found; exactly 20 is expected only
    // where every scanner starts.
    EXPECT_EQ (m.pluginRows->getNumRows(), library.knownPlugins.getNumTypes());
    if (! test::forkedScannersMayHang)
    {
        EXPECT_EQ (m.pluginRows->getNumRows(), 20);
    }
}

TEST_F (Manager, SpanishTexts)
{
    // The first window opens in Spanish; the loop below then sets each language and calls
    // updateTexts.
    language.setEnglish (false);
    library.knownPlugins.addType (gui::listedPlugin ("Alpha"));
    library.knownPlugins.addType (gui::listedPlugin ("Beta"));
    auto& e = open();
    auto& m = manager();
    // Band 0, slot index 7, which the heading shows as slot 8.
    e.openManager (0, 7);

    struct Case
    {
        juce::Button& button;
        const char* english;
        const char* spanish;
    };
    const Case captions[] {
        { m.favouritesTab, "FAVOURITES", "FAVORITOS" },
        { m.collectionTab, "COLLECTION", "COLECCIÓN" },
        { m.finderTab, "FINDER", "BUSCADOR" },
        { m.openFinderButton, "OPEN PLUGIN FINDER", "ABRIR BUSCADOR" },
        { m.defaultFoldersButton, "UPDATE", "ACTUALIZAR" },
        { m.addFolderButton, "ADD", "AÑADIR" },
        { m.removeFolderButton, "REMOVE", "QUITAR" },
        { m.retryButton, "RETRY", "REINTENTAR" },
        { m.abortButton, "ABORT", "ABORTAR" },
        { m.scanButton, "SCAN VST3 PLUGINS", "ESCANEAR PLUGINS VST3" },
    };
    struct Drawn
    {
        int page;
        const char* english;
        const char* spanish;
    };
    // Each drawn text is paired with the page it appears on.
    const Drawn drawnTexts[] {
        { ov::Manager::collectionPage, "Double-click to load into LOWS \xc2\xb7 slot 8",
          "Doble clic para cargar en BAJOS \xc2\xb7 hueco 8" },
        { ov::Manager::finderPage, "FORMAT", "FORMATO" },
        { ov::Manager::finderPage, "FOLDERS TO SCAN", "CARPETAS QUE SE ESCANEAN" },
        { ov::Manager::finderPage, "COULD NOT BE SCANNED (BLACKLIST)", "NO SE PUDIERON ESCANEAR (LISTA NEGRA)" },
        { ov::Manager::collectionPage, "No plugin matches", "Ningún plugin coincide" },
        { ov::Manager::favouritesPage, "No favourites yet: tick a \xe2\x98\x85 in the COLLECTION",
          "Aún no hay favoritos: marca una \xe2\x98\x85 en la COLECCIÓN" },
    };

    for (const bool english : { false, true })
    {
        SCOPED_TRACE (english ? "English" : "Spanish");
        language.setEnglish (english);
        e.updateTexts();
        for (const auto& c : captions)
            EXPECT_EQ (c.button.getButtonText(), juce::String::fromUTF8 (english ? c.english : c.spanish));
        EXPECT_EQ (m.searchBox.getTextToShowWhenEmpty(),
                   english ? "Search by name or manufacturer" : juce::String::fromUTF8 ("Buscar por nombre o fabricante"));
        EXPECT_EQ (m.closeButton.getTooltip(), english ? "Closes the manager" : "Cierra el gestor");
        EXPECT_EQ (m.pluginRows->tooltip, juce::String::fromUTF8 (english
                                                                      ? "Double-click: loads the plugin into the chosen "
                                                                        "slot\nThe \xe2\x98\x85 adds or removes it as a favourite"
                                                                      : "Doble clic: carga el plugin en el hueco elegido\n"
                                                                        "La \xe2\x98\x85 lo marca o desmarca como favorito"));
        for (const auto& d : drawnTexts)
        {
            m.setPage (d.page);
            // Only the no-match case types a search; every other case clears it so the page's
            // usual text is drawn.
            m.searchBox.setText (juce::String (d.english) == "No plugin matches" ? "zzz" : "", juce::sendNotification);
            gui::pump (50);
            const auto text = juce::String::fromUTF8 (english ? d.english : d.spanish);
            EXPECT_TRUE (drawn (text)) << text;
        }
        m.searchBox.setText ({}, juce::sendNotification);
        gui::pump (50);
        m.setPage (ov::Manager::collectionPage);
        if (! english)
            gui::saveScreenshot (*frame, "manager/spanish-collection");

        // The texts of a failed load and of the intro, in the same language.
        m.targetBand = 0;
        m.createPlugin = [] (const juce::PluginDescription&) { return nullptr; };
        EXPECT_FALSE (m.loadRow (0));
        EXPECT_EQ (m.errorText, juce::String::fromUTF8 (english ? "This plugin could not be opened"
                                                                : "No se pudo abrir este plugin"));
        // With nothing known, the empty-collection text shows, and showIntro brings the intro text
        // in the same language.
        library.knownPlugins.clear();
        gui::pump (50);
        EXPECT_TRUE (drawn (english ? "The collection is empty: scan from the FINDER"
                                    : juce::String::fromUTF8 ("La colección está vacía: escanea desde el BUSCADOR")));
        m.showIntro();
        EXPECT_TRUE (drawn (english ? "To get started, open the plugin finder to scan the plugins on your system"
                                    : "Para empezar, abre el buscador para escanear los plugins de tu sistema"));
        // Clearing emptied the list, so it is refilled and the manager reopened for the next
        // language.
        library.knownPlugins.addType (gui::listedPlugin ("Alpha"));
        library.knownPlugins.addType (gui::listedPlugin ("Beta"));
        e.openManager (0, 7);
    }
}

TEST_F (Manager, FoldersAreRemovedAndResetAndTheListFileFollows)
{
    // b has a trailing separator so the rows can be shown without it. storedPaths reads the list
    // file back through a fresh Library.
    const auto a = home.home().getChildFile ("a"), b = home.home().getChildFile ("b");
    library.searchPaths["VST3"] = a.getFullPathName() + ";" + b.getFullPathName() + "/";
    const auto storedPaths = [this] { return ov::Library (library.listFile).getSearchPath ("VST3").toString(); };

    open();
    auto& m = manager();
    gui::click (m.openFinderButton);
    EXPECT_EQ (rowTexts (*m.folderRows), (juce::StringArray { a.getFullPathName(), b.getFullPathName() }))
        << "shown without the trailing separator";

    // Nothing chosen: REMOVE does nothing, and a cancelled chooser adds nothing.
    gui::click (m.removeFolderButton);
    juce::FileChooser cancelled ("never shown");
    m.addChosenFolder (cancelled);
    EXPECT_FALSE (library.listFile.exists());

    gui::click (m.folderList, rowPoint (0, 100));
    gui::click (m.removeFolderButton);
    EXPECT_EQ (rowTexts (*m.folderRows), juce::StringArray { b.getFullPathName() });
    // The list file now holds only b.
    EXPECT_EQ (juce::File (storedPaths()), b);

    // The last folder goes too: an empty list, and a scan searches nothing (the gain in b stays
    // unfound) and still ends at full progress.
    copy (test::fixtures::gain(), b);
    gui::click (m.folderList, rowPoint (0, 100));
    gui::click (m.removeFolderButton);
    EXPECT_EQ (m.folderRows->getNumRows(), 0);
    // After the last folder is removed, the file keeps an empty PATHS value rather than none, and
    // a reread gives zero paths.
    EXPECT_EQ (storedPathsValue (library.listFile), std::optional<juce::String> (""));
    EXPECT_EQ (ov::Library (library.listFile).getSearchPath ("VST3").getNumPaths(), 0);
    gui::saveScreenshot (*frame, "finder/no-folders");
    // With no folders the scan still ends, finds nothing, and sets progress to 1.0.
    gui::click (m.scanButton);
    ASSERT_TRUE (waitForTheScanToEnd (20000 * ORVANTEL_TEST_SLOWNESS));
    gui::pump (100);
    EXPECT_EQ (library.knownPlugins.getNumTypes(), 0);
    EXPECT_EQ (m.progressValue, 1.0);
    EXPECT_TRUE (m.scanButton.isVisible());

    // UPDATE forgets the stored folders: no PATHS in the file, the defaults are back.
    gui::click (m.defaultFoldersButton);
    // UPDATE removes the PATHS entry, so a fresh Library falls back to the format's defaults and
    // the in-memory search paths are emptied.
    const auto defaults = library.findFormat ("VST3")->getDefaultLocationsToSearch();
    EXPECT_EQ (m.folderRows->getNumRows(), defaults.getNumPaths());
    EXPECT_EQ (storedPaths(), defaults.toString());
    EXPECT_EQ (storedPathsValue (library.listFile), std::nullopt);
    EXPECT_TRUE (library.searchPaths.empty());
}

TEST_F (Manager, AFreshHomeShowsTheDefaultFoldersAndAddAppendsAFolderOnce)
{
    // With no stored or set path, the finder shows the format's defaults.
    library.searchPaths.clear();
    open();
    auto& m = manager();
    gui::click (m.openFinderButton);
    // Rows show the home folder expanded and drop trailing separators.
    const juce::StringArray defaults { home.home().getChildFile (".vst3").getFullPathName(), "/usr/lib/vst3",
                                       "/usr/local/lib/vst3" };
    EXPECT_EQ (rowTexts (*m.folderRows), defaults);
    EXPECT_EQ (storedPathsValue (library.listFile), std::nullopt);
    for (const auto& row : defaults)
        EXPECT_TRUE (drawn (row)) << row;
    gui::saveScreenshot (*frame, "finder/idle-default-folders");

    // The folder rows have no star and a double-click does nothing.
    EXPECT_EQ (m.folderRows->isStarred, nullptr);
    gui::doubleClick (m.folderList, rowPoint (1, 10));
    gui::pump (50);
    EXPECT_EQ (rowTexts (*m.folderRows), defaults);
    EXPECT_EQ (storedPathsValue (library.listFile), std::nullopt);

    const auto mine = home.home().getChildFile ("mine");
    const auto semicolon = home.home().getChildFile ("a;b");
    struct Case
    {
        const char* what;
        juce::File chosen;
        juce::StringArray rows;
        juce::String stored;
    };
    // A folder already in the defaults (written with a tilde, in full, or with a trailing slash)
    // adds no row, but the defaults are still written. A folder whose name holds a semicolon is
    // stored in quotes, since the semicolon separates paths.
    const Case cases[] {
        { "a new folder", mine, juce::StringArray { defaults[0], defaults[1], defaults[2], mine.getFullPathName() },
          juce::String (defaultFolders) + ";" + mine.getFullPathName() },
        { "the home folder's, as the default names it", juce::File ("~/.vst3"), defaults, defaultFolders },
        { "the home folder's, in full", home.home().getChildFile (".vst3"), defaults, defaultFolders },
        { "a listed folder with a trailing slash", juce::File ("/usr/lib/vst3/"), defaults, defaultFolders },
        { "a folder with a semicolon in its name", semicolon,
          juce::StringArray { defaults[0], defaults[1], defaults[2], semicolon.getFullPathName() },
          juce::String (defaultFolders) + ";\"" + semicolon.getFullPathName() + "\"" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from the defaults with no list file, and refresh makes the rows show
        // that reset.
        library.resetSearchPath ("VST3");
        ASSERT_TRUE (library.listFile.deleteFile());
        m.refresh();
        // Replacing launchFolderChooser skips the dialog and passes the chosen folder straight to
        // addFolder.
        m.launchFolderChooser = [&] { m.addFolder (c.chosen); };
        gui::click (m.addFolderButton);
        EXPECT_EQ (rowTexts (*m.folderRows), c.rows);
        EXPECT_EQ (storedPathsValue (library.listFile), std::optional<juce::String> (c.stored)) << "stored also when nothing was added";
        const auto reread = ov::Library (library.listFile).getSearchPath ("VST3");
        // A reread gives as many paths as rows, with the same last path.
        EXPECT_EQ (reread.getNumPaths(), c.rows.size());
        EXPECT_EQ (reread[reread.getNumPaths() - 1].getFullPathName(), c.rows[c.rows.size() - 1]);
        if (c.chosen == mine)
        {
            EXPECT_TRUE (drawn (mine.getFullPathName()));
            gui::saveScreenshot (*frame, "finder/after-add");
        }
    }

    // Nothing chosen (the dialog cancelled): the list file keeps its bytes.
    juce::MemoryBlock before;
    ASSERT_TRUE (library.listFile.loadFileAsData (before));
    const auto rowsBefore = rowTexts (*m.folderRows);
    // An empty File stands for a cancelled dialog, and addFolder then writes nothing.
    m.launchFolderChooser = [&] { m.addFolder (juce::File()); };
    gui::click (m.addFolderButton);
    juce::MemoryBlock after;
    ASSERT_TRUE (library.listFile.loadFileAsData (after));
    EXPECT_EQ (before, after);
    EXPECT_EQ (rowTexts (*m.folderRows), rowsBefore);
}

TEST_F (Manager, TheFormatRowOffersVst3AndRefreshesOnAChange)
{
    open();
    auto& m = manager();
    gui::click (m.openFinderButton);
    // The box offers one format, with item ID 1, selected.
    ASSERT_EQ (m.formatBox.getNumItems(), 1);
    EXPECT_EQ (m.formatBox.getItemText (0), "VST3");
    EXPECT_EQ (m.formatBox.getItemId (0), 1);
    EXPECT_EQ (m.formatBox.getSelectedId(), 1);
    EXPECT_EQ (m.formatBox.getText(), "VST3");
    EXPECT_TRUE (drawn ("VST3"));

    // A change of the box refreshes (the scan caption is rebuilt in the language now set); with
    // nothing selected the one format still applies.
    language.setEnglish (false);
    // ID 0 clears the selection. The synchronous notification makes the refresh run before the
    // checks below.
    m.formatBox.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (m.scanButton.getButtonText(), "ESCANEAR PLUGINS VST3");
    EXPECT_EQ (m.selectedFormatName(), "VST3");
    EXPECT_EQ (m.selectedFormatLabel(), "VST3");
    EXPECT_EQ (rowTexts (*m.folderRows), juce::StringArray { plugins.getFullPathName() });
}

TEST_F (Manager, FinderTooltipsInBothLanguages)
{
    open();
    auto& m = manager();
    gui::click (m.openFinderButton);

    struct Case
    {
        const char* what;
        std::function<juce::String()> tooltip;
        const char* english;
        const char* spanish;
    };
    const Case cases[] {
        { "format", [&] { return m.formatBox.getTooltip(); }, "Plugin format to scan", "Formato de plugin que se escanea" },
        { "UPDATE", [&] { return m.defaultFoldersButton.getTooltip(); },
          "Goes back to the system's standard folders for this format",
          "Vuelve a las carpetas estándar del sistema para este formato" },
        { "ADD", [&] { return m.addFolderButton.getTooltip(); }, "Adds a folder to the search",
          "Añade una carpeta a la búsqueda" },
        { "REMOVE", [&] { return m.removeFolderButton.getTooltip(); }, "Removes the chosen folder from the search",
          "Quita de la búsqueda la carpeta elegida" },
        { "RETRY", [&] { return m.retryButton.getTooltip(); },
          "Takes the chosen file off the blacklist: the next scan tries it again",
          "Saca el archivo elegido de la lista negra: el próximo escaneo lo prueba otra vez" },
        { "SCAN", [&] { return m.scanButton.getTooltip(); },
          "Looks for plugins in the listed folders, in a separate program: if one fails, the DAW never notices\n"
          "It only scans when you ask",
          "Busca plugins en las carpetas de la lista, en un programa aparte: si uno falla, el DAW no se entera\n"
          "Solo se escanea cuando lo pides" },
        { "ABORT", [&] { return m.abortButton.getTooltip(); }, "Stops the scan; what was already found is kept",
          "Detiene el escaneo; lo ya encontrado se conserva" },
        { "progress", [&] { return m.progressBar.getTooltip(); }, "Scan progress", "Avance del escaneo" },
        { "folder rows", [&] { return m.folderRows->getTooltipForRow (0); },
          "Folders that get scanned; choose one and press REMOVE", "Carpetas que se escanean; elige una y pulsa QUITAR" },
        { "blacklist rows", [&] { return m.blacklistRows->getTooltipForRow (0); },
          "Files that failed to scan and aren't tried again; double-click or RETRY takes them off the list",
          "Archivos que fallaron al escanear y no se vuelven a probar; doble clic o REINTENTAR los saca de la lista" },
    };
    for (const bool english : { false, true })
    {
        language.setEnglish (english);
        // Tooltips are rebuilt by updateTexts in the language just set.
        frame->editor().updateTexts();
        for (const auto& c : cases)
            EXPECT_EQ (c.tooltip(), juce::String::fromUTF8 (english ? c.english : c.spanish))
                << c.what << (english ? " (English)" : " (Spanish)");
    }

    // A row's tip shows as the pointer rests on the folder list.
    gui::move (m.folderList, rowPoint (0, 100));
    ASSERT_TRUE (gui::pumpUntil ([] { return gui::findShownTooltip() != nullptr; }));
    auto* underMouse = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    ASSERT_NE (underMouse, nullptr);
    EXPECT_EQ (gui::findShownTooltip()->getTipFor (*underMouse), "Folders that get scanned; choose one and press REMOVE");
    gui::saveScreenshot (gui::screenSnapshot (frame->getScreenBounds()), "finder/folder-tip");
}

// Only a forward slash divides the path. A backslash stays in the name, a path without slashes is
// shown whole, a trailing slash is dropped before the last part is taken, and an empty identifier
// stays empty.
TEST (ManagerStatus, NamesTheProbedFileAsThisSystemWritesPaths)
{
    struct Case
    {
        const char* identifier;
        const char* shown;
    };
    const Case cases[] {
        { "/usr/lib/vst3/ZamComp.vst3", "ZamComp.vst3" },
        { "/tmp/plugins/Odd\\Name.vst3", "Odd\\Name.vst3" }, // a backslash is part of the name
        { "/tmp/plugins/Folder/", "Folder" },
        { "C:\\Plugins\\Gain.vst3", "C:\\Plugins\\Gain.vst3" }, // no path here: shown as it is
        { "plugins/Gain.vst3", "Gain.vst3" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ov::Manager::statusFileName (c.identifier), c.shown) << c.identifier;
}

TEST_F (Manager, WhileAFileIsProbedTheStatusNamesItAndAnAddedFolderWaitsForTheNextScan)
{
    if (test::forkedScannersMayHang)
        GTEST_SKIP() << "every scanner of the scan must start (see forkedScannersMayHang)";
    const auto hang = copy (test::fixtures::hang(), plugins);
    const auto later = home.home().getChildFile ("later");
    copy (test::fixtures::gain(), later);
    // Twice the hang time-out keeps the scan on the hanging file long enough for both languages to
    // be checked.
    library.scanTimeoutMs = 2 * test::hangTimeoutMs; // time to look while it hangs
    open();
    auto& m = manager();
    gui::click (m.openFinderButton);
    gui::click (m.scanButton);
    ASSERT_TRUE (gui::pumpUntil ([&] { return library.nowScanning() == hang; }));
    gui::pump (50);
    ASSERT_TRUE (library.isScanning());
    EXPECT_FALSE (m.formatBox.isEnabled());
    EXPECT_FALSE (m.defaultFoldersButton.isEnabled());

    struct Language
    {
        bool english;
        const char* status;
        const char* abort;
        const char* screenshot;
    };
    for (const auto& shown : { Language { true, "Scanning VST3 plugins\xe2\x80\xa6", "ABORT", "finder/scanning" },
                               Language { false, "Escaneando plugins VST3\xe2\x80\xa6", "ABORTAR",
                                          "finder/scanning-spanish" } })
    {
        SCOPED_TRACE (shown.english ? "English" : "Spanish");
        language.setEnglish (shown.english);
        frame->editor().updateTexts();
        const auto texts = gui::textsOf (m);
        const auto* status = gui::findText (texts, juce::String::fromUTF8 (shown.status));
        ASSERT_NE (status, nullptr);
        EXPECT_TRUE (status->bold);
        EXPECT_FLOAT_EQ (status->height, 13.0f);
        EXPECT_EQ (gui::hex (status->colour), gui::hex (ui::Palette::texto));
        // The status area is 44 high: the status line is in its top 22 and the file name in the
        // rest.
        EXPECT_TRUE (m.statusBounds.withHeight (22).toFloat().contains (status->bounds.getCentre()));

        const auto* name = gui::findText (texts, "OrvantelHang.vst3");
        ASSERT_NE (name, nullptr) << "exactly the file's name";
        EXPECT_FALSE (name->bold);
        EXPECT_FLOAT_EQ (name->height, 11.0f);
        EXPECT_EQ (name->typeface, juce::Font::getDefaultMonospacedFontName());
        EXPECT_EQ (gui::hex (name->colour), gui::hex (ui::Palette::rotulos));
        EXPECT_TRUE (m.statusBounds.withTrimmedTop (22).toFloat().contains (name->bounds.getCentre()));
        // Only the status line and the file name may be drawn inside the status area.
        for (const auto& text : texts)
        {
            if (m.statusBounds.toFloat().contains (text.bounds.getCentre()))
            {
                EXPECT_TRUE (&text == status || &text == name) << text.text;
            }
        }

        const auto* abort = gui::findText (texts, shown.abort);
        ASSERT_NE (abort, nullptr);
        // Alpha is forced to full before comparing, because the look draws the caption at a lower
        // alpha.
        EXPECT_EQ (gui::hex (abort->colour.withAlpha ((juce::uint8) 0xff)), gui::hex (ui::Palette::warning))
            << "the caption's colour (at the look's resting alpha)";
        gui::saveScreenshot (*frame, shown.screenshot);
    }
    language.setEnglish (true);
    frame->editor().updateTexts();

    // ADD works during the scan and is stored; the running scan keeps its folders.
    m.launchFolderChooser = [&] { m.addFolder (later); };
    gui::click (m.addFolderButton);
    EXPECT_EQ (rowTexts (*m.folderRows), (juce::StringArray { plugins.getFullPathName(), later.getFullPathName() }));
    EXPECT_EQ (storedPathsValue (library.listFile),
               std::optional<juce::String> (plugins.getFullPathName() + ";" + later.getFullPathName()));
    // Looked at: the hanging scanner ends, as if it had crashed, and its file fails.
    for (const auto pid : test::childProcesses())
        kill (pid, SIGKILL);
    ASSERT_TRUE (waitForTheScanToEnd (test::hangTimeoutMs));
    gui::pump (100);
    // The running scan kept its folders, so the gain in the added folder is not found, and the
    // killed hang is blacklisted.
    EXPECT_EQ (library.knownPlugins.getNumTypes(), 0) << "the added folder waits for the next scan";
    EXPECT_EQ (rowTexts (*m.blacklistRows), juce::StringArray { hang });
    EXPECT_TRUE (m.formatBox.isEnabled());
    EXPECT_TRUE (m.defaultFoldersButton.isEnabled());
}

TEST_F (Manager, AddOpensTheFolderDialogWhichGoesWithTheWindow)
{
    open();
    auto& m = manager();
    gui::click (m.openFinderButton);

    // Cancelled in English: nothing stored. Left open in Spanish while the window closes: the
    // dialog goes with it and nothing is called back.
    for (const bool english : { true, false })
    {
        SCOPED_TRACE (english ? "English" : "Spanish");
        language.setEnglish (english);
        frame->editor().updateTexts();
        // A real ADD opens a modal chooser dialog named in the current language; while it is open
        // the chooser's result is still an empty File.
        gui::click (m.addFolderButton);
        ASSERT_TRUE (gui::pumpUntil ([] { return findFolderDialog() != nullptr && findFolderDialog()->isShowing(); }));
        auto* dialog = findFolderDialog();
        EXPECT_EQ (dialog->getName(), english ? "Plugin folder" : "Carpeta de plugins");
        EXPECT_TRUE (dialog->isCurrentlyModal());
        ASSERT_NE (m.folderChooser, nullptr);
        EXPECT_EQ (m.folderChooser->getResult(), juce::File());
        gui::pump (300);
        if (english)
        {
            gui::saveScreenshot (*dialog, "finder/folder-dialog");
            // Cancelling every modal component dismisses the dialog as Cancel would.
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            ASSERT_TRUE (gui::pumpUntil ([] { return findFolderDialog() == nullptr; }));
            EXPECT_NE (m.folderChooser, nullptr) << "kept until the next ADD";
            EXPECT_FALSE (library.listFile.exists());
            EXPECT_EQ (rowTexts (*m.folderRows), juce::StringArray { plugins.getFullPathName() });
        }
    }

    // Closing the window while the Spanish dialog is open takes the dialog with it. No modal
    // component is left and no folder is stored.
    frame->close();
    gui::pump (200);
    EXPECT_EQ (findFolderDialog(), nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_FALSE (library.listFile.exists());
}

//==============================================================================
// The manager and the band count: the band it was opened for may leave play (automation, a
// preset) while it is open.
namespace
{
// Builds on ColumnsTest, whose open, slot, nameOf, record, setBands and editor helpers are used
// here.
struct ManagerBands : gui::ColumnsTest
{
    // Known besides the fixture's "Listed": the gain, which loads.
    ManagerBands() { processor.library->knownPlugins.addType (test::describe (test::fixtures::gain())); }

    // Opens the window at a band count and the manager for a band's first slot with the mouse,
    // as a click on the empty slot does.
    ov::Manager& openFor (int band, int numBands)
    {
        // Opens at the given band count and waits for the band host to follow. A click on the
        // band's first empty slot then opens the manager for it.
        auto& e = open (0, numBands);
        EXPECT_TRUE (gui::pumpUntil ([&] { return processor.host.numBands == numBands; }));
        gui::click (slot (band, 0), nameOf (slot (band, 0)));
        EXPECT_TRUE (gui::pumpUntil ([&] { return e.manager.isVisible(); }));
        EXPECT_EQ (e.manager.targetBand, band);
        return e.manager;
    }

    // The gain's row in the plug-in list, -1 when it is not listed.
    int gainRow()
    {
        // The index in items is the row index in the plug-in list.
        const auto& items = editor().manager.items;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].name == "OrvantelGain")
                return (int) i;
        return -1;
    }

    // The heading above the plug-in list, as drawn.
    juce::String heading()
    {
        // The heading is the first text drawn at least 48 below the panel's top and ending above
        // the search box.
        auto& m = editor().manager;
        for (const auto& text : gui::textsOf (m))
            if (text.bounds.getY() >= (float) m.panelBounds.getY() + 48 && text.bounds.getBottom() <= (float) m.searchBox.getY())
                return text.text;
        return {};
    }

    // Every slot that holds something (a plug-in or a name), as "band.slot" entries.
    juce::String filledSlots()
    {
        juce::StringArray filled;
        // Walks every slot band, not only those in play, so a load into the wrong band shows up
        // too; e.g. "3.0".
        for (int band = 0; band < ov::Host::numSlotBands; ++band)
            for (int index = 0; index < ov::Host::slotsPerBand; ++index)
                if (record (band, index).instance != nullptr || record (band, index).description.name.isNotEmpty())
                    filled.add (juce::String (band) + "." + juce::String (index));
        return filled.joinIntoString (" ");
    }

    // Only slots that hold a name are removed, which readies each case.
    void emptyAllSlots()
    {
        for (int band = 0; band < ov::Host::numSlotBands; ++band)
            for (int index = 0; index < ov::Host::slotsPerBand; ++index)
                if (record (band, index).description.name.isNotEmpty())
                    processor.host.removeSlot (band, index);
    }
};

// The slot is shown one-based: index 0 gives "slot 1".
juce::String loadHeading (int band, int numBands, int index)
{
    return "Double-click to load into " + getBandName (band, numBands) + " " + middleDot + " slot "
           + juce::String (index + 1);
}
}

// The band count changes under an open manager: the window's refresh closes one whose band has
// gone, which then takes no double-click; one for a band still in play, or without a band (the
// intro), stays and loads as before.
TEST_F (ManagerBands, TheWindowClosesAManagerWhoseBandLeftPlay)
{
    struct Case
    {
        const char* what;
        int band; // -1: the intro, opened by the window because nothing is known
        int from, to;
        bool staysOpen;
    };
    // The band leaves play when its index is at least the new count: band 3 with 3 bands goes,
    // band 1 with 3 stays, band 2 grows from 3 to 5 and stays.
    const Case cases[] {
        { "band 4 of 4, 3 bands", 3, 4, 3, false },
        { "band 5 of 5, 4 bands", 4, 5, 4, false },
        { "band 3 of 5, 2 bands", 2, 5, 2, false },
        { "band 2 of 4, 3 bands", 1, 4, 3, true },
        { "band 1 of 5, 2 bands", 0, 5, 2, true },
        { "band 3 of 3, 5 bands", 2, 3, 5, true },
        { "the intro, 4 to 3 bands", -1, 4, 3, true },
    };
    const auto known = processor.library->knownPlugins.getTypes();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts with no filled slot. Only the band cases restore the known list; the
        // intro case leaves it empty so the window opens the intro.
        emptyAllSlots();
        processor.library->knownPlugins.clear();
        if (c.band >= 0)
            for (const auto& description : known)
                processor.library->knownPlugins.addType (description);

        auto& m = c.band >= 0 ? openFor (c.band, c.from) : open (0, c.from).manager;
        auto& e = editor();
        ASSERT_TRUE (m.isVisible());
        ASSERT_EQ (m.targetBand, c.band);
        if (c.band >= 0)
        {
            EXPECT_EQ (heading(), loadHeading (c.band, c.from, 0));
            if (c.band == 3)
                gui::saveScreenshot (*frame, "manager/band-4-open");
        }
        else
        {
            EXPECT_EQ (m.page, ov::Manager::introPage);
        }

        // As automation sets it: the parameter, from the host's side.
        setBands (c.to);
        ASSERT_TRUE (gui::pumpUntil ([&] { return e.shownBands == c.to && processor.host.numBands == c.to; }));
        ASSERT_TRUE (test::pumpTimerTicks (OrvantelEditor::timerIntervalMs, 3));
        EXPECT_EQ (m.isVisible(), c.staysOpen);
        if (c.band == 3)
            gui::saveScreenshot (*frame, "manager/band-4-gone");
        if (c.band < 0)
        {
            EXPECT_EQ (m.page, ov::Manager::introPage);
            EXPECT_EQ (m.targetBand, -1);
            continue;
        }

        // A double-click where the gain's row is (or was).
        const int row = gainRow();
        ASSERT_GE (row, 0);
        if (c.staysOpen)
        {
            EXPECT_EQ (m.targetBand, c.band);
            // The heading now uses the new band count.
            EXPECT_EQ (heading(), loadHeading (c.band, c.to, 0)) << "named as the window names it now";
            gui::doubleClick (m.pluginList, Manager::rowPoint (row, 100));
            EXPECT_FALSE (m.isVisible());
            EXPECT_EQ (filledSlots(), juce::String (c.band) + ".0");
            EXPECT_NE (record (c.band, 0).instance, nullptr);
        }
        else
        {
            // The closed manager has no target, so the double-click loads nothing anywhere and
            // sets no error.
            EXPECT_EQ (m.targetBand, -1);
            gui::doubleClick (m.pluginList, Manager::rowPoint (row, 100));
            gui::pump (100);
            EXPECT_FALSE (m.isVisible());
            EXPECT_EQ (filledSlots(), juce::String()) << "nothing anywhere";
            EXPECT_TRUE (m.errorText.isEmpty());
        }
    }
}

// A double-click that comes before the window's refresh, with the band count already changed,
// or changed while the plug-in is created: the target's band must be in play both by the
// parameter the window shows and by the band host, which follows it a moment later. Nothing is
// installed and the manager closes; meanwhile its heading names no band.
TEST_F (ManagerBands, ALoadForABandOutOfPlayInstallsNothing)
{
    struct Case
    {
        const char* what;
        std::function<void()> beforeTheLoad;
        bool duringTheCreation;
    };
    // Makes the band host catch up with the parameter at once, rather than a moment later.
    const auto hostFollows = [this] { processor.handleUpdateNowIfNeeded(); };
    const Case cases[] {
        { "the parameter at 3, the band host still at 4", [this] { setBands (3); }, false },
        { "both at 3", [&] { setBands (3); hostFollows(); }, false },
        { "the parameter back at 4, the band host still at 3",
          [&] {
              setBands (3);
              hostFollows();
              setBands (4);
          },
          false },
        { "the parameter at 3 while the plug-in is created", [this] { setBands (3); }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        emptyAllSlots();
        auto& m = openFor (3, 4);
        const int row = gainRow();
        ASSERT_GE (row, 0);

        if (c.duringTheCreation)
        {
            // Wraps the real createPlugin so the band change lands after the instance is made but
            // before it is installed.
            m.createPlugin = [&c, create = m.createPlugin] (const juce::PluginDescription& description) {
                auto instance = create (description);
                c.beforeTheLoad();
                return instance;
            };
        }
        else
        {
            c.beforeTheLoad();
            // Once the parameter changes, the heading names no band even before the window's
            // refresh.
            EXPECT_EQ (heading(), "Plugins found on this system") << "no other band's name";
        }

        // loadRow fails, closes the manager, clears its target and shows no error, and no slot
        // anywhere is filled.
        EXPECT_FALSE (m.loadRow (row));
        EXPECT_FALSE (m.isVisible());
        EXPECT_EQ (m.targetBand, -1);
        EXPECT_TRUE (m.errorText.isEmpty());
        EXPECT_EQ (filledSlots(), juce::String()) << "nothing anywhere";
    }
}
