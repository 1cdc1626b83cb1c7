// The library's scans, through the real scanner program started as a child process.
#include "hosting/Library.h"
#include "tests/ScannerTesting.h"
#include "tests/TestHost.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// Takes the array by value and sorts the copy case-sensitively (sort(false) does not ignore case),
// so a comparison of found and expected files does not depend on the order in which the scan
// reported them.
juce::StringArray sorted (juce::StringArray items)
{
    items.sort (false);
    return items;
}

// The Zam plug-ins that Debian installs for the Linux build; Windows has none of them here.
#if JUCE_WINDOWS
constexpr int numZamBundles = 0;
juce::Array<juce::File> zamBundles() { return {}; }
#else
// The first test asserts this count before linking, so a machine with a different set of system
// bundles fails there instead of silently changing the expected known list.
constexpr int numZamBundles = 17;
juce::Array<juce::File> zamBundles()
{
    // Only the top level of /usr/lib/vst3 is listed (the search is not recursive), and only
    // directories whose names match the wildcard.
    return juce::File ("/usr/lib/vst3").findChildFiles (juce::File::findDirectories, false, "Zam*.vst3");
}
#endif

// A library in a temporary home that scans one folder of its own with the built scanner program.
struct ScanSetup
{
    ScanSetup()
    {
        // The plug-in folder must exist before a scan walks it; each test decides exactly which
        // bundles appear in it.
        plugins.createDirectory();
        // Points the library at the scanner built with the tests rather than at whatever program
        // it would otherwise use.
        library->scannerProgram = test::scannerProgram();
        library->searchPaths["VST3"] = plugins.getFullPathName(); // set without saving the list file
    }

    // Copies a bundle into a folder; returns the file by which a scan knows it.
    juce::String copy (const juce::File& bundle, const juce::File& into = {})
    {
        // An empty File means the default plug-in folder. Otherwise the bundle goes into the given
        // folder, for example deeper/still, which shows that the scan descends into subfolders.
        // The bundle keeps its file name.
        auto target = (into == juce::File() ? plugins : into).getChildFile (bundle.getFileName());
        target.getParentDirectory().createDirectory();
        EXPECT_TRUE (bundle.copyDirectoryTo (target));
        // The expected strings are compared with the fileOrIdentifier the library records, so they
        // go through the same test::hostedFile mapping rather than being the raw copy path.
        return test::hostedFile (target).getFullPathName();
    }

    // Unlike copy, returns the link's own path unmapped: a linked bundle is expected to be known
    // by its path inside the plug-in folder, not by the location it points to. Passing true
    // replaces any existing link of that name.
    juce::String link (const juce::File& bundle)
    {
        auto target = plugins.getChildFile (bundle.getFileName());
        EXPECT_TRUE (bundle.createSymbolicLink (target, true));
        return target.getFullPathName();
    }

    // Scans to the end while the message loop runs; false when the scan did not end in time.
    bool scan (int timeoutMs = test::hangTimeoutMs)
    {
        library->startScan ("VST3");
        // The result is pumpUntil's, so a caller's ASSERT_TRUE fails on a scan that did not end
        // instead of blocking the test. isScanning is polled between turns of the message loop.
        return test::pumpUntil ([this] { return ! library->isScanning(); }, timeoutMs);
    }

    // Gives one entry per file even when a bundle yields several descriptions, so the result
    // compares directly with the list of copied or linked bundles.
    juce::StringArray knownFiles() const
    {
        juce::StringArray files;
        for (const auto& description : library->knownPlugins.getTypes())
            files.addIfNotAlreadyThere (description.fileOrIdentifier);
        return files;
    }

    // Members are built in declaration order and destroyed in reverse: the temporary home exists
    // before the folder and the library that use it, and it outlives the library, which writes its
    // list file when it is destroyed.
    test::TemporaryHome home;
    juce::File plugins = home.home().getChildFile ("plugins");
    // Held by unique_ptr so that a test can destroy the library in the middle of a scan with
    // reset().
    std::unique_ptr<ov::Library> library = std::make_unique<ov::Library> (ov::Library::defaultListFile());
};
}

