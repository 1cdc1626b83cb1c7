#pragma once

// Spaces frequencies[0..count-1] in place: 20..20000 Hz, neighbours at least a factor sqrt(2)
// apart, pushed outward from the pinned crossover.
void constrainCrossovers (double* frequencies, int count, int pinnedIndex);

// The crossovers for a new band count from the current ones and the set remembered for it.
void redistributeCrossovers (const double* current, int oldCount, int newCount,
                             const double* remembered, double* out);
