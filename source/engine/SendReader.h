#pragma once

#include "engine/RingBuffer.h"
#include "engine/kernels/Kernels.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace tap
{

/** A linear ramp exactly as juce::SmoothedValue makes it, which also tells how many steps it has
    left, so that a block of its values can be computed at once. */
struct SendRamp : juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>
{
    int getStepsLeft() const noexcept { return this->countdown; }
};

/** The settled reads of one tap's sends that lie in one piece of their history: summed by one
    kernel pass instead of one pass per send. */
struct SettledBatch
{
    static constexpr int capacity = 48;

    const float* sources[capacity];
    float gains[capacity];
    int count = 0;
};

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

    /** The same into out[0, numSamples), with the given kernels. */
    void process (float* out, int numSamples, int sourceChannel, const kernels::KernelSet& kernels) noexcept;

    /** The engine's first pass over a tap's sends: a settled read that lies in one piece of its
        history goes into the batch (a settled read with gain 0 adds nothing and is done too), and
        true is returned. Otherwise nothing happens and false is returned: the caller reads it with
        process() after it has summed the batch. */
    bool addToBatch (SettledBatch& batch, int numSamples, int sourceChannel) noexcept;

    const RingBuffer* source = nullptr;
    SendRamp delay;
    SendRamp gain;

private:
    void processSettled (float* out, int numSamples, const float* history, int length, int write) noexcept;
    void processRamping (float* out, int numSamples, const float* history, int length, int write,
                         const kernels::KernelSet& kernels) noexcept;
};

/** One send of a tap: its reader and its two parameters, with the parameter values that its
    reader's targets were last set from. */
struct TapSend
{
    TapSend() = default;
    ~TapSend();

    TapSend (const TapSend&) = delete;
    TapSend& operator= (const TapSend&) = delete;

    /** From now on, every change of the gain or time parameter sets the given bit of `changed`,
        on the thread that makes the change. */
    void watchParameters (std::atomic<std::uint64_t>& changed, int bit);

    std::unique_ptr<SendReader> reader;
    juce::AudioParameterFloat* gain = nullptr;  // dB
    juce::AudioParameterFloat* time = nullptr;  // ms

    bool targetsSet = false;  // false until the first block after a preparation
    float gainSetFrom = 0.0f;
    float timeSetFrom = 0.0f;

    // Whether the reader ramped when the engine last set its targets or read it: the engine alone
    // moves the reader's ramps, so this is what the reader would answer, without a visit to it.
    bool ramping = false;

    // Whether the gain parameter stood above -99.1 dB when the engine last looked at it, which
    // it does again only when the parameter moved (false until the first block after a preparation).
    bool gainRuns = false;
    bool gainKnown = false;

private:
    struct Watcher : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { changed->fetch_or (bit, std::memory_order_release); }
        void parameterGestureChanged (int, bool) override {}

        std::atomic<std::uint64_t>* changed = nullptr;
        std::uint64_t bit = 0;
    };

    Watcher watcher;
};

}  // namespace tap
