// The plug-in library: its list file, its sharing between processors and plug-in creation.
#include "tests/TestHost.h"
#include "engine/AppSettings.h"
#include "engine/PluginProcessor.h"
#include "hosting/Library.h"
#include "tests/helpers/XmlTesting.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace
{
// Builds a StringArray, so expectations can use JUCE's StringArray equality.
juce::StringArray lines (std::initializer_list<juce::String> items)
{
    return juce::StringArray (items.begin(), (int) items.size());
}

// Tag names of the root's direct children, in order; empty when the file is missing or is not XML.
juce::StringArray childNames (const juce::File& file)
{
    juce::StringArray names;
    if (auto root = juce::parseXML (file))
        for (auto* child : root->getChildIterator())
            names.add (child->getTagName());
    return names;
}

// Writes a KNOWNPLUGINS element with one child per description. It has no XML header, so it can be
// spliced into a larger document's text.
juce::String knownPluginsXml (std::initializer_list<juce::PluginDescription> descriptions)
{
    juce::XmlElement known ("KNOWNPLUGINS");
    for (const auto& description : descriptions)
        known.addChildElement (description.createXml().release());
    return known.toString (juce::XmlElement::TextFormat().withoutHeader());
}

// Counts the change messages a broadcaster sends.
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    // Dispatches pending messages first, so the count includes changes sent asynchronously. JUCE
    // merges several changes sent before one dispatch into a single callback.
    int delivered()
    {
        broadcaster.dispatchPendingMessages();
        return count;
    }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};
}

TEST (Library, ListFileLivesBesideTheSettings)
{
    test::TemporaryHome home;
    EXPECT_EQ (ov::Library::defaultListFile(), home.settingsFolder().getChildFile ("Orvantel-plugins.xml"));
    EXPECT_EQ (ov::Library::defaultListFile().getParentDirectory(), AppSettings::settingsFile().getParentDirectory());
}

TEST (Library, ListFileRoundTrip)
{
    test::TemporaryHome home;
    const auto file = ov::Library::defaultListFile();
    const auto comp = test::describe (test::systemPlugin ("ZamCompX2"));
    const auto gate = test::describe (test::systemPlugin ("ZamGateX2"));
    const juce::FileSearchPath folders ("/opt/plugins;/home/someone/vst3");

    {
        ov::Library library (file);
        // Constructing the library never writes the file; only a change does.
        EXPECT_FALSE (file.exists()) << "the constructor does not write the list file";

        library.knownPlugins.addType (comp);
        library.knownPlugins.addType (gate);
        library.knownPlugins.addToBlacklist ("/opt/plugins/Broken.vst3");
        // Delivers the known list's change message now; the library saves on it.
        library.knownPlugins.dispatchPendingMessages();
        ASSERT_TRUE (file.existsAsFile()) << "a change of the known list saves the file";

        library.setFavourite (gate, true);
        library.setFavourite (comp, true);
        library.setSearchPath ("VST3", folders);
    }

    const auto text = file.loadFileAsString();
    // The saved file begins with an XML header and Windows line ends.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_EQ (childNames (file), lines ({ "KNOWNPLUGINS", "PATHS", "FAVORITES" }));
    EXPECT_EQ (juce::parseXML (file)->getTagName(), "ORVANTELPLUGINS");

    ov::Library reread (file);
    const auto types = reread.knownPlugins.getTypes();
    ASSERT_EQ (types.size(), 2);
    // The order of the types is not checked, only that both are there.
    EXPECT_TRUE (types[0].isDuplicateOf (comp) || types[1].isDuplicateOf (comp));
    EXPECT_TRUE (types[0].isDuplicateOf (gate) || types[1].isDuplicateOf (gate));
    EXPECT_EQ (reread.knownPlugins.getBlacklistedFiles(), lines ({ "/opt/plugins/Broken.vst3" }));
    // Favourites keep the order they were added in: gate, then comp.
    EXPECT_EQ (reread.favourites, lines ({ gate.createIdentifierString(), comp.createIdentifierString() }));
    EXPECT_TRUE (reread.isFavourite (comp));
    EXPECT_EQ (reread.getSearchPath ("VST3").toString(), folders.toString());
}

