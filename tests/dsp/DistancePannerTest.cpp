/*
 * Checks DistancePanner's gain matrix, which has one row per input channel and one gain per output
 * channel. Each test sets the law, radius, spread and position as plain fields, and prepare then
 * builds the matrix for the spec's layouts. Speakers within the radius get a gain by distance,
 * shaped by the law and then scaled to unit power, and the LFE gets none.
 */
#include "Layouts.h"

#include "dsp/DistancePanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace trelm::dsp;
using namespace quillop::test;

namespace
{
// Every field is set before prepare, because prepare works out the gains from them.
DistancePanner preparedFor (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output, DistanceLaw law,
                            float radius, float spread, float x, float y, float z)
{
    DistancePanner panner;
    panner.law = law;
    panner.radius = radius;
    panner.spread = spread;
    panner.x = x;
    panner.y = y;
    panner.z = z;
    panner.prepare (ProcessingSpec (48000.0, 512, layoutOf (input), layoutOf (output)));
    return panner;
}
}  // namespace

TEST (DistancePanner, NothingChangesBeforePreparation)
{
    DistancePanner panner;
    panner.gainMatrix = { { 0.25f, 0.5f } };
    // Without a prepared layout, updateGains keeps the hand-set matrix as it is.
    panner.updateGains();
    EXPECT_EQ (panner.gainMatrix, (std::vector<std::vector<float>>{ { 0.25f, 0.5f } }));
}

TEST (DistancePanner, SourceOnASpeaker)
{
    const auto panner = preparedFor (juce::AudioChannelSet::mono(), juce::AudioChannelSet::create7point1point4(),
                                     DistanceLaw::linear, 1.0f, 0.0f, -1.0f, 1.0f, 0.0f);

    // The position (-1, 1, 0) is where L stands, so L takes the whole gain, exactly 1, and every
    // other channel gets 0.
    ASSERT_EQ (panner.gainMatrix.size(), 1u);
    std::vector<float> expected (12, 0.0f);
    expected[ch714::L] = 1.0f;
    EXPECT_EQ (panner.gainMatrix[0], expected);
}

TEST (DistancePanner, LawsAndNormalisation)
{
    // Stereo, source on Left, radius 4: Right is at distance 2, so c = 0.5 before the law.
    const struct
    {
        DistanceLaw law;
        float right;  // before normalisation; Left is 1
    } cases[] = {
        { DistanceLaw::linear, 0.5f },
        { DistanceLaw::square, 0.25f },
        { DistanceLaw::logarithmic, std::log10 (5.5f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.law);
        const auto panner = preparedFor (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), c.law, 4.0f,
                                         0.0f, -1.0f, 1.0f, 0.0f);
        // Left gets 1 and Right gets c, and dividing both by sqrt(1 + c²) gives unit power. With
        // the linear law the norm is about 1.118, Left about 0.894 and Right about 0.447.
        const auto norm = std::sqrt (1.0f + c.right * c.right);

        ASSERT_EQ (panner.gainMatrix.size(), 2u);
        // Both stereo input channels get the same row.
        for (const auto& row : panner.gainMatrix)
        {
            EXPECT_FLOAT_EQ (row[0], 1.0f / norm);
            EXPECT_FLOAT_EQ (row[1], c.right / norm);
        }
    }

    const auto unknownLaw = preparedFor (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(),
                                         static_cast<DistanceLaw> (7), 4.0f, 0.0f, -1.0f, 1.0f, 0.0f);
    // A law value outside the known ones leaves the row silent rather than normalising it.
    EXPECT_EQ (unknownLaw.gainMatrix[0], (std::vector<float>{ 0.0f, 0.0f }));
}

TEST (DistancePanner, SilentRatherThanDividingByZero)
{
    const struct
    {
        const char* name;
        float radius, x, y, z;
        std::vector<float> expected;
    } cases[] = {
        { "every speaker out of reach", 0.5f, 0.0f, 0.0f, 0.0f, { 0.0f, 0.0f } },
        { "radius 0, source between the speakers", 0.0f, 0.3f, 0.2f, 0.1f, { 0.0f, 0.0f } },
        { "radius 0, source on Right", 0.0f, 1.0f, 1.0f, 0.0f, { 0.0f, 1.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // At the origin both stereo speakers are sqrt 2, about 1.41, away, which is past radius
        // 0.5. With radius 0, only a source exactly on a speaker makes a sound.
        const auto panner = preparedFor (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(),
                                         DistanceLaw::linear, c.radius, 0.0f, c.x, c.y, c.z);
        EXPECT_EQ (panner.gainMatrix[0], c.expected);
    }
}

TEST (DistancePanner, NeverDrivesTheLfe)
{
    for (const auto& [x, y, z] : { std::tuple{ 0.0f, 1.0f, 0.0f }, { 0.5f, 0.5f, 0.5f }, { -1.0f, -1.0f, 1.0f } })
    {
        const auto panner = preparedFor (juce::AudioChannelSet::mono(), juce::AudioChannelSet::create7point1point4(),
                                         DistanceLaw::linear, 2.0f, 0.0f, x, y, z);
        EXPECT_EQ (panner.gainMatrix[0][ch714::LFE], 0.0f);

        auto sum = 0.0f;
        for (const auto g : panner.gainMatrix[0])
            sum += g * g;
        // The remaining channels still add up to unit power, within 1e-5, with the LFE left out.
        EXPECT_NEAR (sum, 1.0f, 1.0e-5f);
    }
}
