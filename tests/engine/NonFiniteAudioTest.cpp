// Audio that is not a finite number: a bad input sample, or a feedback loop that grows without
// end. Neither may leave anything but finite samples in the histories, the levels or the output.
#include "DenseNetwork.h"
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace quillop::test;

namespace
{
constexpr int block = 512;
constexpr long long second = 48000;
constexpr float infinity = std::numeric_limits<float>::infinity();

// The bad input starts at a block's start, a little after 1 s, where the input is silent.
constexpr long long badAt = 94 * block;

juce::String id (char letter, const juce::String& suffix)
{
    return juce::String ("Tap-") + letter + "-" + suffix;
}

struct Network
{
    const char* label;
    std::vector<Setting> settings;
};

// Tap A, in the middle of the room, hears the input after 100 ms.
Network oneTap()
{
    return { "one tap without feedback", { { id ('A', "Input-0"), 0.0f }, { id ('A', "Input-Time-0"), 100.0f } } };
}

// The same tap also hears the output's left side surround after 300 ms at -6 dB.
Network oneTapWithFeedback()
{
    auto network = oneTap();
    network.label = "one tap with a feedback send";
    network.settings.push_back ({ id ('A', "Feedback-4"), -6.0f });
    network.settings.push_back ({ id ('A', "Feedback-Time-4"), 300.0f });
    return network;
}

// All 16 taps around the room, every send that runs at -40 dB with a time of its own.
Network denseNetwork()
{
    namespace dense = quillop::dense;
    Network network{ "the dense network", {} };

    // Where the benchmarks place the taps, to the nearest sixteenth: a value that the parameters
    // hold exactly.
    const auto held = [] (float position) { return std::round (position * 16.0f) / 16.0f; };

    for (int t = 0; t < dense::numTaps; ++t)
    {
        const auto place = dense::denseTapPlace (t);
        const auto letter = (char) ('A' + t);
        network.settings.push_back ({ id (letter, "X"), held (place.x) });
        network.settings.push_back ({ id (letter, "Y"), held (place.y) });
        network.settings.push_back ({ id (letter, "Z"), held (place.z) });
    }

    for (const auto& s : dense::allSends())
    {
        if (s.runs)
        {
            const auto letter = (char) ('A' + s.tapIndex);
            network.settings.push_back ({ id (letter, s.gainSuffix), dense::denseGainDb });
            network.settings.push_back ({ id (letter, s.timeSuffix), s.timeMs });
        }
    }

    return network;
}

struct BadInput
{
    const char* label;
    float value;
    int length;  // samples from badAt on
};

// Half-scale noise, silent for a quarter of a second around badAt, where `bad` (if any) comes in.
EngineFixture::Input inputWith (const BadInput* bad)
{
    return [bad, noisy = noise()] (int channel, long long sample)
    {
        if (bad != nullptr && sample >= badAt && sample < badAt + bad->length)
            return bad->value;

        return std::abs (sample - badAt) < second / 4 ? 0.0f : 0.5f * noisy (channel, sample);
    };
}

// Counts what a render puts out that is not a finite number.
long countNonFinite (const juce::AudioBuffer<float>& buffer)
{
    long count = 0;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            count += std::isfinite (buffer.getSample (c, i)) ? 0 : 1;

    return count;
}

// Every sample that the network keeps for later, and every level that the editor reads, is finite.
void expectFiniteState (const tap::TapDelayProcessor& processor)
{
    auto historySamples = countNonFinite (processor.inputRing.buffer) + countNonFinite (processor.outputRing.buffer);
    auto levels = 0;

    for (const auto& t : processor.taps)
    {
        historySamples += countNonFinite (t.delayRing.buffer);
        levels += std::isfinite (t.level.load()) ? 0 : 1;
    }

    for (const auto& slot : processor.outputLevels)
        levels += std::isfinite (slot.load()) ? 0 : 1;

    EXPECT_EQ (historySamples, 0) << "non-finite samples in the histories";
    EXPECT_EQ (levels, 0) << "non-finite tap or output levels";
}

std::unique_ptr<EngineFixture> makeEngine (const Network& network)
{
    auto engine = std::make_unique<EngineFixture> (
        juce::AudioChannelSet::mono(), juce::AudioChannelSet::create7point1point4(), EngineFixture::defaultRate, block);
    engine->set (network.settings);
    return engine;
}
}  // namespace

