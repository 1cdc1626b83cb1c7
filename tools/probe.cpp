// Loads a VST3 bundle through JUCE's VST3 hosting and prints one line: name, number of
// parameters, reported latency. Used by scripts/install to check the installed plug-in.
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: orvantel_probe <bundle.vst3>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, juce::File (argv[1]).getFullPathName());
    if (types.isEmpty())
    {
        std::cerr << "no VST3 plug-in found in " << argv[1] << "\n";
        return 1;
    }

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    if (plugin == nullptr)
    {
        std::cerr << "could not load " << argv[1] << ": " << error << "\n";
        return 1;
    }

    plugin->setRateAndBufferSizeDetails (48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);
    std::cout << plugin->getName() << ", " << plugin->getParameters().size() << " parameters, latency "
              << plugin->getLatencySamples() << " samples\n";
    plugin->releaseResources();
    return 0;
}
