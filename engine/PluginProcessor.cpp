#include "engine/PluginProcessor.h"
#include "engine/Parameters.h"
#include "engine/dsp/CrossoverRules.h"
#include "engine/dsp/FirDesign.h"
#include "window/Editor.h"

#include <cmath>

namespace
{
// Parameter defaults, used where a host or a project hands over a value that is not a number.
constexpr float bandParameterDefaults[OrvantelAudioProcessor::numBandParameters] = { 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f };
}

OrvantelAudioProcessor::OrvantelAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "ORVANTEL", createParameterLayout()),
      library (ov::Library::shared())
{
    const auto& ids = parameterIds();
    for (int i = 0; i < numRawParameters; ++i)
        rawParameters[(size_t) i] = parameters.getRawParameterValue (ids[i]);

    parameters.addParameterListener ("bands", this);

    host.onLatencyChanged = [this] (int) {
        totalLatency.store (computeTotalLatency());
        requestUpdate();
    };
    host.instanceFactory = [this] (const juce::PluginDescription& description) {
        return library->createInstance (description);
    };

    firBuilder.start();
    startTimer (updatePeriodMs);
}

OrvantelAudioProcessor::~OrvantelAudioProcessor()
{
    stopTimer();
    parameters.removeParameterListener ("bands", this);
    // The FIR builder, declared last, then stops and frees every kernel before the engines go.
}

//==============================================================================
int OrvantelAudioProcessor::readBandCount() const noexcept
{
    const float v = raw (pBands)->load();
    return std::isfinite (v) ? juce::jlimit (0, maxBands - minBands, (int) v) + minBands : defaultBands;
}

CrossoverMode OrvantelAudioProcessor::readMode() const noexcept
{
    const float v = raw (pMode)->load();
    return std::isfinite (v) && (int) v >= 1 ? CrossoverMode::linearPhase : CrossoverMode::zeroLatency;
}

float OrvantelAudioProcessor::readCrossover (int index) const noexcept
{
    const float v = raw (pCut1 + index)->load();
    return std::isfinite (v) ? v : (float) defaultCrossovers[(size_t) index];
}

CrossoverTracking::Set OrvantelAudioProcessor::readCrossovers() const noexcept
{
    CrossoverTracking::Set values;
    for (int i = 0; i < maxCrossovers; ++i)
        values[(size_t) i] = readCrossover (i);
    return values;
}

float OrvantelAudioProcessor::readBandParameter (int band, BandParameter which) const noexcept
{
    const float v = raw (pBandFirst + band * numBandParameters + which)->load();
    return std::isfinite (v) ? v : bandParameterDefaults[which];
}

float OrvantelAudioProcessor::readOutputLevel() const noexcept
{
    const float v = raw (pOut)->load();
    return std::isfinite (v) ? v : 0.0f;
}

int OrvantelAudioProcessor::computeTotalLatency() const noexcept
{
    return (currentMode.load() == CrossoverMode::linearPhase ? linearPhase.latency.load() : 0) + host.maxLatency.load();
}