TEST (Library, ReadingRules)
{
    struct Case
    {
        const char* what;
        std::optional<const char*> text; // no file when empty
        std::vector<const char*> favourites;
        std::map<juce::String, juce::String> paths;
    };
    // An unreadable file yields empty lists. FAVORITES text is split at line ends, including CRLF,
    // keeping empty pieces and duplicates untrimmed; every FAVORITES element adds its pieces in
    // order. The root's name is ignored. For PATHS, the later entry of a format wins, and one
    // without a format is kept under "".
    const Case cases[] = {
        { "no file", std::nullopt, {}, {} },
        { "empty file", "", {}, {} },
        { "not XML", "FAVORITES a", {}, {} },
        { "cut short inside a tag", "<ORVANTELPLUGINS><FAVORI", {}, {} },
        { "line ends of another system", "<R><FAVORITES>a\r\nb</FAVORITES></R>", { "a", "b" }, {} },
        { "another root name", "<LISTA><FAVORITES>a\nb</FAVORITES></LISTA>", { "a", "b" }, {} },
        { "empty pieces count", "<R><FAVORITES>a\n\nb</FAVORITES></R>", { "a", "", "b" }, {} },
        { "pieces are neither trimmed nor merged", "<R><FAVORITES> a \na\na</FAVORITES></R>", { " a ", "a", "a" }, {} },
        { "every FAVORITES element, in order", "<R><FAVORITES>a</FAVORITES><X/><FAVORITES>b\nc</FAVORITES></R>", { "a", "b", "c" }, {} },
        { "the later PATHS of a format wins",
          "<R><PATHS format=\"VST3\" value=\"/a\"/><PATHS format=\"VST3\" value=\"/b\"/><PATHS value=\"/c\"/></R>",
          {},
          { { "VST3", "/b" }, { "", "/c" } } },
    };

    for (const auto& c : cases)
    {
        // A new temporary home per case, so each case starts without a list file.
        test::TemporaryHome home;
        const auto file = ov::Library::defaultListFile();
        if (c.text)
        {
            file.getParentDirectory().createDirectory();
            // No Unicode header and null line endings, so the bytes on disk are exactly the case's
            // text.
            file.replaceWithText (juce::String::fromUTF8 (*c.text), false, false, nullptr);
        }

        ov::Library library (file);
        juce::StringArray favourites;
        for (auto* f : c.favourites)
            favourites.add (f);
        EXPECT_EQ (library.favourites, favourites) << c.what;
        EXPECT_EQ (library.searchPaths, c.paths) << c.what;
        EXPECT_EQ (library.knownPlugins.getNumTypes(), 0) << c.what;
        // Reading never creates the file, and never rewrites one it found.
        EXPECT_EQ (file.exists(), c.text.has_value()) << c.what;
        if (c.text)
        {
            EXPECT_EQ (file.loadFileAsString(), juce::String::fromUTF8 (*c.text)) << c.what << ": the file stays untouched";
        }
    }
}

// A list file nested 100 000 deep (it crashed the host as soon as ORVANTEL loaded) reads as an
// empty list, on a stack as small as a thread's on Windows, and stays as it is, also when the
// library goes, until the user changes the list, which writes it whole.
TEST (Library, AListFileNestedTooDeepReadsAsEmptyAndStaysUntilTheUserChangesTheList)
{
    test::TemporaryHome home;
    const auto file = ov::Library::defaultListFile();
    const auto gate = test::describe (test::systemPlugin ("ZamGateX2"));
    const auto comp = test::describe (test::systemPlugin ("ZamCompX2"));
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText ("<ORVANTELPLUGINS>" + knownPluginsXml ({ comp }) + "<FAVORITES>" + comp.createIdentifierString()
                                       + "</FAVORITES>" + test::nestedXml (100000) + "</ORVANTELPLUGINS>"));
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));

    std::unique_ptr<ov::Library> library;
    // The library is built on a thread with a small stack. The 100 000-deep nesting must not
    // exhaust that stack while the file is read.
    ASSERT_TRUE (test::runOnSmallStack ([&] {
        // The library is the message thread's.
        const juce::MessageManagerLock messageThread;
        library = std::make_unique<ov::Library> (file);
    }));
    EXPECT_EQ (library->knownPlugins.getNumTypes(), 0);
    EXPECT_TRUE (library->favourites.isEmpty());
    EXPECT_TRUE (library->searchPaths.empty());
    // Destroying the library and pumping messages must leave the file's bytes as they were:
    // destruction does not save.
    library.reset();
    test::pump (50);
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_TRUE (after == before) << "left as it was";

    ov::Library again (file);
    // The earlier favourite is not read back, so the file's first content was never taken in.
    EXPECT_FALSE (again.isFavourite (comp));
    // The first user change writes the whole file. Only KNOWNPLUGINS and FAVORITES remain; the
    // nested content is gone.
    again.setFavourite (gate, true);
    EXPECT_EQ (childNames (file), lines ({ "KNOWNPLUGINS", "FAVORITES" }));
    ov::Library reread (file);
    EXPECT_EQ (reread.favourites, lines ({ gate.createIdentifierString() }));
}

