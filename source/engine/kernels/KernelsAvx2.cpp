// The kernels for CPUs with AVX2 and FMA. This file alone is compiled for those instructions;
// Kernels.cpp calls into it only after checking the CPU.
#include "engine/kernels/Kernels.h"

#include "engine/kernels/GlideSample.h"

#include <immintrin.h>

namespace tap::kernels
{
namespace
{

// How many samples ahead of a gliding read its history is prefetched (eight cache lines).
constexpr int prefetchDistance = 128;

void mixAvx2 (float* out, int numSamples, const float* const* sources, const float* gains, int count) noexcept
{
    auto i = 0;

    // 32 samples at a time in four registers: every source is loaded once and nothing else is
    // read or written until the sum is stored.
    for (; i + 32 <= numSamples; i += 32)
    {
        auto a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();

        for (int s = 0; s < count; ++s)
        {
            const auto* p = sources[s] + i;
            const auto g = _mm256_broadcast_ss (gains + s);
            a0 = _mm256_fmadd_ps (_mm256_loadu_ps (p), g, a0);
            a1 = _mm256_fmadd_ps (_mm256_loadu_ps (p + 8), g, a1);
            a2 = _mm256_fmadd_ps (_mm256_loadu_ps (p + 16), g, a2);
            a3 = _mm256_fmadd_ps (_mm256_loadu_ps (p + 24), g, a3);
        }

        _mm256_storeu_ps (out + i, a0);
        _mm256_storeu_ps (out + i + 8, a1);
        _mm256_storeu_ps (out + i + 16, a2);
        _mm256_storeu_ps (out + i + 24, a3);
    }

    for (; i + 8 <= numSamples; i += 8)
    {
        auto a = _mm256_setzero_ps();

        for (int s = 0; s < count; ++s)
            a = _mm256_fmadd_ps (_mm256_loadu_ps (sources[s] + i), _mm256_broadcast_ss (gains + s), a);

        _mm256_storeu_ps (out + i, a);
    }

    for (; i < numSamples; ++i)
    {
        auto a = 0.0f;

        for (int s = 0; s < count; ++s)
            a = __builtin_fmaf (sources[s][i], gains[s], a);

        out[i] = a;
    }
}

// Five-point Lagrange interpolation at fraction f between s2 and s3 (nodes −2 … 2 carrying
// s0 … s4), as a polynomial in f.
inline __m256 interpolate (__m256 s0, __m256 s1, __m256 s2, __m256 s3, __m256 s4, __m256 f) noexcept
{
    const auto outer = _mm256_add_ps (s0, s4);
    const auto outerSlope = _mm256_sub_ps (s4, s0);
    const auto inner = _mm256_add_ps (s1, s3);
    const auto innerSlope = _mm256_sub_ps (s3, s1);

    const auto a1 = _mm256_fmadd_ps (innerSlope, _mm256_set1_ps (8.0f / 12.0f),
                                     _mm256_mul_ps (outerSlope, _mm256_set1_ps (-1.0f / 12.0f)));
    const auto a2 = _mm256_fmadd_ps (inner, _mm256_set1_ps (16.0f / 24.0f),
                                     _mm256_fmadd_ps (s2, _mm256_set1_ps (-30.0f / 24.0f),
                                                      _mm256_mul_ps (outer, _mm256_set1_ps (-1.0f / 24.0f))));
    const auto a3 = _mm256_fmadd_ps (innerSlope, _mm256_set1_ps (-2.0f / 12.0f),
                                     _mm256_mul_ps (outerSlope, _mm256_set1_ps (1.0f / 12.0f)));
    const auto a4 = _mm256_fmadd_ps (inner, _mm256_set1_ps (-4.0f / 24.0f),
                                     _mm256_fmadd_ps (s2, _mm256_set1_ps (6.0f / 24.0f),
                                                      _mm256_mul_ps (outer, _mm256_set1_ps (1.0f / 24.0f))));

    auto v = _mm256_fmadd_ps (a4, f, a3);
    v = _mm256_fmadd_ps (v, f, a2);
    v = _mm256_fmadd_ps (v, f, a1);
    return _mm256_fmadd_ps (v, f, s2);
}

// The gains of eight samples from sample i on: ramping while a sample's step is below the ramp's
// steps, the target from there on.
inline __m256 gainsAt (const GlideRead& r, int i, __m256 lane) noexcept
{
    const auto steps = _mm256_add_ps (lane, _mm256_set1_ps (static_cast<float> (i + 1)));
    const auto ramping = _mm256_cmp_ps (steps, _mm256_set1_ps (static_cast<float> (r.gainSteps)), _CMP_LT_OQ);
    const auto ramped = _mm256_fmadd_ps (_mm256_set1_ps (r.gainStep), steps, _mm256_set1_ps (r.gainFrom));
    return _mm256_blendv_ps (_mm256_set1_ps (r.gainTo), ramped, ramping);
}

// Samples [from, to) of a read whose position moves linearly, by `rate` per sample, from
// `position` at sample `from` (already inside [0, length)). Every window that these samples read
// lies inside the history, at least six samples from either end. With a constant gain the gain is
// the ramp's target over all of them.
template <bool constantGain>
void glideInside (float* out, const GlideRead& r, int from, int to, double position, double rate) noexcept
{
    const auto lane = _mm256_setr_ps (0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
    const auto laneRate = _mm256_set1_ps (static_cast<float> (rate));
    const auto target = _mm256_set1_ps (r.gainTo);
    const auto* h = r.history;
    // The history a read will need some chunks on is asked for now: the reads of one block lie far
    // apart in memory, and without this most chunks would wait for theirs.
    const auto ahead = static_cast<int> (prefetchDistance * rate);
    auto i = from;

    for (; i + 8 <= to; i += 8)
    {
        // Lane j lies at p + j × rate: a whole base and a small float part, so that every lane
        // keeps the precision of lane 0.
        const auto p = position + rate * static_cast<double> (i - from);
        const auto base = static_cast<int> (p);  // p >= 0
        const auto relative = _mm256_fmadd_ps (lane, laneRate, _mm256_set1_ps (static_cast<float> (p - base)));
        const auto whole = _mm256_floor_ps (relative);
        const auto f = _mm256_sub_ps (relative, whole);

        // Mostly the windows of the eight lanes follow each other sample by sample, and five
        // plain loads read them all. While the delay glides, a lane's window may lie one sample
        // before or after that run: seven loads around it and a choice per lane. Faster glides
        // gather each lane's window.
        const auto offset = _mm256_sub_ps (whole, lane);
        const auto early = _mm256_cmp_ps (offset, _mm256_set1_ps (-0.5f), _CMP_LT_OQ);
        const auto late = _mm256_cmp_ps (offset, _mm256_set1_ps (0.5f), _CMP_GT_OQ);
        const auto off = _mm256_or_ps (early, late);
        const auto* w = h + base - 4;
        _mm_prefetch (reinterpret_cast<const char*> (w + ahead), _MM_HINT_T0);
        __m256 s0, s1, s2, s3, s4;

        if (_mm256_testz_ps (off, off))
        {
            s0 = _mm256_loadu_ps (w);
            s1 = _mm256_loadu_ps (w + 1);
            s2 = _mm256_loadu_ps (w + 2);
            s3 = _mm256_loadu_ps (w + 3);
            s4 = _mm256_loadu_ps (w + 4);
        }
        else if (const auto beyond = _mm256_cmp_ps (_mm256_andnot_ps (_mm256_set1_ps (-0.0f), offset),
                                                     _mm256_set1_ps (1.5f), _CMP_GT_OQ);
                 _mm256_testz_ps (beyond, beyond))
        {
            const auto before = _mm256_loadu_ps (w - 1);
            const auto l0 = _mm256_loadu_ps (w);
            const auto l1 = _mm256_loadu_ps (w + 1);
            const auto l2 = _mm256_loadu_ps (w + 2);
            const auto l3 = _mm256_loadu_ps (w + 3);
            const auto l4 = _mm256_loadu_ps (w + 4);
            const auto after = _mm256_loadu_ps (w + 5);

            const auto pick = [early, late] (__m256 lower, __m256 middle, __m256 upper)
            { return _mm256_blendv_ps (_mm256_blendv_ps (middle, lower, early), upper, late); };

            s0 = pick (before, l0, l1);
            s1 = pick (l0, l1, l2);
            s2 = pick (l1, l2, l3);
            s3 = pick (l2, l3, l4);
            s4 = pick (l3, l4, after);
        }
        else
        {
            const auto start = _mm256_add_epi32 (_mm256_cvtps_epi32 (whole), _mm256_set1_epi32 (base - 4));
            s0 = _mm256_i32gather_ps (h, start, 4);
            s1 = _mm256_i32gather_ps (h + 1, start, 4);
            s2 = _mm256_i32gather_ps (h + 2, start, 4);
            s3 = _mm256_i32gather_ps (h + 3, start, 4);
            s4 = _mm256_i32gather_ps (h + 4, start, 4);
        }

        const auto v = interpolate (s0, s1, s2, s3, s4, f);
        const auto gain = constantGain ? target : gainsAt (r, i, lane);
        _mm256_storeu_ps (out + i, _mm256_fmadd_ps (v, gain, _mm256_loadu_ps (out + i)));
    }

    for (; i < to; ++i)
        out[i] += glideSample (r, i);
}

// Samples [from, to) of a read whose delay holds while its gain may ramp: the position moves by
// exactly one sample per sample, so every window follows the last one and all share one fraction
// and one set of weights. The same conditions as glideInside.
template <bool constantGain>
void glideHolding (float* out, const GlideRead& r, int from, int to, double position) noexcept
{
    const auto lane = _mm256_setr_ps (0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
    const auto base = static_cast<int> (position);  // position >= 0
    const auto fraction = static_cast<float> (position - base);

    float weights[5];
    lagrangeWeights (fraction, weights);

    const auto c0 = _mm256_set1_ps (weights[0]);
    const auto c1 = _mm256_set1_ps (weights[1]);
    const auto c2 = _mm256_set1_ps (weights[2]);
    const auto c3 = _mm256_set1_ps (weights[3]);
    const auto c4 = _mm256_set1_ps (weights[4]);
    const auto target = _mm256_set1_ps (r.gainTo);
    const auto* w = r.history + base - 4 - from;
    auto i = from;

    for (; i + 8 <= to; i += 8)
    {
        _mm_prefetch (reinterpret_cast<const char*> (w + i + prefetchDistance), _MM_HINT_T0);
        auto v = _mm256_mul_ps (_mm256_loadu_ps (w + i), c0);
        v = _mm256_fmadd_ps (_mm256_loadu_ps (w + i + 1), c1, v);
        v = _mm256_fmadd_ps (_mm256_loadu_ps (w + i + 2), c2, v);
        v = _mm256_fmadd_ps (_mm256_loadu_ps (w + i + 3), c3, v);
        v = _mm256_fmadd_ps (_mm256_loadu_ps (w + i + 4), c4, v);

        const auto gain = constantGain ? target : gainsAt (r, i, lane);
        _mm256_storeu_ps (out + i, _mm256_fmadd_ps (v, gain, _mm256_loadu_ps (out + i)));
    }

    for (; i < to; ++i)
        out[i] += glideSample (r, i);
}

// Samples [from, to) of the read, where the delay either ramps over all of them or holds.
void glideSegment (float* out, const GlideRead& r, int from, int to, bool delayRamps) noexcept
{
    if (from >= to)
        return;

    const auto step = delayRamps ? r.delayStep : 0.0;
    const auto firstDelay = delayRamps ? r.delayFrom + step * static_cast<double> (from + 1) : r.delayTo;
    const auto lastDelay = firstDelay + step * static_cast<double> (to - 1 - from);

    auto position = static_cast<double> (from + r.write - r.numSamples) - firstDelay;

    if (position < 0.0)
        position += static_cast<double> (r.length);

    const auto rate = 1.0 - step;
    const auto lastPosition = position + rate * static_cast<double> (to - 1 - from);
    const auto lowest = position < lastPosition ? position : lastPosition;
    const auto highest = position < lastPosition ? lastPosition : position;

    // Delays held at the history's end, windows that cross the end of the history (or lie close
    // to it) and anything that is not a number take the sample-by-sample path.
    const auto delaysFit = firstDelay >= 0.0 && firstDelay <= r.longest && lastDelay >= 0.0 && lastDelay <= r.longest;

    if (delaysFit && lowest >= 6.0 && highest + 10.0 < static_cast<double> (r.length))
    {
        const auto constantGain = r.gainSteps <= from + 1;

        if (delayRamps)
            (constantGain ? glideInside<true> : glideInside<false>) (out, r, from, to, position, rate);
        else
            (constantGain ? glideHolding<true> : glideHolding<false>) (out, r, from, to, position);

        return;
    }

    for (auto i = from; i < to; ++i)
        out[i] += glideSample (r, i);
}

void glideAvx2 (float* out, const GlideRead& read) noexcept
{
    // The delay ramps over samples [0, rampEnd) (sample i takes step i + 1), then holds.
    const auto n = read.numSamples;
    const auto rampEnd = read.delaySteps - 1 < n ? (read.delaySteps > 1 ? read.delaySteps - 1 : 0) : n;

    glideSegment (out, read, 0, rampEnd, true);
    glideSegment (out, read, rampEnd, n, false);
}

float peakAvx2 (const float* data, int numSamples) noexcept
{
    // The largest magnitude bit pattern, whose integer order is the order of the magnitudes, with
    // every NaN above infinity; 32 samples at a time in four registers.
    const auto magnitudeBits = _mm256_set1_epi32 (0x7fffffff);
    const auto magnitudes = [data, magnitudeBits] (int i)
    { return _mm256_and_si256 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (data + i)), magnitudeBits); };

    auto m0 = _mm256_setzero_si256(), m1 = _mm256_setzero_si256(), m2 = _mm256_setzero_si256(),
         m3 = _mm256_setzero_si256();
    auto i = 0;

    for (; i + 32 <= numSamples; i += 32)
    {
        m0 = _mm256_max_epi32 (m0, magnitudes (i));
        m1 = _mm256_max_epi32 (m1, magnitudes (i + 8));
        m2 = _mm256_max_epi32 (m2, magnitudes (i + 16));
        m3 = _mm256_max_epi32 (m3, magnitudes (i + 24));
    }

    for (; i + 8 <= numSamples; i += 8)
        m0 = _mm256_max_epi32 (m0, magnitudes (i));

    m0 = _mm256_max_epi32 (_mm256_max_epi32 (m0, m1), _mm256_max_epi32 (m2, m3));
    auto m = _mm_max_epi32 (_mm256_castsi256_si128 (m0), _mm256_extracti128_si256 (m0, 1));
    m = _mm_max_epi32 (m, _mm_shuffle_epi32 (m, _MM_SHUFFLE (1, 0, 3, 2)));
    m = _mm_max_epi32 (m, _mm_shuffle_epi32 (m, _MM_SHUFFLE (2, 3, 0, 1)));
    auto largest = static_cast<unsigned> (_mm_cvtsi128_si32 (m));

    for (; i < numSamples; ++i)
    {
        const auto magnitude = __builtin_bit_cast (unsigned, data[i]) & 0x7fffffffu;
        largest = magnitude > largest ? magnitude : largest;
    }

    return __builtin_bit_cast (float, largest);
}

}  // namespace

const KernelSet* avx2Kernels() noexcept
{
    static constexpr KernelSet set{ "avx2", mixAvx2, glideAvx2, peakAvx2 };
    return &set;
}

}  // namespace tap::kernels
