#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ov
{
class Host;
class Library;

// The plug-in manager: a panel laid over the whole window through which the user loads a plug-in
// into a band's slot. Its pages: an intro (nothing known yet), the favourites, the collection of
// every known plug-in (both searchable by name or manufacturer; a double-click loads, the star
// column marks favourites) and the finder, where scans are started and stopped and files are
// taken off the blacklist. Everything it shows belongs to the library; the manager keeps only
// the rows it shows and the slot it was opened for.
//
// Threading: message thread only. The library's change messages (some sent by the scan thread)
// arrive here asynchronously on the message thread; the known list is only read through copies
// taken under its own lock, the scan's progress atomically.
class Manager : public juce::Component,
                public juce::ChangeListener
{
public:
    enum Page
    {
        introPage = 0,
        favouritesPage = 1,
        collectionPage = 2,
        finderPage = 3
    };

    // A list's model, its behaviour supplied by the manager. A model with isStarred shows a star
    // column at the left of each row.
    class Rows : public juce::ListBoxModel
    {
    public:
        ~Rows() override = default;

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        juce::String getTooltipForRow (int row) override;

        // Clicks left of this (in row coordinates) are on the star.
        static constexpr int starColumnWidth = 28;

        std::function<int()> numRows;
        // A row's main text and side text.
        std::function<std::pair<juce::String, juce::String> (int row)> rowText;
        std::function<void (int row)> onDoubleClick;
        std::function<bool (int row)> isStarred;
        std::function<void (int row)> onStarClick;
        juce::String tooltip;
    };

    // The formats the finder offers: the name the library knows and the label shown.
    struct ScanFormat
    {
        const char* name;
        const char* label;
    };
    static const ScanFormat scanFormats[1];

    Manager (Library& library, Host& host);
    ~Manager() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Shows the manager for loading into a band's slot: the favourites when any listed plug-in
    // is one, else the collection, or the intro while nothing is known.
    void openFor (int band, int slot);
    void showIntro();
    // Hides the manager and forgets its slot, as its close button does.
    void close();
    // Whether a band is in play: below the band count the window shows and below the band host's.
    bool isInPlay (int band) const;
    // Closes the manager when the band it was opened for is no longer in play (the window calls
    // it when its band count changes).
    void followBandCount();
    // Shows page 1..3 (favourites, collection, finder).
    void setPage (int newPage);
    // Rebuilds the rows and the texts that depend on the library, lays out and repaints.
    void refresh();
    // Every caption and tooltip in the current language, then a refresh.
    void setTexts();
    // Creates the row's plug-in and installs it into the target slot; false when nothing was
    // loaded (no target, no such row, or a failure, whose message is then shown). A target band
    // out of play takes nothing: the manager closes.
    bool loadRow (int row);
    // Takes the row's file off the blacklist, so that the next scan probes it again; nothing
    // while a scan runs.
    void retryRow (int row);
    // Removes the folder selected in the folder list from the search; nothing when none is.
    void removeSelectedFolder();
    // Adds the folder the user chose to the search (nothing when the chooser was cancelled).
    void addChosenFolder (const juce::FileChooser& chooser);
    // Adds a folder to the search unless it is listed already; the path is stored either way.
    // An empty file (nothing chosen) changes nothing.
    void addFolder (const juce::File& folder);

    // The name the status line shows for the file being probed: the last part of its path as
    // this system writes paths; empty while nothing was probed yet.
    static juce::String statusFileName (const juce::String& fileOrIdentifier);

    juce::String selectedFormatName() const;
    juce::String selectedFormatLabel() const;

    //==============================================================================
    std::function<std::unique_ptr<juce::AudioPluginInstance> (const juce::PluginDescription&)> createPlugin;
    // ADD's action: opens the folder chooser, whose answer goes to addChosenFolder.
    std::function<void()> launchFolderChooser;
    // The band count the window shows (the processor's parameter); the band host's own count
    // follows it a moment later. The band host's count until the window sets it.
    std::function<int()> shownBandCount;
    // The last load error, drawn under the plug-in list.
    juce::String errorText;
    Library& library;
    Host& host;
    int page = collectionPage;
    // The slot to load into; targetBand is -1 when the manager was not opened for a slot.
    int targetBand = -1;
    int targetSlot = 0;
    // Set by a star click: the next change message only repaints, so the row stays where it is.
    bool skipNextRefresh = false;
    // What the progress bar shows, 0..1.
    double progressValue = 0.0;
    // The plug-in list's rows, filtered and sorted.
    std::vector<juce::PluginDescription> items;

    juce::Rectangle<int> panelBounds;
    juce::Rectangle<int> foldersCaptionBounds, blacklistCaptionBounds;
    juce::Rectangle<int> errorBounds;
    juce::Rectangle<int> statusBounds;

    std::unique_ptr<Rows> pluginRows, folderRows, blacklistRows;
    juce::ListBox pluginList, folderList, blacklistList;
    juce::TextEditor searchBox;
    juce::ComboBox formatBox;
    juce::TextButton favouritesTab, collectionTab, finderTab;
    juce::TextButton closeButton;
    juce::TextButton openFinderButton, defaultFoldersButton, addFolderButton, removeFolderButton, retryButton,
        scanButton, abortButton;
    juce::ProgressBar progressBar { progressValue };
    std::unique_ptr<juce::FileChooser> folderChooser;

private:
    void toggleFavourite (int row);
    void openFolderChooser();
    void setListColours();
    void layOutFinder (juce::Rectangle<int> content);
    void paintFinder (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Manager)
};
}
