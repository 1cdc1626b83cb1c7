#include "engine/PluginProcessor.h"
#include "engine/CrossoverRules.h"
#include "engine/FirDesign.h"
#include "engine/Parameters.h"

#include <cmath>

namespace
{
// Parameter defaults, used where a host or a project hands over a value that is not a number.
constexpr float crossoverDefaults[4] = { 200.0f, 2500.0f, 8000.0f, 16000.0f };
constexpr float bandParameterDefaults[6] = { 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f };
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

    firBuilder.startThread();
    startTimer (updatePeriodMs);
}

OrvantelAudioProcessor::~OrvantelAudioProcessor()
{
    stopTimer();
    parameters.removeParameterListener ("bands", this);
    firBuilder.stopThread (5000);

    linearPhase.releaseKernels();
    deleteReturnedKernels();
    for (auto& slot : firHandOver)
        delete slot.exchange (nullptr);
}

//==============================================================================
int OrvantelAudioProcessor::readBandCount() const noexcept
{
    const float v = raw (pBands)->load();
    return std::isfinite (v) ? juce::jlimit (0, 3, (int) v) + 2 : 3;
}

int OrvantelAudioProcessor::readMode() const noexcept
{
    const float v = raw (pMode)->load();
    return std::isfinite (v) ? juce::jlimit (0, 1, (int) v) : 0;
}

float OrvantelAudioProcessor::readCrossover (int index) const noexcept
{
    const float v = raw (pCut1 + index)->load();
    return std::isfinite (v) ? v : crossoverDefaults[index];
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
    return (currentMode.load() == 1 ? linearPhase.latency.load() : 0) + host.maxLatency.load();
}

//==============================================================================
void OrvantelAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const bool rateChanged = maxBlockSize == 0 || sampleRate != preparedSampleRate;
    preparedSampleRate = sampleRate;
    maxBlockSize = juce::jmax (1, samplesPerBlock);

    // Zeroed when (re)allocated: a band that the band host has not written reads as silence.
    for (int b = 0; b < 5; ++b)
    {
        bandBuffers[(size_t) b].setSize (2, maxBlockSize, false, true);
        dryBuffers[(size_t) b].setSize (2, maxBlockSize, false, true);
    }

    if (rateChanged)
    {
        linearPhase.releaseKernels();
        firSampleRate.store (sampleRate);
        ++firGeneration;
        for (auto& slot : firHandOver)
            delete slot.exchange (nullptr);
    }

    zeroLatency.prepare (sampleRate);
    linearPhase.prepare (sampleRate, maxBlockSize);

    currentMode.store (readMode());
    currentBands = readBandCount();

    if (currentMode.load() == 1)
    {
        // The kernels of the active crossovers, designed here so that the first block already
        // splits at the right frequencies.
        double f[4];
        for (int i = 0; i < 4; ++i)
            f[i] = readCrossover (i);
        constrainCrossovers (f, currentBands - 1, 0);
        for (int i = 0; i < currentBands - 1; ++i)
        {
            auto kernel = designLinearPhaseFir (f[i], sampleRate);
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

    transitionGain = 1.0f;
    transitionState = 0;
    transitionHold = 0;
    transitionStep = (float) (1.0 / (sampleRate * 0.02));
    crossoverBandCount = 0;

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
    return new juce::GenericAudioProcessorEditor (*this);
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
        double f[4];
        for (int i = 0; i < 4; ++i)
            f[i] = readCrossover (i);
        constrainCrossovers (f, old - 1, 0);

        std::copy (f, f + 4, rememberedCrossovers[old - 2]);
        rememberedValid[old - 2] = true;

        double out[4] { f[0], f[1], f[2], f[3] };
        redistributeCrossovers (f, old, n, rememberedValid[n - 2] ? rememberedCrossovers[n - 2] : nullptr, out);

        for (int i = 0; i < n - 1; ++i)
            if (auto* cut = parameters.getParameter ("cut" + juce::String (i + 1)))
                cut->setValueNotifyingHost (cut->convertTo0to1 ((float) out[i]));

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

//==============================================================================
void OrvantelAudioProcessor::collectFirKernels() noexcept
{
    for (int i = 0; i < 4; ++i)
    {
        // Leave the kernel in its slot until both ways it may take have room.
        if (! linearPhase.canTakeKernel (i) || firReturn.freeSpace() == 0)
            continue;
        auto* kernel = firHandOver[i].exchange (nullptr);
        if (kernel != nullptr && ! linearPhase.offerKernel (i, kernel))
            firReturn.push (kernel);
    }
}

bool OrvantelAudioProcessor::firKernelsReady (int numBands) const noexcept
{
    for (int i = 0; i < numBands - 1; ++i)
        if (linearPhase.appliedFrequencies[i] != appliedCrossovers[i])
            return false;
    return true;
}

void OrvantelAudioProcessor::deleteReturnedKernels()
{
    for (int unit = 0; unit < 4; ++unit)
        while (auto* kernel = linearPhase.takeRetiredKernel (unit))
            delete kernel;
    while (auto* kernel = firReturn.pop())
        delete kernel;
}

void OrvantelAudioProcessor::FirBuilder::Schedule::follow (int generation) noexcept
{
    if (generation != lastGeneration)
    {
        std::fill (std::begin (built), std::end (built), -1.0);
        lastGeneration = generation;
    }
}

bool OrvantelAudioProcessor::FirBuilder::Schedule::shouldBuild (int c, double request, double nowMs) noexcept
{
    if (! std::isfinite (request) || request <= 0.0) // -1: not in use
        return false;
    if (request != seen[c])
    {
        seen[c] = request;
        changedAt[c] = nowMs;
    }
    if (request == built[c])
        return false;
    return built[c] < 0.0 || nowMs - changedAt[c] >= 50.0;
}

void OrvantelAudioProcessor::FirBuilder::run()
{
    Schedule schedule;
    auto& p = processor;
    while (! threadShouldExit())
    {
        wait (10);
        if (threadShouldExit())
            return;

        p.deleteReturnedKernels();
        schedule.follow (p.firGeneration.load());

        if (! (p.raw (pMode)->load() >= 0.5f))
            continue;

        const double now = juce::Time::getMillisecondCounterHiRes();
        for (int c = 0; c < 4 && ! threadShouldExit(); ++c)
        {
            const double request = p.firRequests[c].load();
            if (! schedule.shouldBuild (c, request, now))
                continue;

            auto kernel = designLinearPhaseFir (request, p.firSampleRate.load());
            // Designed for a rate that has changed meanwhile: dropped; the next pass designs
            // at the new rate.
            if (p.firGeneration.load() != schedule.lastGeneration)
                continue;
            delete p.firHandOver[c].exchange (kernel.release());
            schedule.built[c] = request;
        }
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvantelAudioProcessor();
}
