// The tap list: its rows' layout, the level bar, selection and the double click, and rows that
// move to other taps as the list scrolls.
#include "EditorFixture.h"

#include "editor/TapColours.h"
#include "editor/TapList.h"

#include <string>
#include <vector>

namespace quillop::test
{
namespace
{
class TapListRows : public testing::Test
{
protected:
    tap::TapList& list() { return editor->getTapList(); }

    // The row component of a tap, made as the list box makes it.
    std::unique_ptr<tap::TapListItem> makeRow (int index)
    {
        auto* row = dynamic_cast<tap::TapListItem*> (list().refreshComponentForRow (index, false, nullptr));
        EXPECT_NE (row, nullptr);
        return std::unique_ptr<tap::TapListItem> (row);
    }

    // The row painted as the list paints it: the list's background and square, the row over it.
    juce::Image paintRow (tap::TapListItem& row, bool selected)
    {
        juce::Image image (juce::Image::ARGB, row.getWidth(), row.getHeight(), true);
        juce::Graphics g (image);
        list().paintListBoxItem (row.tapIndex, g, row.getWidth(), row.getHeight(), selected);
        row.paintEntireComponent (g, false);
        return image;
    }

    tap::TapDelayProcessor processor;
    OpenEditor editor{ processor };
};

int greenColumns (const juce::Image& image, juce::Rectangle<int> bar)
{
    int count = 0;

    for (int x = bar.getX(); x < bar.getRight(); ++x)
        if (image.getPixelAt (x, bar.getCentreY()) == juce::Colours::green)
            ++count;

    return count;
}
}  // namespace

TEST_F (TapListRows, LayOutTheirControlsAcrossTheRow)
{
    struct RowCase
    {
        int width;
        juce::Rectangle<int> xLabel, xSlider, yLabel, ySlider, zLabel, zSlider, level, outLabel, knob;
    };

    const std::vector<RowCase> cases{
        { 392, { 46, 2, 16, 36 }, { 64, 4, 56, 32 }, { 122, 2, 16, 36 }, { 140, 4, 56, 32 }, { 198, 2, 16, 36 },
          { 216, 4, 56, 32 }, { 279, 7, 35, 26 }, { 319, 2, 32, 36 }, { 351, 2, 36, 36 } },
        { 380, { 46, 2, 16, 36 }, { 64, 4, 56, 32 }, { 122, 2, 16, 36 }, { 140, 4, 56, 32 }, { 198, 2, 16, 36 },
          { 216, 4, 56, 32 }, { 279, 7, 23, 26 }, { 307, 2, 32, 36 }, { 339, 2, 36, 36 } },
        // Too narrow for everything: what is left goes to the first controls, nothing is negative.
        { 100, { 46, 2, 16, 36 }, { 64, 4, 29, 32 }, { 95, 2, 0, 36 }, { 97, 4, 0, 32 }, { 95, 2, 0, 36 },
          { 97, 4, 0, 32 }, { 100, 7, 0, 26 }, { 95, 2, 0, 36 }, { 95, 2, 0, 36 } },
    };

    for (const auto& c : cases)
    {
        auto row = makeRow (0);
        row->setSize (c.width, 40);
        EXPECT_EQ (row->xLabelArea, c.xLabel) << c.width;
        EXPECT_EQ (row->xSlider.getBounds(), c.xSlider) << c.width;
        EXPECT_EQ (row->yLabelArea, c.yLabel) << c.width;
        EXPECT_EQ (row->ySlider.getBounds(), c.ySlider) << c.width;
        EXPECT_EQ (row->zLabelArea, c.zLabel) << c.width;
        EXPECT_EQ (row->zSlider.getBounds(), c.zSlider) << c.width;
        EXPECT_EQ (row->levelArea, c.level) << c.width;
        EXPECT_EQ (row->outLabelArea, c.outLabel) << c.width;
        EXPECT_EQ (row->outputKnob.getBounds(), c.knob) << c.width;
    }
}

TEST_F (TapListRows, FillTheLevelBarFromMinus50DecibelsToFullScale)
{
    struct LevelCase
    {
        float level;
        int columns;
    };

    auto row = makeRow (2);
    row->setSize (392, 40);

    // A 35-px bar: -20 dB fills 60 %, -6 dB about 88 %.
    for (const auto& c : { LevelCase{ 0.0f, 0 }, LevelCase{ 0.00316f, 0 }, LevelCase{ 0.1f, 21 }, LevelCase{ 0.5f, 31 },
                           LevelCase{ 1.0f, 35 }, LevelCase{ 1.5f, 35 } })
    {
        processor.taps[2].level = c.level;
        const auto image = paintRow (*row, false);
        EXPECT_EQ (greenColumns (image, row->levelArea), c.columns) << "level " << c.level;
        EXPECT_EQ (image.getPixelAt (row->levelArea.getRight() - 2, row->levelArea.getCentreY()),
                   c.columns == 35 ? juce::Colours::green : juce::Colours::black)
            << "level " << c.level;
    }
}

TEST_F (TapListRows, AreDrawnAgainOnlyWhenTheirBarOrTheTapsStateChanged)
{
    auto row = makeRow (2);
    row->setSize (392, 40);
    paintRow (*row, false);
    EXPECT_FALSE (row->repaintIfChanged());

    // A level that moves the bar by a pixel, and only such a level.
    processor.taps[2].level = 0.1f;
    EXPECT_TRUE (row->repaintIfChanged());
    paintRow (*row, false);
    processor.taps[2].level = 0.1001f;
    EXPECT_FALSE (row->repaintIfChanged());

    // Switched off by the host: the whole row, for the square under it.
    processor.taps[2].active->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (row->repaintIfChanged());
    paintRow (*row, false);
    EXPECT_FALSE (row->repaintIfChanged());
}

TEST_F (TapListRows, DrawTheSquareInTheTapsColourHalfClearUnlessSelected)
{
    auto row = makeRow (4);
    row->setSize (392, 40);
    const auto& tapE = processor.taps[4];

    // The row's background, and the square at full or half alpha, the name black on tap E.
    const auto unselected = paintRow (*row, false);
    EXPECT_EQ (unselected.getPixelAt (200, 1).getAlpha(), 0);
    EXPECT_TRUE (coloursNear (unselected.getPixelAt (300, 36), juce::Colours::darkgrey, 0));
    EXPECT_TRUE (coloursNear (unselected.getPixelAt (8, 20),
                              juce::Colours::darkgrey.overlaidWith (tapE.colour.withAlpha ((juce::uint8) 0x80)), 2));
    EXPECT_TRUE (coloursNear (paintRow (*row, true).getPixelAt (8, 20), tapE.colour, 0));
    EXPECT_EQ (tap::textColourOn (tapE.colour), juce::Colours::black);

    // Switched off: greyed and darkened.
    tapE.active->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (coloursNear (paintRow (*row, true).getPixelAt (8, 20), tap::offColour (tapE.colour), 0));

    // Rows beyond the sixteen taps draw nothing.
    for (auto rowNumber : { -1, 16 })
    {
        juce::Image image (juce::Image::ARGB, 392, 40, true);
        juce::Graphics g (image);
        list().paintListBoxItem (rowNumber, g, 392, 40, true);
        EXPECT_EQ (image.getPixelAt (8, 20).getAlpha(), 0) << "row " << rowNumber;
    }
}

TEST_F (TapListRows, AClickSelectsTheTapAndADoubleClickSwitchesItInsideOneGesture)
{
    auto& tapG = processor.taps[6];
    ParameterLog log ({ tapG.active });
    std::vector<int> selected;
    list().onTapSelected = [&] (int index) { selected.push_back (index); };

    auto row = makeRow (6);
    row->setSize (392, 40);
    row->mouseDown (mouseEvent (*row, { 290, 20 }));
    row->mouseDown (mouseEvent (*row, { 290, 20 }));
    EXPECT_EQ (list().getSelectedRow(), 6);
    EXPECT_EQ (selected, (std::vector<int>{ 6, 6 }));

    row->mouseDoubleClick (mouseEvent (*row, { 290, 20 }, {}, 2));
    EXPECT_FALSE (tapG.active->get());
    row->mouseDoubleClick (mouseEvent (*row, { 290, 20 }, {}, 2));
    EXPECT_TRUE (tapG.active->get());
    EXPECT_EQ (log.gestures(), (std::vector<std::string>{ "begin Active", "end Active", "begin Active", "end Active" }));
    EXPECT_EQ (log.valueChanges(), 2);

    // A row below the sixteen binds nothing and ignores double clicks.
    auto spare = makeRow (16);
    spare->mouseDoubleClick (mouseEvent (*spare, { 290, 20 }, {}, 2));
    EXPECT_EQ (log.valueChanges(), 2);
}

TEST_F (TapListRows, ARowMovedToAnotherTapFollowsThatTapOnly)
{
    auto row = makeRow (0);
    auto* reused = list().refreshComponentForRow (3, false, row.get());
    ASSERT_EQ (reused, row.get());
    EXPECT_EQ (row->tapIndex, 3);

    // The sliders follow tap D's parameters, in their ranges, and no longer tap A's.
    auto& tapD = processor.taps[3];
    setPosition (tapD, 0.5f, -0.25f, 0.75f);
    EXPECT_DOUBLE_EQ (row->xSlider.getValue(), 0.5);
    EXPECT_DOUBLE_EQ (row->ySlider.getValue(), -0.25);
    EXPECT_DOUBLE_EQ (row->zSlider.getValue(), 0.75);
    EXPECT_DOUBLE_EQ (row->zSlider.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (row->outputKnob.getMinimum(), -100.0);

    setPosition (processor.taps[0], -1.0f, -1.0f, 0.0f);
    EXPECT_DOUBLE_EQ (row->xSlider.getValue(), 0.5);

    // And the other way round: the slider moves the tap.
    row->outputKnob.setValue (-12.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (tapD.output->get(), -12.0f);

    // Scrolled to its end, the list's rows show the last taps, and follow them.
    list().scrollToEnsureRowIsOnscreen (15);
    auto* last = dynamic_cast<tap::TapListItem*> (list().getComponentForRowNumber (15));
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (last->tapIndex, 15);
    setPosition (processor.taps[15], 0.0f, 0.0f, 0.5f);
    EXPECT_DOUBLE_EQ (last->zSlider.getValue(), 0.5);

    // Something that is not a row is replaced by a row.
    auto* made = list().refreshComponentForRow (5, false, new juce::Component());
    ASSERT_NE (dynamic_cast<tap::TapListItem*> (made), nullptr);
    EXPECT_EQ (dynamic_cast<tap::TapListItem*> (made)->tapIndex, 5);
    delete made;
}

TEST_F (TapListRows, TheListIsItsOwnModelFromTheStart)
{
    EXPECT_EQ (list().getListBoxModel(), &list());
    EXPECT_EQ (list().getNumRows(), 16);
    EXPECT_EQ (list().getRowHeight(), 40);

    // On its own, too, and it lets go of itself when it goes.
    auto alone = std::make_unique<tap::TapList> (*editor);
    EXPECT_EQ (alone->getListBoxModel(), alone.get());
    alone->setBounds (0, 0, 400, 200);
    alone.reset();
}

}  // namespace quillop::test
