// The plug-in's factory function, which JUCE's plug-in wrapper calls to create the processor.
// An object of its own (see CMakeLists.txt): the fixture plug-ins link the same library with
// factories of their own.
#include "engine/PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvantelAudioProcessor();
}