TEST (Scan, FindsThePluginsAndBlacklistsWhatFailsWithoutLoadingAnythingHere)
{
    ScanSetup setup;
    const auto loads = setup.home.home().getChildFile ("loads.log");
    // Fixtures log the id of the process that loaded them to this file. Later the test checks that
    // the test process's own id never appears there.
    const test::ScopedVariable logLoads ("ORVANTEL_FIXTURE_LOG", loads.getFullPathName());
    // A short probe time-out cuts off the hang fixture well inside the 120 s budget below, so that
    // fixture ends up blacklisted.
    setup.library->scanTimeoutMs = test::probeTimeoutMs;

    juce::StringArray plugins, failing;
    for (const auto& bundle : { test::fixtures::gain(), test::fixtures::stereoOnly(), test::fixtures::delay() })
        plugins.add (setup.copy (bundle));
    // The crash, hang and empty fixtures sit two levels down. Each is expected on the blacklist;
    // the empty one too, because a bundle that offers no plug-in counts as a failed probe.
    for (const auto& bundle : { test::fixtures::crash(), test::fixtures::hang(), test::fixtures::empty() })
        failing.add (setup.copy (bundle, setup.plugins.getChildFile ("deeper/still")));
    const auto zam = zamBundles();
    // Checked before linking, so that a missing system bundle shows up as a count mismatch instead
    // of as a difference in the known list.
    ASSERT_EQ (zam.size(), numZamBundles);
    for (const auto& bundle : zam)
        plugins.add (setup.link (bundle));

    const auto listFile = setup.library->listFile;
    bool writtenDuringTheScan = false;
    float lastProgress = 0.0f;
    bool progressWentBack = false;
    setup.library->startScan ("VST3");
    ASSERT_TRUE (setup.library->isScanning());
    // The predicate runs once per pump turn and samples the library's state. Progress must never
    // drop, and the list file must not appear while the scan still runs, because the result is
    // saved only at the end.
    ASSERT_TRUE (test::pumpUntil ([&] {
        const float progress = setup.library->progress;
        progressWentBack = progressWentBack || progress < lastProgress;
        lastProgress = progress;
        writtenDuringTheScan = writtenDuringTheScan || (setup.library->isScanning() && listFile.exists());
        return ! setup.library->isScanning();
    },
                                  120000));

    EXPECT_FALSE (writtenDuringTheScan);
    EXPECT_FALSE (progressWentBack);
    // Exactly 1.0 at the end, not just close to it.
    EXPECT_EQ (setup.library->progress.load(), 1.0f);
    // Both sides are sorted because knownFiles keeps the order in which the scan first saw each
    // file.
    EXPECT_EQ (sorted (setup.knownFiles()), sorted (plugins));
    EXPECT_EQ (sorted (setup.library->knownPlugins.getBlacklistedFiles()), sorted (failing))
        << setup.library->knownPlugins.getBlacklistedFiles().joinIntoString (", ");
    // After the end, nowScanning still holds a file of this scan rather than being cleared or
    // holding something else.
    EXPECT_TRUE (plugins.contains (setup.library->nowScanning()) || failing.contains (setup.library->nowScanning()));

    // The list file holds the result; the blacklisting's own change later writes the same again.
    ASSERT_TRUE (listFile.existsAsFile());
    // A fresh library that reads the same file must reproduce both the count and the blacklist,
    // which shows the result was saved and not only held in memory.
    ov::Library reread (listFile);
    EXPECT_EQ (reread.knownPlugins.getNumTypes(), setup.library->knownPlugins.getNumTypes());
    EXPECT_EQ (sorted (reread.knownPlugins.getBlacklistedFiles()), sorted (failing));

    const auto loaders = test::lines (loads);
    EXPECT_GE (loaders.size(), 2) << "the gain fixture was probed, twice built";
    // Ids are compared as decimal strings, the form in which the fixtures log them.
    EXPECT_FALSE (loaders.contains (juce::String ((int) getpid()))) << "a plug-in was loaded into the test process";
    // No scanner child is left running or unreaped.
    EXPECT_TRUE (test::childProcesses().empty());
}

