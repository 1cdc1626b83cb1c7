#pragma once

#include "engine/dsp/BandLimits.h"

#include <array>

// The range and spacing of the crossovers that the engines apply.
constexpr double crossoverLowEdge = 20.0;
constexpr double crossoverHighEdge = 20000.0;
constexpr double crossoverSpacing = 1.4142135623730951; // 2 to the power 0.5

// The crossovers of a fresh plug-in in Hz: the defaults of the crossover parameters.
inline constexpr std::array<double, maxCrossovers> defaultCrossovers { 200.0, 2500.0, 8000.0, 16000.0 };

// frequency limited to 20..20000 Hz; a NaN counts as below the range and becomes 20 Hz.
double clampCrossoverFrequency (double frequency) noexcept;

// Spaces frequencies[0..count-1] in place: 20..20000 Hz, neighbours at least a factor sqrt(2)
// apart, pushed outward from the pinned crossover, which moves only when an edge forces it.
// pinnedIndex is limited to 0..count-1; nothing happens when count <= 0. A NaN is taken as 20 Hz.
void constrainCrossovers (double* frequencies, int count, int pinnedIndex) noexcept;

// The crossovers for a new band count: the lowest current ones are kept, each added one comes
// from the set remembered for the new count (may be null) where it fits, else from the centre
// of the widest gap. Band counts are limited to 2..5; out receives newCount - 1 values.
void redistributeCrossovers (const double* current, int oldCount, int newCount,
                             const double* remembered, double* out) noexcept;
