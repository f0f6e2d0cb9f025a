#pragma once

// One sample of a gliding read, shared by both kernel sets: the portable set reads every sample
// with it, the AVX2 set the samples it does not read eight at a time. Internal linkage and
// builtins only, so that each kernel source keeps its own copy built for its own instructions.

#include "engine/kernels/Kernels.h"

namespace tap::kernels
{
namespace
{

/** The five Lagrange weights at fraction f, for the nodes −2 … 2. */
inline void lagrangeWeights (float f, float* c) noexcept
{
    const auto a = f + 2.0f;
    const auto b = f + 1.0f;
    const auto e = f - 1.0f;
    const auto q = f - 2.0f;
    const auto fe = f * e;
    const auto ab = a * b;

    c[0] = b * fe * q * (1.0f / 24.0f);
    c[1] = -a * fe * q * (1.0f / 6.0f);
    c[2] = ab * e * q * 0.25f;
    c[3] = -ab * f * q * (1.0f / 6.0f);
    c[4] = ab * fe * (1.0f / 24.0f);
}

/** Five-point Lagrange interpolation at fraction f between s[2] and s[3] (nodes −2 … 2 carrying
    s[0] … s[4]), as a polynomial in f. */
inline float interpolate (const float* s, float f) noexcept
{
    const auto outer = s[0] + s[4];
    const auto outerSlope = s[4] - s[0];
    const auto inner = s[1] + s[3];
    const auto innerSlope = s[3] - s[1];

    const auto a1 = innerSlope * (8.0f / 12.0f) + outerSlope * (-1.0f / 12.0f);
    const auto a2 = inner * (16.0f / 24.0f) + (s[2] * (-30.0f / 24.0f) + outer * (-1.0f / 24.0f));
    const auto a3 = innerSlope * (-2.0f / 12.0f) + outerSlope * (1.0f / 12.0f);
    const auto a4 = inner * (-4.0f / 24.0f) + (s[2] * (6.0f / 24.0f) + outer * (1.0f / 24.0f));

    return (((a4 * f + a3) * f + a2) * f + a1) * f + s[2];
}

/** The delay of sample i of the block, held inside the history (not a number gives 0). */
inline double delayAt (const GlideRead& r, int i) noexcept
{
    const auto step = i + 1;
    const auto d = step < r.delaySteps ? r.delayFrom + r.delayStep * static_cast<double> (step) : r.delayTo;
    return d >= 0.0 ? (d < r.longest ? d : r.longest) : 0.0;
}

inline float gainAt (const GlideRead& r, int i) noexcept
{
    const auto step = i + 1;
    return step < r.gainSteps ? r.gainFrom + r.gainStep * static_cast<float> (step) : r.gainTo;
}

/** Sample i of the read, scaled by its gain. */
inline float glideSample (const GlideRead& r, int i) noexcept
{
    auto p = static_cast<double> (r.write + i - r.numSamples) - delayAt (r, i);

    if (p < 0.0)
        p += static_cast<double> (r.length);

    auto k = static_cast<int> (p);
    const auto f = static_cast<float> (p - static_cast<double> (k));

    // A position a hair below 0 can round up to the length once the length is added.
    if (k >= r.length)
        k -= r.length;

    float s[5];

    if (k >= 4)
    {
        for (int j = 0; j < 5; ++j)
            s[j] = r.history[k - 4 + j];
    }
    else
    {
        // Indices below 0 continue from the end (a history may be shorter than the window).
        for (int j = 0; j < 5; ++j)
        {
            const auto index = (k - 4 + j) % r.length;
            s[j] = r.history[index < 0 ? index + r.length : index];
        }
    }

    return interpolate (s, f) * gainAt (r, i);
}

}  // namespace
}  // namespace tap::kernels
