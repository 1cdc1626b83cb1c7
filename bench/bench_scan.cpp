#include "hosting/Library.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>

// Scanning the 17 Zam plug-ins: the library's scan, which probes every file in the scanner
// program (started once and reused between files), against JUCE's PluginDirectoryScanner probing
// the same folder inside this process. Reported in seconds per whole scan, with the first scan of
// each kind as a counter: in-process scans after the first find the modules already loaded. The
// benchmarks' main runs JUCE's message loop on this thread.
namespace
{
using Clock = std::chrono::steady_clock;

// The folder to scan: links to the Zam bundles of the system.
const juce::File& zamFolder()
{
    static const juce::TemporaryFile folder;
    static const bool made = []
    {
        folder.getFile().createDirectory();
        for (const auto& bundle : juce::File ("/usr/lib/vst3").findChildFiles (juce::File::findDirectories, false, "Zam*.vst3"))
            bundle.createSymbolicLink (folder.getFile().getChildFile (bundle.getFileName()), true);
        return true;
    }();
    juce::ignoreUnused (made);
    return folder.getFile();
}

template <typename Scan>
void timeScans (benchmark::State& state, Scan&& scan)
{
    bool first = true;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        const int found = scan();
        const double seconds = std::chrono::duration<double> (Clock::now() - start).count();
        state.SetIterationTime (seconds);
        if (first)
            state.counters["first_s"] = seconds;
        first = false;
        if (found != 17)
            state.SkipWithError ("not all 17 Zam plug-ins were found");
    }
}

void OutOfProcessScan (benchmark::State& state)
{
    timeScans (state, []
    {
        const juce::TemporaryFile listFile (".xml");
        ov::Library library (listFile.getFile());
        library.scannerProgram = juce::File (ORVANTEL_SCANNER);
        library.searchPaths["VST3"] = zamFolder().getFullPathName();
        library.startScan ("VST3");
        while (library.isScanning())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        return library.knownPlugins.getNumTypes();
    });
}

void InProcessScan (benchmark::State& state)
{
    timeScans (state, []
    {
        juce::KnownPluginList list;
        juce::VST3PluginFormat format;
        juce::PluginDirectoryScanner scanner (list, format, juce::FileSearchPath (zamFolder().getFullPathName()),
                                              true, juce::File(), false);
        juce::String name;
        while (scanner.scanNextFile (true, name)) {}
        return list.getNumTypes();
    });
}
}

BENCHMARK (OutOfProcessScan)->Unit (benchmark::kSecond)->UseManualTime()->Iterations (10);
BENCHMARK (InProcessScan)->Unit (benchmark::kSecond)->UseManualTime()->Iterations (10);
