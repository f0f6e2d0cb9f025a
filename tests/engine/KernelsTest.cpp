#include "engine/kernels/Kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace kernels = tap::kernels;

namespace
{
// Every set this CPU runs: the portable one, and the AVX2 one where the CPU has it.
std::vector<const kernels::KernelSet*> availableSets()
{
    std::vector<const kernels::KernelSet*> sets { &kernels::portable() };

    if (auto* avx2 = kernels::avx2())
        sets.push_back (avx2);

    return sets;
}

// A deterministic signal in [-1, 1].
std::vector<float> noise (int length, unsigned seed)
{
    std::vector<float> samples ((size_t) length);
    auto state = seed * 2654435761u + 1u;

    for (auto& s : samples)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        s = (float) (state % 20001u) / 10000.0f - 1.0f;
    }

    return samples;
}

// The gliding read of sample i in double precision, from the definition: the history at
// (write + i - numSamples - delay - 2), interpolated through the five samples around it by
// Lagrange's product formula, times the gain.
double expectedGlide (const kernels::GlideRead& r, int i)
{
    const auto step = i + 1;
    auto delay = step < r.delaySteps ? r.delayFrom + r.delayStep * step : r.delayTo;
    delay = std::clamp (delay, 0.0, r.longest);
    const auto gain = step < r.gainSteps ? (double) r.gainFrom + (double) r.gainStep * step : (double) r.gainTo;

    const auto position = r.write + i - r.numSamples - delay - 2.0;
    const auto base = std::floor (position);
    const auto f = position - base;

    double sum = 0.0;

    for (int node = -2; node <= 2; ++node)
    {
        double weight = 1.0;

        for (int other = -2; other <= 2; ++other)
            if (other != node)
                weight *= (f - other) / (node - other);

        auto index = ((long long) base + node) % r.length;
        index = index < 0 ? index + r.length : index;
        sum += weight * r.history[index];
    }

    return sum * gain;
}
}  // namespace

TEST (Kernels, MixSumsTheScaledSourcesAndOverwritesTheDestination)
{
    const auto sources = noise (48 * 600, 7);
    const auto gains = noise (48, 11);

    for (const auto* set : availableSets())
    {
        for (const auto count : { 0, 1, 3, 8, 17, 48 })
        {
            for (const auto numSamples : { 1, 7, 8, 64, 513 })
            {
                SCOPED_TRACE (testing::Message() << set->name << ", " << count << " sources, " << numSamples << " samples");

                std::vector<const float*> pointers;
                for (int s = 0; s < count; ++s)
                    pointers.push_back (sources.data() + s * 600 + s % 5);  // unaligned on purpose

                std::vector<float> out ((size_t) numSamples, 1234.5f);
                set->mix (out.data(), numSamples, pointers.data(), gains.data(), count);

                for (int i = 0; i < numSamples; ++i)
                {
                    double expected = 0.0;
                    for (int s = 0; s < count; ++s)
                        expected += (double) gains[(size_t) s] * pointers[(size_t) s][i];

                    ASSERT_NEAR (out[(size_t) i], expected, 1.0e-5 * (1 + count)) << "sample " << i;
                }
            }
        }
    }
}