TEST (Library, OnlyTheFirstKnownListCountsAndOwnEntriesGoAtTheNextChange)
{
    test::TemporaryHome home;
    const auto file = ov::Library::defaultListFile();
    const auto own = test::describe (test::pluginBundle());
    const auto gate = test::describe (test::systemPlugin ("ZamGateX2"));
    const auto comp = test::describe (test::systemPlugin ("ZamCompX2"));
    ASSERT_TRUE (ov::Library::isOwnPlugin (own));
    ASSERT_FALSE (ov::Library::isOwnPlugin (gate));

    const auto text = "<ORVANTELPLUGINS>" + knownPluginsXml ({ own, gate }) + knownPluginsXml ({ comp }) + "</ORVANTELPLUGINS>";
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);

    {
        ov::Library library (file);
        // Only the first KNOWNPLUGINS element is read, so comp from the second is absent. The
        // project's own entry is kept on load, and loading leaves the file as it was.
        ASSERT_EQ (library.knownPlugins.getNumTypes(), 2) << "only the first KNOWNPLUGINS is read";
        EXPECT_NE (library.knownPlugins.getTypeForFile (own.fileOrIdentifier), nullptr) << "loading keeps the own entry";
        EXPECT_EQ (library.knownPlugins.getTypeForFile (comp.fileOrIdentifier), nullptr);
        EXPECT_EQ (file.loadFileAsString(), text);

        ChangeCounter changes (library);
        // The first change to the known list removes the project's own entry. That removal sends
        // its own change, which the second dispatch delivers.
        library.knownPlugins.addToBlacklist ("/opt/Broken.vst3");
        library.knownPlugins.dispatchPendingMessages();
        EXPECT_GE (changes.delivered(), 1);
        library.knownPlugins.dispatchPendingMessages(); // the removal's own change

        const auto types = library.knownPlugins.getTypes();
        ASSERT_EQ (types.size(), 1);
        EXPECT_TRUE (types[0].isDuplicateOf (gate));
    }

    // Rewritten without the own entry, with the blacklist and an empty FAVORITES element.
    auto root = juce::parseXML (file);
    ASSERT_NE (root, nullptr);
    // The rewrite keeps the gate entry and the blacklist and writes an empty FAVORITES element.
    EXPECT_EQ (childNames (file), lines ({ "KNOWNPLUGINS", "FAVORITES" }));
    EXPECT_EQ (root->getChildByName ("FAVORITES")->getAllSubText(), "");
    ov::Library reread (file);
    EXPECT_EQ (reread.knownPlugins.getNumTypes(), 1);
    EXPECT_EQ (reread.knownPlugins.getBlacklistedFiles(), lines ({ "/opt/Broken.vst3" }));
    EXPECT_TRUE (reread.favourites.isEmpty());
}

TEST (Library, Favourites)
{
    test::TemporaryHome home;
    const auto file = ov::Library::defaultListFile();
    const auto gate = test::describe (test::systemPlugin ("ZamGateX2"));
    const auto comp = test::describe (test::systemPlugin ("ZamCompX2"));
    const auto gateId = gate.createIdentifierString();
    file.getParentDirectory().createDirectory();
    // The file lists gate twice around another entry; the library reads the list as it stands.
    file.replaceWithText ("<ORVANTELPLUGINS><FAVORITES>" + gateId + "\nother\n" + gateId + "</FAVORITES></ORVANTELPLUGINS>");

    ov::Library library (file);
    ChangeCounter changes (library);
    EXPECT_TRUE (library.isFavourite (gate));
    EXPECT_FALSE (library.isFavourite (comp));

    file.deleteFile();
    // Gate is already a favourite, so nothing changes: the deleted file stays gone and no change
    // message is sent.
    library.setFavourite (gate, true);
    EXPECT_FALSE (file.exists()) << "no change, no save";
    EXPECT_EQ (changes.delivered(), 0);

    // Removing a favourite takes out every copy of it, then saves and sends one change.
    library.setFavourite (gate, false);
    EXPECT_EQ (library.favourites, lines ({ "other" })) << "every copy goes";
    EXPECT_EQ (changes.delivered(), 1);
    EXPECT_TRUE (file.existsAsFile());

    library.setFavourite (comp, true);
    // Adding comp twice stores it once. Only the call that changed the list is counted, giving 2
    // in all.
    library.setFavourite (comp, true);
    EXPECT_EQ (library.favourites, lines ({ "other", comp.createIdentifierString() }));
    EXPECT_EQ (changes.delivered(), 2);
    EXPECT_EQ (ov::Library (file).favourites, library.favourites);
}

