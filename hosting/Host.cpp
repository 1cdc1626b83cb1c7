#include "hosting/Host.h"

#include <algorithm>

namespace ov
{
Host::Host() { startTimer (50); }
Host::~Host() { stopTimer(); }

void Host::setNumBands (int n)
{
    n = std::clamp (n, 2, 5);
    if (n != numBands)
    {
        numBands = n;
        rebuildChains (false);
    }
}

void Host::setNonRealtime (bool flag) { nonRealtime = flag; }

void Host::prepare (double rate, int block, int channels)
{
    sampleRate = rate;
    blockSize = block;
    numChannels = channels;
    rebuildChains (true);
}

void Host::rebuildChains (bool force)
{
    chainSet.numBands = numBands;
    chainSet.forced = force;
    currentSet.store (&chainSet);
}

void Host::process (float* const* const*, int, int, const float*, const bool*, float* const* const*,
                    juce::AudioPlayHead*)
{
}

int Host::playedBandCount() const noexcept
{
    auto* set = currentSet.load();
    return set != nullptr ? set->numBands : 0;
}

void Host::timerCallback() {}
}
