#include "bench/Comparisons.h"
#include "hosting/Library.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>

// Scanning the 17 Zam plug-ins: the library's scan, which probes every file in the scanner
// program (started once per scan and reused between files), against JUCE's PluginDirectoryScanner
// probing the same folder inside a process: a fresh one for every scan, where every module loads
// for the first time as it does for the scanner program, and this one, where the modules stay
// loaded after the first scan. Reported in seconds per whole scan, the first scan of each kind as
// a counter. The benchmarks' main runs JUCE's message loop on this thread.
namespace
{
using Clock = std::chrono::steady_clock;

struct Result
{
    double seconds;
    int found;
};

// The folder to scan: links to the Zam bundles of the system.
const juce::File& zamFolder()
{
    static const juce::TemporaryFile folder;
    static const bool made = [] {
        folder.getFile().createDirectory();
        for (const auto& bundle : juce::File ("/usr/lib/vst3").findChildFiles (juce::File::findDirectories, false, "Zam*.vst3"))
            bundle.createSymbolicLink (folder.getFile().getChildFile (bundle.getFileName()), true);
        return true;
    }();
    juce::ignoreUnused (made);
    return folder.getFile();
}

template <typename Scan>
Result timed (Scan&& scan)
{
    const auto start = Clock::now();
    const int found = scan();
    return { std::chrono::duration<double> (Clock::now() - start).count(), found };
}

template <typename Scan>
void timeScans (benchmark::State& state, Scan&& scan)
{
    bool first = true;
    for (auto _ : state)
    {
        const auto result = scan();
        state.SetIterationTime (result.seconds);
        if (first)
            state.counters["first_s"] = result.seconds;
        first = false;
        if (result.found != 17)
            state.SkipWithError ("not all 17 Zam plug-ins were found");
    }
}

void OutOfProcessScan (benchmark::State& state)
{
    timeScans (state, [] {
        const juce::TemporaryFile listFile (".xml");
        ov::Library library (listFile.getFile());
        library.scannerProgram = juce::File (ORVANTEL_SCANNER);
        library.searchPaths["VST3"] = zamFolder().getFullPathName();
        return timed ([&] {
            library.startScan ("VST3");
            while (library.isScanning())
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            return library.knownPlugins.getNumTypes();
        });
    });
}

// The scan as the fresh process measured it, without the process's own start and end.
void InProcessScanFreshProcess (benchmark::State& state)
{
    timeScans (state, [] {
        juce::ChildProcess scanner;
        if (! scanner.start (juce::StringArray { ORVANTEL_SCAN_IN_PROCESS, zamFolder().getFullPathName() }))
            return Result { 0.0, 0 };
        const auto output = scanner.readAllProcessOutput().fromLastOccurrenceOf ("scanned ", false, false);
        scanner.waitForProcessToFinish (60000);
        return Result { output.upToFirstOccurrenceOf (" ", false, false).getDoubleValue(),
                        output.fromFirstOccurrenceOf (" ", false, false).getIntValue() };
    });
}

void InProcessScan (benchmark::State& state)
{
    timeScans (state, [] {
        return timed ([] {
            juce::KnownPluginList list;
            juce::VST3PluginFormat format;
            juce::PluginDirectoryScanner scanner (list, format, juce::FileSearchPath (zamFolder().getFullPathName()),
                                                  true, juce::File(), false);
            juce::String name;
            while (scanner.scanNextFile (true, name))
            {}
            return list.getNumTypes();
        });
    });
}
}

BENCHMARK (OutOfProcessScan)->Unit (benchmark::kSecond)->UseManualTime()->Iterations (10);
BENCHMARK (InProcessScanFreshProcess)->Unit (benchmark::kSecond)->UseManualTime()->Iterations (10);
BENCHMARK (InProcessScan)->Unit (benchmark::kSecond)->UseManualTime()->Iterations (10);
static const bool comparedFresh = bench::compareAtEnd ("OutOfProcessScan/iterations:10/manual_time",
                                                       "InProcessScanFreshProcess/iterations:10/manual_time", 1.5, true);
static const bool comparedLoaded = bench::compareAtEnd ("OutOfProcessScan/iterations:10/manual_time",
                                                        "InProcessScan/iterations:10/manual_time", 1.5, true);
