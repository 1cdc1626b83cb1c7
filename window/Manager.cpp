/*
 * An overlay that picks a plug-in for one band slot and manages plug-in scanning. openFor records
 * the target band and slot and chooses a page. setPage shows the overlay and calls refresh, which
 * rebuilds the filtered, name-sorted items from the library's known plug-ins and lays everything
 * out again. Three Rows models feed the plug-in, folder and blacklist lists through callbacks into
 * this Manager. Library change notifications call refresh, except the first one after a star
 * toggle, which only repaints. A double-click creates the plug-in through createPlugin, installs
 * it in the host and closes the overlay.
 */
#include "window/Manager.h"
#include "engine/AppSettings.h"
#include "hosting/Host.h"
#include "hosting/Library.h"
#include "look/Drawing.h"
#include "look/Palette.h"
#include "window/BandNames.h"

#include <algorithm>

namespace ov
{
namespace
{
// Panel sizes in pixels. The intro page uses the smaller panel and every other page the larger
// one; resized centres whichever applies.
constexpr int introPanelWidth = 520, introPanelHeight = 200;
constexpr int panelWidth = 760, panelHeight = 500;
constexpr int margin = 16;
constexpr int rowHeight = 24;
// Radio group shared by the three tabs, so that only one stays toggled.
constexpr int tabsRadioGroup = 7;
constexpr juce::uint8 backdropAlpha = 0xd1;

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
}

// Only one format is offered. selectedFormatName and selectedFormatLabel clamp the combo's index
// into this array.
const Manager::ScanFormat Manager::scanFormats[1] = { { "VST3", "VST3" } };

//==============================================================================
int Manager::Rows::getNumRows()
{
    // A list with no numRows callback shows no rows.
    return numRows != nullptr ? numRows() : 0;
}

void Manager::Rows::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    using ui::Palette;
    // The ListBox may ask for rows beyond getNumRows, so those are skipped before any text is
    // fetched.
    if (row < 0 || row >= getNumRows())
        return;

    if (selected)
    {
        g.setColour (Palette::panel);
        g.fillRect (0, 0, width, height);
    }

    // Without a rowText callback both texts are empty, so only the selection fill and the star are
    // drawn.
    const auto [main, side] = rowText != nullptr ? rowText (row) : std::pair<juce::String, juce::String>();
    // The star column exists only for lists given isStarred. Text starts at 30 pixels with the
    // column and at 8 without it.
    const bool starred = isStarred != nullptr;
    const int left = starred ? 30 : 8;

    if (starred)
    {
        juce::Path star;
        star.addStar ({ 17.0f, (float) height * 0.5f }, 5, 3.4f, 7.5f, 0.0f);
        if (isStarred (row))
        {
            g.setColour (Palette::acento);
            g.fillPath (star);
        }
        else
        {
            g.setColour (Palette::rotulos);
            g.strokePath (star, juce::PathStrokeType (1.0f));
        }
    }

    // With side text, the name takes the left three fifths and the side text the rest,
    // right-aligned. In a 600-pixel row the name ends at 360.
    const int nameRight = side.isNotEmpty() ? width * 3 / 5 : width;
    g.setColour (selected ? Palette::acento : Palette::texto);
    g.setFont (makeBoldFont (12.0f));
    g.drawText (main, left, 0, nameRight - left - 8, height, juce::Justification::centredLeft, true);

    g.setColour (Palette::rotulos);
    g.setFont (juce::Font (12.0f));
    g.drawText (side, nameRight, 0, width - nameRight - 8, height, juce::Justification::centredRight, true);
}

void Manager::Rows::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    // A click counts as a star click only inside the star column of a starred list, on a real row,
    // with a handler set. Any other click only selects the row.
    if (isStarred != nullptr && event.x < starColumnWidth && row >= 0 && row < getNumRows() && onStarClick != nullptr)
        onStarClick (row);
}

