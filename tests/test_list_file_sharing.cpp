// The list file shared by libraries of several processes (two hosts, a host's sandbox for
// plug-ins, the other build): each save keeps what the others wrote since.
#include "hosting/Library.h"
#include "hosting/ListContents.h"
#include "tests/TestHost.h"

#include <gtest/gtest.h>

namespace
{
juce::PluginDescription plugin (const char* name, int uniqueId)
{
    juce::PluginDescription d;
    d.name = name;
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = juce::String ("/plugins/") + name + ".vst3";
    d.uniqueId = uniqueId;
    return d;
}

// The descriptions' names (with their versions, when asked), sorted: "A 2, B".
juce::String namesOf (const juce::Array<juce::PluginDescription>& types, bool withVersions = false)
{
    juce::StringArray names;
    for (const auto& type : types)
        names.add (type.name + (withVersions && type.version.isNotEmpty() ? " " + type.version : ""));
    names.sort (false);
    return names.joinIntoString (", ");
}

juce::String text (const juce::StringArray& items)
{
    return items.joinIntoString (", ");
}

// What the list file holds now, read as a library reads it.
ov::ListContents onDisk()
{
    auto root = juce::parseXML (ov::Library::defaultListFile());
    return root != nullptr ? ov::ListContents::fromXml (*root) : ov::ListContents();
}

juce::String searchPathOf (const ov::ListContents& contents)
{
    const auto entry = contents.searchPaths.find ("VST3");
    return entry != contents.searchPaths.end() ? entry->second : juce::String ("(default)");
}
}

TEST (ListFileSharing, MergeKeepsTheFilesEntriesAndPutsTheChangeOnTop)
{
    const auto a = plugin ("A", 1), b = plugin ("B", 2), newcomer = plugin ("C", 3);
    auto a2 = a;
    a2.version = "2";

    ov::ListContents file;
    file.types = { a2, b };
    file.blacklist = { "/x", "/y" };
    file.favourites = { "fa", "fb" };
    file.searchPaths = { { "VST3", "/other" }, { "AU", "/au" } };

    struct Case
    {
        const char* what;
        std::function<void (ov::ListContents&)> change; // applied to `before` to make `after`
        const char *types, *blacklist, *favourites;
        juce::String vst3Path;
    };
    const Case cases[] = {
        { "no change keeps the file as it is", [] (auto&) {}, "A 2, B", "/x, /y", "fa, fb", "/other" },
        { "a favourite set", [] (auto& l) { l.favourites.add ("mine"); }, "A 2, B", "/x, /y", "fa, fb, mine", "/other" },
        { "a favourite cleared", [] (auto& l) { l.favourites.removeString ("fa"); }, "A 2, B", "/x, /y", "fb", "/other" },
        { "a folder set", [] (auto& l) { l.searchPaths["VST3"] = "/mine"; }, "A 2, B", "/x, /y", "fa, fb", "/mine" },
        { "folders reset to the defaults", [] (auto& l) { l.searchPaths.erase ("VST3"); }, "A 2, B", "/x, /y", "fa, fb", "(default)" },
        { "a scan's findings", [&] (auto& l) { l.types.add (newcomer); l.blacklist.add ("/z"); }, "A 2, B, C", "/x, /y, /z", "fa, fb", "/other" },
        { "a file taken off the blacklist", [] (auto& l) { l.blacklist.removeString ("/x"); }, "A 2, B", "/y", "fa, fb", "/other" },
        { "a description rescanned", [] (auto& l) { l.types.getReference (0).version = "3"; }, "A 3, B", "/x, /y", "fa, fb", "/other" },
        { "a description gone", [] (auto& l) { l.types.clear(); }, "B", "/x, /y", "fa, fb", "/other" },
    };

    for (const auto& c : cases)
    {
        // This library read an older file: A's first version, no B, no AU folders.
        ov::ListContents before;
        before.types = { a };
        before.blacklist = { "/x" };
        before.favourites = { "fa" };
        before.searchPaths = { { "VST3", "/old" } };
        // Each case changes only one thing: what it does not touch stays as the file has it.
        ov::ListContents after = before;
        c.change (after);

        const auto merged = ov::ListContents::merged (file, before, after);
        EXPECT_EQ (namesOf (merged.types, true), c.types) << c.what;
        EXPECT_EQ (text (merged.blacklist), c.blacklist) << c.what;
        EXPECT_EQ (text (merged.favourites), c.favourites) << c.what;
        EXPECT_EQ (searchPathOf (merged), c.vst3Path) << c.what;
        EXPECT_EQ (merged.searchPaths.at ("AU"), "/au") << c.what;
    }
}

