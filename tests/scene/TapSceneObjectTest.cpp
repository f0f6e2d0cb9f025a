// A tap's marker: where it sits, how a drag moves the tap through the room in each view, the
// gestures it opens and closes for the host, and how it draws its tap.
#include "EditorFixture.h"

#include "editor/TapColours.h"
#include "scene/SceneEditor.h"
#include "scene/TapSceneObject.h"

#include <string>
#include <thread>
#include <vector>

namespace quillop::test
{
namespace
{
using trelm::SceneEditor;

/** Tap A's marker in the room. */
class Marker : public RoomView
{
protected:
    void show (SceneEditor::ViewMode mode) { showView (view, mode); }

    tap::TapSceneObject& marker (size_t index = 0)
    {
        return *dynamic_cast<tap::TapSceneObject*> (view.objects[index].get());
    }

    // An event on the marker at a point given in the view's coordinates.
    juce::MouseEvent at (juce::Point<float> inView, juce::ModifierKeys mods = left, int clicks = 1)
    {
        return mouseEvent (marker(), inView - marker().getPosition().toFloat(), mods, clicks);
    }

    tap::Tap& tapA() { return processor.taps[0]; }
};

struct DragCase
{
    SceneEditor::ViewMode mode;
    float x, y, z;
};

juce::Image render (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds());
}
}  // namespace

