// The list file shared by libraries of several processes (two hosts, a host's sandbox for
// plug-ins, the other build): each save keeps what the others wrote since.
#include "hosting/Library.h"
#include "hosting/ListContents.h"
#include "tests/TestHost.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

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

// Another process rewrites the file in place (the same file, opened for writing and overwritten,
// as an editor or a program that saves without a temporary file does) with text of the same
// length: only the modification time tells this version from the one this library wrote.
TEST (ListFileSharing, ARewriteInPlaceOfTheSameSizeIsKept)
{
    test::TemporaryHome home;
    const auto listFile = ov::Library::defaultListFile();
    const auto comp = test::describe (test::systemPlugin ("ZamCompX2"));
    const auto gate = test::describe (test::systemPlugin ("ZamGateX2"));
    const auto gain = test::describe (test::fixtures::gain());
    const auto compId = comp.createIdentifierString(), gateId = gate.createIdentifierString();
    ASSERT_EQ (compId.getNumBytesAsUTF8(), gateId.getNumBytesAsUTF8()) << compId << " " << gateId;

    ov::Library library (listFile);
    library.setFavourite (comp, true);
    const auto identity = listFile.getFileIdentifier();
    const auto size = listFile.getSize();
    const auto modified = listFile.getLastModificationTime().toMilliseconds();

    // A fresh process (it shares this HOME) swaps the favourite for the other one.
    juce::String output;
    ASSERT_TRUE (test::runInFreshProcess ("ListFileSharingChild.RewriteInPlace",
                                          { "ORVANTEL_REWRITE_FROM=" + compId, "ORVANTEL_REWRITE_TO=" + gateId }, &output))
        << output;
    ASSERT_EQ (listFile.getFileIdentifier(), identity) << "the same file";
    ASSERT_EQ (listFile.getSize(), size);
    ASSERT_GT (listFile.getLastModificationTime().toMilliseconds(), modified);
    ASSERT_EQ (text (onDisk().favourites), gateId);

    // This library's next save keeps the other process's swap, and its own change.
    library.setFavourite (gain, true);
    EXPECT_EQ (text (onDisk().favourites), gateId + ", " + gain.createIdentifierString());
    EXPECT_TRUE (library.isFavourite (gate));
    EXPECT_FALSE (library.isFavourite (comp));
}

// The other process of the test above: replaces ORVANTEL_REWRITE_FROM by ORVANTEL_REWRITE_TO (of
// the same length) in the list file, writing over the file's bytes where they are.
TEST (ListFileSharingChild, RewriteInPlace)
{
    ORVANTEL_CHILD_ONLY;
    const auto listFile = ov::Library::defaultListFile();
    const auto from = test::findEnvironmentVariable ("ORVANTEL_REWRITE_FROM").value_or ("");
    const auto to = test::findEnvironmentVariable ("ORVANTEL_REWRITE_TO").value_or ("");
    const auto path = listFile.getFullPathName().toRawUTF8();
    struct stat before = {}, after = {};
    ASSERT_EQ (stat (path, &before), 0);
    const auto original = listFile.loadFileAsString();
    ASSERT_TRUE (from.isNotEmpty() && original.contains (from)) << original;
    const auto changed = original.replace (from, to);
    ASSERT_EQ (changed.getNumBytesAsUTF8(), original.getNumBytesAsUTF8());

    {
        juce::FileOutputStream out (listFile); // opens the file as it is, at its end
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (out.setPosition (0));
        ASSERT_TRUE (out.writeText (changed, false, false, nullptr));
    }
    // The system takes file times from a coarse clock: a write soon after the last one may keep
    // its time. This one is stamped a second later, as a later write would be.
    timespec times[2] = { { 0, UTIME_OMIT }, before.st_mtim };
    times[1].tv_sec += 1;
    ASSERT_EQ (utimensat (AT_FDCWD, path, times, 0), 0);

    ASSERT_EQ (stat (path, &after), 0);
    EXPECT_EQ (after.st_ino, before.st_ino);
    EXPECT_EQ (after.st_size, before.st_size);
    EXPECT_EQ (listFile.loadFileAsString(), changed);
}
