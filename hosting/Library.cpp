#include "hosting/Library.h"
#include "engine/AppSettings.h"

namespace ov
{
namespace
{
juce::SpinLock sharedLock;
std::weak_ptr<Library> sharedInstance;
}

Library::Library (juce::File file) : listFile (std::move (file))
{
    formatManager.addFormat (new juce::VST3PluginFormat());
}

Library::~Library() = default;

std::shared_ptr<Library> Library::shared()
{
    const juce::SpinLock::ScopedLockType lock (sharedLock);
    if (auto existing = sharedInstance.lock())
        return existing;
    auto created = std::make_shared<Library> (defaultListFile());
    sharedInstance = created;
    return created;
}

juce::File Library::defaultListFile()
{
    return AppSettings::openFile()->getFile().getSiblingFile ("Orvantel-plugins.xml");
}

std::unique_ptr<juce::AudioPluginInstance> Library::createInstance (const juce::PluginDescription& description)
{
    juce::String error;
    return formatManager.createPluginInstance (description, 48000.0, 512, error);
}
}