void Manager::Rows::listBoxItemDoubleClicked (int row, const juce::MouseEvent& event)
{
    // A double-click in the star column is ignored, so clicking a star twice quickly does not also
    // load the plug-in.
    if (onDoubleClick == nullptr || (isStarred != nullptr && event.x < starColumnWidth))
        return;
    onDoubleClick (row);
}

// Every row of a list shares the one tooltip that setTexts stores on its Rows.
juce::String Manager::Rows::getTooltipForRow (int)
{
    return tooltip;
}

//==============================================================================
Manager::Manager (Library& lib, Host& bandHost) : library (lib), host (bandHost)
{
    // The constructor must run with the message manager locked, because it creates components and
    // registers a change listener.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    createPlugin = [this] (const juce::PluginDescription& description) { return library.createInstance (description); };
    launchFolderChooser = [this] { openFolderChooser(); };
    shownBandCount = [this] { return host.numBands; };
    // Hidden until openFor or setPage shows it.
    setVisible (false);

    pluginRows = std::make_unique<Rows>();
    pluginRows->numRows = [this] { return (int) items.size(); };
    pluginRows->rowText = [this] (int row) {
        // Rows index items, the filtered and sorted copy built by refresh, so row numbers match
        // what is on screen.
        const auto& description = items[(size_t) row];
        return std::make_pair (description.name, description.manufacturerName + utf8 ("  \xc2\xb7  ")
                                                     + description.pluginFormatName);
    };
    pluginRows->onDoubleClick = [this] (int row) { loadRow (row); };
    pluginRows->isStarred = [this] (int row) { return library.isFavourite (items[(size_t) row]); };
    pluginRows->onStarClick = [this] (int row) { toggleFavourite (row); };

    folderRows = std::make_unique<Rows>();
    // Folder rows read the library's search path for the selected format on every call, so they
    // follow the library without keeping a copy.
    folderRows->numRows = [this] { return library.getSearchPath (selectedFormatName()).getNumPaths(); };
    folderRows->rowText = [this] (int row) { return std::make_pair (library.getSearchPath (selectedFormatName())[row].getFullPathName(), juce::String()); };

    blacklistRows = std::make_unique<Rows>();
    // The blacklist is read from the library on each call. It has no star column, and a
    // double-click retries the file.
    blacklistRows->numRows = [this] { return library.knownPlugins.getBlacklistedFiles().size(); };
    blacklistRows->rowText = [this] (int row) {
        return std::make_pair (library.knownPlugins.getBlacklistedFiles()[row], juce::String());
    };
    blacklistRows->onDoubleClick = [this] (int row) { retryRow (row); };

    // Each list gets its model, row height and a transparent outline, and starts hidden; resized
    // decides which lists show.
    const std::pair<juce::ListBox*, Rows*> lists[] = { { &pluginList, pluginRows.get() },
                                                       { &folderList, folderRows.get() },
                                                       { &blacklistList, blacklistRows.get() } };
    for (const auto& [list, rows] : lists)
    {
        list->setModel (rows);
        list->setRowHeight (rowHeight);
        list->setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
        addChildComponent (list);
    }

    // Typing filters the list at once. refresh trims the text and matches it, ignoring case,
    // against name and manufacturer.
    searchBox.onTextChange = [this] { refresh(); };
    searchBox.setFont (juce::Font (13.0f));

    formatBox.addItem (scanFormats[0].label, 1);
    formatBox.setSelectedItemIndex (0, juce::dontSendNotification);
    formatBox.onChange = [this] { refresh(); };

    const std::pair<juce::TextButton*, int> tabs[] = { { &favouritesTab, favouritesPage },
                                                       { &collectionTab, collectionPage },
                                                       { &finderTab, finderPage } };
    for (const auto& [tab, tabPage] : tabs)
    {
        tab->setClickingTogglesState (true);
        tab->setRadioGroupId (tabsRadioGroup);
        // Each tab captures its own page number. The click goes through setPage, which also sets
        // all three toggle states.
        tab->onClick = [this, p = tabPage] { setPage (p); };
    }

    closeButton.setButtonText (utf8 ("\xc3\x97"));
    closeButton.onClick = [this] { close(); };
    openFinderButton.onClick = [this] { setPage (finderPage); };
    defaultFoldersButton.onClick = [this] {
        library.resetSearchPath (selectedFormatName());
        refresh();
    };
    addFolderButton.onClick = [this] { launchFolderChooser(); };
    removeFolderButton.onClick = [this] { removeSelectedFolder(); };
    // With nothing selected, getSelectedRow gives -1, which retryRow's range check turns away.
    retryButton.onClick = [this] { retryRow (blacklistList.getSelectedRow()); };
    scanButton.onClick = [this] { library.startScan (selectedFormatName()); };
    // Abort only finishes a scan that is running. The refresh that follows lays out again, and
    // resized shows the scan button once isScanning is false.
    abortButton.onClick = [this] {
        if (library.isScanning())
            library.finishScan();
        refresh();
    };

    // Stores the warning colour as a hex string under the button's "colour" property.
    abortButton.getProperties().set ("colour", juce::String::toHexString ((int) ui::Palette::warning.getARGB()));

    // Every control starts hidden; resized sets visibility per page.
    for (auto* c : std::initializer_list<juce::Component*> { &searchBox, &formatBox, &favouritesTab, &collectionTab,
                                                             &finderTab, &closeButton, &openFinderButton,
                                                             &defaultFoldersButton, &addFolderButton,
                                                             &removeFolderButton, &retryButton, &scanButton,
                                                             &abortButton, &progressBar })
        addChildComponent (c);

    // setTexts ends with refresh, so items and layout are filled in before the first show.
    setListColours();
    setTexts();
    // Registered only after every member the callback touches is set up; the destructor removes
    // it.
    library.addChangeListener (this);
}

