#include "tests/helpers/PluginHost.h"
#include "tests/helpers/XmlTesting.h"

#include <benchmark/benchmark.h>

// The built ORVANTEL.vst3 in JUCE's VST3 hosting, given a project whose ORVANTEL state nests
// `depth` elements (the argument) inside a fresh instance's state, as a host opens it: the host's
// setStateInformation, which ORVANTEL refuses, keeping its parameters. Milliseconds per project.
namespace
{
void BM_DeepProjectRefused (benchmark::State& state)
{
    test::PluginHost host;
    if (! host.loaded())
    {
        state.SkipWithError (host.error.toRawUTF8());
        return;
    }
    const auto text = test::textOfXmlBlock (host.processorState());
    const auto deep = test::nestedXml ((int) state.range (0));
    const auto project = test::PluginHost::wrappedState (test::xmlBlock (text.replace ("</ORVANTEL>", deep + "</ORVANTEL>")));
    host.setParameter ("out", 3.0f);
    const auto out = host.parameter ("out")->getCurrentValueAsText();

    for (auto _ : state)
        host->setStateInformation (project.getData(), (int) project.getSize());

    if (host.parameter ("out")->getCurrentValueAsText() != out)
        state.SkipWithError ("the project was not refused");
    state.SetBytesProcessed (state.iterations() * (int64_t) project.getSize());
}
}

BENCHMARK (BM_DeepProjectRefused)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond);
