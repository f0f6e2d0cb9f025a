#pragma once

#include "engine/RingBuffer.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace juce
{
class AudioParameterFloat;
}

namespace tap
{

/** Reads one channel of a history with a delay (in samples) and a linear gain, and adds the
    result into a mono block. Changes of delay and gain glide linearly over 0.1 s. Settled, it
    reads whole samples block-wise; while either value ramps, it reads every sample with
    five-point Lagrange interpolation. */
struct SendReader
{
    explicit SendReader (const RingBuffer* sourceHistory) noexcept;

    /** Sets the ramp length to floor(0.1 × sampleRate) steps and lets both values jump to their
        targets. */
    void reset (double sampleRate) noexcept;

    /** True while the delay or the gain glides towards its target. */
    bool isRamping() const noexcept { return delay.isSmoothing() || gain.isSmoothing(); }

    /** Adds the block's length of delayed, scaled samples of the source's sourceChannel into
        channel 0 of block. Audio thread: no allocation, no lock. */
    void process (juce::dsp::AudioBlock<float>& block, int sourceChannel) noexcept;

    const RingBuffer* source = nullptr;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> delay;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain;

private:
    void processSettled (float* out, int numSamples, const float* history, int length, int write) noexcept;
    void processRamping (float* out, int numSamples, const float* history, int length, int write) noexcept;
};

/** One send of a tap: its reader and its two parameters. */
struct TapSend
{
    std::unique_ptr<SendReader> reader;
    juce::AudioParameterFloat* gain = nullptr;  // dB
    juce::AudioParameterFloat* time = nullptr;  // ms
};

}  // namespace tap
