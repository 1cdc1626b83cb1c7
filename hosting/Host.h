#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

namespace ov
{
// The band host: five bands of eight hosted plug-in slots and their chains.
class Host : private juce::Timer
{
public:
    struct ChainSet
    {
        int numBands = 0;
        int maxLatency = 0;
        bool forced = false;
    };

    Host();
    ~Host() override;

    void setNumBands (int n);
    void setNonRealtime (bool flag);
    void prepare (double sampleRate, int blockSize, int numChannels);
    void rebuildChains (bool force);

    void process (float* const* const* bands, int numChannels, int numSamples, const float* mix,
                  const bool* bandBypass, float* const* const* dry, juce::AudioPlayHead* playHead);

    // The slots as saved in the plug-in state, and their restoration.
    std::unique_ptr<juce::XmlElement> createXml() const;
    void restoreFromXml (const juce::XmlElement& bands);

    // Band count of the chain set played last; 0 before the first one is adopted.
    int playedBandCount() const noexcept;

    int numBands = 3;
    std::atomic<int> maxLatency { 0 };
    std::atomic<double> maxTailSeconds { 0.0 };

    std::function<void (int)> onLatencyChanged;
    std::function<std::unique_ptr<juce::AudioPluginInstance> (const juce::PluginDescription&)> instanceFactory;

private:
    void timerCallback() override;

    ChainSet chainSet;
    std::atomic<ChainSet*> currentSet { nullptr };
    bool nonRealtime = false;
    double sampleRate = 48000.0;
    int blockSize = 512;
    int numChannels = 2;
};
}
