#pragma once

// How many bands the plug-in splits a signal into, and so how many crossovers lie between them.
constexpr int minBands = 2;
constexpr int maxBands = 5;
constexpr int maxCrossovers = maxBands - 1;

// The band count of a fresh plug-in.
constexpr int defaultBands = 3;