TEST (Kernels, GlideAddsTheInterpolatedReadOfEveryCase)
{
    // The AVX2 set reads a chunk of eight samples from contiguous loads while the positions move
    // slowly, gathers them when they move fast, holds the weights while the delay stands still,
    // and falls back to single samples near the ends of the history; each row takes one path
    // or a switch between them.
    const struct
    {
        const char* what;
        int length, write, numSamples;
        double delayFrom, delayTo;
        int delaySteps;
        float gainFrom, gainTo;
        int gainSteps;
    } cases[] = {
        { "slow glide up", 4096, 3000, 512, 100.0, 580.0, 4800, 1.0f, 1.0f, 0 },
        { "slow glide down", 4096, 3000, 512, 580.0, 100.0, 4800, 0.5f, 0.5f, 0 },
        { "glide ends inside the block", 4096, 3000, 512, 200.0, 210.0, 100, 1.0f, 1.0f, 0 },
        { "fast glide (positions move backwards)", 16384, 9000, 256, 0.0, 6000.0, 4800, 1.0f, 1.0f, 0 },
        { "fast glide down", 16384, 9000, 256, 6000.0, 10.0, 4800, 1.0f, 1.0f, 0 },
        { "delay held, gain ramps", 4096, 3000, 512, 123.4, 123.4, 0, 0.0f, 1.0f, 4800 },
        { "gain ramp ends inside the block", 4096, 3000, 64, 77.7, 77.7, 0, 1.0f, 0.25f, 20 },
        { "both ramp", 4096, 3000, 64, 50.0, 60.0, 4800, 1.0f, 0.0f, 4800 },
        { "reads cross the start of the history", 4096, 700, 512, 300.0, 320.0, 4800, 1.0f, 1.0f, 0 },
        { "nodes cross the end of the history", 4096, 5, 64, 3.25, 3.5, 4800, 1.0f, 1.0f, 0 },
        { "delay held below 0", 1024, 700, 64, -20.0, -10.0, 4800, 1.0f, 1.0f, 0 },
        { "delay held at the longest", 1024, 700, 64, 900.0, 2000.0, 4800, 1.0f, 1.0f, 0 },
        { "one sample", 1024, 700, 1, 10.3, 11.0, 4800, 1.0f, 0.5f, 4800 },
        { "a history shorter than the window", 3, 1, 3, 0.2, 0.4, 4800, 1.0f, 1.0f, 0 },
        { "odd block across a chunk edge", 2048, 1000, 13, 33.3, 34.0, 5, 0.75f, 0.75f, 0 },
    };

    for (const auto& c : cases)
    {
        const auto history = noise (c.length, (unsigned) c.length + (unsigned) c.write);

        kernels::GlideRead read;
        read.history = history.data();
        read.length = c.length;
        read.write = c.write;
        read.numSamples = c.numSamples;
        read.longest = std::max (c.length - c.numSamples - 5, 0);
        read.delayFrom = c.delayFrom;
        read.delayTo = c.delayTo;
        read.delaySteps = c.delaySteps;
        read.delayStep = c.delaySteps > 0 ? (c.delayTo - c.delayFrom) / c.delaySteps : 0.0;
        read.gainFrom = c.gainFrom;
        read.gainTo = c.gainTo;
        read.gainSteps = c.gainSteps;
        read.gainStep = c.gainSteps > 0 ? (c.gainTo - c.gainFrom) / (float) c.gainSteps : 0.0f;

        for (const auto* set : availableSets())
        {
            SCOPED_TRACE (testing::Message() << c.what << ", " << set->name);

            // The kernel adds: whatever the destination held stays under the read.
            std::vector<float> out ((size_t) c.numSamples, 0.5f);
            set->glide (out.data(), read);

            for (int i = 0; i < c.numSamples; ++i)
                ASSERT_NEAR (out[(size_t) i], 0.5 + expectedGlide (read, i), 2.0e-5) << "sample " << i;
        }
    }
}

TEST (Kernels, PeakIsTheLargestMagnitudeAndNotANumberWhereverOneLies)
{
    const auto samples = noise (600, 3);
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    for (const auto* set : availableSets())
    {
        for (const auto numSamples : { 0, 1, 7, 8, 31, 32, 33, 100, 513 })
        {
            SCOPED_TRACE (testing::Message() << set->name << ", " << numSamples << " samples");
            const auto* data = samples.data() + 1;  // unaligned on purpose

            auto expected = 0.0f;
            for (int i = 0; i < numSamples; ++i)
                expected = std::max (expected, std::abs (data[i]));

            EXPECT_EQ (set->peak (data, numSamples), expected);

            // A sample that is not finite, at every place that a different loop reaches.
            for (int at = 0; at < numSamples; ++at)
            {
                auto bad = samples;
                auto* badData = bad.data() + 1;

                badData[at] = -infinity;
                ASSERT_EQ (set->peak (badData, numSamples), infinity) << "-Inf at " << at;

                badData[at] = std::numeric_limits<float>::quiet_NaN();
                ASSERT_TRUE (std::isnan (set->peak (badData, numSamples))) << "NaN at " << at;
            }
        }
    }
}
