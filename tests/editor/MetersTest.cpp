// The output meter panel: one meter per channel, levels held until a refresh takes them, the
// fall-off and the peak hold, the double click that clears the holds, and the segment colours.
#include "EditorFixture.h"

#include "editor/meters/MetersComponent.h"

#include <cmath>
#include <limits>
#include <vector>

namespace quillop::test
{
namespace
{
using meters::MeterChannel;
using meters::MetersComponent;

const juce::Colour amber (0xffffc000);

std::vector<meters::SegmentOptions> editorSegments()
{
    return { { { -60.0f, -18.0f }, { 0.0f, 0.5f }, juce::Colours::darkgreen, juce::Colours::darkgreen },
             { { -18.0f, -3.0f }, { 0.5f, 0.9f }, juce::Colours::darkgreen, amber },
             { { -3.0f, 0.0f }, { 0.9f, 1.0f }, amber, juce::Colours::red } };
}

/** A panel with the editor's segments and twelve meters for 7.1.4. */
class MeterPanel : public testing::Test
{
protected:
    MeterPanel()
    {
        options.ignoreDoubleClick = false;
        panel.setOptions (options);
        panel.setMeterSegments (editorSegments());
        panel.setBounds (0, 0, 325, 100);
        panel.createMeters (juce::AudioChannelSet::create7point1point4(), {});
    }

    MeterChannel& meter (int index) { return *panel.getMeter (index); }

    meters::Options options;
    MetersComponent panel;
};
}  // namespace

TEST_F (MeterPanel, MakesOneMeterPerChannelInTheSetsOrder)
{
    ASSERT_EQ (panel.getNumChannels(), 12);
    const auto types = juce::AudioChannelSet::create7point1point4().getChannelTypes();

    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (meter (i).getChannelType(), types[i]);
        EXPECT_EQ (meter (i).getChannelName(), juce::AudioChannelSet::getAbbreviatedChannelTypeName (types[i]));

        // A label strip of 25 px, then 25 px per meter.
        EXPECT_EQ (meter (i).getBounds(), juce::Rectangle<int> (25 + 25 * i, 0, 25, 100));
    }

    // Names given later replace the first ones; an empty list changes nothing.
    panel.setChannelNames ({ "Front L", "Front R" });
    panel.setChannelNames ({});
    EXPECT_EQ (meter (1).getChannelName(), "Front R");
    EXPECT_EQ (meter (2).getChannelName(), "C");

    panel.deleteMeters();
    EXPECT_EQ (panel.getNumChannels(), 0);
    EXPECT_EQ (panel.getNumChildComponents(), 0);
}

TEST_F (MeterPanel, HoldsTheLargestLevelUntilARefreshTakesIt)
{
    // Above full scale as it is; a channel without a meter is ignored.
    panel.setInputLevel (3, 1.5f);
    panel.setInputLevel (3, 0.5f);
    panel.setInputLevel (3, std::numeric_limits<float>::quiet_NaN());
    panel.setInputLevel (12, 1.0f);
    EXPECT_FLOAT_EQ (meter (3).getPendingLevel(), 1.5f);

    meter (3).refreshAt (1000.0, false);
    EXPECT_FLOAT_EQ (meter (3).getPendingLevel(), 0.0f);
    EXPECT_NEAR (meter (3).getDisplayLevelDb(), 20.0f * std::log10 (1.5f), 1.0e-4f);
    EXPECT_TRUE (meter (3).isClipped());
    EXPECT_FALSE (meter (2).isClipped());
}

TEST_F (MeterPanel, FallsBackAtItsRateAndHoldsItsPeak)
{
    meter (0).setInputLevel (0.5f);
    meter (0).refreshAt (1000.0, false);
    const auto peak = 20.0f * std::log10 (0.5f);

    // 20 dB per second; the hold stays at the peak; a quiet meter shows nothing.
    EXPECT_FALSE (meter (0).refreshAt (1000.0, false));
    meter (0).refreshAt (1500.0, false);
    EXPECT_NEAR (meter (0).getDisplayLevelDb(), peak - 10.0f, 1.0e-3f);
    EXPECT_NEAR (meter (0).getPeakHoldDb(), peak, 1.0e-4f);
    meter (0).refreshAt (10000.0, false);
    EXPECT_FLOAT_EQ (meter (0).getDisplayLevelDb(), meters::floorDb);

    // A slower fall-off, set before the meters are made, holds for them.
    options.decayDbPerSecond = 5.0f;
    panel.setOptions (options);
    panel.deleteMeters();
    panel.createMeters (juce::AudioChannelSet::stereo(), {});
    meter (1).setInputLevel (1.0f);
    meter (1).refreshAt (0.0, false);
    meter (1).refreshAt (1000.0, false);
    EXPECT_NEAR (meter (1).getDisplayLevelDb(), -5.0f, 1.0e-3f);
}