Manager::~Manager()
{
    // Removing the listener here stops the library from calling back into a Manager that is gone.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    library.removeChangeListener (this);
}

// Runs from the constructor and again on every look-and-feel change, so these colours are applied
// again each time.
void Manager::setListColours()
{
    for (auto* list : { &pluginList, &folderList, &blacklistList })
        list->setColour (juce::ListBox::backgroundColourId, ui::Palette::placa);
    progressBar.setColour (juce::ProgressBar::backgroundColourId, ui::Palette::placa);
    progressBar.setColour (juce::ProgressBar::foregroundColourId, ui::Palette::acento);
}

void Manager::lookAndFeelChanged()
{
    setListColours();
}

//==============================================================================
juce::String Manager::selectedFormatName() const
{
    // Clamped, so an index of -1 (nothing chosen) still reads entry 0.
    const int index = juce::jlimit (0, (int) std::size (scanFormats) - 1, formatBox.getSelectedItemIndex());
    return scanFormats[index].name;
}

juce::String Manager::selectedFormatLabel() const
{
    const int index = juce::jlimit (0, (int) std::size (scanFormats) - 1, formatBox.getSelectedItemIndex());
    return scanFormats[index].label;
}

//==============================================================================
void Manager::openFor (int band, int slot)
{
    targetBand = band;
    targetSlot = slot;
    errorText.clear();
    // Cleared without notification; setPage below runs the single refresh with the empty search.
    searchBox.setText ({}, juce::dontSendNotification);

    const auto known = library.knownPlugins.getTypes();
    const bool anyFavourite = std::any_of (known.begin(), known.end(),
                                           [this] (const auto& description) { return library.isFavourite (description); });

    // With no known plug-ins, the intro page asks for a scan. Otherwise favourites open if any
    // plug-in is a favourite, and the collection opens if none is.
    if (known.isEmpty())
        showIntro();
    else
        setPage (anyFavourite ? favouritesPage : collectionPage);
}

void Manager::showIntro()
{
    setPage (introPage);
}

void Manager::close()
{
    setVisible (false);
    // A targetBand of -1 means no target; loadRow refuses to load and followBandCount does
    // nothing.
    targetBand = -1;
}

bool Manager::isInPlay (int band) const
{
    // A band is in play only when it is non-negative and below both host.numBands and
    // shownBandCount().
    return band >= 0 && band < host.numBands && band < shownBandCount();
}

