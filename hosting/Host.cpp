/*
 * Keeps the grid of plug-in slots per band and makes every change to it on the message thread.
 * Placing, removing, switching, moving and copying plug-ins each edit the slot records, call
 * rebuildChains and raise projectChanged. prepare re-prepares each instance for a new rate, block
 * size or channel count and drops those whose layout no longer fits, keeping their saved state.
 * Listener callbacks only raise atomic flags. A 50 ms timer frees chain sets the audio thread has
 * retired and rebuilds the chains after a latency change.
 */
#include "hosting/Host.h"
#include "engine/AppSettings.h"

#include <algorithm>

namespace ov
{
namespace
{
juce::String openFailureText() { return tr ("No se pudo abrir el plugin", "Couldn't open the plugin"); }
juce::String bandFullText() { return tr ("La banda está llena", "The band is full"); }

juce::String layoutRefusedText (int numChannels)
{
    return numChannels == 1 ? tr ("Este plugin no acepta mono", "This plugin doesn't support mono")
                            : tr ("Este plugin no acepta estéreo", "This plugin doesn't support stereo");
}

// A slot counts as taken while it holds a description, even with no instance, as after prepare
// drops one.
bool isFree (const Host::Slot& slot) { return slot.description.name.isEmpty(); }
}

// Negative lengths become 0, and each buffer gets at least one sample.
Host::DelayLine::DelayLine (int lengthInSamples) : length (std::max (0, lengthInSamples))
{
    for (auto& buffer : buffers)
        buffer.assign ((size_t) std::max (1, length), 0.0f);
}

//==============================================================================
Host::Host()
{
    // Reserves MIDI buffer space before audio starts; the timer drives timerCallback every 50 ms.
    midiScratch.ensureSize (2048);
    startTimer (50);
}

Host::~Host()
{
    // The timer stops first so timerCallback cannot run during teardown, and listeners are removed
    // before the instances go.
    stopTimer();

    for (auto& band : slots)
        for (auto& slot : band)
            if (slot.instance != nullptr)
                slot.instance->removeListener (this);

    // Deletes every set still owned here: current, waiting, pending and retired.
    delete currentSet;
    delete incomingSet;
    delete pendingSet.exchange (nullptr);
    freeRetiredSets();
}

void Host::releaseInstance (Slot& slot)
{
    if (slot.instance != nullptr)
        slot.instance->removeListener (this);
    slot.instance.reset();
}

//==============================================================================
void Host::setNumBands (int n)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    n = std::clamp (n, minBands, maxBands);
    if (n == numBands)
        return;

    numBands = n;
    rebuildChains (false);
}

void Host::setNonRealtime (bool flag)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    nonRealtime = flag;
    for (auto& band : slots)
        for (auto& slot : band)
            if (slot.instance != nullptr)
                slot.instance->setNonRealtime (flag);
}

void Host::prepare (double rate, int block, int channels)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const int oldChannels = numChannels;
    sampleRate = rate;
    blockSize = block;
    numChannels = channels;
    // The gain step per sample for a 10 ms fade: at 48 kHz, 1/480.
    fadeStep = (float) (1.0 / (sampleRate * 0.01));

    // The host runs no audio while it prepares, so the set waiting for adoption can go.
    delete incomingSet;
    incomingSet = nullptr;

    for (auto& band : slots)
    {
        for (auto& slot : band)
        {
            if (slot.instance == nullptr)
                continue;

            auto& instance = *slot.instance;
            // Resources are released before the instance is prepared again with the new details.
            instance.releaseResources();

            // With an unchanged channel count the current layout is kept; otherwise the instance
            // must accept the new one.
            if (channels == oldChannels || layoutFits (instance))
            {
                instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
                instance.prepareToPlay (sampleRate, blockSize);
            }
            else
            {
                // No longer fits: the slot keeps the plug-in's description, state and on flag.
                slot.state.reset();
                instance.getStateInformation (slot.state);
                releaseInstance (slot);
            }
        }
    }

    // Forced: every band gets a new chain, adoptIncomingSet takes the set without waiting for
    // fades, and the exchange inside deletes any set still pending.
    rebuildChains (true);
}

bool Host::layoutFits (juce::AudioPluginInstance& instance)
{
    // Asks for the host's channel set on the first input and output bus and disables every other
    // bus. It fails when either side has no bus, when the plug-in refuses, or when the totals
    // differ from numChannels. The layout stays applied to the instance.
    auto layout = instance.getBusesLayout();
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return false;

    const auto wanted = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    for (auto* buses : { &layout.inputBuses, &layout.outputBuses })
        for (int i = 0; i < buses->size(); ++i)
            buses->getReference (i) = i == 0 ? wanted : juce::AudioChannelSet::disabled();

    return instance.setBusesLayout (layout)
           && instance.getTotalNumInputChannels() == numChannels
           && instance.getTotalNumOutputChannels() == numChannels;
}

