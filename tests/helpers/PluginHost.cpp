/*
 * Hosts a VST3 bundle through JUCE's VST3PluginFormat, created at 48 kHz with 512-sample blocks,
 * and drives the instance: bus layout, preparation, blocks with an empty MIDI buffer, parameters
 * found by ID, and state. State travels in the XML wrapping that JUCE's VST3 hosting uses, where
 * the component blob is base64 text in an IComponent element, so a test can read and write the
 * plug-in's own blob. Every member after the constructor dereferences instance, so each needs
 * loaded() to be true.
 */
#include "tests/helpers/PluginHost.h"

namespace test
{
juce::File bundleOf (const char* moduleFile)
{
    // Three steps up from .../X.vst3/Contents/<machine>/X.so: the machine folder, then Contents,
    // then the bundle.
    return juce::File (moduleFile).getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::File hostedFile (const juce::File& bundle)
{
#if JUCE_WINDOWS
    // The module file carries the bundle's own name, e.g. X.vst3 inside
    // X.vst3/Contents/x86_64-win.
    return bundle.getChildFile ("Contents/x86_64-win").getChildFile (bundle.getFileName());
#else
    return bundle;
#endif
}

juce::File pluginBundle() { return bundleOf (ORVANTEL_VST3_MODULE); }

PluginHost::PluginHost (const juce::File& bundle, int index)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, hostedFile (bundle).getFullPathName());
    // A scan that finds no type, or fewer than index + 1 types, leaves instance null with error
    // set.
    if (index >= types.size())
    {
        error = "no plug-in in " + bundle.getFullPathName();
        return;
    }
    description = *types[index];
    // On failure this returns null and fills error.
    instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
}

bool PluginHost::setLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    return instance->setBusesLayout (layoutOf (in, out));
}

void PluginHost::prepare (double sampleRate, int blockSize)
{
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
}

void PluginHost::process (juce::AudioBuffer<float>& buffer)
{
    // Cleared before each block, so no event the plug-in wrote into it last time is fed back in.
    midi.clear();
    instance->processBlock (buffer, midi);
}

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

juce::AudioProcessorParameter* parameter (juce::AudioProcessor& plugin, const juce::String& id)
{
    // A JUCE plug-in shows VST3 hosts the hash of each parameter ID, without its sign bit.
    const auto vst3Id = juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu);
    // The first parameter whose ID matches either form is returned; parameters without an ID are
    // skipped.
    for (auto* p : plugin.getParameters())
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (withId->getParameterID() == id || withId->getParameterID() == vst3Id)
                return p;
    return nullptr;
}

void setParameter (juce::AudioProcessor& plugin, const juce::String& id, float plainValue)
{
    auto* p = parameter (plugin, id);
    jassert (p != nullptr);
    // The hosted parameter knows only normalised values; the plug-in's text parser maps plain ones.
    p->setValue (p->getValueForText (juce::String (plainValue)));
}

juce::AudioProcessorParameter* PluginHost::parameter (const juce::String& id)
{
    return test::parameter (*instance, id);
}

void PluginHost::setParameter (const juce::String& id, float plainValue)
{
    test::setParameter (*instance, id, plainValue);
}

juce::MemoryBlock PluginHost::processorState()
{
    juce::MemoryBlock wrapped;
    instance->getStateInformation (wrapped);
    return unwrappedState (wrapped);
}

juce::MemoryBlock PluginHost::unwrappedState (const juce::MemoryBlock& wrapped)
{
    juce::MemoryBlock blob;
    // Input that is not XML, or has no IComponent element, leaves the blob empty.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            blob.fromBase64Encoding (component->getAllSubText());
    return blob;
}

juce::MemoryBlock PluginHost::wrappedState (const juce::MemoryBlock& blob)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (blob.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (xml, wrapped);
    return wrapped;
}

void PluginHost::setProcessorState (const juce::MemoryBlock& blob)
{
    const auto wrapped = wrappedState (blob);
    instance->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
}

int PluginHost::latencyAfter (int expected, int timeoutMs)
{
    // The wait's own result is dropped: after a time-out the latency then in force is returned,
    // for the caller to compare with expected.
    pumpUntil ([&] { return instance->getLatencySamples() == expected; }, timeoutMs);
    return instance->getLatencySamples();
}
}
