/*
 * Checks LayeredPanner, which prepare sets up from a speaker layout: a floor layer, a top layer,
 * the LFE channel (-1 when there is none) and a gains vector with one entry per channel, which
 * setPosition fills. The tests cover exact 7.1.4 gains, unit power over a grid in and around the
 * room for several layouts, skipping work when the position repeats, recomputing on prepare, small
 * and empty layouts, and coordinates that are not numbers.
 */
#include "Layouts.h"

#include "dsp/LayeredPanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace trelm::dsp;
using namespace quillop::test;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
const float sqrtHalf = std::sqrt (0.5f);

LayeredPanner preparedFor (const SpeakerLayout& layout)
{
    LayeredPanner panner;
    panner.prepare (layout);
    return panner;
}

float sumOfSquares (const std::vector<float>& gains)
{
    auto sum = 0.0f;
    for (const auto g : gains)
        sum += g * g;
    return sum;
}

std::vector<int> referenceChannels (const Yaxis<float>& layer)
{
    std::vector<int> channels;
    for (const auto& s : layer.selected)
        channels.push_back (s.channelIndex);
    return channels;
}

// 7.1.4 plus a bottom layer, which the panner must never drive.
juce::AudioChannelSet withBottomLayer()
{
    auto set = juce::AudioChannelSet::create7point1point4();
    set.addChannel (CT::bottomFrontLeft);
    set.addChannel (CT::bottomFrontRight);
    set.addChannel (CT::bottomRearCentre);
    return set;
}
}  // namespace

TEST (LayeredPanner, SevenOneFourLayers)
{
    const auto panner = preparedFor (layoutOf (juce::AudioChannelSet::create7point1point4()));

    // The floor references run from rear to front as Lsr, Lss, L. The top layer has a rear and a
    // front reference, and each has a left and right pair as its row.
    EXPECT_EQ (referenceChannels (panner.floor), (std::vector<int>{ ch714::Lsr, ch714::Lss, ch714::L }));
    EXPECT_EQ (referenceChannels (panner.top), (std::vector<int>{ ch714::Trl, ch714::Tfl }));
    ASSERT_EQ (panner.top.rows.size(), 2u);
    EXPECT_EQ (panner.top.rows[0].selected.size(), 2u);
    EXPECT_EQ (panner.top.rows[1].selected.size(), 2u);
    EXPECT_EQ (panner.lfeChannel, ch714::LFE);
    EXPECT_EQ (panner.gains.size(), 12u);
}

TEST (LayeredPanner, SevenOneFourGains)
{
    using namespace ch714;

    // The gains for (0.5, 0, 0.5) factor as sqrt 0.5 for each layer at half height, times
    // sin(pi/8) ≈ 0.383 or sin(3pi/8) ≈ 0.924 for x three quarters of the way across. The top
    // pairs take a further sqrt 0.5 each, because y 0 lies halfway between the rear and front top
    // rows. For example, Lss is 0.707 × 0.383 ≈ 0.2706.
    const struct
    {
        float x, y, z;
        std::vector<std::pair<int, float>> nonZero;
    } cases[] = {
        { 0, 1, 0, { { C, 1.0f } } },
        { -1, -1, 1, { { Trl, 1.0f } } },
        { 0.5f,
          0,
          0.5f,
          { { Lss, 0.270598f },
            { Rss, 0.653281f },
            { Trl, 0.191342f },
            { Tfl, 0.191342f },
            { Trr, 0.461940f },
            { Tfr, 0.461940f } } },
    };

    auto panner = preparedFor (layoutOf (juce::AudioChannelSet::create7point1point4()));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.x << ", " << c.y << ", " << c.z);
        // The call is unforced, but each case has a new position, so the gains are recomputed
        // anyway.
        panner.setPosition (c.x, c.y, c.z, false);

        std::vector<float> expected (12, 0.0f);
        for (const auto& [channel, gain] : c.nonZero)
            expected[(size_t) channel] = gain;

        for (size_t ch = 0; ch < 12; ++ch)
            EXPECT_NEAR (panner.gains[ch], expected[ch], 5.0e-7f) << "channel " << ch;

        EXPECT_NEAR (sumOfSquares (panner.gains), 1.0f, 1.0e-6f);
    }
}

