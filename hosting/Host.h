#pragma once

#include "engine/dsp/BandLimits.h"
#include "engine/dsp/SpscRing.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace ov
{
// The band host: five bands of eight slots of hosted plug-ins, in processing order.
//
// Threading: the slots belong to the message thread (or to a thread that holds its lock while
// the host runs no audio: prepareToPlay, a state restore), which builds chain sets from them and
// publishes each through one atomic pointer. The audio thread plays the set it adopted and hands
// the one it replaces back through a ring that the message thread's timer empties. JUCE's threads
// report latency changes of the hosted plug-ins through an atomic flag, and changes of what the
// project saves through another. The members below are grouped by the thread that owns them.
class Host : public juce::Timer,
             public juce::AudioProcessorListener
{
public:
    // One hosted-plug-in slot. Free: empty name. Live: name and instance. Missing: name without
    // an instance (it could not be created, or no longer fits the channel count); it keeps its
    // description and saved state.
    struct Slot
    {
        juce::PluginDescription description;
        juce::MemoryBlock state;
        bool on = true;
        std::shared_ptr<juce::AudioPluginInstance> instance;
    };

    // A fixed delay of up to two channels; a new length means a new delay line.
    struct DelayLine
    {
        DelayLine() = default;
        explicit DelayLine (int lengthInSamples);

        // Delays each channel in place by length samples, keeping the contents across calls.
        void process (float* const* channels, int numChannels, int numSamples) noexcept;

        int length = 0;
        int writePos = 0;
        std::vector<float> buffers[2];
    };

    // One band's chain as the audio thread plays it.
    struct Chain
    {
        struct Entry
        {
            std::shared_ptr<juce::AudioPluginInstance> instance;
            bool on = true;
            int latency = 0;
            DelayLine bypassDelay;
        };

        std::vector<Entry> entries;
        DelayLine dryDelay, wetComp, dryComp;
    };

    // What is published to the audio thread at once.
    struct ChainSet
    {
        std::shared_ptr<Chain> chains[maxBands];
        int maxLatency = 0;
        int numBands = 0;
        bool forced = false;
    };

    static constexpr int numSlotBands = maxBands;
    static constexpr int slotsPerBand = 8;
    static constexpr int numSlots = numSlotBands * slotsPerBand;
    static constexpr int retireRingSize = 128;

    Host();
    ~Host() override;

    //==============================================================================
    // Message thread, or a thread holding its lock while no audio runs.
    void setNumBands (int n);
    void setNonRealtime (bool flag);
    void prepare (double sampleRate, int blockSize, int numChannels);

    // Installs the instance into the slot after checking its bus layout; on failure the instance
    // is destroyed (when there is one), the slot is left as it was and error says why. A change of
    // the project (see takeProjectChange).
    bool install (int band, int slot, std::unique_ptr<juce::AudioPluginInstance>& instance,
                  juce::String* error, bool on);
    bool layoutFits (juce::AudioPluginInstance& instance);
    void rebuildChains (bool force);

    // The slots as saved in the plug-in state, and their restoration.
    std::unique_ptr<juce::XmlElement> createXml() const;
    void restoreFromXml (const juce::XmlElement& bands);

    // Message thread only: the window's changes of the slots, each a change of the project.
    void removeSlot (int band, int slot);
    void setSlotOn (int band, int slot, bool on);
    void moveSlot (int band, int from, int to);
    bool copyToBand (int srcBand, int srcSlot, int dstBand, int dstIndex, juce::String& error);

    // Message thread: frees the retired chain sets and rebuilds after a latency change.
    void timerCallback() override;

    //==============================================================================
    // Audio thread.
    void process (float* const* const* bands, int numChannels, int numSamples, const float* mix,
                  const bool* bandBypass, float* const* const* dry, juce::AudioPlayHead* playHead);

    // Band count of the chain set played last; 0 before the first one is adopted.
    int playedBandCount() const noexcept;

    //==============================================================================
    // Any thread that hosts plug-ins calls these (JUCE's listener calls).
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override;

    // Any thread: whether what the project saves changed since the last call, other than by the
    // host (a restore) or through the processor's parameters: a slot installed, removed, moved,
    // copied or switched, or a hosted plug-in's control moved in its own window or its own
    // notice of a change. A hosted parameter that moves without a gesture (a meter) is none.
    bool takeProjectChange() noexcept { return projectChanged.exchange (false); }

    //==============================================================================
    // For inspection while no block is processed (tests): the set published and not yet
    // adopted, the set the audio thread plays, the room left in the retire ring and whether a
    // latency change waits for the timer.
    const ChainSet* getPendingSet() const noexcept { return pendingSet.load(); }
    const ChainSet* getCurrentSet() const noexcept { return currentSet; }
    int getRetireRingFreeSpace() const noexcept { return retireRing.freeSpace(); }
    bool isLatencyChangePending() const noexcept { return latencyDirty.load(); }

    //==============================================================================
    // Message thread: set up by the owner, then called by the host.
    std::function<void (int)> onLatencyChanged;
    std::function<std::unique_ptr<juce::AudioPluginInstance> (const juce::PluginDescription&)> instanceFactory;

    // Message thread: the slots and what they are prepared for.
    Slot slots[numSlotBands][slotsPerBand];
    int numChannels = 2;
    int numBands = defaultBands;

    // Written by the message thread, read by any.
    std::atomic<int> maxLatency { 0 };
    std::atomic<double> maxTailSeconds { 0.0 };

private:
    bool place (int band, int slot, std::unique_ptr<juce::AudioPluginInstance>& instance, juce::String* error,
                bool on);
    void releaseInstance (Slot& slot);
    void adoptIncomingSet() noexcept;
    void processBand (int band, Chain& chain, float* const* wet, float* const* dry, int numSamples,
                      float mix, bool bypass, juce::AudioPlayHead* playHead) noexcept;
    void freeRetiredSets();

    // Message thread.
    std::shared_ptr<Chain> publishedChains[numSlotBands];
    double sampleRate = 48000.0;
    int blockSize = 512;
    bool nonRealtime = false;

    // Handed over between threads: the latency and project flags (any thread, the audio thread
    // included, to the message thread), the published set (message thread to audio thread) and
    // the retired sets (back again).
    std::atomic<bool> latencyDirty { false };
    std::atomic<bool> projectChanged { false };
    std::atomic<ChainSet*> pendingSet { nullptr };
    SpscRing<ChainSet*, retireRingSize> retireRing;

    // Audio thread (and prepare, while no audio runs).
    ChainSet* currentSet = nullptr;
    ChainSet* incomingSet = nullptr;
    juce::MidiBuffer midiScratch;
    float fadeGain[numSlotBands] {};
    float lastMix[numSlotBands] { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    float fadeStep = 0.002f;
    int holdSamples[numSlotBands] {};

    JUCE_DECLARE_NON_COPYABLE (Host)
    JUCE_DECLARE_NON_MOVEABLE (Host)
};
}