TEST (Library, SearchPaths)
{
    test::TemporaryHome home;
    const auto file = ov::Library::defaultListFile();
    ov::Library library (file);
    ChangeCounter changes (library);

    // Formats are found by exact, case-sensitive name; only VST3 is found here.
    ASSERT_NE (library.findFormat ("VST3"), nullptr);
    EXPECT_EQ (library.findFormat ("VST"), nullptr);
    EXPECT_EQ (library.findFormat ("vst3"), nullptr);
    // A format that has no saved path gives an empty search path.
    EXPECT_EQ (library.getSearchPath ("AudioUnit").getNumPaths(), 0);

    const auto defaults = juce::VST3PluginFormat().getDefaultLocationsToSearch();
    ASSERT_GT (defaults.getNumPaths(), 0);
    // With nothing saved, VST3 uses VST3PluginFormat's default locations.
    EXPECT_EQ (library.getSearchPath ("VST3").toString(), defaults.toString());

    auto folders = library.getSearchPath ("VST3");
    folders.add (home.home().getChildFile ("plugins"));
    library.setSearchPath ("VST3", folders);
    EXPECT_EQ (library.getSearchPath ("VST3").toString(), folders.toString());
    // Setting a path saves a PATHS element whose value attribute holds the whole path.
    EXPECT_EQ (childNames (file), lines ({ "KNOWNPLUGINS", "PATHS", "FAVORITES" }));
    EXPECT_EQ (juce::parseXML (file)->getChildByName ("PATHS")->getStringAttribute ("value"), folders.toString());

    // Resetting returns to the defaults and drops the PATHS element from the file. Neither path
    // change sends a change message.
    library.resetSearchPath ("VST3");
    EXPECT_EQ (library.getSearchPath ("VST3").toString(), defaults.toString());
    EXPECT_EQ (childNames (file), lines ({ "KNOWNPLUGINS", "FAVORITES" }));
    EXPECT_EQ (changes.delivered(), 0);
}

TEST (Library, CreatesInstancesOfRealPlugins)
{
    test::TemporaryHome home;
    ov::Library library (ov::Library::defaultListFile());

    for (const auto& bundle : { test::fixtures::gain(), test::fixtures::stereoOnly(), test::fixtures::delay(),
                                test::systemPlugin ("ZamCompX2"), test::systemPlugin ("ZaMaximX2"),
                                test::systemPlugin ("ZamEQ2") })
    {
        const auto description = test::describe (bundle);
        ASSERT_FALSE (description.name.isEmpty()) << bundle.getFullPathName();
        auto instance = library.createInstance (description);
        ASSERT_NE (instance, nullptr) << bundle.getFullPathName();
        // Each created instance is named as its description.
        EXPECT_EQ (instance->getName(), description.name);
    }
}

TEST (Library, CreationFailsWithoutThePluginFile)
{
    test::TemporaryHome home;
    ov::Library library (ov::Library::defaultListFile());

    auto missing = test::describe (test::fixtures::gain());
    // A description whose file is gone gives no instance, as does a format name the library does
    // not handle, and the empty bundle.
    missing.fileOrIdentifier = home.home().getChildFile ("gone/OrvantelGain.vst3").getFullPathName();
    EXPECT_EQ (library.createInstance (missing), nullptr);

    missing.pluginFormatName = "AudioUnit";
    EXPECT_EQ (library.createInstance (missing), nullptr);

    EXPECT_EQ (library.createInstance (test::describe (test::fixtures::empty())), nullptr);
}

