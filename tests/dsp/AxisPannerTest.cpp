/*
 * Checks the axis panners: the pan-law curves, how an Xaxis row finds the segment around a
 * position and adds its two gains at speaker channel indices, and how a Yaxis layer sorts its
 * reference speakers by depth and makes one row per reference. The helpers build rows and layers
 * one speaker at a time and rebuild after each, so every test also covers rebuilds of partly
 * filled panners. layoutOf turns a JUCE channel set into the SpeakerLayout that the panners read.
 */
#include "Layouts.h"

#include "dsp/AxisPanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace trelm::dsp;
using namespace quillop::test;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
// The sine law's gain at the middle of a segment, for each of its two ends.
const float sqrtHalf = std::sqrt (0.5f);

// A row over every pannable speaker of a layout, added one at a time as an owner does.
Xaxis<float> rowOf (const SpeakerLayout& layout, PanLaw law = PanLaw::sine)
{
    Xaxis<float> row (layout);
    row.setPanLaw (law);

    for (const auto& s : layout.speakers)
    {
        if (s.pannable)
        {
            row.selected.push_back (s);
            // Rebuilding after each push keeps the row sorted by position, whatever the layout's
            // channel order.
            row.rebuild();
        }
    }

    return row;
}

Yaxis<float> layerOf (const SpeakerLayout& layout, std::initializer_list<int> referenceChannels)
{
    Yaxis<float> layer (layout);

    for (const auto channel : referenceChannels)
    {
        layer.selected.push_back (layout.speakers[(size_t) channel]);
        layer.rebuild();
    }

    return layer;
}

std::vector<int> channelsOf (const PannerBase<float>& panner)
{
    std::vector<int> channels;
    for (const auto& s : panner.selected)
        channels.push_back (s.channelIndex);
    return channels;
}
}  // namespace

TEST (PanLaw, Curves)
{
    const struct
    {
        int law;
        float w, gain;
    } cases[] = {
        { 1, 0.5f, std::sin (1.5707964f * 0.5f) },
        { 1, 0.25f, std::sin (1.5707964f * 0.25f) },
        { 2, 0.25f, 0.5f },
        { 3, 0.5f, (std::sin (1.5707964f * 0.5f) + 0.5f) * 0.5f },
        { 4, 0.25f, 0.375f },
        { 5, 0.49f, 0.0f },
        { 5, 0.5f, 0.5f },
        { 5, 0.51f, 1.0f },
        { 0, 0.25f, 0.25f },
        { 6, 0.25f, 0.25f },
        { 255, 0.8f, 0.8f },
    };

    // Law numbers are cast straight to PanLaw. Law 1 is sin(pi/2 · w), and law 2 gives 0.5 at w
    // 0.25. Law 4 gives 0.375 there, the mean of law 2's 0.5 and w, and law 3 likewise averages
    // law 1 with w. Law 5 jumps from 0 to 1, giving 0.5 exactly at the middle. Laws 0 and 6 and
    // the out-of-range 255 return w unchanged.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "law " << c.law << " w " << c.w);
        EXPECT_FLOAT_EQ (panLawGain (static_cast<PanLaw> (c.law), c.w), c.gain);
    }

    for (int law = 0; law <= 6; ++law)
    {
        // Every law from 0 to 6 maps w 0 to exactly 0 and w 1 to 1.
        EXPECT_EQ (panLawGain (static_cast<PanLaw> (law), 0.0f), 0.0f) << law;
        EXPECT_FLOAT_EQ (panLawGain (static_cast<PanLaw> (law), 1.0f), 1.0f) << law;
    }
}

TEST (AxisPanner, FindSegment)
{
    // Left, Centre, Right: positions -1, 0, 1.
    const auto lcr = layoutOf (juce::AudioChannelSet::createLCR());

    const struct
    {
        PanLaw law;
        float p;
        size_t lower, upper;
        float lowerGain, upperGain;
    } cases[] = {
        { PanLaw::sine, 0.5f, 1, 2, sqrtHalf, sqrtHalf },
        { PanLaw::sine, -0.5f, 0, 1, sqrtHalf, sqrtHalf },
        { PanLaw::sine, -2.0f, 0, 0, 1, 0 },
        { PanLaw::sine, -1.0f, 0, 0, 1, 0 },
        { PanLaw::sine, 1.0f, 2, 2, 1, 0 },
        { PanLaw::sine, 0.0f, 0, 1, 0, 1 },  // an inner position belongs to the segment below it
        { PanLaw::step, 0.5f, 1, 2, 0.5f, 0.5f },
        { PanLaw::linear, -0.75f, 0, 1, 0.75f, 0.25f },
        { PanLaw::sine, infinity, 2, 2, 1, 0 },
        { PanLaw::sine, -infinity, 0, 0, 1, 0 },
        { PanLaw::sine, notANumber, 0, 1, 0, 1 },  // not a number sounds from the centre
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "law " << (int) c.law << " p " << c.p);
        const auto row = rowOf (lcr, c.law);
        // LCR's channel order is L, R, C, so these sorted positions show that the row reorders its
        // speakers. The segment indices below count in this sorted order, not by channel.
        ASSERT_EQ (row.positions, (std::vector<float>{ -1.0f, 0.0f, 1.0f }));

        // At 0.5 the point is halfway between index 1 and index 2, and the sine law gives each end
        // sin(pi/4), which is sqrt 0.5. A position at or past an outer speaker, infinite ones
        // included, collapses to that speaker alone with gain 1. With the linear law, -0.75 lies a
        // quarter of the way into [-1, 0], so the lower end keeps 0.75 and the upper end gets
        // 0.25.
        const auto s = row.findSegment (c.p);
        EXPECT_EQ (s.lower, c.lower);
        EXPECT_EQ (s.upper, c.upper);
        EXPECT_FLOAT_EQ (s.lowerGain, c.lowerGain);
        EXPECT_FLOAT_EQ (s.upperGain, c.upperGain);
    }
}