//==============================================================================
bool Host::install (int band, int slot, std::unique_ptr<juce::AudioPluginInstance>& instance,
                    juce::String* error, bool on)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    if (! place (band, slot, instance, error, on))
        return false;
    projectChanged.store (true);
    return true;
}

bool Host::place (int band, int slot, std::unique_ptr<juce::AudioPluginInstance>& instance, juce::String* error,
                  bool on)
{
    // On any failure the caller's pointer ends null, since a refused layout destroys the instance
    // here.
    if (instance == nullptr)
    {
        if (error != nullptr)
            *error = openFailureText();
        return false;
    }

    if (! layoutFits (*instance))
    {
        if (error != nullptr)
            *error = layoutRefusedText (numChannels);
        instance.reset();
        return false;
    }

    // Prepared and listened to before it enters the slot; the slot's previous plug-in is released
    // first.
    instance->setNonRealtime (nonRealtime);
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    instance->addListener (this);

    auto& target = slots[band][slot];
    releaseInstance (target);

    Slot record;
    record.description = instance->getPluginDescription();
    record.on = on;
    // Ownership moves out of the caller's pointer into the slot.
    record.instance = std::move (instance);
    target = std::move (record);

    rebuildChains (false);
    return true;
}

void Host::removeSlot (int band, int slot)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& target = slots[band][slot];
    if (isFree (target))
        return;
    releaseInstance (target);
    target = Slot();
    rebuildChains (false);
    projectChanged.store (true);
}

void Host::setSlotOn (int band, int slot, bool on)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (slots[band][slot].on == on)
        return;
    slots[band][slot].on = on;
    rebuildChains (false);
    projectChanged.store (true);
}

void Host::moveSlot (int band, int from, int to)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (from == to)
        return;

    auto* records = slots[band];
    // from 1 to 3 turns [a, b, c, d] into [a, c, d, b]; from 3 to 1 turns it into [a, d, b, c].
    if (from < to)
        std::rotate (records + from, records + from + 1, records + to + 1);
    else
        std::rotate (records + to, records + from, records + from + 1);

    rebuildChains (false);
    projectChanged.store (true);
}

bool Host::copyToBand (int srcBand, int srcSlot, int dstBand, int dstIndex, juce::String& error)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // Copies are constructed, never assigned: JUCE's MemoryBlock hands memcpy null pointers when
    // it assigns an empty block to an empty one.
    const Slot source = slots[srcBand][srcSlot];
    auto* records = slots[dstBand];
    // backup restores the whole band if installing the copy fails after the slots were shifted.
    std::vector<Slot> backup (records, records + slotsPerBand);

    // The first free slot at or after the target, else the nearest one before it.
    int room = -1;
    // Example: target 1 in [a, b, _, _] finds slot 2; in [_, a, b, c] it finds slot 0.
    for (int i = dstIndex; i < slotsPerBand && room < 0; ++i)
        if (isFree (records[i]))
            room = i;
    for (int i = dstIndex - 1; i >= 0 && room < 0; --i)
        if (isFree (records[i]))
            room = i;

    if (isFree (source) || room < 0)
    {
        error = bandFullText();
        return false;
    }

    // Shift the records between the free slot and the target so that the free one lands there.
    if (room >= dstIndex)
        std::rotate (records + dstIndex, records + room, records + room + 1);
    else
        std::rotate (records + room, records + room + 1, records + dstIndex + 1);

    // A slot with only a description and saved state is copied as a record.
    if (source.instance == nullptr)
    {
        records[dstIndex] = Slot (source);
        rebuildChains (false);
        projectChanged.store (true);
        return true;
    }

    // A live plug-in is duplicated, never shared.
    juce::MemoryBlock state;
    source.instance->getStateInformation (state);

    std::unique_ptr<juce::AudioPluginInstance> duplicate;
    // With no factory, or a null result, install fails with the open-failure text and the band is
    // restored.
    if (instanceFactory)
        duplicate = instanceFactory (source.description);
    if (duplicate != nullptr)
        duplicate->setStateInformation (state.getData(), (int) state.getSize());

    if (! install (dstBand, dstIndex, duplicate, &error, source.on))
    {
        std::move (backup.begin(), backup.end(), records);
        return false;
    }
    return true;
}

//==============================================================================
void Host::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // Only flags are raised here; the rebuild for a latency change waits for timerCallback.
    if (details.latencyChanged)
        latencyDirty.store (true);
    if (details.nonParameterStateChanged)
        projectChanged.store (true);
}

void Host::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int)
{
    projectChanged.store (true);
}

void Host::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD
    freeRetiredSets();

    // exchange clears the flag, so several latency changes between ticks cause one rebuild.
    if (latencyDirty.exchange (false))
        rebuildChains (false);
}

void Host::freeRetiredSets()
{
    // Pops until the ring is empty, deleting each set the audio thread retired.
    while (auto set = retireRing.pop())
        delete *set;
}
}