// One bad sample (or a block of them) where the input is silent: it is taken as silence, so the
// render equals, sample for sample, the render with silence there, and nothing non-finite comes
// out in the seconds after.
TEST (NonFiniteAudio, BadInputIsSilenceAndTheRenderEqualsTheOneWithout)
{
    constexpr int numBlocks = (int) (3 * second / block);
    const BadInput badInputs[] = {
        { "one NaN", notANumber, 1 },
        { "one +Inf", infinity, 1 },
        { "one -Inf", -infinity, 1 },
        { "a block of NaN", notANumber, block },
    };

    for (const auto& network : { oneTap(), oneTapWithFeedback(), denseNetwork() })
    {
        const auto clean = makeEngine (network);
        std::vector<juce::AudioBuffer<float>> expected;

        for (int b = 0; b < numBlocks; ++b)
            expected.push_back (clean->run (inputWith (nullptr)));

        for (const auto& bad : badInputs)
        {
            SCOPED_TRACE (std::string (bad.label) + " into " + network.label);
            const auto engine = makeEngine (network);
            long nonFinite = 0, differing = 0;

            for (int b = 0; b < numBlocks; ++b)
            {
                const auto out = engine->run (inputWith (&bad));
                nonFinite += countNonFinite (out);

                for (int c = 0; c < out.getNumChannels(); ++c)
                    for (int i = 0; i < block; ++i)
                        differing +=
                            juce::exactlyEqual (out.getSample (c, i), expected[(size_t) b].getSample (c, i)) ? 0 : 1;
            }

            EXPECT_EQ (nonFinite, 0) << "non-finite output samples";
            EXPECT_EQ (differing, 0) << "output samples that differ from the render with silence there";
            expectFiniteState (engine->processor);
        }
    }
}

// Tap A feeds itself back from both side surrounds at 0 dB: a loop gain above one, a legal setting.
// The output grows, linearly, far above full scale, but never past a finite bound; once the user
// lowers the feedback, the sound dies away as from any very loud level.
TEST (NonFiniteAudio, RunawayFeedbackStaysFiniteAndDiesAwayOnceLowered)
{
    const auto engine = makeEngine ({ "a runaway",
                                      { { id ('A', "Input-0"), 0.0f },
                                        { id ('A', "Input-Time-0"), 100.0f },
                                        { id ('A', "Feedback-4"), 0.0f },
                                        { id ('A', "Feedback-Time-4"), 10.0f },
                                        { id ('A', "Feedback-5"), 0.0f },
                                        { id ('A', "Feedback-Time-5"), 10.0f } } });

    // A tenth of a second of noise, then silence; the loop grows by about 150 dB a second, and
    // single precision would overflow after about five.
    const EngineFixture::Input burst = [noisy = noise()] (int c, long long sample)
    { return sample < second / 10 ? noisy (c, sample) : 0.0f; };

    long nonFinite = 0;
    auto loudest = 0.0f;

    for (long long done = 0; done < 8 * second; done += block)
    {
        const auto out = engine->run (burst);
        nonFinite += countNonFinite (out);

        for (int c = 0; c < out.getNumChannels(); ++c)
            loudest = std::max (loudest, out.getMagnitude (c, 0, block));
    }

    EXPECT_EQ (nonFinite, 0) << "non-finite output samples while the loop grows";
    EXPECT_GT (loudest, 1.0e6f) << "the loop no longer grows far above full scale";
    EXPECT_LE (loudest, tap::TapDelayProcessor::sampleBound);
    expectFiniteState (engine->processor);

    engine->set ({ { id ('A', "Feedback-4"), -12.0f }, { id ('A', "Feedback-5"), -12.0f } });
    const auto lowered = engine->samplesProcessed;
    auto afterOneSecond = 0.0f;

    for (long long done = 0; done < 2 * second; done += block)
    {
        const auto out = engine->run (burst);
        nonFinite += countNonFinite (out);

        if (engine->samplesProcessed - block >= lowered + second)
            for (int c = 0; c < out.getNumChannels(); ++c)
                afterOneSecond = std::max (afterOneSecond, out.getMagnitude (c, 0, block));
    }

    EXPECT_EQ (nonFinite, 0) << "non-finite output samples after the feedback was lowered";
    EXPECT_LT (afterOneSecond, 1.0e-5f) << "a second after the feedback was lowered, the output is not below -100 dBFS";
    expectFiniteState (engine->processor);
}
