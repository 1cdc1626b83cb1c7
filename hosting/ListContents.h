#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

namespace ov
{
// What the plug-in list file "Orvantel-plugins.xml" holds: the known plug-in descriptions and
// the blacklisted files (as juce::KnownPluginList keeps them), the favourites and the search
// folders per format. Every library of every host process reads and rewrites the one file, so
// a library writes what the file holds now with its own changes on top (merged).
//
// Threading: a plain value; whoever holds one uses it.
struct ListContents
{
    juce::Array<juce::PluginDescription> types;
    juce::StringArray blacklist;
    juce::StringArray favourites;
    std::map<juce::String, juce::String> searchPaths;

    // Reads a list file's root element (whatever its name): the first KNOWNPLUGINS as
    // juce::KnownPluginList reads it, every FAVORITES in document order (its text cut at each
    // line feed, every piece kept), every PATHS (a later one for the same format wins).
    static ListContents fromXml (const juce::XmlElement& root);

    // The file's document: ORVANTELPLUGINS with KNOWNPLUGINS (as juce::KnownPluginList writes
    // it), one PATHS per format in key order and FAVORITES (joined with line feeds).
    std::unique_ptr<juce::XmlElement> createXml() const;

    // The KNOWNPLUGINS element alone, for juce::KnownPluginList::recreateFromXml.
    std::unique_ptr<juce::XmlElement> createKnownXml() const;

    // base with the changes from before to after on top: descriptions added, changed or gone,
    // files blacklisted or taken off, favourites set or cleared, search folders set or reset.
    // Whatever base holds that the change does not touch stays as it is.
    static ListContents merged (const ListContents& base, const ListContents& before, const ListContents& after);

    // The same descriptions (in any order) and the same blacklist.
    bool hasSameKnownList (const ListContents& other) const;
    bool operator== (const ListContents& other) const;
    bool operator!= (const ListContents& other) const { return ! operator== (other); }
};
}
