#include "engine/dsp/Fft.h"
#include "engine/dsp/Simd.h"

#include <algorithm>
#include <cmath>

#if ORVANTEL_X86_SIMD
 #include <immintrin.h>
#endif

// Every butterfly computes t = w * d as (w.re d.re - w.im d.im, w.re d.im + w.im d.re), then
// hi = lo - t and lo = lo + t, with w conjugated for the inverse direction. The vector paths
// only arrange the same operations side by side, so all paths give the same bits.
namespace
{
using Complex = std::complex<double>;

inline void butterfly (Complex* lo, Complex* hi, double wr, double wi) noexcept
{
    double* a = reinterpret_cast<double*> (lo);
    double* b = reinterpret_cast<double*> (hi);
    const double tr = wr * b[0] - wi * b[1];
    const double ti = wr * b[1] + wi * b[0];
    b[0] = a[0] - tr;
    b[1] = a[1] - ti;
    a[0] = a[0] + tr;
    a[1] = a[1] + ti;
}

// A stage of span 2 half (half >= 4), four butterflies at a time; w holds the stage's half
// twiddles interleaved (re, im).
void stageScalar (Complex* data, int n, int half, const double* w, double sign) noexcept
{
    for (int s = 0; s < n; s += 2 * half)
    {
        Complex* lo = data + s;
        Complex* hi = lo + half;
        for (int k = 0; k < half; k += 4)
        {
            butterfly (lo + k, hi + k, w[2 * k], sign * w[2 * k + 1]);
            butterfly (lo + k + 1, hi + k + 1, w[2 * k + 2], sign * w[2 * k + 3]);
            butterfly (lo + k + 2, hi + k + 2, w[2 * k + 4], sign * w[2 * k + 5]);
            butterfly (lo + k + 3, hi + k + 3, w[2 * k + 6], sign * w[2 * k + 7]);
        }
    }
}

#if ORVANTEL_X86_SIMD
 #define ORVANTEL_AVX_INLINE __attribute__ ((target ("avx"), always_inline)) inline

// Two butterflies side by side, a (re, im) pair in each 128-bit half; wr and wi hold each
// twiddle's real and imaginary part twice.
ORVANTEL_AVX_INLINE void butterfly2 (__m256d& lo, __m256d& hi, __m256d wr, __m256d wi) noexcept
{
    const __m256d t = _mm256_addsub_pd (_mm256_mul_pd (wr, hi), _mm256_mul_pd (wi, _mm256_permute_pd (hi, 0x5)));
    hi = _mm256_sub_pd (lo, t);
    lo = _mm256_add_pd (lo, t);
}

// Twiddles c and c + 1 of a stage from its block of the vector path's table, the imaginary
// parts negated for the inverse direction.
ORVANTEL_AVX_INLINE void loadTwiddles (const double* table, int c, __m256d negate, __m256d& wr, __m256d& wi) noexcept
{
    wr = _mm256_loadu_pd (table + 4 * c);
    wi = _mm256_xor_pd (_mm256_loadu_pd (table + 4 * c + 4), negate);
}

ORVANTEL_AVX_INLINE __m256d loadPair (const double* a, const double* b) noexcept
{
    return _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_loadu_pd (a)), _mm_loadu_pd (b), 1);
}

// The bit-reversal permutation and the stages of spans 2, 4 and 8 in one pass from src to dst
// (different arrays): each group of eight outputs is gathered and goes through all three, two
// groups side by side.
__attribute__ ((target ("avx"))) void firstStagesAvx (const Complex* src, Complex* dst, int n,
                                                      const int* bitReversal, const Complex* twiddles,
                                                      double sign) noexcept
{
    const double* in = reinterpret_cast<const double*> (src);
    double* out = reinterpret_cast<double*> (dst);
    // Span 2 uses twiddle 0, span 4 twiddles 0 and n/4, span 8 twiddles k n/8.
    __m256d wr[4], wi[4];
    for (int k = 0; k < 4; ++k)
    {
        const Complex w = twiddles[(size_t) (k * (n / 8))];
        wr[k] = _mm256_set1_pd (w.real());
        wi[k] = _mm256_set1_pd (sign * w.imag());
    }
    for (int s = 0; s < n; s += 16)
    {
        __m256d x[8];
        for (int j = 0; j < 8; ++j)
            x[j] = loadPair (in + 2 * bitReversal[s + j], in + 2 * bitReversal[s + 8 + j]);
        for (int j = 0; j < 8; j += 2)
            butterfly2 (x[j], x[j + 1], wr[0], wi[0]);
        for (int j = 0; j < 8; j += 4)
        {
            butterfly2 (x[j], x[j + 2], wr[0], wi[0]);
            butterfly2 (x[j + 1], x[j + 3], wr[2], wi[2]);
        }
        for (int j = 0; j < 4; ++j)
            butterfly2 (x[j], x[j + 4], wr[j], wi[j]);
        for (int j = 0; j < 8; ++j)
        {
            _mm_storeu_pd (out + 2 * (s + j), _mm256_castpd256_pd128 (x[j]));
            _mm_storeu_pd (out + 2 * (s + 8 + j), _mm256_extractf128_pd (x[j], 1));
        }
    }
}