void Manager::followBandCount()
{
    // Closes when the chosen band is no longer in play, for example band 4 after the count drops
    // to 3.
    if (targetBand >= 0 && ! isInPlay (targetBand))
        close();
}

void Manager::setPage (int newPage)
{
    page = newPage;
    // The toggles are set without notification, so the tabs' onClick handlers do not call back
    // into setPage.
    favouritesTab.setToggleState (page == favouritesPage, juce::dontSendNotification);
    collectionTab.setToggleState (page == collectionPage, juce::dontSendNotification);
    finderTab.setToggleState (page == finderPage, juce::dontSendNotification);
    setVisible (true);
    // Passing false raises the overlay above its siblings without taking keyboard focus.
    toFront (false);
    refresh();
}

void Manager::refresh()
{
    // Rebuilt from scratch each time: the favourites page keeps only favourites, then a non-empty
    // search drops any plug-in whose name and manufacturer both lack it.
    items.clear();
    const auto search = searchBox.getText().trim();

    for (const auto& description : library.knownPlugins.getTypes())
    {
        if (page == favouritesPage && ! library.isFavourite (description))
            continue;
        if (search.isNotEmpty() && ! description.name.containsIgnoreCase (search)
            && ! description.manufacturerName.containsIgnoreCase (search))
            continue;
        items.push_back (description);
    }

    // stable_sort keeps the library's order among names that compare equal when case is ignored.
    std::stable_sort (items.begin(), items.end(), [] (const auto& a, const auto& b) { return a.name.compareIgnoreCase (b.name) < 0; });

    // The scan progress is loaded atomically, and progressValue keeps the copy taken at this
    // refresh.
    progressValue = library.progress.load();
    // tr picks the Spanish or English text; only the English form adds PLUGINS after the format
    // label.
    scanButton.setButtonText (tr ("ESCANEAR PLUGINS ", "SCAN ") + selectedFormatLabel()
                              + (AppSettings::isEnglish() ? " PLUGINS" : ""));

    pluginList.updateContent();
    folderList.updateContent();
    blacklistList.updateContent();
    // resized is called directly because the page or scanning state may have changed with no
    // change in size.
    resized();
    repaint();
}

void Manager::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // toggleFavourite sets this flag, so the next notification only repaints. The list keeps its
    // rows, and an unstarred favourite stays listed until a later refresh.
    if (skipNextRefresh)
    {
        skipNextRefresh = false;
        repaint();
        return;
    }
    refresh();
}

//==============================================================================
bool Manager::loadRow (int row)
{
    // Checked before creation, so a stale target fails without building a plug-in.
    followBandCount();
    if (targetBand < 0 || row < 0 || row >= (int) items.size())
        return false;

    const auto description = items[(size_t) row];
    auto instance = createPlugin (description);
    // A failed creation leaves the manager open, with the error shown under the list.
    if (instance == nullptr)
    {
        errorText = tr ("No se pudo abrir este plugin", "This plugin could not be opened");
        repaint();
        return false;
    }

    // The band count may have changed while the plug-in was being created.
    followBandCount();
    if (targetBand < 0)
        return false;

    errorText.clear();
    // install gets errorText to fill in. On success the manager closes; on failure the message is
    // repainted under the list.
    if (host.install (targetBand, targetSlot, instance, &errorText, true))
    {
        close();
        return true;
    }

    repaint();
    return false;
}

void Manager::toggleFavourite (int row)
{
    if (row < 0 || row >= (int) items.size())
        return;

    // The flag is set before setFavourite, whose change message would otherwise refresh the list
    // and, on the favourites page, drop the row just clicked.
    skipNextRefresh = true;
    const auto description = items[(size_t) row];
    library.setFavourite (description, ! library.isFavourite (description));
}

void Manager::retryRow (int row)
{
    // The scan thread reads the blacklist while it runs.
    if (library.isScanning())
        return;

    // One copy of the list supplies both the range check and the entry removed.
    const auto blacklisted = library.knownPlugins.getBlacklistedFiles();
    if (juce::isPositiveAndBelow (row, blacklisted.size()))
        library.knownPlugins.removeFromBlacklist (blacklisted[row]);
}

