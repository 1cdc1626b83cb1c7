// ORVANTEL Escaner: probes plug-in files for the plug-in, one request at a time, in a process
// of its own, so that a plug-in that crashes or hangs while it is probed takes only this down.
#include "engine/Platform.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
class Worker : public juce::ChildProcessWorker
{
public:
    Worker() { formatManager.addFormat (new juce::VST3PluginFormat()); }

    void handleMessageFromCoordinator (const juce::MemoryBlock& message) override
    {
        juce::MessageManager::callAsync ([this, copy = message] { handleScanRequest (copy); });
    }

    void handleConnectionLost() override
    {
        // May run while the message thread is stuck inside a plug-in: leave at once.
        juce::Process::terminate();
    }

private:
    void handleScanRequest (const juce::MemoryBlock& message)
    {
        if (juce::SystemStats::getEnvironmentVariable ("ORVANTEL_ESCANER_CUELGA", {}).isNotEmpty())
            for (;;)
                juce::Thread::sleep (1000);

        juce::MemoryInputStream request (message, false);
        const auto formatName = request.readString();
        const auto fileOrIdentifier = request.readString();

        juce::OwnedArray<juce::PluginDescription> found;
        for (auto* format : formatManager.getFormats())
            if (format->getName() == formatName)
                format->findAllTypesForFile (found, fileOrIdentifier);

        juce::XmlElement list ("LIST");
        for (auto* description : found)
            list.addChildElement (description->createXml().release());

        const auto text = list.toString (juce::XmlElement::TextFormat());
        juce::MemoryBlock reply (text.toRawUTF8(), text.getNumBytesAsUTF8());
        sendMessageToCoordinator (reply);
    }

    juce::AudioPluginFormatManager formatManager;
};
}

int main (int argc, char** argv)
{
    // Whatever the plug-in's host had open (audio devices, sockets, files) is not this program's
    // to hold, least of all while a plug-in hangs it. The connection needs nothing inherited:
    // JUCE opens its pipes by name once it runs.
    ov::platform::closeInheritedDescriptors();

    const juce::ScopedJuceInitialiser_GUI juce;
    Worker worker;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    if (! worker.initialiseFromCommandLine (arguments.joinIntoString (" "), "orvantelscan"))
        return 1;

    juce::MessageManager::getInstance()->runDispatchLoop();
    return 0;
}
