/*
 * Fills a gain matrix from the stored source position. Each output speaker's gain falls with its
 * distance from the source, then each row is scaled to unit power. The gain depends only on the
 * position and the output speaker, so every input row receives the same gains.
 */
#include "dsp/DistancePanner.h"

#include <cmath>

namespace trelm::dsp
{
namespace
{
// Holds v between 0 and 1; a value that is not a number counts as 0.
float clampUnit (float v) noexcept
{
    // A value that is not a number fails both tests and gives 0.
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

float distanceGain (DistanceLaw law, float c) noexcept
{
    switch (law)
    {
        case DistanceLaw::linear: return c;
        case DistanceLaw::square: return c * c;
        // Maps 0 to 0 and 1 to 1.
        case DistanceLaw::logarithmic: return std::log10 (9.0f * c + 1.0f);
        default: return 0.0f;
    }
}
}  // namespace

void DistancePanner::prepare (const ProcessingSpec& tapSpec)
{
    spec = tapSpec;
    gainMatrix.assign (spec.input.speakers.size(), std::vector<float> (spec.output.speakers.size(), 0.0f));
    updateGains();
}

void DistancePanner::updateGains() noexcept
{
    // Before prepare, or with an empty layout, the matrix is left untouched.
    if (! (spec.sampleRate > 1.0) || spec.input.speakers.empty() || spec.output.speakers.empty() || gainMatrix.empty())
        return;

    for (auto& row : gainMatrix)
    {
        auto sumOfSquares = 0.0f;

        for (const auto& speaker : spec.output.speakers)
        {
            if (speaker.channelIndex < 0 || static_cast<size_t> (speaker.channelIndex) >= row.size())
                continue;

            auto gain = 0.0f;

            if (speaker.pannable)
            {
                const auto distance = std::hypot (x - speaker.x, y - speaker.y, z - speaker.z);
                // With no radius at all, only a speaker at the source itself is near.
                const auto a = radius > 0.0f ? clampUnit (distance / radius) : (distance > 0.0f ? 1.0f : 0.0f);
                // Example with radius 2, distance 1 and spread 0: a is 0.5, b is 0.5, and the
                // linear law gives 0.5 before normalising. With spread 1, every pannable speaker
                // starts at full gain.
                const auto b = clampUnit ((1.0f - spread) * a);
                gain = distanceGain (law, 1.0f - b);
            }

            row[static_cast<size_t> (speaker.channelIndex)] = gain;
            sumOfSquares += gain * gain;
        }

        // Near-silent rows are zeroed rather than scaled up without bound.
        const auto scale = sumOfSquares > 1.0e-4f ? 1.0f / std::sqrt (sumOfSquares) : 0.0f;

        for (auto& gain : row)
            gain *= scale;
    }
}

}  // namespace trelm::dsp
