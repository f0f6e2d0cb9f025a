#include "engine/SendReader.h"

#include <algorithm>
#include <cmath>

namespace tap
{
namespace
{
// Reads reach up to four samples further back than their delay (the interpolation window), so
// a delay is held where every read of a block stays within one history length.
float usableDelay (float delay, int length, int numSamples) noexcept
{
    const auto longest = static_cast<float> (std::max (length - numSamples - 5, 0));
    return delay >= 0.0f ? (delay < longest ? delay : longest) : 0.0f;  // not a number gives 0
}

int wrapIndex (int index, int length) noexcept
{
    index %= length;
    return index < 0 ? index + length : index;
}

constexpr int chunkSize = 64;
}  // namespace

SendReader::SendReader (const RingBuffer* sourceHistory) noexcept
    : source (sourceHistory)
{
}

void SendReader::reset (double sampleRate) noexcept
{
    delay.reset (sampleRate, 0.1);
    gain.reset (sampleRate, 0.1);
}

void SendReader::process (juce::dsp::AudioBlock<float>& block, int sourceChannel) noexcept
{
    if (source == nullptr || block.getNumChannels() == 0)
        return;

    const auto length = source->getLength();

    if (length <= 0 || sourceChannel < 0 || sourceChannel >= source->getNumChannels())
        return;

    // A block never spans more than the whole history.
    const auto numSamples = static_cast<int> (std::min (block.getNumSamples(), static_cast<size_t> (length)));

    if (numSamples <= 0)
        return;

    auto* out = block.getChannelPointer (0);
    const auto* history = source->buffer.getReadPointer (sourceChannel);
    const auto write = source->writePosition.load();

    if (isRamping())
        processRamping (out, numSamples, history, length, write);
    else
        processSettled (out, numSamples, history, length, write);
}

void SendReader::processSettled (float* out, int numSamples, const float* history, int length, int write) noexcept
{
    const auto d = usableDelay (delay.getNextValue(), length, numSamples);
    const auto g = gain.getTargetValue();

    if (juce::exactlyEqual (g, 0.0f))
        return;

    // Whole samples: the read starts at the nearest sample, ties to even.
    const auto start =
        wrapIndex (juce::roundToInt (static_cast<float> (write) - (static_cast<float> (numSamples) + d)), length);
    const auto first = std::min (numSamples, length - start);

    juce::FloatVectorOperations::addWithMultiply (out, history + start, g, first);

    if (first < numSamples)
        juce::FloatVectorOperations::addWithMultiply (out + first, history, g, numSamples - first);
}

void SendReader::processRamping (float* out, int numSamples, const float* history, int length, int write) noexcept
{
    // Per sample, five-point Lagrange interpolation over the nodes -2 .. 2. The samples and
    // weights of a chunk are gathered first, so that the weighting runs as plain vector loops.
    float s0[chunkSize], s1[chunkSize], s2[chunkSize], s3[chunkSize], s4[chunkSize];
    float fraction[chunkSize], gains[chunkSize];

    const auto n = static_cast<float> (numSamples);
    const auto wholeLength = static_cast<float> (length);

    for (int base = 0; base < numSamples; base += chunkSize)
    {
        const auto count = std::min (chunkSize, numSamples - base);

        for (int i = 0; i < count; ++i)
        {
            const auto d = usableDelay (delay.getNextValue(), length, numSamples);
            auto p = static_cast<float> (write + base + i) - (d + n);

            if (p < 0.0f)
                p += wholeLength;

            auto k = static_cast<int> (p);
            fraction[i] = p - static_cast<float> (k);

            // Adding the length to a position a hair below 0 can round up to the length itself.
            if (k >= length)
                k -= length;

            if (k >= 4)
            {
                s0[i] = history[k - 4];
                s1[i] = history[k - 3];
                s2[i] = history[k - 2];
                s3[i] = history[k - 1];
                s4[i] = history[k];
            }
            else
            {
                s0[i] = history[wrapIndex (k - 4, length)];
                s1[i] = history[wrapIndex (k - 3, length)];
                s2[i] = history[wrapIndex (k - 2, length)];
                s3[i] = history[wrapIndex (k - 1, length)];
                s4[i] = history[wrapIndex (k, length)];
            }

            gains[i] = gain.getNextValue();
        }

        auto* dest = out + base;

        for (int i = 0; i < count; ++i)
        {
            const auto f = fraction[i];
            const auto a = f + 2.0f;
            const auto b = f + 1.0f;
            const auto e = f - 1.0f;
            const auto q = f - 2.0f;
            const auto fe = f * e;
            const auto ab = a * b;

            const auto c0 = b * fe * q * (1.0f / 24.0f);
            const auto c1 = -a * fe * q * (1.0f / 6.0f);
            const auto c2 = ab * e * q * 0.25f;
            const auto c3 = -ab * f * q * (1.0f / 6.0f);
            const auto c4 = ab * fe * (1.0f / 24.0f);

            const auto v = s0[i] * c0 + s1[i] * c1 + s2[i] * c2 + s3[i] * c3 + s4[i] * c4;
            dest[i] += v * gains[i];
        }
    }
}

}  // namespace tap
