#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

namespace ov
{
// The module's plug-in library: the known plug-ins with their blacklist, the favourites and the
// search folders per format, kept in the list file "Orvantel-plugins.xml" beside the settings.
// Every processor of one loaded module shares the same library (`shared`); it reads the list
// file when it is created and rewrites it whole after each change.
class Library : public juce::ChangeBroadcaster,
                public juce::ChangeListener
{
public:
    explicit Library (juce::File listFile);
    ~Library() override;

    // The library of this module, created (and the list file read) on first use.
    static std::shared_ptr<Library> shared();
    // "Orvantel-plugins.xml" beside the settings file.
    static juce::File defaultListFile();

    void save();

    bool isFavourite (const juce::PluginDescription& description) const;
    void setFavourite (const juce::PluginDescription& description, bool on);

    juce::AudioPluginFormat* findFormat (const juce::String& formatName) const;
    juce::FileSearchPath getSearchPath (const juce::String& formatName) const;
    void setSearchPath (const juce::String& formatName, const juce::FileSearchPath& path);
    void resetSearchPath (const juce::String& formatName);

    // The list's description of the same plug-in (same unique ID and format), else the one given.
    juce::PluginDescription findKnownDescription (const juce::PluginDescription& description) const;
    // Creates the plug-in in this process at 48 kHz and 512 samples; null when that fails.
    std::unique_ptr<juce::AudioPluginInstance> createInstance (const juce::PluginDescription& description);

    // This plug-in itself, which is never listed.
    static bool isOwnPlugin (const juce::PluginDescription& description);
    // The scanner program beside the module file that holds the running code.
    static juce::File scannerExecutable();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::File listFile;
    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownPlugins;
    juce::StringArray favourites;
    std::map<juce::String, juce::String> searchPaths;

private:
    void read();

    static juce::SpinLock sharedLock;
    static std::weak_ptr<Library> sharedInstance;

    JUCE_DECLARE_NON_COPYABLE (Library)
    JUCE_DECLARE_NON_MOVEABLE (Library)
};
}
