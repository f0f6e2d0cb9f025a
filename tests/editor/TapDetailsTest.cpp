// The tap details: the send strips of the selected tap on their tabs, their names from the buses,
// their geometry and bindings, and the badge.
#include "EditorFixture.h"

#include "editor/TapColours.h"
#include "editor/TapDetails.h"

#include <string>
#include <vector>

namespace quillop::test
{
namespace
{
using juce::AudioChannelSet;

/** The panel on its own, at the size the window gives it. */
class Details : public testing::Test
{
protected:
    Details()
    {
        details.setBounds (0, 0, 400, 240);
        details.setTap (0);
    }

    void setBuses (const AudioChannelSet& input, const AudioChannelSet& output)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (output);
        ASSERT_TRUE (processor.setBusesLayout (layout));
    }

    tap::TapSendPage& page (int tab) { return *dynamic_cast<tap::TapSendPage*> (details.getTabContentComponent (tab)); }

    std::vector<std::string> stripNames (int tab)
    {
        std::vector<std::string> names;

        for (auto& strip : page (tab).strips)
            names.push_back (strip->name.toStdString());

        return names;
    }

    tap::TapDelayProcessor processor;
    tap::TapDetails details{ processor };
};

constexpr int inputTab = 0, tapsTab = 1, fxTab = 2, feedbackTab = 3;

const std::vector<std::string> names714{ "Left", "Right", "Centre", "LFE", "Lss", "Rss",
                                         "Tfl",  "Tfr",   "Trl",    "Trr", "Lrs", "Rrs" };
}  // namespace

TEST_F (Details, NameTheStripsAfterTheChannelsOfTheBuses)
{
    struct BusCase
    {
        const char* label;
        AudioChannelSet input, output;
        std::vector<std::string> inputStrips, feedbackStrips;
    };

    const std::vector<BusCase> cases{
        { "mono in, 7.1.4 out", AudioChannelSet::mono(), AudioChannelSet::create7point1point4(), { "Input" }, names714 },
        { "stereo in, stereo out", AudioChannelSet::stereo(), AudioChannelSet::stereo(), { "Left", "Right" },
          { "Left", "Right" } },
        { "7.1.4 in and out", AudioChannelSet::create7point1point4(), AudioChannelSet::create7point1point4(), names714,
          names714 },
    };

    for (const auto& c : cases)
    {
        setBuses (c.input, c.output);
        details.setTap (2);
        EXPECT_EQ (details.getNumTabs(), 4) << c.label;
        EXPECT_EQ (details.getTabNames(), juce::StringArray ({ "Input", "Taps", "FX", "Feedback" })) << c.label;
        EXPECT_EQ (stripNames (inputTab), c.inputStrips) << c.label;
        EXPECT_EQ (stripNames (feedbackTab), c.feedbackStrips) << c.label;
        EXPECT_EQ (details.getTabContentComponent (fxTab)->getNumChildComponents(), 0) << c.label;
    }
}

