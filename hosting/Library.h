#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace ov
{
// The module's plug-in library: known plug-ins, favourites, search paths and the list file.
class Library
{
public:
    explicit Library (juce::File listFile);
    ~Library();

    static std::shared_ptr<Library> shared();
    static juce::File defaultListFile();

    std::unique_ptr<juce::AudioPluginInstance> createInstance (const juce::PluginDescription& description);

    juce::AudioPluginFormatManager formatManager;

private:
    juce::File listFile;
};
}
