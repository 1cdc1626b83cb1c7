#pragma once

#include "engine/dsp/LinearPhaseKernel.h"

#include <memory>
#include <vector>

// The modified Bessel function of the first kind, order 0, by its power series (60 terms).
double besselI0 (double x) noexcept;

// The taps of the LINEAR PHASE low-pass at cutoffHz: a Kaiser-windowed sinc (beta 6) of
// 16384 r taps (r = linearPhaseRateFactor), centred on index 8192 r, index 0 zero, summing to
// one. A cutoff at or above half the sample rate gives a unit impulse.
std::vector<double> designLinearPhaseTaps (double cutoffHz, double sampleRate);

// The partition spectra of the taps, partitionSize samples a partition.
std::unique_ptr<LinearPhaseKernel> makeFirKernel (const std::vector<double>& taps, int partitionSize,
                                                  double sampleRate);

// The kernel of one LINEAR PHASE crossover, recording sampleRate and cutoffHz.
std::unique_ptr<LinearPhaseKernel> designLinearPhaseFir (double cutoffHz, double sampleRate);