void Manager::openFolderChooser()
{
    // The chooser is kept as a member because launchAsync returns before the choice is made, and
    // the dialog needs its FileChooser alive until then.
    folderChooser = std::make_unique<juce::FileChooser> (tr ("Carpeta de plugins", "Plugin folder"), juce::File(),
                                                         juce::String(), true);
    folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [this] (const juce::FileChooser& chooser) { addChosenFolder (chooser); });
}

void Manager::addChosenFolder (const juce::FileChooser& chooser)
{
    addFolder (chooser.getResult());
}

void Manager::addFolder (const juce::File& folder)
{
    // A cancelled chooser gives an empty File, which is ignored.
    if (folder.getFullPathName().isEmpty())
        return;

    auto path = library.getSearchPath (selectedFormatName());
    // addIfNotAlreadyThere keeps a folder from being listed twice.
    path.addIfNotAlreadyThere (folder);
    library.setSearchPath (selectedFormatName(), path);
    refresh();
}

void Manager::removeSelectedFolder()
{
    auto path = library.getSearchPath (selectedFormatName());
    const int row = folderList.getSelectedRow();
    // Nothing selected (-1), or a selection past the end of the path, leaves the path unchanged.
    if (! juce::isPositiveAndBelow (row, path.getNumPaths()))
        return;

    path.remove (row);
    library.setSearchPath (selectedFormatName(), path);
    refresh();
}

//==============================================================================
void Manager::resized()
{
    const bool intro = page == introPage;
    const int w = intro ? introPanelWidth : panelWidth, h = intro ? introPanelHeight : panelHeight;
    // Centred in the component: in a 1000 by 700 component, the main panel's top-left corner is at
    // (120, 100).
    panelBounds = { (getWidth() - w) / 2, (getHeight() - h) / 2, w, h };

    auto content = panelBounds.reduced (margin);
    // removeFromTop takes the header off content itself, so everything below starts 44 pixels
    // under the panel top (16 margin plus 28 header).
    auto header = content.removeFromTop (28);
    closeButton.setBounds (header.removeFromRight (28));
    favouritesTab.setBounds (header.removeFromLeft (130));
    header.removeFromLeft (6);
    collectionTab.setBounds (header.removeFromLeft (130));
    header.removeFromLeft (6);
    finderTab.setBounds (header.removeFromLeft (130));

    // The intro's single button is centred 72 pixels above the bottom of the panel.
    openFinderButton.setBounds (panelBounds.getX() + (panelBounds.getWidth() - 220) / 2,
                                panelBounds.getBottom() - 72, 220, 36);

    auto list = content;
    list.removeFromTop (28); // the heading
    searchBox.setBounds (list.removeFromTop (28));
    list.removeFromTop (8);
    // The bottom 22 pixels of the list area hold the load error drawn by paintOverChildren.
    errorBounds = list.removeFromBottom (22);
    pluginList.setBounds (list);

    // The finder is laid out on every page; only visibility depends on the page.
    layOutFinder (content);

    const bool listPage = page == favouritesPage || page == collectionPage;
    const bool finder = page == finderPage;
    // isScanning is read at layout time, so it takes a refresh after a scan starts or stops to
    // swap the scan button for abort and progress.
    const bool scanning = library.isScanning();

    closeButton.setVisible (true);
    for (auto* tab : { &favouritesTab, &collectionTab, &finderTab })
        tab->setVisible (! intro);
    openFinderButton.setVisible (intro);
    searchBox.setVisible (listPage);
    pluginList.setVisible (listPage);

    for (auto* c : std::initializer_list<juce::Component*> { &formatBox, &defaultFoldersButton, &folderList,
                                                             &addFolderButton, &removeFolderButton, &blacklistList,
                                                             &retryButton })
        c->setVisible (finder);
    scanButton.setVisible (finder && ! scanning);
    abortButton.setVisible (finder && scanning);
    progressBar.setVisible (finder && scanning);

    // While scanning, the format box, the default-folders button and retry are disabled; retryRow
    // also refuses then.
    for (auto* c : std::initializer_list<juce::Component*> { &formatBox, &defaultFoldersButton, &retryButton })
        c->setEnabled (! scanning);
}

