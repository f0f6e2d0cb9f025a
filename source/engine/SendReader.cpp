#include "engine/SendReader.h"

#include <algorithm>
#include <cmath>

namespace tap
{
namespace
{
// Reads reach up to four samples further back than their delay (the interpolation window), so
// a delay is held where every read of a block stays within one history length.
int longestDelay (int length, int numSamples) noexcept
{
    return std::max (length - numSamples - 5, 0);
}

float usableDelay (float delay, int length, int numSamples) noexcept
{
    const auto longest = static_cast<float> (longestDelay (length, numSamples));
    return delay >= 0.0f ? (delay < longest ? delay : longest) : 0.0f;  // not a number gives 0
}

// Whole samples: the read starts at the nearest sample, ties to even. The start lies within one
// length before the history's end (the delay is held inside it), so one step wraps it.
int settledStart (float delay, int length, int numSamples, int write) noexcept
{
    const auto d = usableDelay (delay, length, numSamples);
    auto start = juce::roundToInt (static_cast<float> (write) - (static_cast<float> (numSamples) + d));

    if (start < 0)
        start += length;

    return start < length ? start : start - length;
}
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
    // An empty block has no channel pointer to hand out.
    if (block.getNumChannels() > 0 && block.getNumSamples() > 0)
        process (block.getChannelPointer (0), static_cast<int> (block.getNumSamples()), sourceChannel,
                 kernels::fastest());
}

void SendReader::process (float* out, int numSamples, int sourceChannel, const kernels::KernelSet& kernels) noexcept
{
    if (source == nullptr)
        return;

    const auto length = source->getLength();

    if (length <= 0 || sourceChannel < 0 || sourceChannel >= source->getNumChannels())
        return;

    // A block never spans more than the whole history.
    numSamples = std::min (numSamples, length);

    if (numSamples <= 0)
        return;

    const auto* history = source->buffer.getReadPointer (sourceChannel);
    const auto write = source->writePosition.load (std::memory_order_relaxed);

    if (isRamping())
        processRamping (out, numSamples, history, length, write, kernels);
    else
        processSettled (out, numSamples, history, length, write);
}

bool SendReader::addToBatch (SettledBatch& batch, int numSamples, int sourceChannel) noexcept
{
    if (isRamping() || source == nullptr)
        return false;

    const auto length = source->getLength();

    if (length <= 0 || sourceChannel < 0 || sourceChannel >= source->getNumChannels() || numSamples <= 0
        || numSamples > length || batch.count >= SettledBatch::capacity)
        return false;

    const auto g = gain.getTargetValue();

    if (juce::exactlyEqual (g, 0.0f))
        return true;

    const auto start = settledStart (delay.getTargetValue(), length, numSamples,
                                     source->writePosition.load (std::memory_order_relaxed));

    if (start + numSamples > length)
        return false;

    const auto* history = source->buffer.getReadPointer (sourceChannel);
    batch.sources[batch.count] = history + start;
    batch.gains[batch.count] = g;
    ++batch.count;
    return true;
}

void SendReader::processSettled (float* out, int numSamples, const float* history, int length, int write) noexcept
{
    const auto start = settledStart (delay.getNextValue(), length, numSamples, write);
    const auto g = gain.getTargetValue();

    if (juce::exactlyEqual (g, 0.0f))
        return;

    const auto first = std::min (numSamples, length - start);

    juce::FloatVectorOperations::addWithMultiply (out, history + start, g, first);

    if (first < numSamples)
        juce::FloatVectorOperations::addWithMultiply (out + first, history, g, numSamples - first);
}

void SendReader::processRamping (float* out, int numSamples, const float* history, int length, int write,
                                 const kernels::KernelSet& kernels) noexcept
{
    // The ramps' values over the block follow from where they stand: step k of the block (from
    // 1) lies k steps along the straight line to the target, and the last step lands on it.
    kernels::GlideRead read;
    read.history = history;
    read.length = length;
    read.write = write;
    read.numSamples = numSamples;
    read.longest = static_cast<double> (longestDelay (length, numSamples));

    const auto delaySteps = delay.getStepsLeft();
    read.delayFrom = static_cast<double> (delay.getCurrentValue());
    read.delayTo = static_cast<double> (delay.getTargetValue());
    read.delayStep = delaySteps > 0 ? (read.delayTo - read.delayFrom) / static_cast<double> (delaySteps) : 0.0;
    read.delaySteps = delaySteps;

    const auto gainSteps = gain.getStepsLeft();
    read.gainFrom = gain.getCurrentValue();
    read.gainTo = gain.getTargetValue();
    read.gainStep = gainSteps > 0 ? (read.gainTo - read.gainFrom) / static_cast<float> (gainSteps) : 0.0f;
    read.gainSteps = gainSteps;

    kernels.glide (out, read);

    delay.skip (numSamples);
    gain.skip (numSamples);
}

TapSend::~TapSend()
{
    if (watcher.changed == nullptr)
        return;

    for (auto* parameter : { gain, time })
        if (parameter != nullptr)
            parameter->removeListener (&watcher);
}

void TapSend::watchParameters (std::atomic<std::uint64_t>& changed, int bit)
{
    watcher.changed = &changed;
    watcher.bit = std::uint64_t { 1 } << bit;

    for (auto* parameter : { gain, time })
        if (parameter != nullptr)
            parameter->addListener (&watcher);
}

}  // namespace tap