TEST_F (MeterPanel, ADoubleClickClearsEveryPeakHoldUnlessTheOptionsSayOtherwise)
{
    for (int i : { 0, 5 })
    {
        meter (i).setInputLevel (2.0f);
        meter (i).refreshAt (0.0, false);
    }

    options.ignoreDoubleClick = true;
    panel.setOptions (options);
    panel.mouseDoubleClick (mouseEvent (panel, { 100, 50 }, {}, 2));
    EXPECT_TRUE (meter (5).isClipped());

    options.ignoreDoubleClick = false;
    panel.setOptions (options);
    panel.mouseDoubleClick (mouseEvent (panel, { 100, 50 }, {}, 2));

    for (int i : { 0, 5 })
    {
        EXPECT_FLOAT_EQ (meter (i).getPeakHoldDb(), meters::floorDb) << i;
        EXPECT_FALSE (meter (i).isClipped()) << i;
    }
}

TEST (MeterChannel, PlacesLevelsAlongItsSegments)
{
    struct PlaceCase
    {
        float decibels, position;
    };

    const auto segments = editorSegments();

    for (const auto& c : { PlaceCase{ -70, 0 }, PlaceCase{ -60, 0 }, PlaceCase{ -39, 0.25f }, PlaceCase{ -18, 0.5f },
                           PlaceCase{ -10.5f, 0.7f }, PlaceCase{ -3, 0.9f }, PlaceCase{ -1.5f, 0.95f }, PlaceCase{ 0, 1 },
                           PlaceCase{ 6, 1 }, PlaceCase{ std::numeric_limits<float>::quiet_NaN(), 0 } })
        EXPECT_NEAR (MeterChannel::positionOf (c.decibels, segments), c.position, 1.0e-5f) << c.decibels << " dB";
}

TEST_F (MeterPanel, DrawsTheLitBarInTheColoursOfItsSegments)
{
    // Full scale lights the whole bar: dark green at a quarter, half way from dark green to amber at
    // 0.7, half way from amber to red at 0.95, and the clip mark at the top.
    auto& lit = meter (0);
    lit.setInputLevel (1.0f);
    lit.refreshAt (0.0, false);
    const auto image = lit.createComponentSnapshot (lit.getLocalBounds());
    const auto bar = lit.getBarArea();

    // The pixel row nearest a position along the bar, and the position of that row's middle.
    const auto rowAt = [&] (float position) { return bar.getBottom() - 1 - juce::roundToInt (position * (float) bar.getHeight() - 0.5f); };
    const auto middleOf = [&] (int row) { return ((float) bar.getBottom() - ((float) row + 0.5f)) / (float) bar.getHeight(); };

    const auto low = rowAt (0.25f), middle = rowAt (0.7f), high = rowAt (0.95f);
    EXPECT_TRUE (coloursNear (image.getPixelAt (bar.getCentreX(), low), juce::Colours::darkgreen, 3));
    EXPECT_TRUE (coloursNear (image.getPixelAt (bar.getCentreX(), middle),
                              juce::Colours::darkgreen.interpolatedWith (amber, (middleOf (middle) - 0.5f) / 0.4f), 4));
    EXPECT_TRUE (coloursNear (image.getPixelAt (bar.getCentreX(), high),
                              amber.interpolatedWith (juce::Colours::red, (middleOf (high) - 0.9f) / 0.1f), 4));
    EXPECT_TRUE (coloursNear (image.getPixelAt (bar.getCentreX(), bar.getY() + 1), juce::Colour (0xffff2020), 3));

    // An unlit meter shows its segments faintly.
    const auto quiet = meter (1).createComponentSnapshot (meter (1).getLocalBounds());
    const auto faint = quiet.getPixelAt (bar.getCentreX(), bar.getBottom() - 5);
    EXPECT_LT (faint.getGreen(), 40);
}

}  // namespace quillop::test
