// The benchmarks' main: Google Benchmark's own run, then the ratios registered with compareAtEnd.
#include "bench/Comparisons.h"
#include "tests/helpers/Home.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench
{
namespace
{
// One registered ratio: the benchmark measured, the one it is divided by, the bound the ratio must
// stay strictly under, and whether real time replaces CPU time.
struct Comparison
{
    std::string name, reference;
    double limit;
    bool realTime;
};

// A function-local static, so registrations from other files' namespace-scope initialisers find
// the list built, whatever order those files initialise in.
std::vector<Comparison>& comparisons()
{
    static std::vector<Comparison> list;
    return list;
}

class ComparingReporter : public benchmark::ConsoleReporter
{
public:
    // Colour codes only when stdout is a terminal, so piped output stays plain.
    ComparingReporter() : ConsoleReporter (isatty (fileno (stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns (const std::vector<Run>& runs) override
    {
        // Only per-iteration rows without an error are kept; aggregate rows are skipped, and a
        // later row with the same name overwrites an earlier one.
        for (auto& run : runs)
            if (run.run_type == Run::RT_Iteration && ! run.error_occurred)
            {
                cpuTimes[run.benchmark_name()] = run.GetAdjustedCPUTime();
                realTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        ConsoleReporter::ReportRuns (runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto& out = GetOutputStream();
        for (auto& c : comparisons())
        {
            const auto& times = c.realTime ? realTimes : cpuTimes;
            const auto a = times.find (c.name), b = times.find (c.reference);
            // A comparison prints nothing when either benchmark did not run (filtered out or
            // failed) or when the reference took no time.
            if (a == times.end() || b == times.end() || b->second <= 0.0)
                continue;
            // For example 0.3 over 0.5 gives 0.6, which against a limit of 0.5 prints the
            // over-target mark; a ratio equal to the limit counts as over.
            const double ratio = a->second / b->second;
            out << c.name << " / " << c.reference << (c.realTime ? " (real time)" : "") << ": " << ratio
                << " (target under " << c.limit << ")"
                << (ratio < c.limit ? "" : "  ** over the target **") << "\n";
        }
    }

private:
    std::map<std::string, double> cpuTimes, realTimes;
};
}

// Returns true so a file can register from a namespace-scope constant's initialiser, before main
// runs.
bool compareAtEnd (const char* name, const char* reference, double limit, bool realTime)
{
    comparisons().push_back ({ name, reference, limit, realTime });
    return true;
}
}

int main (int argc, char** argv)
{
    // Benchmarks that build the plug-in's processor read the user's settings: a home of their own
    // keeps the developer's files out of it.
    const test::TemporaryHome home;

    int result = 0;
    {
        // The inner scope shuts down JUCE and the benchmark library before the temporary home
        // goes.
        const juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        // Any argument the library did not consume ends the run with status 1 and no benchmarks.
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            result = 1;
        else
        {
            bench::ComparingReporter reporter;
            benchmark::RunSpecifiedBenchmarks (&reporter);
        }
        benchmark::Shutdown();
    }
    return result;
}
