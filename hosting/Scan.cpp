#include "engine/Platform.h"
#include "hosting/Library.h"
#include "hosting/ScannerClient.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace ov
{
namespace
{
// The candidate plug-in files under the folders of a search path and their subfolders, in the
// order of a depth-first walk that takes each folder's entries sorted by name. Every real folder
// is walked once, however many links lead to it (so links back to a parent end), a plug-in
// bundle is a candidate and never entered, and the walk stops before the next folder once the
// thread is asked to exit.
juce::StringArray findCandidates (juce::AudioPluginFormat& format, const juce::FileSearchPath& path,
                                  const juce::Thread& thread)
{
    struct Folder
    {
        std::vector<juce::File> entries;
        size_t next = 0;
    };

    juce::StringArray found;
    std::set<juce::String> walked;
    std::vector<Folder> open;

    const auto enter = [&] (const juce::File& folder)
    {
        const auto real = platform::realPath (folder);
        if (real.isEmpty() || ! walked.insert (real).second)
            return;

        Folder entered;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            entered.entries.push_back (entry.getFile());
        std::sort (entered.entries.begin(), entered.entries.end(),
                   [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
        open.push_back (std::move (entered));
    };

    for (int i = 0; i < path.getNumPaths() && ! thread.threadShouldExit(); ++i)
    {
        enter (path[i]);
        while (! open.empty())
        {
            auto& folder = open.back();
            if (folder.next == folder.entries.size())
            {
                open.pop_back();
                continue;
            }

            const auto entry = folder.entries[folder.next++];
            if (format.fileMightContainThisPluginType (entry.getFullPathName()))
            {
                found.add (entry.getFullPathName());
            }
            else if (entry.isDirectory())
            {
                if (thread.threadShouldExit())
                    return {};
                enter (entry);
            }
        }
    }
    return found;
}
}

Library::Scan::Scan (Library& library, juce::AudioPluginFormat& scannedFormat, juce::FileSearchPath path)
    : juce::Thread ("ORVANTEL escaneo"), owner (library), format (scannedFormat), searchPath (std::move (path))
{
}

Library::Scan::~Scan()
{
    stopThread (30000);
}

void Library::Scan::run()
{
    platform::nameThisThread (getThreadName());

    // No crash file is kept. The folders are walked here rather than by the directory scanner,
    // whose own walk cannot be stopped and follows links without end.
    juce::PluginDirectoryScanner scanner (owner.knownPlugins, format, juce::FileSearchPath(), true, juce::File(), false);
    auto files = findCandidates (format, searchPath, *this);
    // The directory scanner probes its list from the end.
    std::reverse (files.begin(), files.end());
    scanner.setFilesOrIdentifiersToScan (files);

    while (! threadShouldExit())
    {
        {
            const juce::ScopedLock guard (owner.lock);
            owner.scanningName = scanner.getNextPluginFileThatWillBeScanned();
        }

        juce::String unused;
        const bool more = scanner.scanNextFile (true, unused);
        // A probe cut short by a stop does not count as done, also when it was the last one.
        if (threadShouldExit())
            break;
        // An empty list gives no share (0 / 0).
        const float done = scanner.getProgress();
        owner.progress = std::isfinite (done) ? juce::jlimit (0.0f, 1.0f, done) : 1.0f;
        owner.sendChangeMessage();
        if (! more)
            break;
    }

    if (! threadShouldExit())
        owner.progress = 1.0f;
    owner.triggerAsyncUpdate();
    // Destroying the directory scanner ends the scan in the known list, which stops the scanner
    // program.
}

//==============================================================================
void Library::startScan (const juce::String& formatName)
{
    auto* format = findFormat (formatName);
    if (scan != nullptr || format == nullptr)
        return;

    progress = 0.0f;
    auto created = std::make_unique<Scan> (*this, *format, getSearchPath (formatName));
    created->startThread();
    scan = std::move (created);
    sendChangeMessage();
}

void Library::stopScan()
{
    if (scan != nullptr)
        finishScan();
}

void Library::finishScan()
{
    auto finished = std::move (scan);
    finished.reset();
    cancelPendingUpdate();

    for (const auto& file : outOfProcess->takeFailedFiles())
        knownPlugins.addToBlacklist (file);

    save();
    sendChangeMessage();
}

void Library::handleAsyncUpdate()
{
    finishScan();
}

juce::String Library::nowScanning() const
{
    const juce::ScopedLock guard (lock);
    return scanningName;
}
}
