#pragma once

#include <complex>
#include <utility>
#include <vector>

// Radix-2 complex FFT in double precision, in place and unscaled in both directions: a forward
// transform followed by an inverse one returns size times the input. Sizes are powers of two.
class Fft
{
public:
    // Builds the tables for n points; allocates, so owners call it while preparing.
    void setSize (int n);

    // Forward: X[k] = sum_j x[j] e^(-2 pi i jk/n); inverse: the same with e^(+2 pi i jk/n).
    // Allocates nothing and takes no lock; works in a buffer of its own, so one thread at a time
    // uses a given Fft.
    void perform (std::complex<double>* data, bool inverse) const noexcept;

    int getSize() const noexcept { return size; }
    int getOrder() const noexcept { return order; }
    const std::vector<int>& getBitReversal() const noexcept { return bitReversal; }
    const std::vector<std::complex<double>>& getTwiddles() const noexcept { return twiddles; }

private:
    int size = 0;
    int order = 0;
    std::vector<int> bitReversal;                      // index with its lowest `order` bits reversed
    std::vector<std::complex<double>> twiddles;        // e^(-2 pi i k/n), k < n/2
    std::vector<double> stageTwiddles;                 // per stage of span a >= 8: the a/2 twiddles it
                                                       // uses, interleaved (re, im)
    std::vector<double> wideTwiddles;                  // the same from span 16 on, laid out for the
                                                       // vector path
    std::vector<std::pair<int, int>> swapPairs;        // the swaps of the bit-reversal permutation
    mutable std::vector<std::complex<double>> scratch; // the vector path's working copy
    bool useAvx = false;
};
