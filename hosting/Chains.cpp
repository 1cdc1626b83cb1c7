// The band chains: built from the slots on the message thread, published to the audio thread
// through one atomic pointer, played there with latency compensation and fades, and retired
// through a ring that the timer empties on the message thread.
#include "hosting/Host.h"

#include <algorithm>

namespace ov
{
// Delays each of the first numChannelsToDelay channels by length samples, in place, by swapping
// each sample with the one stored length samples earlier. Example: length 3 with an empty ring
// turns 1 2 3 4 into 0 0 0 1. Every channel starts at writePos, which advances once afterwards, so
// the channels stay aligned.
void Host::DelayLine::process (float* const* channels, int numChannelsToDelay, int numSamples) noexcept
{
    // Length 0 passes audio through untouched; the modulo below would divide by zero.
    if (length == 0)
        return;

    for (int ch = 0; ch < numChannelsToDelay; ++ch)
    {
        auto* ring = buffers[ch].data();
        auto* x = channels[ch];
        int p = writePos;
        for (int k = 0; k < numSamples; ++k)
        {
            std::swap (x[k], ring[p]);
            if (++p == length)
                p = 0;
        }
    }
    // Widened to long long so writePos + numSamples cannot overflow before the modulo.
    writePos = (int) (((long long) writePos + numSamples) % length);
}

//==============================================================================
void Host::rebuildChains (bool force)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const int limit = (int) (sampleRate * 10.0);
    int latency[numSlotBands] {};
    double tail[numSlotBands] {};
    int largestLatency = 0;
    double largestTail = 0.0;

    auto clampedLatency = [limit] (juce::AudioPluginInstance& instance) {
        return std::clamp (instance.getLatencySamples(), 0, limit);
    };

    for (int b = 0; b < numBands; ++b)
    {
        for (auto& slot : slots[b])
        {
            if (slot.instance == nullptr)
                continue;
            // Every instance counts, on or off; an off one is replaced by a delay of its latency,
            // so the band's delay is the same either way.
            latency[b] += clampedLatency (*slot.instance);
            tail[b] += slot.instance->getTailLengthSeconds();
        }
        largestLatency = std::max (largestLatency, latency[b]);
        largestTail = std::max (largestTail, tail[b]);
    }

    maxTailSeconds.store (largestTail);

    auto set = std::make_unique<ChainSet>();
    set->maxLatency = largestLatency;
    set->numBands = numBands;
    set->forced = force;
    // Stays true only if no band gets a new chain and no band beyond numBands still has one
    // published; force marks everything changed.
    bool unchanged = ! force;

    for (int b = 0; b < numSlotBands; ++b)
    {
        if (b >= numBands)
        {
            if (publishedChains[b] != nullptr)
                unchanged = false;
            continue;
        }

        auto chain = std::make_shared<Chain>();
        for (auto& slot : slots[b])
        {
            if (slot.instance == nullptr)
                continue;
            Chain::Entry entry;
            entry.instance = slot.instance;
            entry.on = slot.on;
            entry.latency = clampedLatency (*slot.instance);
            // An off plug-in gets a delay of its own latency in its place; an on one gets a
            // zero-length delay.
            entry.bypassDelay = DelayLine (slot.on ? 0 : entry.latency);
            chain->entries.push_back (std::move (entry));
        }
        // dryDelay lines the dry copy up with the plug-ins' output, and the comp delays pad both
        // to largestLatency. Example: band latencies 0, 256 and 64 give pads 256, 0 and 192.
        chain->dryDelay = DelayLine (latency[b]);
        chain->wetComp = DelayLine (largestLatency - latency[b]);
        chain->dryComp = DelayLine (largestLatency - latency[b]);

        auto& old = publishedChains[b];
        // Reusing the old chain keeps its delay contents and its pointer, so the audio thread sees
        // no change and does not fade. This happens only without force, with the same padding and
        // with entries that match in order by instance, on flag and latency.
        const bool reusable = ! force && old != nullptr && old->wetComp.length == chain->wetComp.length
                              && std::equal (old->entries.begin(), old->entries.end(),
                                             chain->entries.begin(), chain->entries.end(),
                                             [] (const Chain::Entry& x, const Chain::Entry& y) {
                                                 return x.instance == y.instance && x.on == y.on
                                                        && x.latency == y.latency;
                                             });
        if (reusable)
        {
            set->chains[b] = old;
        }
        else
        {
            set->chains[b] = std::move (chain);
            unchanged = false;
        }
    }

    if (unchanged)
        return;

    // publishedChains keeps what was handed out, for the next comparison.
    for (int b = 0; b < numSlotBands; ++b)
        publishedChains[b] = set->chains[b];

    // The audio thread takes pendingSet with an exchange, so a set still here was never seen by it
    // and can be deleted.
    delete pendingSet.exchange (set.release());

    // The callback runs only when the overall latency changes.
    const int previous = maxLatency.exchange (largestLatency);
    if (previous != largestLatency && onLatencyChanged)
        onLatencyChanged (largestLatency);
}

