// The room of taps as a scene: its markers, the room drawn for each view, the side labels, and the
// markers made anew on a click on the room.
#include "EditorFixture.h"

#include "scene/SceneEditor.h"
#include "scene/TapScene.h"
#include "scene/TapSceneObject.h"

#include <string>
#include <vector>

namespace quillop::test
{
namespace
{
using trelm::SceneEditor;

/** The room's markers, and its picture. */
class Room : public RoomView
{
protected:
    void show (SceneEditor::ViewMode mode) { showView (view, mode); }

    juce::Image picture() { return view.createComponentSnapshot (view.getLocalBounds()); }

    std::vector<juce::Component*> markers() const
    {
        std::vector<juce::Component*> result;

        for (auto& object : view.objects)
            result.push_back (object.get());

        return result;
    }
};
}  // namespace

TEST_F (Room, MakesSixteenMarkersWithTapAOnTop)
{
    ASSERT_EQ (view.objects.size(), 16u);
    ASSERT_EQ (view.getNumChildComponents(), 16);

    for (size_t i = 0; i < 16; ++i)
    {
        auto* marker = dynamic_cast<tap::TapSceneObject*> (view.objects[i].get());
        ASSERT_NE (marker, nullptr);
        EXPECT_EQ (marker->index, i);
        EXPECT_EQ (&marker->tap, &processor.taps[i]);
        EXPECT_TRUE (marker->isVisible());

        // Every tap starts at the room's centre on the floor.
        EXPECT_EQ (marker->getBounds(), juce::Rectangle<int> (265, 286, 30, 30)) << "tap " << i;

        // Stacked in reverse: A in front, P at the back.
        EXPECT_EQ (view.getChildComponent (15 - (int) i), marker);
    }
}

TEST_F (Room, DrawsTheFloorCornersAndLabelsWhereTheTopViewPutsThem)
{
    EXPECT_EQ (view.projectPoint (-1, 1, 0), juce::Point<float> (112, 133));
    EXPECT_EQ (view.projectPoint (1, 1, 0), juce::Point<float> (448, 133));
    EXPECT_EQ (view.projectPoint (1, -1, 0), juce::Point<float> (448, 469));
    EXPECT_EQ (view.projectPoint (-1, -1, 0), juce::Point<float> (112, 469));
    EXPECT_EQ (tap::TapScene::leftLabelStrip (view), juce::Rectangle<float> (100, 78, 100, 542));
    EXPECT_EQ (tap::TapScene::rightLabelStrip (view), juce::Rectangle<float> (360, 78, 100, 542));

    const auto image = picture();

    // Edges in silver, black outside the room, the floor shaded by height from black at the top of
    // the view towards dark slate grey 500 px down.
    EXPECT_TRUE (colourNearPoint (image, { 280, 133 }, juce::Colours::silver, 4));
    EXPECT_TRUE (colourNearPoint (image, { 112, 300 }, juce::Colours::silver, 4));
    EXPECT_TRUE (coloursNear (image.getPixelAt (20, 20), juce::Colours::black, 0));
    const auto upper = image.getPixelAt (200, 150), lower = image.getPixelAt (200, 450);
    EXPECT_LT (upper.getGreen(), lower.getGreen());
    EXPECT_TRUE (coloursNear (lower, juce::Colour (0xff000000).interpolatedWith (juce::Colour (0xff2f4f4f), 0.9f), 3));

    // The labels for the top view.
    EXPECT_STREQ (tap::TapScene::sideLabelsFor (0).left, "Left");
}

TEST_F (Room, SeenFromTheSideTheFloorIsALineAndTheFrontPanelStandsAtTheRight)
{
    show (SceneEditor::Side);

    for (const auto& corner : { juce::Point<float> (-1, 1), { 1, 1 }, { 1, -1 }, { -1, -1 } })
        EXPECT_NEAR (view.projectPoint (corner.x, corner.y, 0).y, 385.0f, 1.0e-3f);

    const auto panelLow = view.projectPoint (0.85f, 1, 0.2775f), panelHigh = view.projectPoint (-0.85f, 1, 0.85f);
    EXPECT_NEAR (panelLow.x, 448.0f, 1.0e-3f);
    EXPECT_NEAR (panelHigh.x, 448.0f, 1.0e-3f);
    EXPECT_NEAR (panelLow.y, 338.38f, 1.0e-2f);
    EXPECT_NEAR (panelHigh.y, 242.2f, 1.0e-2f);

    // The room's outline runs from rear to front and from floor to ceiling.
    const auto rearFloor = view.projectPoint (0, -1, 0), frontCeiling = view.projectPoint (0, 1, 1);
    EXPECT_NEAR (rearFloor.x, 112.0f, 1.0e-3f);
    EXPECT_NEAR (rearFloor.y, 385.0f, 1.0e-3f);
    EXPECT_NEAR (frontCeiling.x, 448.0f, 1.0e-3f);
    EXPECT_NEAR (frontCeiling.y, 217.0f, 1.0e-3f);
    EXPECT_TRUE (colourNearPoint (picture(), { 280, 217 }, juce::Colours::silver, 4));
}

TEST_F (Room, SeenFromBehindTheFrontPanelIsTranslucentSilver)
{
    show (SceneEditor::Rear);

    // 0x99 of silver over black.
    EXPECT_TRUE (coloursNear (picture().getPixelAt (180, 290), juce::Colour (0xff737373), 2));
}

TEST (TapScene, SideLabelsFollowTheCameraTurn)
{
    struct LabelCase
    {
        float azimuth;
        std::string left, right;
    };

    for (const auto& c : { LabelCase{ 0, "Left", "Right" }, LabelCase{ 19, "Left", "Right" },
                           LabelCase{ 24.9f, "Left", "Right" }, LabelCase{ -24.9f, "Left", "Right" },
                           LabelCase{ 25, "Front", "Rear" }, LabelCase{ 90, "Front", "Rear" },
                           LabelCase{ -25, "Rear", "Front" }, LabelCase{ -90, "Rear", "Front" } })
    {
        const auto labels = tap::TapScene::sideLabelsFor (c.azimuth);
        EXPECT_EQ (labels.left, c.left) << "azimuth " << c.azimuth;
        EXPECT_EQ (labels.right, c.right) << "azimuth " << c.azimuth;
    }
}

TEST (TapScene, LabelStripsOfSmallViewsStayWellFormed)
{
    tap::TapDelayProcessor processor;
    SceneEditor view;
    view.setScene (&processor.scene);
    view.setBounds (0, 0, 80, 40);

    EXPECT_EQ (tap::TapScene::rightLabelStrip (view), juce::Rectangle<float> (-100, 30, 100, 0));
    EXPECT_EQ (tap::TapScene::leftLabelStrip (view).getHeight(), 0.0f);
    EXPECT_TRUE (view.createComponentSnapshot (view.getLocalBounds()).isValid());
}

TEST_F (Room, APlainClickOnTheRoomMakesTheMarkersAnew)
{
    // Orbits do not.
    const auto before = markers();
    view.mouseDown (mouseEvent (view, { 20, 20 }, right));
    view.mouseDown (mouseEvent (view, { 20, 20 }, leftWithAlt));
    EXPECT_EQ (markers(), before);

    // A selection brought tap F forward; the new markers have tap A on top again.
    view.objects[5]->toFront (false);
    setPosition (processor.taps[2], 0.5f, 0.5f, 0.0f);
    juce::Component::SafePointer<juce::Component> old (view.objects[0].get());
    view.mouseDown (mouseEvent (view, { 20, 20 }, left));
    EXPECT_EQ (old, nullptr);
    ASSERT_EQ (view.objects.size(), 16u);
    EXPECT_EQ (view.getChildComponent (15), view.objects[0].get());
    EXPECT_EQ (view.objects[2]->getBounds(), juce::Rectangle<int> (349, 202, 30, 30));
}

}  // namespace quillop::test
