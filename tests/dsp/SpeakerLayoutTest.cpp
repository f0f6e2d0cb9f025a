/*
 * Tests where the speaker layout places each channel type, and in what channel order, and how
 * ProcessingSpec stores its sample rate, block size and input and output layouts. Each speaker
 * carries a type, an x, y, z position (every coordinate in these cases lies in -1..1), a pannable
 * flag and, in a layout, the index of the channel it belongs to.
 */
#include "Layouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace trelm::dsp;
using namespace quillop::test;

namespace
{
// One expected placement; the type is a plain int so the table can list types by number, including
// numbers that have no place of their own.
struct PlacementCase
{
    int type;
    float x, y, z;
    bool pannable;
};

// Every channel type with a place of its own, then samples of the types without one.
const PlacementCase placementCases[] = {
    { 1, -1, 1, 0, true },
    { 2, 1, 1, 0, true },
    { 3, 0, 1, 0, true },
    { 4, 0, 1, 0, false },
    { 5, -1, -1, 0, true },
    { 6, 1, -1, 0, true },
    { 7, -0.5f, 0, 0, true },
    { 8, 0.5f, 0, 0, true },
    { 9, 0, -1, 0, true },
    { 10, -1, 0, 0, true },
    { 11, 1, 0, 0, true },
    { 12, 0, 0, 1, true },
    { 13, -1, 1, 1, true },
    { 14, 0, 1, 1, true },
    { 15, 1, 1, 1, true },
    { 16, -1, -1, 1, true },
    { 17, 0, -1, 1, true },
    { 18, 1, -1, 1, true },
    { 19, 0, 1, 0, false },
    { 20, -1, -1, 0, true },
    { 21, 1, -1, 0, true },
    { 22, -1, 0.68f, 0, true },
    { 23, 1, 0.68f, 0, true },
    { 28, -1, 0, 1, true },
    { 29, 1, 0, 1, true },
    { 62, -1, 1, -1, true },
    { 63, 0, 1, -1, true },
    { 64, 1, 1, -1, true },
    { 65, -1, 1, 0, true },
    { 66, 1, 1, 0, true },
    { 67, -1, 0, -1, true },
    { 68, 1, 0, -1, true },
    { 69, -1, -1, -1, true },
    { 70, 0, -1, -1, true },
    { 71, 1, -1, -1, true },
    // Anything else stands at the centre and is pannable.
    { 0, 0, 0, 0, true },
    { 24, 0, 0, 0, true },
    { 27, 0, 0, 0, true },
    { 30, 0, 0, 0, true },
    { 61, 0, 0, 0, true },
    { 72, 0, 0, 0, true },
    { 99, 0, 0, 0, true },
    { 128, 0, 0, 0, true },
    { 143, 0, 0, 0, true },
};
}  // namespace

// speakerPositionForType must echo back the type it was given and return the tabled position; any
// type without a place of its own falls back to the origin and stays pannable, including numbers
// well past the last placed type.
TEST (SpeakerLayout, PlacesEveryChannelType)
{
    for (const auto& c : placementCases)
    {
        // One loop covers every row, so the type number is attached to any failure below.
        SCOPED_TRACE (c.type);
        const auto p = speakerPositionForType (c.type);
        EXPECT_EQ (p.type, c.type);
        EXPECT_FLOAT_EQ (p.x, c.x);
        EXPECT_FLOAT_EQ (p.y, c.y);
        EXPECT_FLOAT_EQ (p.z, c.z);
        EXPECT_EQ (p.pannable, c.pannable);
    }
}

// The layout built from JUCE's 7.1.4 set must hold one speaker per channel in the set's own order,
// with channelIndex equal to the speaker's position in the list, so speakers[i] belongs to channel
// i.
TEST (SpeakerLayout, SevenOneFourInJuceChannelOrder)
{
    const auto layout = layoutOf (juce::AudioChannelSet::create7point1point4());

    const PlacementCase expected[] = {
        { CT::left, -1, 1, 0, true },
        { CT::right, 1, 1, 0, true },
        { CT::centre, 0, 1, 0, true },
        { CT::LFE, 0, 1, 0, false },
        { CT::leftSurroundSide, -1, 0, 0, true },
        { CT::rightSurroundSide, 1, 0, 0, true },
        { CT::topFrontLeft, -1, 1, 1, true },
        { CT::topFrontRight, 1, 1, 1, true },
        { CT::topRearLeft, -1, -1, 1, true },
        { CT::topRearRight, 1, -1, 1, true },
        { CT::leftSurroundRear, -1, -1, 0, true },
        { CT::rightSurroundRear, 1, -1, 0, true },
    };

    // ASSERT rather than EXPECT, because a size mismatch would make the indexing below read past
    // the end of the speakers.
    ASSERT_EQ (layout.speakers.size(), std::size (expected));
    // The layout keeps a copy of the channel set it was built from.
    EXPECT_EQ (layout.channels, juce::AudioChannelSet::create7point1point4());

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        SCOPED_TRACE (i);
        const auto& s = layout.speakers[i];
        EXPECT_EQ (s.type, expected[i].type);
        EXPECT_FLOAT_EQ (s.x, expected[i].x);
        EXPECT_FLOAT_EQ (s.y, expected[i].y);
        EXPECT_FLOAT_EQ (s.z, expected[i].z);
        EXPECT_EQ (s.pannable, expected[i].pannable);
        EXPECT_EQ (s.channelIndex, static_cast<int> (i));
    }
}

