// The plug-in window without a screen: its layout, the view buttons, tap selection and painting.
#include "EditorFixture.h"

#include "scene/TapSceneObject.h"

#include <vector>

namespace quillop::test
{
namespace
{
using trelm::SceneEditor;

class Editor : public testing::Test
{
protected:
    std::vector<bool> litButtons()
    {
        std::vector<bool> lit;

        for (auto mode : { SceneEditor::Top, SceneEditor::Side, SceneEditor::Rear, SceneEditor::Orbit })
            lit.push_back (editor->getViewButton (mode).getToggleState());

        return lit;
    }

    tap::TapDelayProcessor processor;
    OpenEditor editor{ processor };
};

struct LayoutCase
{
    int width, height;
    juce::Rectangle<int> scene, top, side, rear, orbit;
};
}  // namespace

TEST_F (Editor, OpensResizableAt960By650AndTurnsToTheTopViewOnceTheMessageLoopRuns)
{
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 960, 650));
    EXPECT_TRUE (editor->isResizable());
    EXPECT_EQ (editor->getSceneEditor().objects.size(), 16u);

    // Before the posted click on "Top": the camera looks down in Orbit mode, nothing is lit.
    EXPECT_EQ (editor->getSceneEditor().getViewMode(), SceneEditor::Orbit);
    EXPECT_EQ (litButtons(), (std::vector<bool>{ false, false, false, false }));

    dispatchPendingMessages();
    EXPECT_EQ (editor->getSceneEditor().getViewMode(), SceneEditor::Top);
    EXPECT_EQ (litButtons(), (std::vector<bool>{ true, false, false, false }));
    EXPECT_EQ (editor->getViewButton (SceneEditor::Top).getButtonText(), "Top");

    // Each button jumps to its view and lights alone.
    editor->getViewButton (SceneEditor::Rear).triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (editor->getSceneEditor().getViewMode(), SceneEditor::Rear);
    EXPECT_EQ (litButtons(), (std::vector<bool>{ false, false, true, false }));

    // Clicking the lit button puts it out and leaves the view.
    editor->getViewButton (SceneEditor::Rear).triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (editor->getSceneEditor().getViewMode(), SceneEditor::Rear);
    EXPECT_EQ (litButtons(), (std::vector<bool>{ false, false, false, false }));

    // Orbiting the camera by hand lights "Orbit".
    auto& view = editor->getSceneEditor();
    view.mouseDown (mouseEvent (view, { 100, 100 }, right));
    view.mouseDrag (mouseEvent (view, { 120, 100 }, right));
    EXPECT_EQ (litButtons(), (std::vector<bool>{ false, false, false, true }));
}

TEST_F (Editor, LaysOutTheRoomAndTheViewButtonsForAnyWindowSize)
{
    const std::vector<LayoutCase> cases{
        { 960, 650, { 0, 48, 560, 602 }, { 110, 53, 80, 25 }, { 195, 53, 80, 25 }, { 280, 53, 80, 25 },
          { 365, 53, 65, 25 } },
        // The column takes the whole of a narrow window; the buttons lie partly outside.
        { 400, 650, { 0, 48, 0, 602 }, { -170, 53, 80, 25 }, { -85, 53, 80, 25 }, { 0, 53, 80, 25 },
          { 85, 53, 65, 25 } },
        { 961, 288, { 0, 48, 561, 240 }, { 110, 53, 80, 25 }, { 195, 53, 80, 25 }, { 280, 53, 80, 25 },
          { 365, 53, 65, 25 } },
        // Lower than the header: nothing below it.
        { 960, 30, { 0, 30, 560, 0 }, { 110, 53, 80, 25 }, { 195, 53, 80, 25 }, { 280, 53, 80, 25 },
          { 365, 53, 65, 25 } },
    };

    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        EXPECT_EQ (editor->getSceneEditor().getBounds(), c.scene) << c.width << " x " << c.height;
        EXPECT_EQ (editor->getViewButton (SceneEditor::Top).getBounds(), c.top) << c.width << " x " << c.height;
        EXPECT_EQ (editor->getViewButton (SceneEditor::Side).getBounds(), c.side) << c.width << " x " << c.height;
        EXPECT_EQ (editor->getViewButton (SceneEditor::Rear).getBounds(), c.rear) << c.width << " x " << c.height;
        EXPECT_EQ (editor->getViewButton (SceneEditor::Orbit).getBounds(), c.orbit) << c.width << " x " << c.height;
    }

    // A larger window places the markers for the larger room: the centre of an 800 x 752 view.
    dispatchPendingMessages();
    editor->setSize (1200, 800);
    EXPECT_EQ (editor->getSceneEditor().objects[0]->getBounds().getCentre(), juce::Point<int> (400, 376));
}

TEST_F (Editor, SelectingATapBringsItsMarkerToTheFront)
{
    auto& view = editor->getSceneEditor();
    EXPECT_EQ (view.getChildComponent (15), view.objects[0].get());

    editor->selectTap (7);
    EXPECT_EQ (view.getChildComponent (15), view.objects[7].get());

    // Only taps A to P.
    for (auto index : { -1, 16, 1000 })
    {
        editor->selectTap (index);
        EXPECT_EQ (view.getChildComponent (15), view.objects[7].get()) << "index " << index;
    }

    // Pressing a marker selects its tap.
    auto& marker = *view.objects[11];
    marker.mouseDown (mouseEvent (marker, { 15, 15 }));
    marker.mouseUp (mouseEvent (marker, { 15, 15 }, {}));
    EXPECT_EQ (view.getChildComponent (15), &marker);
}

TEST_F (Editor, PaintsTheHeaderTheColumnAndTheSilverLogo)
{
    dispatchPendingMessages();
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());

    EXPECT_TRUE (coloursNear (image.getPixelAt (300, 2), juce::Colour (0xff555555), 0));
    EXPECT_TRUE (coloursNear (image.getPixelAt (760, 560), juce::Colour (0xff3c3c3c), 0));
    EXPECT_TRUE (coloursNear (image.getPixelAt (20, 100), juce::Colours::black, 0));

    // The logo fills the header's height at its left edge: 38 px high from y = 5.
    ASSERT_NE (editor->getLogo(), nullptr);
    int silverRows = 0;

    for (int y = 0; y < 48; ++y)
        for (int x = 5; x < 200; ++x)
            if (coloursNear (image.getPixelAt (x, y), juce::Colours::silver, 4))
            {
                EXPECT_GE (y, 5);
                EXPECT_LT (y, 43);
                ++silverRows;
                break;
            }

    EXPECT_GE (silverRows, 36);
}

TEST (EditorLogo, DataThatIsNoImageGivesNoLogo)
{
    const char garbage[] = "not an image";
    EXPECT_EQ (tap::TapDelayEditor::createLogo (garbage, (int) sizeof (garbage)), nullptr);
    EXPECT_EQ (tap::TapDelayEditor::createLogo (nullptr, 10), nullptr);
    EXPECT_EQ (tap::TapDelayEditor::createLogo (garbage, 0), nullptr);
}

}  // namespace quillop::test