TEST (AxisPanner, EmptyAndSinglePositionRows)
{
    const auto layout = layoutOf (juce::AudioChannelSet::createLCR());

    Xaxis<float> empty (layout);
    const auto none = empty.findSegment (0.3f);
    EXPECT_EQ (none.lower, 0u);
    EXPECT_EQ (none.upper, 0u);
    EXPECT_EQ (none.lowerGain, 0.0f);
    EXPECT_EQ (none.upperGain, 0.0f);

    std::vector<float> gains (3, 0.0f);
    empty.addGains (0.3f, gains, 1.0f);
    EXPECT_EQ (gains, std::vector<float> (3, 0.0f));

    Xaxis<float> single (layout);
    // LCR's speakers[1] is Right, channel 1, and the single-speaker row holds it at row index 0.
    single.selected.push_back (layout.speakers[1]);
    single.rebuild();

    for (const auto x : { -5.0f, -1.0f, 0.0f, 0.3f, 1.0f, 5.0f, notANumber })
    {
        SCOPED_TRACE (x);
        const auto s = single.findSegment (x);
        EXPECT_EQ (s.lower, 0u);
        EXPECT_EQ (s.upper, 0u);
        EXPECT_EQ (s.lowerGain, 1.0f);
        EXPECT_EQ (s.upperGain, 0.0f);

        std::vector<float> g (3, 0.0f);
        single.addGains (x, g, 0.25f);
        // The weight 0.25 scales the full gain, which lands at the speaker's channel index 1
        // whatever the position, not-a-number included.
        EXPECT_EQ (g, (std::vector<float>{ 0.0f, 0.25f, 0.0f }));
    }
}

TEST (AxisPanner, AddGainsSplitsByChannelAndWeight)
{
    const auto layout = layoutOf (juce::AudioChannelSet::create7point1point4());
    Xaxis<float> front (layout);

    // The speakers are added in the reverse of their left-to-right order, and the check below
    // shows that the rebuild sorts them back to L, C, R.
    for (const int channel : { ch714::R, ch714::C, ch714::L })
    {
        front.selected.push_back (layout.speakers[(size_t) channel]);
        front.rebuild();
    }

    EXPECT_EQ (channelsOf (front), (std::vector<int>{ ch714::L, ch714::C, ch714::R }));
    // frontCentreIndex counts within the row, where C sits at row index 1.
    EXPECT_EQ (front.frontCentreIndex, 1);

    std::vector<float> gains (12, 0.0f);
    // Position 0.5 is halfway between C and R, so each gets sqrt 0.5 times the weight 0.5, at its
    // channel index in the 12-channel vector.
    front.addGains (0.5f, gains, 0.5f);
    EXPECT_FLOAT_EQ (gains[ch714::C], 0.5f * sqrtHalf);
    EXPECT_FLOAT_EQ (gains[ch714::R], 0.5f * sqrtHalf);

    // A weight that is not above 0 adds nothing.
    const auto before = gains;
    front.addGains (0.5f, gains, 0.0f);
    front.addGains (0.5f, gains, -1.0f);
    front.addGains (0.5f, gains, notANumber);
    EXPECT_EQ (gains, before);

    // A gains view shorter than the layout is never written past its end (the centre is
    // channel 2).
    std::vector<float> shortGains (2, 0.0f);
    // At position 0 the segment runs from L to C with all the gain on C, so L adds 0 and C's
    // channel lies outside the view.
    front.addGains (0.0f, std::span<float> (shortGains), 1.0f);
    EXPECT_EQ (shortGains, (std::vector<float>{ 0.0f, 0.0f }));
}