TEST (Scan, ARescanProbesOnlyChangedFiles)
{
    ScanSetup setup;
    const auto loads = setup.home.home().getChildFile ("loads.log");
    const auto scanners = setup.home.home().getChildFile ("scanners.log");
    const test::ScopedVariable logLoads ("ORVANTEL_FIXTURE_LOG", loads.getFullPathName());
    // Wraps the scanner so that each scanner process started adds a line to scanners.log; the line
    // count is the number of scanners used.
    setup.library->scannerProgram = test::countingScanner (setup.home.home(), scanners);

    const auto gain = setup.copy (test::fixtures::gain());
    // The two linked system plug-ins and the gain copy make the three known types; the empty
    // bundle is the only blacklisted one.
    setup.link (test::systemPlugin ("ZamCompX2"));
    setup.link (test::systemPlugin ("ZamEQ2"));
    const auto empty = setup.copy (test::fixtures::empty());

    ASSERT_TRUE (setup.scan());
    const auto known = setup.library->knownPlugins.getTypes();
    EXPECT_EQ (known.size(), 3);
    EXPECT_EQ (setup.library->knownPlugins.getBlacklistedFiles(), juce::StringArray { empty });
    EXPECT_EQ (test::lines (scanners).size(), 1) << "one scanner served every file";
    // One load line: only the gain fixture writes to the load log.
    EXPECT_EQ (test::lines (loads).size(), 1);

    // An unchanged folder sends nothing to a scanner: neither the known files nor the blacklisted
    // empty bundle are probed again.
    ASSERT_TRUE (setup.scan());
    EXPECT_EQ (test::lines (scanners).size(), 1) << "nothing was sent to a scanner";
    EXPECT_EQ (test::lines (loads).size(), 1);
    EXPECT_EQ (setup.library->knownPlugins.getNumTypes(), 3);
    EXPECT_EQ (setup.library->progress.load(), 1.0f);

    // Moving the time 5 s ahead makes it differ from the recorded lastFileModTime, which marks the
    // bundle as changed.
    ASSERT_TRUE (juce::File (gain).setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5)));
    ASSERT_TRUE (setup.scan());
    EXPECT_EQ (test::lines (scanners).size(), 2) << "the touched bundle was probed again";
    EXPECT_EQ (test::lines (loads).size(), 2);
    EXPECT_EQ (setup.library->knownPlugins.getNumTypes(), 3);
    // The new entry records the bundle's new modification time, so the following scan would skip
    // it again.
    EXPECT_EQ (setup.library->knownPlugins.getTypeForFile (gain)->lastFileModTime,
               juce::File (gain).getLastModificationTime());
    EXPECT_TRUE (test::childProcesses().empty());
}

TEST (Scan, TheScannerEnvironmentVariableMakesItHangWhenItHoldsAnything)
{
    struct Case
    {
        std::optional<juce::String> value;
        bool hangs;
    };
    // Any value, even "no", makes the scanner hang; only an empty value or an unset variable does
    // not. The value is checked for presence, not parsed.
    for (const auto& c : { Case { juce::String ("1"), true }, Case { juce::String ("no"), true },
                           Case { juce::String(), false }, Case { std::nullopt, false } })
    {
        // Set before ScanSetup starts anything, so that the scanner child inherits it;
        // std::nullopt leaves the variable unset for that case.
        const test::ScopedVariable variable ("ORVANTEL_ESCANER_CUELGA", c.value);
        ScanSetup setup;
        if (c.hangs)
            setup.library->scanTimeoutMs = test::probeTimeoutMs;
        const auto gain = setup.copy (test::fixtures::gain());

        const auto start = test::Clock::now();
        ASSERT_TRUE (setup.scan());
        const auto what = "variable " + c.value.value_or ("unset");
        if (c.hangs)
        {
            // Elapsed seconds are at least the probe time-out, so the time-out and not an early
            // failure ended the probe.
            EXPECT_GE (test::secondsSince (start), test::probeTimeoutMs / 1000.0) << what << ": the time-out ended the probe";
            EXPECT_EQ (setup.library->knownPlugins.getNumTypes(), 0) << what;
            // The file that hung is blamed and blacklisted, not merely left unknown.
            EXPECT_EQ (setup.library->knownPlugins.getBlacklistedFiles(), juce::StringArray { gain }) << what;
        }
        else
        {
            EXPECT_EQ (setup.knownFiles(), juce::StringArray { gain }) << what;
            EXPECT_TRUE (setup.library->knownPlugins.getBlacklistedFiles().isEmpty()) << what;
        }
        EXPECT_TRUE (test::childProcesses().empty()) << what;
    }
}

