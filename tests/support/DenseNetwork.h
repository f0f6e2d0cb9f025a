#pragma once

// The dense network (every send of every tap with its own time, at a gain where the network stays
// finite, and the taps spread around the room) and its input. The engine benchmarks run it, on the
// processor itself and on the built bundle in a host, and the tests of non-finite audio feed it.
#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace quillop::dense
{

constexpr double sampleRate = 48000.0;
constexpr int numTaps = 16;
constexpr int sendsPerFamily = 16;
constexpr int numInputs = 1;    // mono in
constexpr int numOutputs = 12;  // 7.1.4 out, the plug-in's default layout

// With 16 taps feeding each other and the output fed back, the network explodes to inf and NaN at
// 0 dB and still grows without bound at -30 dB; at this gain it stays finite with a continuous
// input, so neither NaN nor denormal arithmetic can distort the figures.
constexpr float denseGainDb = -40.0f;

// Longer than the longest send time (3 s) and than every 0.1 s ramp, so that the histories are
// full and the readers settled before timing starts.
constexpr double settleSeconds = 3.5;

enum class Family
{
    input,
    tapToTap,
    feedback
};

struct SendInfo
{
    int tapIndex;
    Family family;
    int index;  // input or output channel, or source tap
    juce::String gainSuffix;
    juce::String timeSuffix;
    float timeMs;
    bool runs;  // whether the engine reads it with a mono input and a 7.1.4 output (464 do)
};

/** The tap's letter, "A" to "P". */
inline juce::String tapLetter (int t)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + t));
}

/** All 768 sends, each with its own whole number of milliseconds between 1 and 2302. */
inline std::vector<SendInfo> allSends()
{
    std::vector<SendInfo> sends;

    for (int t = 0; t < numTaps; ++t)
    {
        for (int k = 0; k < sendsPerFamily; ++k)
        {
            const auto n = juce::String (k);
            const auto letter = tapLetter (k);
            const auto base = t * 3 * sendsPerFamily + k;
            const auto timeOf = [base] (int family) { return 1.0f + 3.0f * (float) (base + family * sendsPerFamily); };

            sends.push_back ({ t, Family::input, k, "Input-" + n, "Input-Time-" + n, timeOf (0), k < numInputs });
            sends.push_back (
                { t, Family::tapToTap, k, "Input-from-" + letter, "Time-from-" + letter, timeOf (1), true });
            sends.push_back (
                { t, Family::feedback, k, "Feedback-" + n, "Feedback-Time-" + n, timeOf (2), k < numOutputs });
        }
    }

    return sends;
}

/** Where the dense network places tap t: spread along a diagonal of the room, rising. */
struct TapPlace
{
    float x, y, z;
};

inline TapPlace denseTapPlace (int t)
{
    const auto f = (float) t / (float) (numTaps - 1);
    return { 2.0f * f - 1.0f, 1.0f - 2.0f * f, f };
}

// A second of white noise at -12 dBFS, played in a loop into the mono input.
class Noise
{
public:
    Noise()
        : samples (1, (int) sampleRate)
    {
        juce::Random random (0x5eed);
        for (int i = 0; i < samples.getNumSamples(); ++i)
            samples.setSample (0, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
    }

    void fill (float* destination, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            destination[i] = samples.getSample (0, position);
            position = (position + 1) % samples.getNumSamples();
        }
    }

private:
    juce::AudioBuffer<float> samples;
    int position = 0;
};

}  // namespace quillop::dense
