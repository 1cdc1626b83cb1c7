/*
 * Runs chosen tests in a new copy of this test program, handing settings over through this
 * process's environment, and gives the paths of the built scanner, the fixture bundles and system
 * bundles. The child marker set here is what isChildProcess reads in the child; describe asks
 * JUCE's VST3 format for a bundle's types.
 */
#include "tests/TestHost.h"

#include <cstdlib>

namespace test
{
bool isChildProcess()
{
    return findEnvironmentVariable ("ORVANTEL_CHILD") == juce::String ("1");
}

bool runInFreshProcess (const juce::String& filter, const juce::StringArray& environment, juce::String* output)
{
    // The child inherits this process's environment, with the extra variables on top.
    juce::StringArray saved;
    juce::StringArray names;
    // An entry with no '=' yields its whole text as the name and an empty value, so "FOO" sets FOO
    // to empty.
    for (auto& entry : environment)
        names.add (entry.upToFirstOccurrenceOf ("=", false, false));
    for (int i = 0; i < names.size(); ++i)
    {
        // The previous value, or an empty string when unset, is kept at the same index so that the
        // loop after the run can put it back.
        saved.add (findEnvironmentVariable (names[i].toRawUTF8()).value_or (juce::String()));
        setEnvironmentVariable (names[i].toRawUTF8(), environment[i].fromFirstOccurrenceOf ("=", false, false));
    }
    setEnvironmentVariable ("ORVANTEL_CHILD", "1");

    juce::ChildProcess child;
    // The program's own file, also when it was started by a relative path and the current folder
    // has changed since (JUCE resolves currentExecutableFile against the current folder).
    const auto self = juce::File::getSpecialLocation (juce::File::hostApplicationPath);
    bool passed = child.start (juce::StringArray { self.getFullPathName(), "--gtest_filter=" + filter });
    juce::String text;
    if (passed)
    {
        // Output is read to its end before the wait, so a child that writes much does not stall on
        // a full pipe; the wait then allows 120000 ms, two minutes.
        text = child.readAllProcessOutput();
        // A filter that matched nothing prints "0 tests", and a run with any skipped test prints
        // SKIPPED; both count as failed, as a nonzero exit does.
        passed = child.waitForProcessToFinish (120000) && child.getExitCode() == 0
                 && text.contains ("[  PASSED  ]") && ! text.contains ("[  PASSED  ] 0 tests")
                 && ! text.contains ("[  SKIPPED ]");
    }

    setEnvironmentVariable ("ORVANTEL_CHILD", {});
    for (int i = 0; i < names.size(); ++i)
        setEnvironmentVariable (names[i].toRawUTF8(), saved[i]);
    if (output != nullptr)
        *output = text;
    return passed;
}

juce::File scannerProgram() { return juce::File (ORVANTEL_SCANNER); }

namespace fixtures
{
juce::File gain() { return bundleOf (ORVANTEL_FIXTURE_GAIN); }
juce::File stereoOnly() { return bundleOf (ORVANTEL_FIXTURE_STEREO); }
juce::File delay() { return bundleOf (ORVANTEL_FIXTURE_DELAY); }
juce::File controls() { return bundleOf (ORVANTEL_FIXTURE_CONTROLS); }
juce::File crash() { return bundleOf (ORVANTEL_FIXTURE_CRASH); }
juce::File hang() { return bundleOf (ORVANTEL_FIXTURE_HANG); }
juce::File empty() { return bundleOf (ORVANTEL_FIXTURE_EMPTY); }
juce::File loud() { return bundleOf (ORVANTEL_FIXTURE_LOUD); }
}

juce::File systemPlugin (const juce::String& name)
{
    return juce::File ("/usr/lib/vst3").getChildFile (name + ".vst3");
}

juce::PluginDescription describe (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, hostedFile (bundle).getFullPathName());
    return types.isEmpty() ? juce::PluginDescription() : *types[0];
}
}
