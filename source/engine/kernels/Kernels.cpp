#include "engine/kernels/Kernels.h"

#include "engine/kernels/GlideSample.h"

namespace tap::kernels
{
namespace
{
constexpr int chunk = 32;

void mixPortable (float* out, int numSamples, const float* const* sources, const float* gains, int count) noexcept
{
    // A chunk at a time, summed in a local block that the compiler keeps in vector registers.
    for (int base = 0; base < numSamples; base += chunk)
    {
        const auto n = numSamples - base < chunk ? numSamples - base : chunk;
        float sum[chunk] = {};

        for (int s = 0; s < count; ++s)
        {
            const auto* source = sources[s] + base;
            const auto g = gains[s];

            for (int i = 0; i < n; ++i)
                sum[i] += source[i] * g;
        }

        for (int i = 0; i < n; ++i)
            out[base + i] = sum[i];
    }
}

void glidePortable (float* out, const GlideRead& read) noexcept
{
    for (int i = 0; i < read.numSamples; ++i)
        out[i] += glideSample (read, i);
}

float peakPortable (const float* data, int numSamples) noexcept
{
    // Taken on the magnitudes' bit patterns, whose integer order is the order of the magnitudes,
    // with every NaN above infinity.
    unsigned largest = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto magnitude = __builtin_bit_cast (unsigned, data[i]) & 0x7fffffffu;
        largest = magnitude > largest ? magnitude : largest;
    }

    return __builtin_bit_cast (float, largest);
}

}  // namespace

const KernelSet& portable() noexcept
{
    static constexpr KernelSet set{ "portable", mixPortable, glidePortable, peakPortable };
    return set;
}

const KernelSet* avx2() noexcept
{
#if QUILLOP_AVX2_KERNELS
    // False also where the system does not save the registers' upper halves.
    static const auto* const set = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma")
                                       ? avx2Kernels()
                                       : nullptr;
    return set;
#else
    return nullptr;
#endif
}

const KernelSet& fastest() noexcept
{
    const auto* set = avx2();
    return set != nullptr ? *set : portable();
}

}  // namespace tap::kernels