TEST_F (Details, BindEachStripToTheShownTapsSends)
{
    details.setTap (2);

    // Input strip 0 drives tap C's first input send; tap strip F its send from F; feedback strip
    // 11 its last feedback send.
    auto& tapC = processor.taps[2];
    struct BindingCase
    {
        int tab;
        size_t strip;
        juce::RangedAudioParameter* gain;
        juce::RangedAudioParameter* time;
    };

    for (const auto& c : { BindingCase{ inputTab, 0, tapC.inputSends[0].gain, tapC.inputSends[0].time },
                           BindingCase{ tapsTab, 5, tapC.tapSends[5]->gain, tapC.tapSends[5]->time },
                           BindingCase{ feedbackTab, 11, tapC.feedbackSends[11].gain, tapC.feedbackSends[11].time } })
    {
        auto& strip = *page (c.tab).strips[c.strip];

        // A fader moves its parameter and the bar beside it, and the other way round.
        strip.gainFader.setValue (-24.0, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (c.gain->convertFrom0to1 (c.gain->getValue()), -24.0f) << c.gain->paramID;
        EXPECT_DOUBLE_EQ (strip.gainBar.getValue(), -24.0) << c.gain->paramID;

        strip.timeBar.setValue (250.0, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (c.time->convertFrom0to1 (c.time->getValue()), 250.0f) << c.time->paramID;
        EXPECT_DOUBLE_EQ (strip.timeFader.getValue(), 250.0) << c.time->paramID;
    }

    EXPECT_EQ (tapC.tapSends[5]->gain->paramID, "Tap-C-Input-from-F");
}

TEST_F (Details, ShowEveryTapOnTheTapsPageInItsColour)
{
    details.setTap (9);
    auto& taps = page (tapsTab);
    ASSERT_EQ (taps.strips.size(), 16u);

    for (size_t j = 0; j < 16; ++j)
    {
        EXPECT_EQ (taps.strips[j]->name, processor.taps[j].name);
        EXPECT_EQ (taps.strips[j]->colour, processor.taps[j].colour);
    }

    // Wider than the page: it scrolls sideways, never up and down.
    details.setCurrentTabIndex (tapsTab);
    EXPECT_EQ (taps.content.getWidth(), 1120);
    EXPECT_TRUE (taps.viewport.isHorizontalScrollBarShown());
    EXPECT_FALSE (taps.viewport.isVerticalScrollBarShown());
}

TEST_F (Details, LayOutStripsOfSeventyPixelsWithTheirFadersAndBars)
{
    details.setCurrentTabIndex (feedbackTab);
    auto& feedback = page (feedbackTab);

    // The page under the 30-px tab bar, inside the 1-px outline of the other sides; the strips
    // above the 8-px scroll bar and a gap of 2.
    EXPECT_EQ (feedback.getBounds(), juce::Rectangle<int> (1, 30, 398, 209));
    ASSERT_EQ (feedback.strips.size(), 12u);
    EXPECT_EQ (feedback.viewport.getScrollBarThickness(), 8);
    EXPECT_EQ (feedback.content.getBounds(), juce::Rectangle<int> (0, 0, 840, 199));

    for (size_t j = 0; j < 12; ++j)
        EXPECT_EQ (feedback.strips[j]->getBounds(), juce::Rectangle<int> (70 * (int) j, 0, 70, 199)) << j;

    // A strip of 70 x 198: the bars at the top and bottom, the faders side by side between them.
    auto& strip = *feedback.strips[0];
    strip.setSize (70, 198);
    EXPECT_EQ (strip.gainBar.getBounds(), juce::Rectangle<int> (8, 8, 54, 24));
    EXPECT_EQ (strip.timeBar.getBounds(), juce::Rectangle<int> (8, 146, 54, 24));
    EXPECT_EQ (strip.gainFader.getBounds(), juce::Rectangle<int> (8, 32, 27, 114));
    EXPECT_EQ (strip.timeFader.getBounds(), juce::Rectangle<int> (35, 32, 27, 114));

    // The outline and caption band in the strip's colour, the name in white.
    const auto image = strip.createComponentSnapshot (strip.getLocalBounds());
    EXPECT_TRUE (coloursNear (image.getPixelAt (5, 100), juce::Colours::darkgrey, 30));
    EXPECT_TRUE (coloursNear (image.getPixelAt (10, 190), juce::Colours::darkgrey, 0));

    // The buses change while the tap is shown: the content takes the new width at its next
    // layout; the strips stay until the tap is shown again, those beyond the width 0 wide.
    setBuses (AudioChannelSet::mono(), AudioChannelSet::stereo());
    feedback.resized();
    EXPECT_EQ (feedback.content.getWidth(), 140);
    EXPECT_EQ (feedback.strips.size(), 12u);
    EXPECT_EQ (feedback.strips[2]->getWidth(), 0);
}

TEST_F (Details, KeepTheOpenTabWhenAnotherTapIsShown)
{
    EXPECT_EQ (details.getCurrentTabIndex(), inputTab);
    details.setCurrentTabIndex (feedbackTab);
    details.setTap (5);
    EXPECT_EQ (details.getCurrentTabIndex(), feedbackTab);
    EXPECT_EQ (details.tapIndex, 5u);

    // Only taps A to P.
    auto* shownPage = details.getTabContentComponent (feedbackTab);
    details.setTap (16);
    EXPECT_EQ (details.tapIndex, 5u);
    EXPECT_EQ (details.getTabContentComponent (feedbackTab), shownPage);
}

TEST_F (Details, NameTheTapInABadgeOfItsColour)
{
    EXPECT_EQ (details.getBadgeArea(), juce::Rectangle<int> (325, 5, 70, 20));

    // Black on the light tap colours C to I, white on the others.
    for (size_t i = 0; i < 16; ++i)
    {
        details.setTap (i);
        const auto image = details.createComponentSnapshot ({ 325, 5, 70, 20 });
        const auto& shown = processor.taps[i];
        EXPECT_TRUE (coloursNear (image.getPixelAt (3, 10), shown.colour, 0)) << "tap " << i;
        const auto textIsBlack = i >= 2 && i <= 8;
        EXPECT_EQ (tap::textColourOn (shown.colour), textIsBlack ? juce::Colours::black : juce::Colours::white);
    }
}

}  // namespace quillop::test