TEST_F (Marker, ADragMovesTheTapToThePointUnderThePointerInEachView)
{
    // The tap at (0.2, -0.3, 0.4), the pointer dragged to (300, 200) of the view: 20 / 168 to the
    // right of the centre and 101 / 168 above it.
    const std::vector<DragCase> cases{
        { SceneEditor::Top, 0.11905f, 0.60119f, 0.4f },
        // Along the line of sight to the tap's height; y beyond the room is held at its wall.
        { SceneEditor::Orbit, 0.6076f, 1.0f, 0.4f },
        // Seen along the floor: the point on the room's middle plane, its height held at the ceiling.
        { SceneEditor::Side, 0.0f, 0.11905f, 1.0f },
        { SceneEditor::Rear, 0.11905f, 0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        show (c.mode);
        setPosition (tapA(), 0.2f, -0.3f, 0.4f);
        marker().mouseDown (at ({ 150, 150 }));
        marker().mouseDrag (at ({ 300, 200 }));
        marker().mouseUp (at ({ 300, 200 }, {}));

        EXPECT_NEAR (tapA().x->get(), c.x, 2.0e-4f) << "view " << c.mode;
        EXPECT_NEAR (tapA().y->get(), c.y, 2.0e-4f) << "view " << c.mode;
        EXPECT_NEAR (tapA().z->get(), c.z, 2.0e-4f) << "view " << c.mode;

        // The marker sits on the tap's new place.
        const auto p = view.projectPoint (tapA().x->get(), tapA().y->get(), tapA().z->get());
        EXPECT_EQ (marker().getBounds(), juce::Rectangle<int> ((int) p.x - 15, (int) p.y - 15, 30, 30));
    }
}

TEST_F (Marker, AShiftDragChangesOnlyTheHeightAndHoldsThePointerOnItsAnchor)
{
    setPosition (tapA(), 0.2f, -0.3f, 0.4f);
    std::vector<juce::Point<int>> pointerMoves;
    marker().movePointer = [&] (juce::Point<int> position) { pointerMoves.push_back (position); };
    ParameterLog log ({ tapA().x, tapA().y, tapA().z });

    marker().mouseDown (at ({ 100.7f, 100.9f }));
    marker().mouseDrag (at ({ 300, 160 }, leftWithShift));

    // 59.1 px down a view of 602 px lowers the tap by 59.1 / 602; x and y are written unchanged.
    EXPECT_NEAR (tapA().z->get(), 0.4f - 59.1f / 602.0f, 1.0e-4f);
    EXPECT_NEAR (tapA().x->get(), 0.2f, 1.0e-6f);
    EXPECT_NEAR (tapA().y->get(), -0.3f, 1.0e-6f);
    EXPECT_EQ (log.valueChanges(), 3);
    EXPECT_EQ (pointerMoves, (std::vector<juce::Point<int>>{ view.localPointToGlobal (juce::Point<int> (100, 100)) }));
    EXPECT_LT (marker().dragAnchor.getDistanceFrom ({ 100.7f, 100.9f }), 1.0e-4f);

    // The next step measures from the anchor again.
    marker().mouseDrag (at ({ 300, 100.9f - 60.2f }, leftWithShift));
    EXPECT_NEAR (tapA().z->get(), 0.4f - 59.1f / 602.0f + 0.1f, 1.0e-4f);
}

TEST_F (Marker, APressAndItsReleaseOpenAndCloseOneGesturePerAxis)
{
    auto& t = tapA();
    ParameterLog log ({ t.active, t.x, t.y, t.z });

    // A release without a press ends nothing.
    marker().mouseUp (at ({ 280, 301 }, {}));
    EXPECT_TRUE (log.gestures().empty());

    marker().mouseDown (at ({ 280, 301 }));
    EXPECT_TRUE (marker().hasOpenGestures());
    marker().mouseDrag (at ({ 290, 301 }));
    marker().mouseUp (at ({ 290, 301 }, {}));
    marker().mouseUp (at ({ 290, 301 }, {}));
    EXPECT_EQ (log.gestures(), (std::vector<std::string>{ "begin X", "begin Y", "begin Z", "end X", "end Y", "end Z" }));

    // Two double clicks switch the tap off and on again, each inside a gesture of its own.
    log.clear();
    marker().mouseDoubleClick (at ({ 290, 301 }, {}, 2));
    EXPECT_FALSE (t.active->get());
    marker().mouseDoubleClick (at ({ 290, 301 }, {}, 2));
    EXPECT_TRUE (t.active->get());
    EXPECT_EQ (log.gestures(),
               (std::vector<std::string>{ "begin Active", "end Active", "begin Active", "end Active" }));
}

TEST_F (Marker, AMarkerDeletedMidDragEndsTheGesturesItBegan)
{
    ParameterLog log ({ tapA().x, tapA().y, tapA().z });
    marker().mouseDown (at ({ 280, 301 }));
    marker().mouseDrag (at ({ 300, 301 }));

    // A click on the room makes every marker anew while the drag is held.
    processor.scene.mouseDown (view, mouseEvent (view, { 20, 20 }));
    EXPECT_EQ (log.gestures(), (std::vector<std::string>{ "begin X", "begin Y", "begin Z", "end X", "end Y", "end Z" }));
    EXPECT_FALSE (marker().hasOpenGestures());
}

TEST_F (Marker, ADragWithoutTheLeftButtonOnlyPlacesTheMarker)
{
    ParameterLog log ({ tapA().x, tapA().y, tapA().z });
    marker().setTopLeftPosition (0, 0);
    marker().mouseDrag (at ({ 400, 100 }, right));

    EXPECT_EQ (log.valueChanges(), 0);
    EXPECT_EQ (marker().getBounds(), juce::Rectangle<int> (265, 286, 30, 30));
}

TEST_F (Marker, FollowsPositionChangesFromOtherThreadsOnTheMessageThread)
{
    // As host automation would, from the audio thread: the marker only moves once the message
    // loop runs, to the last position.
    std::thread automation (
        [this]
        {
            for (int i = 1; i <= 10; ++i)
                setPosition (tapA(), 0.1f * (float) i, 0.0f, 0.0f);
        });
    automation.join();
    EXPECT_EQ (marker().getBounds(), juce::Rectangle<int> (265, 286, 30, 30));

    dispatchPendingMessages();
    EXPECT_EQ (marker().getBounds(), juce::Rectangle<int> (265 + 168, 286, 30, 30));
}

TEST_F (Marker, DrawsTheLevelAsTheOpacityOfItsRing)
{
    struct RingCase
    {
        float level;
        int alpha;
    };

    // 0 dB opaque, -40 dB at 60 %, nothing at or below -100 dB.
    for (const auto& c : { RingCase{ 1.0f, 255 }, RingCase{ 2.0f, 255 }, RingCase{ 0.01f, 153 }, RingCase{ 0.0f, 0 },
                           RingCase{ 1.0e-6f, 0 } })
    {
        // Written the way the audio thread writes it.
        std::thread ([&] { tapA().level.store (c.level); }).join();
        const auto image = render (marker());
        EXPECT_EQ (image.getPixelAt (2, 15).getAlpha(), c.alpha) << "level " << c.level;
        EXPECT_TRUE (coloursNear (image.getPixelAt (8, 15), tapA().colour, 2)) << "level " << c.level;
    }

    // Every tap's marker in its own colour: the opaque ring of a full-scale level and the disc.
    for (size_t i = 0; i < processor.taps.size(); ++i)
    {
        processor.taps[i].level = 1.0f;
        const auto image = render (marker (i));
        EXPECT_TRUE (coloursNear (image.getPixelAt (2, 15), processor.taps[i].colour, 2)) << "tap " << i;
        EXPECT_TRUE (coloursNear (image.getPixelAt (8, 15), processor.taps[i].colour, 2)) << "tap " << i;
    }

    // A tap that is off: its colour greyed and darkened, the letter white.
    tapA().active->setValueNotifyingHost (0.0f);
    const auto off = render (marker());
    EXPECT_TRUE (coloursNear (off.getPixelAt (8, 15), tapA().colour.withSaturation (0.2f).withBrightness (0.3f), 2));
}

TEST_F (Marker, IsDrawnAgainOnlyWhenWhatItShowsOfItsTapChanged)
{
    render (marker());
    EXPECT_FALSE (marker().repaintIfChanged());

    // A level that changes the ring's opacity, and only such a level.
    tapA().level = 0.5f;
    EXPECT_TRUE (marker().repaintIfChanged());
    render (marker());
    tapA().level = 0.5000001f;
    EXPECT_FALSE (marker().repaintIfChanged());

    // Switched off by the host.
    tapA().active->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (marker().repaintIfChanged());
    render (marker());
    EXPECT_FALSE (marker().repaintIfChanged());
}

TEST (TapColours, LettersAreBlackOnTheLightTapColoursAndWhiteOnTheDarkOnes)
{
    // The tap colours: hue i / 16, saturation 0.8333333, brightness 180 / 255. The yellows and
    // greens (C to I) are light enough for black letters.
    tap::TapDelayProcessor processor;
    const std::string blackLetters = "CDEFGHI";

    for (const auto& t : processor.taps)
    {
        const auto expected = blackLetters.find (t.name.toStdString()) != std::string::npos ? juce::Colours::black
                                                                                             : juce::Colours::white;
        EXPECT_EQ (tap::textColourOn (t.colour), expected) << "tap " << t.name;
        EXPECT_EQ (tap::textColourOn (tap::offColour (t.colour)), juce::Colours::white) << "tap " << t.name;
    }
}

TEST (TapSceneObject, AMarkerOfATapWithoutParametersStaysAtTheCentreAndChangesNothing)
{
    tap::TapDelayProcessor processor;
    tap::Tap loose ("Q", processor);
    SceneEditor view;
    view.setSize (560, 602);
    tap::TapSceneObject marker (0, loose, view);
    view.addAndMakeVisible (marker);
    marker.movePointer = [] (juce::Point<int>) {};

    marker.updateBounds();
    EXPECT_EQ (marker.getBounds(), juce::Rectangle<int> (265, 286, 30, 30));

    marker.mouseDown (mouseEvent (marker, { 15, 15 }));
    marker.mouseDrag (mouseEvent (marker, { 40, 15 }));
    marker.mouseDrag (mouseEvent (marker, { 40, 45 }, leftWithShift));
    marker.mouseUp (mouseEvent (marker, { 40, 45 }, {}));
    marker.mouseDoubleClick (mouseEvent (marker, { 40, 45 }, {}, 2));
    EXPECT_TRUE (render (marker).isValid());
    EXPECT_EQ (marker.getBounds(), juce::Rectangle<int> (265, 286, 30, 30));
}

}  // namespace quillop::test
