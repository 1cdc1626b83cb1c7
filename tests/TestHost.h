#pragma once

#include "tests/helpers/Home.h"
#include "tests/helpers/MessageLoop.h"
#include "tests/helpers/PluginHost.h"
#include "tests/helpers/Signals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

// The test program's host side: fixtures, the scanner, fresh processes. (What the benchmarks
// share too, the built plug-in in JUCE's VST3 hosting among it, lives in tests/helpers.)
namespace test
{
// Runs the tests matching filter in a fresh copy of this test program, with the given extra
// environment ("NAME=value" each) and ORVANTEL_CHILD=1; returns true when they all passed.
// Tests meant only for such a child start with ORVANTEL_CHILD_ONLY.
bool runInFreshProcess (const juce::String& filter, const juce::StringArray& environment,
                        juce::String* output = nullptr);
bool isChildProcess();
// clang-format off
#define ORVANTEL_CHILD_ONLY \
    if (! test::isChildProcess()) GTEST_SKIP() << "runs in a fresh process of its parent test"
// clang-format on

// The built scanner program inside the built ORVANTEL.vst3 bundle.
juce::File scannerProgram();

// The plug-ins built for the tests: a gain (parameter "gain" in dB) for mono and stereo, the
// same gain for stereo only, a delay whose latency is its parameter "latency" in samples, the
// gain with controls (a slider for "gain" and a button "Next preset" in its editor, where
// tests/fixtures/Controls.h says; a parameter "meter" that every block, and every tick of the open
// editor's timer, moves without a gesture; the button counts up a preset in its saved state that
// is no parameter and tells the host its state changed), and bare modules whose factory kills the
// process, hangs, holds no plug-in, or holds no plug-in after printing 4 MiB to standard output
// and standard error.
namespace fixtures
{
juce::File gain();
juce::File stereoOnly();
juce::File delay();
juce::File controls();
juce::File crash();
juce::File hang();
juce::File empty();
juce::File loud();
}

// An installed VST3 bundle of the system, by name ("ZamCompX2" for /usr/lib/vst3/ZamCompX2.vst3).
juce::File systemPlugin (const juce::String& name);

// The first plug-in description a bundle holds, as JUCE's VST3 hosting reads it (empty name when
// there is none).
juce::PluginDescription describe (const juce::File& bundle);
}