void Manager::layOutFinder (juce::Rectangle<int> content)
{
    auto area = content;
    area.removeFromTop (14);
    auto formatRow = area.removeFromTop (28);
    defaultFoldersButton.setBounds (formatRow.removeFromRight (110));
    // formatRow starts 58 pixels below the panel top (16 plus 28 plus 14), the y at which
    // paintFinder draws the 70-wide FORMAT caption. The box sits 76 pixels in, just past the
    // caption.
    formatBox.setBounds (content.getX() + 76, formatRow.getY(), 130, 28);

    area.removeFromTop (12);
    foldersCaptionBounds = area.removeFromTop (20);

    auto folders = area.removeFromTop (120);
    auto folderButtons = folders.removeFromRight (100);
    folders.removeFromRight (8);
    folderList.setBounds (folders);
    addFolderButton.setBounds (folderButtons.removeFromTop (28));
    folderButtons.removeFromTop (6);
    removeFolderButton.setBounds (folderButtons.removeFromTop (28));

    area.removeFromTop (10);
    blacklistCaptionBounds = area.removeFromTop (20);

    auto blacklist = area.removeFromTop (84);
    retryButton.setBounds (blacklist.removeFromRight (100).removeFromTop (28));
    blacklist.removeFromRight (8);
    blacklistList.setBounds (blacklist);

    auto bottom = area.removeFromBottom (36);
    scanButton.setBounds (bottom);
    // Abort takes the right 100 pixels of the scan row, or less if the row is narrower. The
    // progress bar ends 108 pixels short of the right edge, leaving an 8-pixel gap before abort.
    abortButton.setBounds (bottom.withLeft (bottom.getRight() - juce::jmin (100, bottom.getWidth())));
    // (36 - 22) / 2 centres the 22-pixel bar vertically in the 36-pixel row.
    progressBar.setBounds (bottom.getX(), bottom.getY() + (36 - 22) / 2, bottom.getWidth() - 108, 22);

    // The status lines take the 44 pixels just above the scan row.
    statusBounds = area.removeFromBottom (44);
}

//==============================================================================
void Manager::paint (juce::Graphics& g)
{
    using ui::Palette;
    // A translucent backdrop over the whole component, then the rounded panel on top.
    g.fillAll (Palette::fondo.withAlpha (backdropAlpha));

    const auto panel = panelBounds.toFloat();
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (panel, 8.0f);
    g.setColour (Palette::placa);
    // Inset by half a pixel so the one-pixel outline sits inside the panel; jmax keeps the sizes
    // from going negative for a tiny panel.
    g.drawRoundedRectangle (panel.getX() + 0.5f, panel.getY() + 0.5f, juce::jmax (panel.getWidth() - 1.0f, 0.0f),
                            juce::jmax (panel.getHeight() - 1.0f, 0.0f), 8.0f, 1.0f);

    const int x0 = panelBounds.getX() + margin, cw = juce::jmax (panelBounds.getWidth() - 2 * margin, 0);

    if (page == introPage)
    {
        g.setColour (Palette::texto);
        g.setFont (makeBoldFont (15.0f));
        g.drawFittedText (tr ("Para empezar, abre el buscador para escanear los plugins de tu sistema",
                              "To get started, open the plugin finder to scan the plugins on your system"),
                          { x0, panelBounds.getY() + 52, cw, 70 }, juce::Justification::centred, 3);
        return;
    }

    g.setColour (Palette::rotulos);
    g.setFont (makeBoldFont (11.0f));

    // The finder's captions use the colour and font set just above.
    if (page == finderPage)
    {
        paintFinder (g);
        return;
    }

    // A target band out of play (for the moment until the window closes the manager) is named
    // nowhere: its name at the new count would be another band's.
    const auto heading = isInPlay (targetBand)
                             ? tr ("Doble clic para cargar en ", "Double-click to load into ")
                                   + getBandName (targetBand, shownBandCount()) + tr (" · hueco ", " · slot ")
                                   + juce::String (targetSlot + 1)
                             : tr ("Plugins encontrados en este sistema", "Plugins found on this system");
    // The heading sits in the 28-pixel strip that resized leaves above the search box.
    g.drawText (heading, juce::Rectangle<int> (x0, panelBounds.getY() + 50, cw, 18), juce::Justification::centredLeft,
                true);
}