TEST (Scan, StoppingDuringAHangingProbeIsQuickAndBlamesOnlyEarlierFailures)
{
    // The folders are scanned in the search path's order: the crash, then the hang.
    for (const bool byDestruction : { false, true })
    {
        ScanSetup setup;
        const auto first = setup.home.home().getChildFile ("first");
        // The hang fixture goes into the default folder and the crash fixture into a separate one
        // that the search path lists first.
        const auto hang = setup.copy (test::fixtures::hang(), setup.plugins);
        const auto crash = setup.copy (test::fixtures::crash(), first);
        // Search paths are joined with ';'; putting first ahead of plugins makes the crash come
        // before the hang.
        setup.library->searchPaths["VST3"] = first.getFullPathName() + ";" + setup.plugins.getFullPathName();

        setup.library->startScan ("VST3");
        // Once nowScanning names the hang fixture, the crash has already been probed and failed.
        ASSERT_TRUE (test::pumpUntil ([&] { return setup.library->nowScanning() == hang; }));
        test::pump (300); // the request is on its way, the scanner hangs
        ASSERT_TRUE (setup.library->isScanning());

        const auto listFile = setup.library->listFile;
        const auto start = test::Clock::now();
        // Destruction must stop the scan just as stopScan does; the checks after this apply to
        // both ways.
        if (byDestruction)
            setup.library.reset();
        else
            setup.library->stopScan();
        // Not a wait for the scanner's own ending (nor for the library's 30 s wait): the stop
        // ended it.
        EXPECT_LT (test::secondsSince (start), test::scannerOwnEndSeconds) << "by destruction " << byDestruction;

        // Reads what was saved. Only the crash is blacklisted, because the probe cut short by the
        // stop is not blamed on the hanging bundle.
        ov::Library saved (listFile);
        EXPECT_EQ (saved.knownPlugins.getBlacklistedFiles(), juce::StringArray { crash }) << "by destruction " << byDestruction;
        if (! byDestruction)
        {
            EXPECT_FALSE (setup.library->isScanning());
            // Progress stays below 1 because the stop came before every file was done.
            EXPECT_LT (setup.library->progress.load(), 1.0f);
            EXPECT_EQ (setup.library->knownPlugins.getBlacklistedFiles(), juce::StringArray { crash });
        }
        EXPECT_TRUE (test::childProcesses().empty()) << "by destruction " << byDestruction;
    }
}

TEST (Scan, AMissingScannerFindsNothingBlamesNothingAndWaitsForNothing)
{
    ScanSetup setup;
    const auto notExecutable = setup.home.home().getChildFile ("scanner.txt");
    // Written with only a shebang line and no execute permission, so it cannot be started as a
    // program.
    notExecutable.replaceWithText ("#!/bin/sh\n");

    setup.copy (test::fixtures::gain());
    setup.copy (test::fixtures::crash());
    // Links only these four, and only those of them that exist on this machine; on Windows the
    // list is empty.
    for (const auto& bundle : zamBundles())
        if (juce::StringArray { "ZamCompX2", "ZamEQ2", "ZamGateX2", "ZaMaximX2" }.contains (bundle.getFileNameWithoutExtension()))
            setup.link (bundle);

    // A probe time-out longer than the whole scan's wait: a scan that waited for it on any of
    // the six files would not end in time.
    setup.library->scanTimeoutMs = 2 * test::hangTimeoutMs;
    // A path that does not exist and a file that cannot be executed. Both runs use the same
    // library, so the second scan also shows that nothing from the first one stayed behind.
    for (const auto& program : { setup.home.home().getChildFile ("missing"), notExecutable })
    {
        setup.library->scannerProgram = program;
        // The wait is shorter than the probe time-out, so the scan ends only if it never waits on
        // any probe.
        ASSERT_TRUE (setup.scan (test::hangTimeoutMs));
        EXPECT_EQ (setup.library->knownPlugins.getNumTypes(), 0);
        // A scanner that cannot start is not blamed on the plug-ins: nothing is blacklisted, and
        // yet the list file is written.
        EXPECT_TRUE (setup.library->knownPlugins.getBlacklistedFiles().isEmpty());
        EXPECT_EQ (setup.library->progress.load(), 1.0f);
        EXPECT_TRUE (setup.library->listFile.existsAsFile());
        EXPECT_TRUE (test::childProcesses().empty());
    }
}

TEST (Scan, WalksEachRealFolderOnceInNameOrderAndNeverIntoABundle)
{
    ScanSetup setup;
    const auto gain = setup.copy (test::fixtures::gain());
    // Subfolders a and b each hold one plug-in; the order expected below is the top-level bundle
    // first, then a, then b.
    const auto stereo = setup.copy (test::fixtures::stereoOnly(), setup.plugins.getChildFile ("a"));
    const auto delay = setup.copy (test::fixtures::delay(), setup.plugins.getChildFile ("b"));
    // A bundle inside a bundle is part of it, not a plug-in file of the folder.
    setup.copy (test::fixtures::empty(), juce::File (gain).getChildFile ("Contents/Resources"));
    // Links back to the folder, to its parent and to a sibling: each real folder is walked once.
    for (const auto& [target, name] : { std::pair (setup.plugins, "loop1"), std::pair (setup.plugins, "loop2"),
                                        std::pair (setup.plugins.getChildFile ("a"), "c") })
        ASSERT_TRUE (target.createSymbolicLink (setup.plugins.getChildFile (name), true));
    // The link a/up points back to the plug-in folder and forms a cycle; a walk that followed it
    // would never end.
    ASSERT_TRUE (setup.plugins.createSymbolicLink (setup.plugins.getChildFile ("a/up"), true));

    // 20 s is enough for three probes; a walk caught in the links would use it up.
    ASSERT_TRUE (setup.scan (20000));

    // The known list puts each new plug-in first.
    juce::StringArray probed;
    for (const auto& description : setup.library->knownPlugins.getTypes())
        probed.insert (0, description.fileOrIdentifier);
    // Reversed by the insert(0) above, this is the order of probing: one entry per bundle, the
    // bundle nested inside the gain bundle absent.
    EXPECT_EQ (probed, (juce::StringArray { gain, stereo, delay })) << probed.joinIntoString (", ");
    EXPECT_TRUE (setup.library->knownPlugins.getBlacklistedFiles().isEmpty());
    EXPECT_EQ (setup.library->progress.load(), 1.0f);
}