TEST (Library, CreatesAKnownPluginFromTheListsDescription)
{
    test::TemporaryHome home;
    ov::Library library (ov::Library::defaultListFile());
    const auto current = test::describe (test::fixtures::gain());
    library.knownPlugins.addType (current);

    auto saved = current;
    saved.fileOrIdentifier = "/old/place/OrvantelGain.vst3";
    saved.name = "Old name";
    // The saved description's file and name differ from the list's entry, yet it is matched to
    // that entry. Its file location wins, so creation loads from where the plug-in is now.
    EXPECT_EQ (library.findKnownDescription (saved).fileOrIdentifier, current.fileOrIdentifier);

    auto instance = library.createInstance (saved);
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getPluginDescription().fileOrIdentifier, current.fileOrIdentifier);

    auto unknown = saved;
    // With a different uniqueId nothing matches, and the saved description comes back unchanged.
    unknown.uniqueId = current.uniqueId + 1;
    EXPECT_EQ (library.findKnownDescription (unknown).fileOrIdentifier, "/old/place/OrvantelGain.vst3");
}

// A file on the blacklist (it crashed, hung or held nothing in the scanner program) is not
// loaded into the process, whether the description names it or the list's own description of the
// plug-in does; taken off the blacklist, it loads again.
TEST (Library, RefusesToCreateABlacklistedPlugin)
{
    test::TemporaryHome home;
    ov::Library library (ov::Library::defaultListFile());
    const auto gain = test::describe (test::fixtures::gain());
    ASSERT_TRUE (gain.name.isNotEmpty());
    auto saved = gain;
    saved.fileOrIdentifier = "/old/place/OrvantelGain.vst3";

    const auto loads = home.home().getChildFile ("loads.log");
    library.knownPlugins.addToBlacklist (gain.fileOrIdentifier);
    {
        // Sets ORVANTEL_FIXTURE_LOG only for this scope. The test reads the log file's absence
        // afterwards as proof that no fixture code ran.
        const test::ScopedVariable logLoads ("ORVANTEL_FIXTURE_LOG", loads.getFullPathName());
        EXPECT_EQ (library.createInstance (gain), nullptr);
        library.knownPlugins.addType (gain);
        // Saved names an old path, but the matching list entry names the blacklisted file, so
        // creation is refused again.
        EXPECT_EQ (library.createInstance (saved), nullptr) << "the list's description names the file";
    }
    EXPECT_FALSE (loads.exists()) << "nothing was loaded";

    library.knownPlugins.removeFromBlacklist (gain.fileOrIdentifier);
    // Off the blacklist, the saved description loads through the list's entry.
    EXPECT_NE (library.createInstance (saved), nullptr);
}

TEST (Library, ProcessorsOfOneModuleShareOneLibrary)
{
    test::TemporaryHome home;
    const auto file = ov::Library::defaultListFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<ORVANTELPLUGINS><FAVORITES>first</FAVORITES></ORVANTELPLUGINS>");

    std::weak_ptr<ov::Library> shared;
    {
        auto a = std::make_unique<OrvantelAudioProcessor>();
        // Rewritten between the two constructions. The second processor still sees "first", so
        // both share one library that read the file once.
        file.replaceWithText ("<ORVANTELPLUGINS><FAVORITES>second</FAVORITES></ORVANTELPLUGINS>");
        auto b = std::make_unique<OrvantelAudioProcessor>();

        EXPECT_EQ (a->library, b->library);
        EXPECT_EQ (ov::Library::shared(), a->library);
        EXPECT_EQ (b->library->favourites, lines ({ "first" })) << "the file is read once";

        shared = a->library;
        a.reset();
        EXPECT_FALSE (shared.expired());
        b.reset();
        // The library lives only while some processor holds it; the last processor's destruction
        // ends it.
        EXPECT_TRUE (shared.expired()) << "the library goes with the last processor";
    }

    OrvantelAudioProcessor c;
    // A processor created afterwards builds a new library, which reads the rewritten file.
    EXPECT_EQ (c.library->favourites, lines ({ "second" })) << "a new library reads the file again";

    // The processor creates its band host's plug-ins through its library.
    c.library->knownPlugins.addType (test::describe (test::fixtures::gain()));
    // The host's instanceFactory creates plug-ins through the processor's library.
    auto instance = c.host.instanceFactory (test::describe (test::fixtures::gain()));
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "OrvantelGain");
}

TEST (Library, ScannerLivesBesideTheRunningModule)
{
    const auto module = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    EXPECT_EQ (module, juce::File (ORVANTEL_BUILD_DIR).getChildFile ("tests/orvantel_tests"));
    // The scanner program is expected as a sibling of the running executable, named "ORVANTEL
    // Escaner".
    EXPECT_EQ (ov::Library::scannerExecutable(), module.getSiblingFile ("ORVANTEL Escaner"));
}