void Manager::paintFinder (juce::Graphics& g)
{
    // Captions in rotulos, bold 11 (set by paint).
    const auto left = juce::Justification::centredLeft;
    g.drawText (tr ("FORMATO", "FORMAT"),
                juce::Rectangle<int> (panelBounds.getX() + margin, panelBounds.getY() + 58, 70, 28), left, true);
    g.drawText (tr ("CARPETAS QUE SE ESCANEAN", "FOLDERS TO SCAN"), foldersCaptionBounds, left, true);
    g.drawText (tr ("NO SE PUDIERON ESCANEAR (LISTA NEGRA)", "COULD NOT BE SCANNED (BLACKLIST)"),
                blacklistCaptionBounds, left, true);

    if (! library.isScanning())
        return;

    auto status = statusBounds;
    // Up to 22 pixels for the title line; the rest shows the file being scanned.
    const auto first = status.removeFromTop (juce::jmin (22, status.getHeight()));
    g.setColour (ui::Palette::texto);
    g.setFont (makeBoldFont (13.0f));
    g.drawText (AppSettings::isEnglish() ? "Scanning " + selectedFormatLabel() + utf8 (" plugins\xe2\x80\xa6")
                                         : "Escaneando plugins " + selectedFormatLabel() + utf8 ("\xe2\x80\xa6"),
                first, left, true);

    const auto file = library.nowScanning();
    g.setColour (ui::Palette::rotulos);
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 11.0f, juce::Font::plain));
    g.drawText (statusFileName (file), status, left, true);
}

juce::String Manager::statusFileName (const juce::String& fileOrIdentifier)
{
    // A backslash is an ordinary character in a file name here, and an identifier that is not an
    // absolute path is no file at all: only its last part is shown.
    if (juce::File::isAbsolutePath (fileOrIdentifier))
        return juce::File (fileOrIdentifier).getFileName();
    // For a relative identifier such as "a/b/c", only "c" is shown; text with no slash comes back
    // whole.
    return fileOrIdentifier.fromLastOccurrenceOf ("/", false, false);
}

void Manager::paintOverChildren (juce::Graphics& g)
{
    using ui::Palette;
    // Only the list pages draw the empty-list message and the load error, both over the list area.
    if (page != favouritesPage && page != collectionPage)
        return;

    if (items.empty())
    {
        // Any search text takes precedence: with text present, the message says nothing matches,
        // whatever the page.
        const auto text = searchBox.getText().isNotEmpty()
                              ? tr ("Ningún plugin coincide", "No plugin matches")
                          : page == favouritesPage
                              ? tr ("Aún no hay favoritos: marca una ★ en la COLECCIÓN",
                                    "No favourites yet: tick a ★ in the COLLECTION")
                              : tr ("La colección está vacía: escanea desde el BUSCADOR",
                                    "The collection is empty: scan from the FINDER");
        g.setColour (Palette::rotulos);
        g.setFont (makeBoldFont (12.0f));
        g.drawFittedText (text, pluginList.getBounds(), juce::Justification::centred, 2);
    }

    if (errorText.isNotEmpty())
    {
        g.setColour (Palette::warning);
        g.setFont (makeBoldFont (12.0f));
        g.drawText (errorText, errorBounds, juce::Justification::centredLeft, true);
    }
}

