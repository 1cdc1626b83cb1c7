#include "hosting/Library.h"
#include "tests/helpers/Home.h"

#include <benchmark/benchmark.h>

// A star click in the plug-in manager (Library::setFavourite) with a list of many plug-ins: the
// save alone, when the file is as this library left it, and with the file read again and merged,
// when another process (another library on the same file here) wrote it since. Argument: the
// number of known plug-ins. Milliseconds per click.
namespace
{
juce::PluginDescription plugin (int i)
{
    juce::PluginDescription d;
    d.name = "Plugin " + juce::String (i);
    d.manufacturerName = "Maker " + juce::String (i % 37);
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = "/usr/lib/vst3/Plugin" + juce::String (i) + ".vst3";
    d.uniqueId = 1000 + i;
    d.version = "1.0." + juce::String (i % 10);
    d.category = "Fx";
    d.numInputChannels = d.numOutputChannels = 2;
    return d;
}

void favouriteClicks (benchmark::State& state, bool anotherProcessWrites)
{
    test::TemporaryHome home;
    const auto file = ov::Library::defaultListFile();
    {
        ov::Library filler (file);
        for (int i = 0; i < (int) state.range (0); ++i)
            filler.knownPlugins.addType (plugin (i));
        filler.save();
    }
    ov::Library library (file), other (file);
    const auto mine = plugin (0), theirs = plugin (1);

    bool on = true;
    for (auto _ : state)
    {
        if (anotherProcessWrites)
        {
            state.PauseTiming();
            other.setFavourite (theirs, on);
            state.ResumeTiming();
        }
        library.setFavourite (mine, on);
        on = ! on;
    }
}

void BM_FavouriteClick (benchmark::State& state)
{
    favouriteClicks (state, false);
}
void BM_FavouriteClickAfterAnotherProcessWrote (benchmark::State& state)
{
    favouriteClicks (state, true);
}
}

BENCHMARK (BM_FavouriteClick)->Arg (100)->Arg (2000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FavouriteClickAfterAnotherProcessWrote)->Arg (100)->Arg (2000)->Unit (benchmark::kMillisecond);
