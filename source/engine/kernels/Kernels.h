#pragma once

// The engine's inner loops, in one portable set and, where the CPU has AVX2 and FMA, in a set
// built for them. The set is chosen once, at run time, so that the plug-in runs on any x86-64
// CPU. The sets agree to within float rounding: the AVX2 set fuses its multiply-adds.
//
// These sources include nothing but the plain C headers they need: a function that a header
// defines inline would be compiled once for AVX2 and once without, and the linker would keep
// either copy for every caller.

namespace tap::kernels
{

/** One block of a gliding read: what SendReader hands to a kernel. Sample i (from 0) of the
    block takes the history at (write + i − numSamples − delay), five-point Lagrange interpolated
    (nodes two samples before and after; the read lies two samples further back than a settled
    one), scaled by the gain, where delay and gain are the values of their ramps at step i + 1:
    from + step × (i + 1) while i + 1 < steps, the target from there on. */
struct GlideRead
{
    const float* history = nullptr;  // the source channel
    int length = 0;                  // its length, above 0
    int write = 0;                   // its write position, in [0, length)
    int numSamples = 0;              // the block's length, in [1, length]
    double longest = 0.0;            // the longest delay that keeps every read inside the history

    double delayFrom = 0.0;
    double delayStep = 0.0;
    double delayTo = 0.0;
    int delaySteps = 0;

    float gainFrom = 0.0f;
    float gainStep = 0.0f;
    float gainTo = 0.0f;
    int gainSteps = 0;
};

/** A set of kernels. */
struct KernelSet
{
    const char* name;

    /** out[i] = Σ gains[s] × sources[s][i] over s in [0, count), added in that order, for i in
        [0, numSamples); 0 when count is 0. Each source holds numSamples readable samples. */
    void (*mix) (float* out, int numSamples, const float* const* sources, const float* gains, int count) noexcept;

    /** Adds one block of a gliding read into out[0, numSamples). */
    void (*glide) (float* out, const GlideRead& read) noexcept;

    /** The largest magnitude among data[0, numSamples), 0 when numSamples is 0: exactly the
        largest absolute value while every sample is a number, and not a number (NaN) as soon as
        one sample is not, whatever the others hold. */
    float (*peak) (const float* data, int numSamples) noexcept;
};

/** The set that runs on every x86-64 CPU. */
const KernelSet& portable() noexcept;

/** The AVX2 and FMA set, or null when this CPU lacks either. */
const KernelSet* avx2() noexcept;

/** The AVX2 and FMA set without the CPU check, from the file built for those instructions: for
    avx2() alone. */
const KernelSet* avx2Kernels() noexcept;

/** The fastest set this CPU runs. */
const KernelSet& fastest() noexcept;

}  // namespace tap::kernels