//==============================================================================
void Manager::setTexts()
{
    favouritesTab.setButtonText (tr ("FAVORITOS", "FAVOURITES"));
    collectionTab.setButtonText (tr ("COLECCIÓN", "COLLECTION"));
    finderTab.setButtonText (tr ("BUSCADOR", "FINDER"));
    openFinderButton.setButtonText (tr ("ABRIR BUSCADOR", "OPEN PLUGIN FINDER"));
    searchBox.setTextToShowWhenEmpty (tr ("Buscar por nombre o fabricante", "Search by name or manufacturer"),
                                      ui::Palette::rotulos);

    favouritesTab.setTooltip (tr ("Tus plugins marcados con ★, para no buscar en toda la colección",
                                  "Your plugins marked with ★, so you don't search the whole collection"));
    collectionTab.setTooltip (tr ("Los plugins encontrados: doble clic en uno para cargarlo en el hueco elegido",
                                  "The plugins found: double-click one to load it into the chosen slot"));
    finderTab.setTooltip (tr ("Elige el formato y las carpetas, y escanea los plugins del sistema",
                              "Choose the format and folders, and scan the plugins on your system"));
    closeButton.setTooltip (tr ("Cierra el gestor", "Closes the manager"));
    openFinderButton.setTooltip (tr ("Abre el buscador para escanear los plugins del sistema",
                                     "Opens the finder to scan the plugins on your system"));
    searchBox.setTooltip (tr ("Filtra la colección por nombre o fabricante",
                              "Filters the collection by name or manufacturer"));
    // Row tooltips live on the Rows models, which return the same one for every row.
    pluginRows->tooltip = tr ("Doble clic: carga el plugin en el hueco elegido\nLa ★ lo marca o desmarca como favorito",
                              "Double-click: loads the plugin into the chosen slot\n"
                              "The ★ adds or removes it as a favourite");

    // The finder.
    defaultFoldersButton.setButtonText (tr ("ACTUALIZAR", "UPDATE"));
    addFolderButton.setButtonText (tr ("AÑADIR", "ADD"));
    removeFolderButton.setButtonText (tr ("QUITAR", "REMOVE"));
    retryButton.setButtonText (tr ("REINTENTAR", "RETRY"));
    abortButton.setButtonText (tr ("ABORTAR", "ABORT"));

    formatBox.setTooltip (tr ("Formato de plugin que se escanea", "Plugin format to scan"));
    defaultFoldersButton.setTooltip (tr ("Vuelve a las carpetas estándar del sistema para este formato",
                                         "Goes back to the system's standard folders for this format"));
    addFolderButton.setTooltip (tr ("Añade una carpeta a la búsqueda", "Adds a folder to the search"));
    removeFolderButton.setTooltip (tr ("Quita de la búsqueda la carpeta elegida",
                                       "Removes the chosen folder from the search"));
    retryButton.setTooltip (tr ("Saca el archivo elegido de la lista negra: el próximo escaneo lo prueba otra vez",
                                "Takes the chosen file off the blacklist: the next scan tries it again"));
    scanButton.setTooltip (tr ("Busca plugins en las carpetas de la lista, en un programa aparte: si uno falla, el "
                               "DAW no se entera\nSolo se escanea cuando lo pides",
                               "Looks for plugins in the listed folders, in a separate program: if one fails, the "
                               "DAW never notices\nIt only scans when you ask"));
    abortButton.setTooltip (tr ("Detiene el escaneo; lo ya encontrado se conserva",
                                "Stops the scan; what was already found is kept"));
    progressBar.setTooltip (tr ("Avance del escaneo", "Scan progress"));
    folderRows->tooltip = tr ("Carpetas que se escanean; elige una y pulsa QUITAR",
                              "Folders that get scanned; choose one and press REMOVE");
    blacklistRows->tooltip = tr ("Archivos que fallaron al escanear y no se vuelven a probar; doble clic o REINTENTAR "
                                 "los saca de la lista",
                                 "Files that failed to scan and aren't tried again; double-click or RETRY takes "
                                 "them off the list");

    // Ends with refresh, so the new texts and the scan button's label show at once.
    refresh();
}
}
