#pragma once

// Known-plug-in lists made by hand, for window tests that need the library to know something
// without scanning.

#include "hosting/Library.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace gui
{
// A VST3 plug-in description as a scan lists it; the file and the unique ID follow from the name
// and the manufacturer, so that two descriptions differ when either does.
inline juce::PluginDescription listedPlugin (const juce::String& name,
                                             const juce::String& manufacturer = "Orvantel Fixtures",
                                             const juce::String& category = "Fx")
{
    juce::PluginDescription description;
    description.name = description.descriptiveName = name;
    description.manufacturerName = manufacturer;
    description.category = category;
    description.pluginFormatName = "VST3";
    description.fileOrIdentifier = "/nowhere/" + manufacturer + "/" + name + ".vst3";
    description.uniqueId = description.deprecatedUid = (int) (name + manufacturer).hashCode();
    description.numInputChannels = description.numOutputChannels = 2;
    return description;
}

// Writes the list file of the temporary home with one known plug-in, as after a scan: a plug-in
// window opened afterwards starts without the manager's intro.
inline void writeListFileWithOnePlugin()
{
    ov::Library library (ov::Library::defaultListFile());
    library.knownPlugins.addType (listedPlugin ("Listed"));
    library.save();
}
}