// From span 16 on, `count` successive stages (1 to 3) of spans a, 2a, 4a in one pass from src
// to dst: each group of 2^count points, a/2 apart, goes through all of them before the next.
// table points at the first of these stages in the vector path's twiddle table.
template <int count>
__attribute__ ((target ("avx"))) void stagesAvx (const Complex* src, Complex* dst, int n, int a,
                                                 const double* table, bool inverse) noexcept
{
    constexpr int points = 1 << count;
    const __m256d negate = inverse ? _mm256_set1_pd (-0.0) : _mm256_setzero_pd();
    const int half = a / 2;
    const int q = 2 * half;                // the distance between the points of a group, in doubles
    const double* stage2 = table + 2 * a;  // the twiddles of span 2a
    const double* stage3 = stage2 + 4 * a; // and of span 4a
    for (int s = 0; s < n; s += points * half)
    {
        const double* in = reinterpret_cast<const double*> (src + s);
        double* out = reinterpret_cast<double*> (dst + s);
        for (int c = 0; c < half; c += 2)
        {
            __m256d x0, x1, x2, x3, x4, x5, x6, x7, wr, wi;
            x0 = _mm256_loadu_pd (in + 2 * c);
            x1 = _mm256_loadu_pd (in + 2 * c + q);
            if constexpr (count > 1)
            {
                x2 = _mm256_loadu_pd (in + 2 * c + 2 * q);
                x3 = _mm256_loadu_pd (in + 2 * c + 3 * q);
            }
            if constexpr (count > 2)
            {
                x4 = _mm256_loadu_pd (in + 2 * c + 4 * q);
                x5 = _mm256_loadu_pd (in + 2 * c + 5 * q);
                x6 = _mm256_loadu_pd (in + 2 * c + 6 * q);
                x7 = _mm256_loadu_pd (in + 2 * c + 7 * q);
            }

            // Span a: neighbours, twiddle c.
            loadTwiddles (table, c, negate, wr, wi);
            butterfly2 (x0, x1, wr, wi);
            if constexpr (count > 1)
                butterfly2 (x2, x3, wr, wi);
            if constexpr (count > 2)
            {
                butterfly2 (x4, x5, wr, wi);
                butterfly2 (x6, x7, wr, wi);
            }

            // Span 2a: two apart, twiddles c and c + half.
            if constexpr (count > 1)
            {
                loadTwiddles (stage2, c, negate, wr, wi);
                butterfly2 (x0, x2, wr, wi);
                if constexpr (count > 2)
                    butterfly2 (x4, x6, wr, wi);
                loadTwiddles (stage2, c + half, negate, wr, wi);
                butterfly2 (x1, x3, wr, wi);
                if constexpr (count > 2)
                    butterfly2 (x5, x7, wr, wi);
            }

            // Span 4a: four apart, twiddles c + m half.
            if constexpr (count > 2)
            {
                loadTwiddles (stage3, c, negate, wr, wi);
                butterfly2 (x0, x4, wr, wi);
                loadTwiddles (stage3, c + half, negate, wr, wi);
                butterfly2 (x1, x5, wr, wi);
                loadTwiddles (stage3, c + 2 * half, negate, wr, wi);
                butterfly2 (x2, x6, wr, wi);
                loadTwiddles (stage3, c + 3 * half, negate, wr, wi);
                butterfly2 (x3, x7, wr, wi);
            }

            _mm256_storeu_pd (out + 2 * c, x0);
            _mm256_storeu_pd (out + 2 * c + q, x1);
            if constexpr (count > 1)
            {
                _mm256_storeu_pd (out + 2 * c + 2 * q, x2);
                _mm256_storeu_pd (out + 2 * c + 3 * q, x3);
            }
            if constexpr (count > 2)
            {
                _mm256_storeu_pd (out + 2 * c + 4 * q, x4);
                _mm256_storeu_pd (out + 2 * c + 5 * q, x5);
                _mm256_storeu_pd (out + 2 * c + 6 * q, x6);
                _mm256_storeu_pd (out + 2 * c + 7 * q, x7);
            }
        }
    }
}