// The property that matters most: for every position inside and around the room, the power of
// a tap is the power of its signal, and nothing reaches the LFE or the bottom layer.
TEST (LayeredPanner, ConstantPowerOverTheRoom)
{
    const std::pair<const char*, juce::AudioChannelSet> layouts[] = {
        { "stereo", juce::AudioChannelSet::stereo() },
        { "5.1", juce::AudioChannelSet::create5point1() },
        { "7.1.4", juce::AudioChannelSet::create7point1point4() },
        { "7.1.6", juce::AudioChannelSet::create7point1point6() },
        { "9.1.6", juce::AudioChannelSet::create9point1point6() },
        { "7.1.4 with a bottom layer", withBottomLayer() },
    };

    for (const auto& [name, set] : layouts)
    {
        SCOPED_TRACE (name);
        const auto layout = layoutOf (set);
        auto panner = preparedFor (layout);
        auto failures = 0;

        // x and y run from -1.5 to 1.5 in steps of 0.25, and z from 0 to 1 in steps of 0.125. That
        // gives 13 × 13 × 9 = 1521 positions per layout, reaching half a unit past each wall.
        for (int xi = 0; xi <= 12; ++xi)
            for (int yi = 0; yi <= 12; ++yi)
                for (int zi = 0; zi <= 8; ++zi)
                {
                    const auto x = -1.5f + 0.25f * (float) xi;
                    const auto y = -1.5f + 0.25f * (float) yi;
                    const auto z = 0.125f * (float) zi;
                    panner.setPosition (x, y, z, false);

                    auto ok = std::abs (sumOfSquares (panner.gains) - 1.0f) <= 1.0e-5f;

                    for (const auto& s : layout.speakers)
                    {
                        const auto g = panner.gains[(size_t) s.channelIndex];
                        // A gain may be nonzero only on a pannable speaker at or above the floor,
                        // so the LFE and the bottom layer must stay exactly 0.
                        ok = ok && g >= 0.0f && ((s.pannable && s.z >= 0.0f) || juce::exactlyEqual (g, 0.0f));
                    }

                    // Every failing position fails the test, but only the first five per layout
                    // are reported.
                    if (! ok && ++failures <= 5)
                        ADD_FAILURE() << "at " << x << ", " << y << ", " << z << ": sum of squares "
                                      << sumOfSquares (panner.gains);
                }
    }
}

TEST (LayeredPanner, UnchangedPositionIsNotRecomputed)
{
    auto panner = preparedFor (layoutOf (juce::AudioChannelSet::create7point1point4()));
    panner.setPosition (0, 1, 0, false);
    ASSERT_FLOAT_EQ (panner.gains[ch714::C], 1.0f);

    // A marker value: an unforced call for the same position leaves it alone, a forced one or
    // a new position recomputes.
    panner.gains[ch714::L] = 42.0f;
    panner.setPosition (0, 1, 0, false);
    EXPECT_EQ (panner.gains[ch714::L], 42.0f);

    // A forced call recomputes the same position, and L goes back to 0.
    panner.setPosition (0, 1, 0, true);
    EXPECT_EQ (panner.gains[ch714::L], 0.0f);

    panner.gains[ch714::L] = 42.0f;
    // A change of only 0.001 in y still counts as a new position and overwrites the marker value.
    panner.setPosition (0, 0.999f, 0, false);
    EXPECT_LT (panner.gains[ch714::L], 1.0f);
}

TEST (LayeredPanner, PrepareRecomputesForTheLastPosition)
{
    auto panner = preparedFor (layoutOf (juce::AudioChannelSet::create7point1point4()));
    panner.setPosition (0, 1, 0, false);

    // prepare recomputes the gains for the last position, (0, 1, 0). Stereo has no centre, so L
    // and R share that position at equal power, and lfeChannel is -1 without an LFE.
    panner.prepare (layoutOf (juce::AudioChannelSet::stereo()));
    EXPECT_EQ (panner.gains, (std::vector<float>{ sqrtHalf, sqrtHalf }));
    EXPECT_EQ (panner.lfeChannel, -1);

    panner.prepare (layoutOf (juce::AudioChannelSet::create5point1()));
    ASSERT_EQ (panner.gains.size(), 6u);
    // In 5.1 the centre is channel 2 and the LFE is channel 3.
    EXPECT_FLOAT_EQ (panner.gains[2], 1.0f);  // centre
    EXPECT_EQ (panner.lfeChannel, 3);
}

