/*
 * Keeps per-channel circular histories of recent audio. prepare() sizes, clears and rewinds them.
 * append() and appendSilence() write each block at writePosition, and advance() moves it on.
 * silentSamples lets runs of silence skip the clearing once the whole history is already zeros.
 */
#include "engine/RingBuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace tap
{

int historyLength (double sampleRate, int blockSize) noexcept
{
    // 3 s at the host's rate plus two blocks; a rate that is not usable counts as 0 Hz.
    const auto rate = std::isfinite (sampleRate) && sampleRate >= 0.0 ? sampleRate : 0.0;
    const auto blocks = 2 * static_cast<double> (std::max (blockSize, 0));
    // Example: 48 kHz with 512-sample blocks gives 144000 + 1024 = 145024 samples.
    const auto length = rate * 3.0 + blocks;

    // Lengths at or beyond the int range saturate to its maximum rather than overflowing the cast.
    if (! (length < static_cast<double> (std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();

    return static_cast<int> (length);
}

void RingBuffer::prepare (int numChannels, int length)
{
    // A buffer that refers to memory of the caller's keeps doing so through a setSize() that
    // changes nothing: it starts afresh instead.
    if (std::exchange (refersToStorage, false))
        buffer = juce::AudioBuffer<float>();

    buffer.setSize (std::max (numChannels, 0), std::max (length, 0), false, true, false);
    rewind();
}

void RingBuffer::prepare (int numChannels, int length, float* storage, int stride)
{
    // Missing storage, nothing to hold or a stride shorter than the length falls back to memory of
    // the buffer's own, so channels can never overlap.
    if (storage == nullptr || numChannels <= 0 || length <= 0 || stride < length)
    {
        prepare (numChannels, length);
        return;
    }

    std::vector<float*> channels ((size_t) numChannels);

    for (size_t c = 0; c < channels.size(); ++c)
        channels[c] = storage + c * (size_t) stride;

    buffer.setDataToReferTo (channels.data(), numChannels, length);
    refersToStorage = true;
    rewind();
}

void RingBuffer::rewind() noexcept
{
    buffer.clear();
    writePosition.store (0, std::memory_order_release);
    silentSamples = getLength();
}

void RingBuffer::append (const juce::AudioBuffer<float>& block, int numSamples) noexcept
{
    const auto length = getLength();

    if (length <= 0)
        return;

    // n is limited both by the history length and by the block, so extra block samples are
    // dropped.
    const auto n = std::clamp (numSamples, 0, std::min (length, block.getNumSamples()));
    const auto p = writePosition.load (std::memory_order_relaxed);
    // The write splits at the buffer's end. Example: length 10, position 8 and n 5 copy 2 samples
    // to 8..9 and 3 to 0..2, and advance() leaves the position at 3.
    const auto first = std::min (n, length - p);
    // History channels beyond the block's channel count are not written.
    const auto channels = std::min (getNumChannels(), block.getNumChannels());

    for (int c = 0; c < channels; ++c)
    {
        if (first > 0)
            buffer.copyFrom (c, p, block, c, 0, first);

        if (first < n)
            buffer.copyFrom (c, 0, block, c, first, n - first);
    }

    if (n > 0)
        silentSamples = 0;

    advance (p, n);
}

void RingBuffer::appendSilence (int numSamples) noexcept
{
    const auto length = getLength();

    if (length <= 0)
        return;

    const auto n = std::clamp (numSamples, 0, length);
    const auto p = writePosition.load (std::memory_order_relaxed);

    // Once the whole history is known to be zeros there is nothing to clear.
    if (silentSamples < length)
    {
        const auto first = std::min (n, length - p);

        for (int c = 0; c < getNumChannels(); ++c)
        {
            buffer.clear (c, p, first);

            if (first < n)
                buffer.clear (c, 0, n - first);
        }

        silentSamples = std::min (length, silentSamples + n);
    }

    advance (p, n);
}

void RingBuffer::advance (int position, int numSamples) noexcept
{
    const auto length = getLength();
    const auto next = position + numSamples;
    // position is below the length and numSamples is at most the length, so one subtraction wraps
    // it.
    writePosition.store (next >= length ? next - length : next, std::memory_order_release);
}

}  // namespace tap