TEST (Scan, StartsOnlyForAKnownFormatAndOnlyOnce)
{
    ScanSetup setup;
    const auto hang = setup.copy (test::fixtures::hang());

    // Counts change broadcasts, so a test can tell whether a call announced anything.
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } changes;
    setup.library->addChangeListener (&changes);

    // AudioUnit is refused here: even after pending messages are dispatched, nothing runs and
    // nothing is broadcast.
    setup.library->startScan ("AudioUnit");
    setup.library->dispatchPendingMessages();
    EXPECT_FALSE (setup.library->isScanning());
    EXPECT_EQ (changes.count, 0);

    setup.library->startScan ("VST3");
    ASSERT_TRUE (setup.library->isScanning());
    ASSERT_TRUE (test::pumpUntil ([&] { return setup.library->nowScanning() == hang; }));
    // A raw pointer to the running scan thread, used only to compare with the thread held later;
    // the library still owns it.
    auto* running = setup.library->scan.get();
    // Lets the changes caused by starting the scan arrive, then resets the count, so that only the
    // changes from the calls below are counted.
    test::pump (100);
    setup.library->dispatchPendingMessages();
    changes.count = 0;

    setup.library->startScan ("VST3");
    setup.library->startScan ("AudioUnit");
    setup.library->dispatchPendingMessages();
    // Starting again while a scan runs, for either format, does not replace the thread and
    // broadcasts nothing.
    EXPECT_EQ (setup.library->scan.get(), running);
    EXPECT_EQ (changes.count, 0);

    // The thread keeps its whole name for JUCE; the system's tools see as much as fits.
    EXPECT_EQ (running->getThreadName(), "ORVANTEL escaneo");
    juce::StringArray threadNames;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        threadNames.add (task.getChildFile ("comm").loadFileAsString().trim());
    // On Linux a thread's comm holds at most 15 characters, so the 16-character name shows up cut
    // by one.
    EXPECT_TRUE (threadNames.contains ("ORVANTEL escane")) << threadNames.joinIntoString (", ");

    // Stopped before the listener is removed and before the setup is destroyed, so the counter is
    // never called after it goes away.
    setup.library->stopScan();
    setup.library->removeChangeListener (&changes);
}

TEST (Scan, AFolderWithoutPluginsEndsAtOnceAndTheEndRunsOnce)
{
    ScanSetup setup;
    const auto listFile = setup.library->listFile;

    setup.library->startScan ("VST3");
    // The thread is polled directly with sleeps instead of pumping messages, so its end notice
    // stays undelivered on the message queue.
    auto* thread = setup.library->scan.get();
    const auto start = test::Clock::now();
    while (thread->isThreadRunning() && test::secondsSince (start) * 1000.0 < test::hangTimeoutMs)
        juce::Thread::sleep (2);
    // Not yet written: with no plug-ins the thread ends at once, but saving waits for the end
    // notice to be handled.
    EXPECT_FALSE (listFile.exists());
    // The thread itself has already set progress to 1 and left nowScanning empty.
    EXPECT_EQ (setup.library->progress.load(), 1.0f);
    EXPECT_EQ (setup.library->nowScanning(), "");

    // The thread's end notice is pending when a stop comes: the end runs once, for the stop.
    setup.library->stopScan();
    // The stop performs the end: the scan is over and the list file exists.
    EXPECT_FALSE (setup.library->isScanning());
    EXPECT_TRUE (listFile.existsAsFile());
    // Deleting the file and then pumping delivers the stale end notice; the file must stay absent,
    // so the end work runs only once.
    listFile.deleteFile();
    test::pump (200);
    EXPECT_FALSE (listFile.exists());
}