TEST (ListFileSharing, TwoLibrariesOnOneFileKeepEachOthersChanges)
{
    test::TemporaryHome home;
    const auto listFile = ov::Library::defaultListFile();
    const auto plugins = home.home().getChildFile ("plugins"), more = home.home().getChildFile ("more");
    plugins.createDirectory();
    EXPECT_TRUE (test::fixtures::gain().copyDirectoryTo (plugins.getChildFile (test::fixtures::gain().getFileName())));
    EXPECT_TRUE (test::fixtures::crash().copyDirectoryTo (plugins.getChildFile (test::fixtures::crash().getFileName())));
    const auto comp = test::describe (test::systemPlugin ("ZamCompX2"));
    const auto gate = test::describe (test::systemPlugin ("ZamGateX2"));

    // Two processes' libraries, both made before anything was written.
    ov::Library a (listFile), b (listFile);
    b.scannerProgram = test::scannerProgram();
    b.setSearchPath ("VST3", juce::FileSearchPath (plugins.getFullPathName()));

    // Favourites set in turn: the file holds both, and each library sees the other's.
    a.setFavourite (comp, true);
    b.setFavourite (gate, true);
    EXPECT_EQ (text (onDisk().favourites), comp.createIdentifierString() + ", " + gate.createIdentifierString());
    EXPECT_TRUE (b.isFavourite (comp));
    EXPECT_EQ (searchPathOf (onDisk()), plugins.getFullPathName()) << "A's write kept B's folder";

    // A adds a folder to the folders it learnt from the file; then B, which has not heard of
    // it, scans its own: the folder stays.
    auto folders = a.getSearchPath ("VST3");
    EXPECT_EQ (folders.toString(), plugins.getFullPathName());
    folders.add (more);
    a.setSearchPath ("VST3", folders);
    b.startScan ("VST3");
    ASSERT_TRUE (test::pumpUntil ([&] { return ! b.isScanning(); }, 60000 * ORVANTEL_TEST_SLOWNESS));
    {
        const auto file = onDisk();
        EXPECT_EQ (searchPathOf (file), folders.toString());
        EXPECT_EQ (namesOf (file.types), "OrvantelGain");
        EXPECT_EQ (file.blacklist.size(), 1) << file.blacklist.joinIntoString (";");
        EXPECT_TRUE (file.blacklist[0].contains ("OrvantelCrash")) << file.blacklist[0];
        EXPECT_EQ (file.favourites.size(), 2);
    }

    // A's next change: B's findings and blacklist, and every favourite, survive it, and A has
    // taken them on.
    a.setFavourite (gate, false);
    const auto file = onDisk();
    EXPECT_EQ (namesOf (file.types), "OrvantelGain");
    EXPECT_EQ (file.blacklist.size(), 1);
    EXPECT_EQ (text (file.favourites), comp.createIdentifierString());
    EXPECT_EQ (searchPathOf (file), folders.toString());
    EXPECT_EQ (namesOf (a.knownPlugins.getTypes()), "OrvantelGain");
    EXPECT_EQ (text (a.knownPlugins.getBlacklistedFiles()), text (file.blacklist));
    EXPECT_EQ (text (a.favourites), text (file.favourites));

    // B's memory still holds the favourite that A cleared; B's next write does not bring it
    // back, and B takes the clearing on.
    const auto gain = test::describe (test::fixtures::gain());
    b.setFavourite (gain, true);
    EXPECT_EQ (text (onDisk().favourites), comp.createIdentifierString() + ", " + gain.createIdentifierString());
    EXPECT_FALSE (b.isFavourite (gate));
}

TEST (ListFileSharing, AFileThatAnotherProcessLeftUnreadableIsReplacedWhole)
{
    test::TemporaryHome home;
    const auto listFile = ov::Library::defaultListFile();
    const auto comp = test::describe (test::systemPlugin ("ZamCompX2"));
    const auto gate = test::describe (test::systemPlugin ("ZamGateX2"));

    ov::Library library (listFile);
    library.knownPlugins.addType (comp);
    library.knownPlugins.dispatchPendingMessages();
    library.setFavourite (comp, true);

    for (const char* damaged : { "<ORVANTELPLUGINS><KNOWNPLUGINS>", "not XML at all", "" })
    {
        ASSERT_TRUE (listFile.replaceWithText (damaged));
        library.setFavourite (gate, ! library.isFavourite (gate));
        const auto file = onDisk();
        EXPECT_EQ (namesOf (file.types), "ZamCompX2") << damaged;
        EXPECT_EQ (text (file.favourites), text (library.favourites)) << damaged;
        EXPECT_TRUE (library.isFavourite (comp)) << damaged;
    }
}
