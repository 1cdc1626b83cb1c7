#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace ov
{
// The band host: five bands of eight slots of hosted plug-ins, in processing order. The slots
// belong to the message thread; the audio thread sees only the chain sets published to it.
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
        std::shared_ptr<Chain> chains[5];
        int maxLatency = 0;
        int numBands = 0;
        bool forced = false;
    };

    static constexpr int numSlotBands = 5;
    static constexpr int slotsPerBand = 8;
    static constexpr int retireRingSize = 128;

    Host();
    ~Host() override;

    void setNumBands (int n);
    void setNonRealtime (bool flag);
    void prepare (double sampleRate, int blockSize, int numChannels);

    // Installs the instance into the slot after checking its bus layout; on failure the instance
    // is destroyed (when there is one), the slot is left as it was and error says why.
    bool install (int band, int slot, std::unique_ptr<juce::AudioPluginInstance>& instance,
                  juce::String* error, bool on);
    bool layoutFits (juce::AudioPluginInstance& instance);
    void removeSlot (int band, int slot);
    void setSlotOn (int band, int slot, bool on);
    void moveSlot (int band, int from, int to);
    bool copyToBand (int srcBand, int srcSlot, int dstBand, int dstIndex, juce::String& error);

    void rebuildChains (bool force);

    void process (float* const* const* bands, int numChannels, int numSamples, const float* mix,
                  const bool* bandBypass, float* const* const* dry, juce::AudioPlayHead* playHead);

    // The slots as saved in the plug-in state, and their restoration.
    std::unique_ptr<juce::XmlElement> createXml() const;
    void restoreFromXml (const juce::XmlElement& bands);

    // Band count of the chain set played last; 0 before the first one is adopted.
    int playedBandCount() const noexcept;

    void timerCallback() override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;

    std::function<void (int)> onLatencyChanged;
    std::function<std::unique_ptr<juce::AudioPluginInstance> (const juce::PluginDescription&)> instanceFactory;
    Slot slots[numSlotBands][slotsPerBand];
    std::shared_ptr<Chain> publishedChains[5];
    double sampleRate = 48000.0;
    int blockSize = 512;
    int numChannels = 2;
    int numBands = 3;
    std::atomic<int> maxLatency { 0 };
    std::atomic<double> maxTailSeconds { 0.0 };
    bool nonRealtime = false;
    std::atomic<bool> latencyDirty { false };
    std::atomic<ChainSet*> pendingSet { nullptr };
    ChainSet* retireRing[retireRingSize] {};
    std::atomic<int> retireWrite { 0 }, retireRead { 0 };
    ChainSet* currentSet = nullptr;
    ChainSet* incomingSet = nullptr;
    juce::MidiBuffer midiScratch;
    float fadeGain[5] {};
    float lastMix[5] { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    float fadeStep = 0.002f;
    int holdSamples[5] {};

private:
    void releaseInstance (Slot& slot);
    bool retire (ChainSet* set) noexcept;
    void adoptIncomingSet() noexcept;
    void processBand (int band, Chain& chain, float* const* wet, float* const* dry, int numSamples,
                      float mix, bool bypass, juce::AudioPlayHead* playHead) noexcept;
    void freeRetiredSets();

    JUCE_DECLARE_NON_COPYABLE (Host)
    JUCE_DECLARE_NON_MOVEABLE (Host)
};
}
