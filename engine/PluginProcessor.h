#pragma once

#include "engine/LinearPhaseCrossover.h"
#include "engine/ZeroLatencyCrossover.h"
#include "hosting/Host.h"
#include "hosting/Library.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

// Threading: the host's audio thread runs processBlock; the message thread owns the band host's
// slots, the crossover memory and the processor's update (see requestUpdate); prepareToPlay and
// the state calls come from a host thread and do the message thread's part under its lock or on
// it. The FIR builder is a thread of its own.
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

    // The builder of LINEAR PHASE kernels: designs the kernels the audio thread asks for and
    // frees the ones it gives back.
    class FirBuilder : public juce::Thread
    {
    public:
        explicit FirBuilder (OrvantelAudioProcessor& p) : juce::Thread ("constructor de FIR"), processor (p) {}
        void run() override;

        // When to design: at once for a crossover with nothing built since the last sample-rate
        // change, otherwise once its requested value has stood still for 50 ms.
        struct Schedule
        {
            double built[4] { -1.0, -1.0, -1.0, -1.0 }; // request last handed over, -1 none
            double seen[4] { -1.0, -1.0, -1.0, -1.0 };  // request last observed
            double changedAt[4] {};                     // when seen last changed, in ms
            int lastGeneration = -1;

            // Forgets what was built when the sample rate has changed since the last call.
            void follow (int generation) noexcept;
            // Tracks request (-1: not in use) and tells whether to design it now.
            bool shouldBuild (int crossover, double request, double nowMs) noexcept;
        };

    private:
        OrvantelAudioProcessor& processor;
    };

    std::atomic<int> editorWidth { 0 }, editorHeight { 0 };
    juce::AudioProcessorValueTreeState parameters;
    std::shared_ptr<ov::Library> library;
    ov::Host host;
    std::array<juce::Point<int>, 40> windowPositions {};

    enum ParameterIndex
    {
        pCut1,
        pCut2,
        pCut3,
        pCut4,
        pBands,
        pMode,
        pBandFirst, // solo, mute, bypass, mix, level, delta for band 0, then band 1, ...
        pOut = pBandFirst + 30,
        pBypass,
        pDelta,
        numRawParameters
    };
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

    // Integer readings of the choices, safe for any raw value a host or project may hand over.
    int readBandCount() const noexcept;
    int readMode() const noexcept;
    float readCrossover (int index) const noexcept;
    float readBandParameter (int band, BandParameter which) const noexcept;
    float readOutputLevel() const noexcept;

    int getTotalLatency() const noexcept { return totalLatency.load(); }

private:
    friend class FirBuilder;
    friend struct OrvantelProcessorProbe; // the tests' view of the FIR hand-over

    // FIR kernel hand-over, audio thread: takes the kernels the builder has finished, once per
    // block; and whether every crossover of a band count has its kernel in place.
    void collectFirKernels() noexcept;
    bool firKernelsReady (int numBands) const noexcept;
    // Frees the kernels given back by the low-pass units and the refused ones (builder thread,
    // or the destructor once the builder has stopped).
    void deleteReturnedKernels();

    void timerCallback() override;

    // Block processing (audio thread).
    void processSubBlock (juce::AudioBuffer<float>& subBlock);
    void applyTransitionGain (juce::AudioBuffer<float>& buffer);
    void switchTest (int targetMode, int targetBands, int numSamples);
    void feedSpectrum (const juce::AudioBuffer<float>& buffer, int ch);
    void updateCrossovers();

    std::atomic<float>* raw (int index) const noexcept { return rawParameters[(size_t) index]; }
    int computeTotalLatency() const noexcept;
    void restoreState (juce::XmlElement& xml);

    std::array<std::atomic<float>*, numRawParameters> rawParameters {};

    ZeroLatencyCrossover zeroLatency;
    LinearPhaseCrossover linearPhase;
    std::array<juce::AudioBuffer<float>, 5> bandBuffers, dryBuffers;
    double preparedSampleRate = 48000.0;
    int maxBlockSize = 0;

public:
    // Crossover bookkeeping (audio thread and message thread; see the crossover rules).
    double lastCutValues[4] {};
    double appliedCrossovers[4] { 200.0, 2500.0, 8000.0, 16000.0 };
    double rememberedCrossovers[4][4] {};
    bool rememberedValid[4] {};
    int crossoverBandCount = 0;

private:
    float bandGains[5] { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    float outputGain = 1.0f;
    float deltaGains[5] {};
    bool hostBypassed = false;
    std::atomic<int> currentMode { 0 };
    int currentBands = 3;
    float transitionGain = 1.0f;
    float transitionStep = 0.001f;
    int transitionState = 0, transitionWait = 0, transitionHold = 0;
    juce::AbstractFifo spectrumFifo { 8192 };
    alignas (32) float spectrumBuffer[8192] {};
    FirBuilder firBuilder { *this };
    std::atomic<double> firRequests[4] { -1.0, -1.0, -1.0, -1.0 };
    std::atomic<int> totalLatency { 0 };
    std::atomic<int> firGeneration { 0 };
    std::atomic<bool> updateRequested { false };
    std::atomic<double> firSampleRate { 48000.0 };
    std::atomic<LinearPhaseCrossover::Kernel*> firHandOver[4] {};
    KernelRing<16> firReturn; // kernels refused by the audio thread, back to the builder

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvantelAudioProcessor)
};
