#pragma once

#include "hosting/Host.h"
#include "hosting/Library.h"
#include "tests/TestHost.h"

namespace test
{
// One character per slot of a band: the first letter of its plug-in's name, '.' when free.
inline juce::String bandLayout (const ov::Host& host, int band)
{
    juce::String text;
    for (const auto& s : host.slots[band])
        text << (s.description.name.isEmpty() ? juce::String (".") : s.description.name.substring (0, 1));
    return text;
}

// Fills a band with plug-ins that are not there: one per letter, none for '.'.
inline void fillBand (ov::Host& host, int band, const juce::String& letters)
{
    for (int i = 0; i < ov::Host::slotsPerBand; ++i)
    {
        host.slots[band][i] = {};
        if (letters[i] != '.')
            host.slots[band][i].description.name = juce::String::charToString (letters[i]);
    }
}

// A band host prepared at 48 kHz and 256 samples, whose plug-ins come from a library, in a
// temporary home.
struct Rig
{
    explicit Rig (int channels = 2, int blockSize = 256)
    {
        host.instanceFactory = [this] (const juce::PluginDescription& d) { return library.createInstance (d); };
        host.prepare (48000.0, blockSize, channels);
    }

    std::unique_ptr<juce::AudioPluginInstance> create (const juce::File& bundle)
    {
        return library.createInstance (describe (bundle));
    }

    bool install (int band, int slot, const juce::File& bundle, bool on = true)
    {
        auto instance = create (bundle);
        juce::String error;
        return host.install (band, slot, instance, &error, on);
    }

    ov::Host::Slot& slot (int band, int index) { return host.slots[band][index]; }

    juce::String layout (int band) const { return bandLayout (host, band); }
    void fill (int band, const juce::String& letters) { fillBand (host, band, letters); }

    TemporaryHome home;
    ov::Library library { ov::Library::defaultListFile() };
    ov::Host host;
};

}
