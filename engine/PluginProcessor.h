#pragma once

#include "engine/CrossoverTracking.h"
#include "engine/FirBuilder.h"
#include "engine/Parameters.h"
#include "engine/Transition.h"
#include "engine/dsp/BandLimits.h"
#include "engine/dsp/LinearPhaseCrossover.h"
#include "engine/dsp/ZeroLatencyCrossover.h"
#include "hosting/Host.h"
#include "hosting/Library.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

// The plug-in's audio processor. Composed of the two splitting engines, the crossover tracking,
// the mode and band-count transition, the FIR builder and the band host.
//
// Threading: the host's audio thread runs processBlock; the message thread owns the band host's
// slots, the remembered crossovers and the processor's update (see requestUpdate); prepareToPlay
// and the state calls come from a host thread and do the message thread's part under its lock or
// on it, while the host runs no audio. The FIR builder is a thread of its own. The members below
// are grouped by the thread that owns them.
class OrvantelAudioProcessor : public juce::AudioProcessor,
                               public juce::AudioProcessorValueTreeState::Listener,
                               private juce::Timer
{
public:
    OrvantelAudioProcessor();
    ~OrvantelAudioProcessor() override;

    const juce::String getName() const override { return "ORVANTEL"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    void setNonRealtime (bool isNonRealtime) noexcept override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // The processor's update: the band-count change and the report of the total latency to the
    // host. Any thread, the audio thread included, asks for it by raising a flag and nothing more;
    // a timer of the message thread picks the flag up every updatePeriodMs and runs the update.
    void requestUpdate() noexcept { updateRequested.store (true); }
    bool isUpdatePending() const noexcept { return updateRequested.load(); }
    // Message thread: runs the update now when one was asked for.
    void handleUpdateNowIfNeeded();
    // Message thread: the update itself.
    void handleUpdate();
    static constexpr int updatePeriodMs = 10;

    // The window's side of the spectrum FIFO: at most 1024 samples a call (dest holds 1024).
    int readSpectrumSamples (float* dest);

    enum BandParameter
    {
        bSolo,
        bMute,
        bBypass,
        bMix,
        bLevel,
        bDelta,
        numBandParameters
    };
    enum ParameterIndex
    {
        pCut1,
        pCut2,
        pCut3,
        pCut4,
        pBands,
        pMode,
        pBandFirst, // solo, mute, bypass, mix, level, delta for band 0, then band 1, ...
        pOut = pBandFirst + maxBands * numBandParameters,
        pBypass,
        pDelta,
        numRawParameters
    };

    // Integer readings of the choices, safe for any raw value a host or project may hand over.
    int readBandCount() const noexcept;
    CrossoverMode readMode() const noexcept;
    float readCrossover (int index) const noexcept;
    float readBandParameter (int band, BandParameter which) const noexcept;
    float readOutputLevel() const noexcept;

    int getTotalLatency() const noexcept { return totalLatency.load(); }

    // The processor's parts, as the tests look at them (each says which thread owns what).
    const LinearPhaseCrossover& getLinearPhase() const noexcept { return linearPhase; }
    const CrossoverTracking& getCrossovers() const noexcept { return crossovers; }
    FirBuilder& getFirBuilder() noexcept { return firBuilder; }

    //==============================================================================
    // Any thread: set up in the constructor, atomic where they change.
    std::atomic<int> editorWidth { 0 }, editorHeight { 0 };
    juce::AudioProcessorValueTreeState parameters;
    std::shared_ptr<ov::Library> library;

    // Message thread: the band host (whose slots are the message thread's; it hands chains to
    // the audio thread itself) and the last screen position of each hosted plug-in's window.
    ov::Host host;
    std::array<juce::Point<int>, ov::Host::numSlots> windowPositions {};

private:
    void timerCallback() override;

    // Block processing (audio thread).
    void processSubBlock (juce::AudioBuffer<float>& subBlock);
    void switchTest (CrossoverMode targetMode, int targetBands, int numSamples);
    void feedSpectrum (const juce::AudioBuffer<float>& buffer, int ch);
    void updateCrossovers();

    std::atomic<float>* raw (int index) const noexcept { return rawParameters[(size_t) index]; }
    CrossoverTracking::Set readCrossovers() const noexcept;
    int computeTotalLatency() const noexcept;
    void restoreState (juce::XmlElement& xml);

    static_assert (numRawParameters == numParameters);
    std::array<std::atomic<float>*, numRawParameters> rawParameters {};

    //==============================================================================
    // Audio thread, and prepareToPlay (which the host never runs during processBlock).
    ZeroLatencyCrossover zeroLatency;
    LinearPhaseCrossover linearPhase;
    std::array<juce::AudioBuffer<float>, maxBands> bandBuffers, dryBuffers;
    double preparedSampleRate = 48000.0;
    int maxBlockSize = 0; // 0: never prepared
    float bandGains[maxBands] { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    float outputGain = 1.0f;
    float deltaGains[maxBands] {};
    bool hostBypassed = false;
    int currentBands = defaultBands;
    Transition transition;

    // Applied crossovers: audio thread; remembered crossovers: message thread.
    CrossoverTracking crossovers;

    //==============================================================================
    // Handed over between threads.
    std::atomic<CrossoverMode> currentMode { CrossoverMode::zeroLatency }; // audio thread writes
    std::atomic<int> totalLatency { 0 };
    std::atomic<bool> updateRequested { false };
    juce::AbstractFifo spectrumFifo { 8192 }; // the audio thread writes, the window reads
    alignas (32) float spectrumBuffer[8192] {};
    // The builder thread's side, with its hand-over to the audio thread; declared last, so that
    // it stops before anything it uses goes.
    FirBuilder firBuilder { linearPhase, *parameters.getRawParameterValue ("mode") };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvantelAudioProcessor)
};