//==============================================================================
void Host::adoptIncomingSet() noexcept
{
    // A set taken from pendingSet waits in incomingSet across as many blocks as needed.
    if (incomingSet == nullptr)
        incomingSet = pendingSet.exchange (nullptr);
    if (incomingSet == nullptr)
        return;

    // Unless forced, adoption waits until every played band whose chain changes has faded to zero;
    // processBand lowers those bands while incomingSet waits.
    if (currentSet != nullptr && ! incomingSet->forced)
        for (int i = 0; i < currentSet->numBands; ++i)
            if (incomingSet->chains[i] != currentSet->chains[i] && fadeGain[i] > 0.0f)
                return; // still fading out

    bool changed[numSlotBands];
    for (int b = 0; b < numSlotBands; ++b)
        changed[b] = currentSet == nullptr || incomingSet->forced || incomingSet->chains[b] != currentSet->chains[b];

    // A full retire ring postpones the adoption: the old set is never freed here nor lost. Once
    // retired, the old set belongs to the message thread and is not touched again.
    if (currentSet != nullptr && ! retireRing.push (currentSet))
        return;

    for (int b = 0; b < numSlotBands; ++b)
    {
        if (changed[b])
        {
            // Changed bands restart silent and stay muted for maxLatency samples while the new
            // chain's zeroed delay lines fill, then fade in.
            fadeGain[b] = 0.0f;
            holdSamples[b] = incomingSet->maxLatency;
        }
    }

    currentSet = incomingSet;
    incomingSet = nullptr;
}

void Host::process (float* const* const* wet, int, int numSamples, const float* mix, const bool* bypass,
                    float* const* const* dry, juce::AudioPlayHead* playHead)
{
    // The unnamed channel count is ignored; processBand uses numChannels from prepare.
    adoptIncomingSet();
    if (currentSet == nullptr || currentSet->numBands <= 0)
        return;

    for (int b = 0; b < currentSet->numBands; ++b)
        processBand (b, *currentSet->chains[b], wet[b], dry[b], numSamples, mix[b], bypass[b], playHead);
}

void Host::processBand (int b, Chain& chain, float* const* wet, float* const* dry, int n, float mix,
                        bool bypass, juce::AudioPlayHead* playHead) noexcept
{
    const int channels = numChannels;

    // dry gets the band's input before the plug-ins run and is then delayed by the chain's
    // latency, so the mix lines up sample for sample.
    for (int ch = 0; ch < channels; ++ch)
        std::copy (wet[ch], wet[ch] + n, dry[ch]);
    chain.dryDelay.process (dry, channels, n);

    // Refers to the band's own channels: nothing is allocated or copied.
    juce::AudioBuffer<float> buffer (wet, channels, n);
    for (auto& entry : chain.entries)
    {
        if (entry.on)
        {
            auto& instance = *entry.instance;
            if (instance.getPlayHead() != playHead)
                instance.setPlayHead (playHead);
            instance.processBlock (buffer, midiScratch);
            // Cleared after each plug-in so the MIDI one writes does not reach the next.
            midiScratch.clear();
        }
        else
        {
            entry.bypassDelay.process (wet, channels, n);
        }
    }

    const float nf = (float) n;

    const float previousMix = lastMix[b];
    const float targetMix = bypass ? 0.0f : mix;
    // Skipped while the mix stays at 1, leaving the plug-ins' output as it is. Bypass targets 0,
    // which gives the delayed dry signal.
    if (! (previousMix == 1.0f && targetMix == 1.0f))
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int k = 0; k < n; ++k)
            {
                // The mix ramps linearly and reaches its target on the last sample: 0 to 1 over 4
                // samples gives 0.25, 0.5, 0.75 and 1.
                const float m = previousMix + ((float) (k + 1) * (targetMix - previousMix)) / nf;
                wet[ch][k] = (1.0f - m) * dry[ch][k] + m * wet[ch][k];
            }
    }
    lastMix[b] = targetMix;

    chain.wetComp.process (wet, channels, n);
    chain.dryComp.process (dry, channels, n);

    const float g = fadeGain[b];
    float target;
    // While a different chain waits in incomingSet the band ramps down, during holdSamples it
    // stays at 0, and otherwise it ramps back to 1. A full fade takes 10 ms: 480 samples at 48
    // kHz.
    if (incomingSet != nullptr && incomingSet->chains[b] != currentSet->chains[b])
        target = std::max (0.0f, g - nf * fadeStep);
    else if (holdSamples[b] > 0)
    {
        holdSamples[b] = std::max (0, holdSamples[b] - n);
        target = 0.0f;
    }
    else
        target = std::min (1.0f, g + nf * fadeStep);

    if (! (g == 1.0f && target == 1.0f))
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int k = 0; k < n; ++k)
            {
                const float gain = g + ((float) (k + 1) * (target - g)) / nf;
                wet[ch][k] *= gain;
                // dry is also an output, so it fades with wet.
                dry[ch][k] *= gain;
            }
    }
    fadeGain[b] = target;
}

int Host::playedBandCount() const noexcept
{
    // Counts the bands of the set the audio thread last adopted, and 0 before the first one.
    return currentSet != nullptr ? currentSet->numBands : 0;
}
}