// An empty set gives no speakers and a disabled channel set; discrete channels end up at the
// origin and pannable, just as unplaced types do.
TEST (SpeakerLayout, SmallAndUnusualSets)
{
    const auto stereo = layoutOf (juce::AudioChannelSet::stereo());
    ASSERT_EQ (stereo.speakers.size(), 2u);
    EXPECT_EQ (stereo.speakers[0].type, CT::left);
    EXPECT_EQ (stereo.speakers[1].type, CT::right);
    EXPECT_EQ (stereo.speakers[1].channelIndex, 1);
    EXPECT_FLOAT_EQ (stereo.speakers[1].x, 1.0f);

    const auto empty = layoutOf (juce::AudioChannelSet());
    EXPECT_TRUE (empty.speakers.empty());
    EXPECT_TRUE (empty.channels.isDisabled());

    const auto discrete = layoutOf (juce::AudioChannelSet::discreteChannels (3));
    ASSERT_EQ (discrete.speakers.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        const auto& s = discrete.speakers[(size_t) i];
        EXPECT_EQ (s.channelIndex, i);
        EXPECT_TRUE (s.pannable);
        EXPECT_EQ (s.x, 0.0f);
        EXPECT_EQ (s.y, 0.0f);
        EXPECT_EQ (s.z, 0.0f);
    }

    // A layout made from a custom list keeps the list's order, so LFE2 sits at index 2 and, like
    // LFE, is not pannable.
    const auto lfe2Only = layoutOf ({ CT::left, CT::right, CT::LFE2 });
    ASSERT_EQ (lfe2Only.speakers.size(), 3u);
    EXPECT_EQ (lfe2Only.speakers[2].type, CT::LFE2);
    EXPECT_FALSE (lfe2Only.speakers[2].pannable);
}

// The constructor keeps the sample rate at 1 or above: zero, negative, NaN and 0.5 are all stored
// as 1.0, while 1.5 and 44100 pass through unchanged.
TEST (ProcessingSpec, SampleRateIsNeverBelowOne)
{
    const struct
    {
        double given, stored;
    } cases[] = {
        { 0.0, 1.0 },         { -48000.0, 1.0 }, { std::numeric_limits<double>::quiet_NaN(), 1.0 },
        { 0.5, 1.0 },         { 1.0, 1.0 },      { 1.5, 1.5 },
        { 44100.0, 44100.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.given);
        EXPECT_EQ (ProcessingSpec (c.given, 64, {}, {}).sampleRate, c.stored);
    }

    // The block size is stored exactly as given, with no clamping, even for 0 or -7.
    for (const auto blockSize : { 0, 1, 512, -7 })
        EXPECT_EQ (ProcessingSpec (48000.0, blockSize, {}, {}).blockSize, blockSize);

    // A default spec has a sample rate of 1, a block size of 1 and empty input and output layouts.
    const ProcessingSpec fresh;
    EXPECT_EQ (fresh.sampleRate, 1.0);
    EXPECT_EQ (fresh.blockSize, 1);
    EXPECT_TRUE (fresh.input.speakers.empty());
    EXPECT_TRUE (fresh.output.speakers.empty());

    // A mono input and a 7.1.4 output give layouts of 1 and 12 speakers.
    const ProcessingSpec spec (48000.0, 512, layoutOf (juce::AudioChannelSet::mono()),
                               layoutOf (juce::AudioChannelSet::create7point1point4()));
    EXPECT_EQ (spec.input.speakers.size(), 1u);
    EXPECT_EQ (spec.output.speakers.size(), 12u);
}
