#pragma once

#include "dsp/DistancePanner.h"
#include "dsp/LayeredPanner.h"
#include "engine/RingBuffer.h"
#include "engine/SendReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace tap
{
class TapDelayProcessor;

using trelm::dsp::DistancePanner;
using trelm::dsp::LayeredPanner;
using trelm::dsp::ProcessingSpec;

/** One of the sixteen delay voices "A" to "P": its mono work signal, its own history, its panner
    and its 48 sends, with pointers to its parameters. The processor prepares and runs it. */
struct Tap
{
    static constexpr int numSends = 16;

    // The bits of changedSends: input sends first, then tap-to-tap sends, then feedback sends.
    static constexpr int inputSlot (int n) noexcept { return n; }
    static constexpr int tapSlot (int source) noexcept { return numSends + source; }
    static constexpr int feedbackSlot (int n) noexcept { return 2 * numSends + n; }

    Tap (juce::String tapName, TapDelayProcessor& owner);

    Tap (const Tap&) = delete;
    Tap& operator= (const Tap&) = delete;

    /** Builds the tap's 101 parameters in a group of their own, points the tap at them and makes
        the readers of its 48 sends. Called once per tap, after all sixteen taps exist. */
    std::unique_ptr<juce::AudioProcessorParameterGroup> createParameters();

    /** Takes a new spec: resets the send ramps for its rate, prepares the panner for its output
        layout and sizes the work buffer and the history (in historyStorage when given; see
        RingBuffer::prepare). */
    void prepare (const ProcessingSpec& newSpec, float* historyStorage = nullptr, int historyStride = 0);

    /** Whether the tap is switched on; a tap without its parameters counts as on. */
    bool isOn() const { return active == nullptr || active->get(); }

    juce::String name;
    juce::Colour colour;
    std::atomic<float> level{ 0.0f };
    juce::AudioParameterBool* active = nullptr;
    juce::AudioParameterFloat* x = nullptr;
    juce::AudioParameterFloat* y = nullptr;
    juce::AudioParameterFloat* z = nullptr;
    juce::AudioParameterFloat* output = nullptr;
    TapDelayProcessor& processor;
    ProcessingSpec spec;
    juce::AudioBuffer<float> workBuffer;
    std::variant<LayeredPanner, DistancePanner> panner;
    RingBuffer delayRing;
    std::array<TapSend, numSends> inputSends;
    std::vector<std::unique_ptr<TapSend>> tapSends;
    std::array<TapSend, numSends> feedbackSends;
    float lastGain = 1.0f;

    // Whether the work buffer's signal of the present block is silence (no send added anything),
    // and how many samples from its start are known to be zeros.
    bool silent = true;
    int zeroedSamples = 0;

    // One bit per send, set when its gain or time parameter changes and cleared by the engine
    // when it looks at them.
    std::atomic<std::uint64_t> changedSends{ 0 };
};

}  // namespace tap