#endif
} // namespace

void Fft::setSize (int n)
{
    size = n;
    order = 0;
    while ((1 << order) < n)
        ++order;

    bitReversal.resize ((size_t) std::max (n, 0));
    for (int i = 0; i < n; ++i)
    {
        int r = 0;
        for (int j = 0; j < order; ++j)
            if (i & (1 << j))
                r |= 1 << (order - 1 - j);
        bitReversal[(size_t) i] = r;
    }

    twiddles.resize ((size_t) std::max (n / 2, 0));
    for (int i = 0; i < n / 2; ++i)
    {
        const double theta = (i * -6.283185307179586) / n;
        twiddles[(size_t) i] = { std::cos (theta), std::sin (theta) };
    }

    // Copies of the twiddles in the order each stage of span 8 and more reads them, so that
    // the butterflies read their table in sequence.
    stageTwiddles.clear();
    for (int a = 8; a <= n; a *= 2)
        for (int k = 0; k < a / 2; ++k)
        {
            const Complex w = twiddles[(size_t) (k * (n / a))];
            stageTwiddles.push_back (w.real());
            stageTwiddles.push_back (w.imag());
        }

    swapPairs.clear();
    for (int i = 0; i < n; ++i)
        if (i < bitReversal[(size_t) i])
            swapPairs.emplace_back (i, bitReversal[(size_t) i]);

    useAvx = ORVANTEL_X86_SIMD && cpuHasAvx() && n >= 16;
    scratch.assign (useAvx ? (size_t) n : 0, {});

    // The vector path's copy, from span 16 on: per pair of twiddles of a stage, both real parts
    // twice each, then both imaginary parts twice each.
    wideTwiddles.clear();
    if (useAvx)
        for (int a = 16; a <= n; a *= 2)
            for (int k = 0; k < a / 2; k += 2)
            {
                const Complex w0 = twiddles[(size_t) (k * (n / a))], w1 = twiddles[(size_t) ((k + 1) * (n / a))];
                for (double v : { w0.real(), w0.real(), w1.real(), w1.real(), w0.imag(), w0.imag(), w1.imag(), w1.imag() })
                    wideTwiddles.push_back (v);
            }
}

void Fft::perform (Complex* data, bool inverse) const noexcept
{
    const int n = size;
    const double sign = inverse ? -1.0 : 1.0;

#if ORVANTEL_X86_SIMD
    if (useAvx)
    {
        // Permutation and spans 2 to 8 into the scratch array, the middle stages two at a time
        // in place there, and the last pass back into data.
        Complex* work = scratch.data();
        firstStagesAvx (data, work, n, bitReversal.data(), twiddles.data(), sign);
        const double* table = wideTwiddles.data();
        int a = 16;
        while (a <= n)
        {
            // As many stages as are left, up to three per pass.
            const int count = 4 * a <= n ? 3 : (2 * a <= n ? 2 : 1);
            Complex* out = (a << count) > n ? data : work;
            if (count == 3)
                stagesAvx<3> (work, out, n, a, table, inverse);
            else if (count == 2)
                stagesAvx<2> (work, out, n, a, table, inverse);
            else
                stagesAvx<1> (work, out, n, a, table, inverse);
            table += 2 * a * ((1 << count) - 1);
            a <<= count;
        }
        return;
    }
#endif

    for (const auto& pair : swapPairs)
        std::swap (data[pair.first], data[pair.second]);

    // Spans 2 and 4, one butterfly at a time; both work within groups of four points, so each
    // group goes through both before the next.
    if (n >= 4)
    {
        const Complex w1 = twiddles[(size_t) (n / 4)];
        for (int s = 0; s < n; s += 4)
        {
            butterfly (data + s, data + s + 1, twiddles[0].real(), sign * twiddles[0].imag());
            butterfly (data + s + 2, data + s + 3, twiddles[0].real(), sign * twiddles[0].imag());
            butterfly (data + s, data + s + 2, twiddles[0].real(), sign * twiddles[0].imag());
            butterfly (data + s + 1, data + s + 3, w1.real(), sign * w1.imag());
        }
    }
    else if (n == 2)
    {
        butterfly (data, data + 1, twiddles[0].real(), sign * twiddles[0].imag());
    }

    const double* w = stageTwiddles.data();
    for (int a = 8; a <= n; a *= 2)
    {
        stageScalar (data, n, a / 2, w, sign);
        w += a;
    }
}