TEST (AxisPanner, CentreLevelSpillsToTheOuterPair)
{
    auto row = rowOf (layoutOf (juce::AudioChannelSet::createLCR()));
    row.setCentreLevel (0.5f);

    std::vector<float> gains (3, 0.0f);
    // Position 0 sits on the centre speaker, which takes the whole gain when no centre level is
    // set.
    row.addGains (0.0f, gains, 1.0f);

    // Channel order L R C. The centre keeps half its gain; each outer speaker takes mid
    // (sqrt 0.5 for the sine law) times the other half.
    EXPECT_FLOAT_EQ (gains[0], 0.5f * sqrtHalf);
    EXPECT_FLOAT_EQ (gains[1], 0.5f * sqrtHalf);
    EXPECT_FLOAT_EQ (gains[2], 0.5f);
}

TEST (AxisPanner, SevenOneFourFloorLayerRows)
{
    const auto layout = layoutOf (juce::AudioChannelSet::create7point1point4());
    // The reference speakers L, Lss and Lsr stand at depths 1, 0 and -1. The layer sorts them from
    // rear to front, and each becomes one row of the speakers at its depth.
    const auto layer = layerOf (layout, { ch714::L, ch714::Lss, ch714::Lsr });

    EXPECT_EQ (layer.positions, (std::vector<float>{ -1.0f, 0.0f, 1.0f }));
    EXPECT_EQ (channelsOf (layer), (std::vector<int>{ ch714::Lsr, ch714::Lss, ch714::L }));
    ASSERT_EQ (layer.rows.size(), 3u);

    const struct
    {
        std::vector<int> channels;
        std::vector<float> positions;
        int frontCentreIndex;
    } rows[] = {
        { { ch714::Lsr, ch714::Rsr }, { -1, 1 }, -1 },
        { { ch714::Lss, ch714::Rss }, { -1, 1 }, -1 },
        { { ch714::L, ch714::C, ch714::R }, { -1, 0, 1 }, 1 },  // the LFE is in no row
    };

    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (channelsOf (layer.rows[i]), rows[i].channels);
        EXPECT_EQ (layer.rows[i].positions, rows[i].positions);
        EXPECT_EQ (layer.rows[i].frontCentreIndex, rows[i].frontCentreIndex);
    }
}

TEST (AxisPanner, FrontRowWithoutCentre)
{
    // With no centre speaker the front row is only L and R, and frontCentreIndex is -1. The LFE is
    // left out here as well.
    const auto layout = layoutOf ({ CT::left, CT::right, CT::LFE });
    const auto layer = layerOf (layout, { 0 });

    ASSERT_EQ (layer.rows.size(), 1u);
    EXPECT_EQ (channelsOf (layer.rows[0]), (std::vector<int>{ 0, 1 }));
    EXPECT_EQ (layer.rows[0].frontCentreIndex, -1);
}

TEST (AxisPanner, DuplicatePositionsKeepTheFirstInChannelOrder)
{
    // Proximity Left stands where Left stands.
    const auto layout = layoutOf ({ CT::left, CT::right, CT::proximityLeft });
    // Only one of the two speakers at the same spot joins the row: Left, channel 0, and not
    // Proximity Left, channel 2.
    const auto layer = layerOf (layout, { 0 });

    ASSERT_EQ (layer.rows.size(), 1u);
    EXPECT_EQ (channelsOf (layer.rows[0]), (std::vector<int>{ 0, 1 }));
}

TEST (AxisPanner, LayerSettersReachEveryRowAndLaterRebuilds)
{
    const auto layout = layoutOf (juce::AudioChannelSet::create7point1point4());
    auto layer = layerOf (layout, { ch714::L, ch714::Lss });

    // The layer's setters reach every existing row and are also stored, so the row added by the
    // later rebuild gets them too.
    layer.setPanLaw (PanLaw::squareRoot);
    layer.setCentreLevel (0.25f);
    EXPECT_EQ (layer.panLaw, PanLaw::squareRoot);

    for (const auto& row : layer.rows)
    {
        EXPECT_EQ (row.panLaw, PanLaw::squareRoot);
        EXPECT_EQ (row.centreLevel, 0.25f);
    }

    layer.selected.push_back (layout.speakers[ch714::Lsr]);
    layer.rebuild();
    ASSERT_EQ (layer.rows.size(), 3u);

    for (const auto& row : layer.rows)
    {
        EXPECT_EQ (row.panLaw, PanLaw::squareRoot);
        EXPECT_EQ (row.centreLevel, 0.25f);
    }

    // Copies are independent and whole.
    auto copy = layer;
    // Changing the copy's law leaves the original's rows alone, so the copy holds its own rows,
    // all three of them.
    copy.setPanLaw (PanLaw::linear);
    EXPECT_EQ (layer.rows[0].panLaw, PanLaw::squareRoot);
    EXPECT_EQ (copy.rows.size(), 3u);
    EXPECT_EQ (copy.rows[0].panLaw, PanLaw::linear);
}
