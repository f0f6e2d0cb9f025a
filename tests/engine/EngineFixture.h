#pragma once

#include "engine/TapDelayProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace quillop::test
{

// 7.1.4 in JUCE's channel order: L R C LFE Lss Rss Tfl Tfr Trl Trr Lsr Rsr.
namespace out714
{
constexpr int L = 0, R = 1, C = 2, LFE = 3, Lss = 4, Rss = 5, Tfl = 6, Tfr = 7, Trl = 8, Trr = 9, Lsr = 10, Rsr = 11;
}

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

/** One parameter value in its own units (dB, ms, position, 0 or 1 for Active). */
struct Setting
{
    juce::String id;
    float value;
};

/** A processor on the given buses, prepared, and driven block by block the way a host does: one
    buffer with as many channels as the larger bus, the main input in its first channels. */
class EngineFixture
{
public:
    static constexpr double defaultRate = 48000.0;
    static constexpr int defaultBlock = 64;

    using Input = std::function<float (int channel, long long sample)>;

    explicit EngineFixture (const juce::AudioChannelSet& in = juce::AudioChannelSet::mono(),
                            const juce::AudioChannelSet& out = juce::AudioChannelSet::create7point1point4(),
                            double rate = defaultRate, int block = defaultBlock, bool prepare = true)
        : sampleRate (rate)
        , blockSize (block)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        EXPECT_TRUE (processor.setBusesLayout (layout));

        if (prepare)
            processor.prepareToPlay (rate, block);
    }

    tap::Tap& tap (char letter) { return processor.taps[(size_t) (letter - 'A')]; }

    int numInputs() const { return processor.getMainBusNumInputChannels(); }
    int numOutputs() const { return processor.getMainBusNumOutputChannels(); }
    int numChannels() const { return juce::jmax (numInputs(), numOutputs()); }

    /** Sets a parameter in its own units; NaN goes in as a normalised value, the only way a host
        can hand one over. Checks that the parameter really holds the value afterwards, so that the
        numbers the tests expect are not blurred by the normalised round trip. */
    void set (const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;

        parameter->setValueNotifyingHost (std::isnan (value) ? value : parameter->convertTo0to1 (value));

        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (parameter))
        {
            const auto held = f->get();
            EXPECT_TRUE (std::isnan (value) ? std::isnan (held) : juce::exactlyEqual (held, value))
                << id << " holds " << held;
        }
    }

    void set (const std::vector<Setting>& settings)
    {
        for (const auto& s : settings)
            set (s.id, s.value);
    }

    /** Runs one block of numSamples samples. Input channel c, sample i of the block takes
        input (c, samplesProcessed + i); the other channels start at 0. */
    juce::AudioBuffer<float> run (int numSamples, const Input& input = {})
    {
        juce::AudioBuffer<float> buffer (numChannels(), numSamples);
        buffer.clear();

        if (input)
            for (int c = 0; c < numInputs(); ++c)
                for (int i = 0; i < numSamples; ++i)
                    buffer.setSample (c, i, input (c, samplesProcessed + i));

        processor.processBlock (buffer, midi);
        samplesProcessed += numSamples;
        return buffer;
    }

    juce::AudioBuffer<float> run (const Input& input = {}) { return run (blockSize, input); }

    /** Runs blocks until every send ramp started before it has reached its target (0.1 s). */
    void settle (const Input& input = {})
    {
        const auto rampLength = (int) std::floor (0.1 * sampleRate);
        for (int done = 0; done <= rampLength; done += blockSize)
            run (input);
    }

    tap::TapDelayProcessor processor;
    juce::MidiBuffer midi;
    const double sampleRate;
    const int blockSize;
    long long samplesProcessed = 0;
};

inline EngineFixture::Input constant (float value)
{
    return [value] (int, long long) { return value; };
}

inline EngineFixture::Input impulseAt (long long position)
{
    return [position] (int, long long sample) { return sample == position ? 1.0f : 0.0f; };
}

/** A deterministic, full-scale, sign-changing signal, different on every channel. */
inline EngineFixture::Input noise()
{
    return [] (int channel, long long sample)
    {
        auto state = (unsigned) (sample * 7919 + channel * 104729 + 1);
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) (state % 20001u) / 10000.0f - 1.0f;
    };
}

inline bool isSilent (const juce::AudioBuffer<float>& block)
{
    for (int c = 0; c < block.getNumChannels(); ++c)
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (! juce::exactlyEqual (block.getSample (c, i), 0.0f))
                return false;
    return true;
}

inline bool channelIsSilent (const juce::AudioBuffer<float>& block, int channel)
{
    for (int i = 0; i < block.getNumSamples(); ++i)
        if (! juce::exactlyEqual (block.getSample (channel, i), 0.0f))
            return false;
    return true;
}

/** The settings that put tap `letter` at a position with its input send from channel n at 0 dB
    and 0 ms. */
inline std::vector<Setting> inputTap (char letter, float x, float y, int inputChannel = 0)
{
    const auto p = juce::String ("Tap-") + letter + "-";
    return { { p + "Input-" + juce::String (inputChannel), 0.0f },
             { p + "Input-Time-" + juce::String (inputChannel), 0.0f },
             { p + "X", x },
             { p + "Y", y },
             { p + "Z", 0.0f } };
}

inline std::vector<Setting> operator+ (std::vector<Setting> a, const std::vector<Setting>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

}  // namespace quillop::test