//==============================================================================
void OrvantelAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const bool rateChanged = maxBlockSize == 0 || sampleRate != preparedSampleRate;
    preparedSampleRate = sampleRate;
    maxBlockSize = juce::jmax (1, samplesPerBlock);

    // Zeroed when (re)allocated: a band that the band host has not written reads as silence.
    for (int b = 0; b < maxBands; ++b)
    {
        bandBuffers[(size_t) b].setSize (2, maxBlockSize, false, true);
        dryBuffers[(size_t) b].setSize (2, maxBlockSize, false, true);
    }

    if (rateChanged)
        firBuilder.followSampleRate (sampleRate);

    zeroLatency.prepare (sampleRate);
    linearPhase.prepare (sampleRate, maxBlockSize);

    currentMode.store (readMode());
    currentBands = readBandCount();

    if (currentMode.load() == CrossoverMode::linearPhase)
    {
        // The kernels of the active crossovers, designed here so that the first block already
        // splits at the right frequencies.
        auto f = readCrossovers();
        constrainCrossovers (f.data(), currentBands - 1, 0);
        for (int i = 0; i < currentBands - 1; ++i)
        {
            auto kernel = designLinearPhaseFir (f[(size_t) i], sampleRate);
            if (linearPhase.offerKernel (i, kernel.get()))
                kernel.release();
        }
    }

    {
        // The band host's slots belong to the message thread; the host calls this from its own.
        const juce::MessageManagerLock messageLock;
        host.setNumBands (currentBands);
        host.setNonRealtime (isNonRealtime());
        host.prepare (sampleRate, maxBlockSize, juce::jmin (getTotalNumOutputChannels(), 2));
    }

    transition.prepare (sampleRate);
    crossovers.reset();

    totalLatency.store (computeTotalLatency());
    setLatencySamples (totalLatency.load());
}

void OrvantelAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    hostBypassed = true;
    processBlock (buffer, midi);
    hostBypassed = false;
}

double OrvantelAudioProcessor::getTailLengthSeconds() const
{
    return computeTotalLatency() / juce::jmax (getSampleRate(), 1.0) + host.maxTailSeconds.load();
}

juce::AudioProcessorParameter* OrvantelAudioProcessor::getBypassParameter() const
{
    return parameters.getParameter ("bypass");
}

void OrvantelAudioProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    juce::AudioProcessor::setNonRealtime (isNonRealtime);
    // The VST3 wrapper also calls this from the audio thread on every block. The band host's
    // slots belong to the message thread; from any other thread the flag reaches them with the
    // next prepareToPlay, which hosts always run after changing the processing mode.
    if (juce::MessageManager::existsAndIsCurrentThread())
        host.setNonRealtime (isNonRealtime);
}

juce::AudioProcessorEditor* OrvantelAudioProcessor::createEditor()
{
    return new OrvantelEditor (*this);
}

bool OrvantelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in == out && (out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono());
}

//==============================================================================
void OrvantelAudioProcessor::parameterChanged (const juce::String&, float)
{
    // Also called on the audio thread when a host automates the band count there.
    requestUpdate();
}

void OrvantelAudioProcessor::timerCallback()
{
    handleUpdateNowIfNeeded();

    // What the project saves changed in the window or in a hosted plug-in: the host marks its
    // project modified (JUCE's VST3 wrapper tells it so). One notice a tick at most.
    if (host.takeProjectChange())
        updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

void OrvantelAudioProcessor::handleUpdateNowIfNeeded()
{
    // Taken before the update runs, so that a request made meanwhile is not lost.
    if (updateRequested.exchange (false))
        handleUpdate();
}

void OrvantelAudioProcessor::handleUpdate()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int n = readBandCount();
    const int old = host.numBands;

    if (n != old)
    {
        const auto out = crossovers.changeBandCount (readCrossovers(), old, n);
        for (int i = 0; i < n - 1; ++i)
            if (auto* cut = parameters.getParameter ("cut" + juce::String (i + 1)))
                cut->setValueNotifyingHost (cut->convertTo0to1 ((float) out[(size_t) i]));

        host.setNumBands (n);
    }

    setLatencySamples (totalLatency.load());
}

int OrvantelAudioProcessor::readSpectrumSamples (float* dest)
{
    const int n = juce::jmin (1024, spectrumFifo.getNumReady());
    int start1, size1, start2, size2;
    spectrumFifo.prepareToRead (n, start1, size1, start2, size2);
    std::copy (spectrumBuffer + start1, spectrumBuffer + start1 + size1, dest);
    std::copy (spectrumBuffer + start2, spectrumBuffer + start2 + size2, dest + size1);
    spectrumFifo.finishedRead (size1 + size2);
    return size1 + size2;
}