TEST (LayeredPanner, SmallLayouts)
{
    // A new panner prepared for stereo, as a tap starts: both channels at equal power.
    auto stereo = preparedFor (layoutOf (juce::AudioChannelSet::stereo()));
    EXPECT_EQ (stereo.gains, (std::vector<float>{ sqrtHalf, sqrtHalf }));
    EXPECT_EQ (stereo.lfeChannel, -1);

    for (const auto& [y, z] : { std::pair{ -1.0f, 0.0f }, { 0.3f, 1.0f }, { 1.0f, 0.5f } })
    {
        // Stereo gives equal power at x 0, whatever the depth or height.
        stereo.setPosition (0.0f, y, z, false);
        EXPECT_FLOAT_EQ (stereo.gains[0], sqrtHalf);
        EXPECT_FLOAT_EQ (stereo.gains[1], sqrtHalf);
    }

    auto noCentre = preparedFor (layoutOf ({ CT::left, CT::right, CT::LFE }));
    noCentre.setPosition (0, 1, 0, false);
    EXPECT_EQ (noCentre.gains, (std::vector<float>{ sqrtHalf, sqrtHalf, 0.0f }));

    auto topOnly = preparedFor (layoutOf ({ CT::topFrontLeft, CT::topFrontRight }));
    topOnly.setPosition (0, 1, 0, false);
    // With no floor speakers, a floor position gets silence, power 0 rather than 1. At full height
    // the top pair shares the signal.
    EXPECT_EQ (topOnly.gains, (std::vector<float>{ 0.0f, 0.0f }));
    topOnly.setPosition (0, 1, 1, false);
    EXPECT_FLOAT_EQ (topOnly.gains[0], sqrtHalf);
    EXPECT_FLOAT_EQ (topOnly.gains[1], sqrtHalf);

    auto lfeOnly = preparedFor (layoutOf ({ CT::LFE }));
    lfeOnly.setPosition (0, 1, 0, false);
    EXPECT_EQ (lfeOnly.gains, (std::vector<float>{ 0.0f }));
    EXPECT_EQ (lfeOnly.lfeChannel, 0);

    // An empty layout has no gains, yet setPosition still records the position in lastX, lastY and
    // lastZ.
    auto empty = preparedFor (SpeakerLayout{});
    empty.setPosition (0.25f, -0.5f, 0.75f, false);
    EXPECT_TRUE (empty.gains.empty());
    EXPECT_EQ (empty.lastX, 0.25f);
    EXPECT_EQ (empty.lastY, -0.5f);
    EXPECT_EQ (empty.lastZ, 0.75f);
}

TEST (LayeredPanner, CoordinatesThatAreNotNumbers)
{
    auto panner = preparedFor (layoutOf (juce::AudioChannelSet::create7point1point4()));

    const struct
    {
        float x, y, z;
        float saneX, saneY, saneZ;
    } cases[] = {
        { 0.5f, 0.2f, notANumber, 0.5f, 0.2f, 0.0f },
        { 0.5f, 0.2f, -3.0f, 0.5f, 0.2f, 0.0f },
        { notANumber, 0.2f, 0.5f, 0.0f, 0.2f, 0.5f },
        { 0.5f, notANumber, 0.5f, 0.5f, 0.0f, 0.5f },
        { notANumber, notANumber, notANumber, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.x << ", " << c.y << ", " << c.z);
        // The reference gains come from a forced call with the sane position. Not-a-number becomes
        // 0, and a z below the floor is treated as 0.
        panner.setPosition (c.saneX, c.saneY, c.saneZ, true);
        const auto expected = panner.gains;

        panner.setPosition (c.x, c.y, c.z, false);
        EXPECT_EQ (panner.gains, expected);
        EXPECT_NEAR (sumOfSquares (panner.gains), 1.0f, 1.0e-5f);
    }
}
