#include "engine/Platform.h"
#include "hosting/Library.h"
#include "hosting/ScannerClient.h"

namespace ov
{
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

    // Gathers the candidate files of the folders and their subfolders; no crash file is kept.
    juce::PluginDirectoryScanner scanner (owner.knownPlugins, format, searchPath, true, juce::File(), false);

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
        owner.progress = juce::jlimit (0.0f, 1.0f, scanner.getProgress());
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
