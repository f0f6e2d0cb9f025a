// The scene view: its camera and projection, the view modes, orbit drags, what it hands to its
// scene, and its lifetime against the scene's.
#include "EditorFixture.h"

#include "scene/SceneEditor.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quillop::test
{
namespace
{
using trelm::SceneEditor;

/** A scene that records what its view asks of it and makes plain components as its objects. */
class RecordingScene : public trelm::Scene
{
public:
    void createObjects (SceneEditor& view) override
    {
        calls.push_back ("create");

        for (int i = 0; i < objectsToMake; ++i)
        {
            auto object = std::make_unique<juce::Component>();
            view.addAndMakeVisible (*object);
            view.objects.push_back (std::move (object));
        }
    }

    void layoutObjects (SceneEditor&) override { calls.push_back ("layout"); }
    void paintBackground (SceneEditor&, juce::Graphics&) override { calls.push_back ("paintBackground"); }
    void paint (SceneEditor&, juce::Graphics&) override { calls.push_back ("paint"); }
    void paintOverChildren (SceneEditor&, juce::Graphics&) override { calls.push_back ("paintOverChildren"); }
    void mouseDown (SceneEditor&, const juce::MouseEvent&) override { calls.push_back ("down"); }
    void mouseUp (SceneEditor&, const juce::MouseEvent&) override { calls.push_back ("up"); }
    void mouseDrag (SceneEditor&, const juce::MouseEvent&) override { calls.push_back ("drag"); }
    juce::MouseCursor getMouseCursor() override { return juce::MouseCursor::CrosshairCursor; }

    int count (const std::string& call) const { return (int) std::count (calls.begin(), calls.end(), call); }

    void tellViewsObjectsChanged()
    {
        listeners.call ([this] (Listener& l) { l.sceneObjectsChanged (*this); });
    }

    std::vector<std::string> calls;
    int objectsToMake = 3;
};

// A view of the editor's size in the mode.
void showIn (SceneEditor& view, SceneEditor::ViewMode mode)
{
    view.setSize (560, 602);
    showView (view, mode);
}

struct ProjectionCase
{
    SceneEditor::ViewMode mode;
    float x, y, z;
    float pixelX, pixelY;
};
}  // namespace

TEST (SceneEditor, ProjectsTheRoomInEachViewOfTheEditorsSize)
{
    // 560 x 602 px: 168 px to one unit, the room's middle height at the view's centre.
    const std::vector<ProjectionCase> cases{
        { SceneEditor::Top, 0, 0, 0, 280, 301 },       { SceneEditor::Top, 1, 1, 1, 448, 133 },
        { SceneEditor::Top, -1, -1, 0, 112, 469 },     { SceneEditor::Side, 0, 0, 0, 280, 385 },
        { SceneEditor::Side, 1, 1, 1, 448, 217 },      { SceneEditor::Rear, 0, 0, 0, 280, 385 },
        { SceneEditor::Rear, 1, 1, 1, 448, 217 },      { SceneEditor::Orbit, 0, 0, 0, 280, 375.84f },
        { SceneEditor::Orbit, 1, 1, 1, 384.15f, 129.21f }, { SceneEditor::Orbit, -1, -1, 0, 175.85f, 472.79f },
    };

    for (const auto& c : cases)
    {
        SceneEditor view;
        showIn (view, c.mode);
        const auto p = view.projectPoint (c.x, c.y, c.z);
        EXPECT_NEAR (p.x, c.pixelX, 0.01f) << "mode " << c.mode << " point " << c.x << ", " << c.y << ", " << c.z;
        EXPECT_NEAR (p.y, c.pixelY, 0.01f) << "mode " << c.mode << " point " << c.x << ", " << c.y << ", " << c.z;
    }
}

TEST (SceneEditor, ViewModesSetTheAnglesAndReportEachChangeOnce)
{
    SceneEditor view;
    view.setSize (560, 602);
    std::vector<SceneEditor::ViewMode> reported;
    view.onViewModeChanged = [&] (SceneEditor::ViewMode mode) { reported.push_back (mode); };

    // A fresh view is in Orbit mode looking straight down: Orbit changes nothing.
    view.setViewMode (SceneEditor::Orbit);
    dispatchPendingMessages();
    EXPECT_TRUE (reported.empty());
    EXPECT_TRUE (view.azimuth.getValue().isVoid());
    EXPECT_NEAR (view.projectPoint (1, 1, 0).y, 133.0f, 1.0e-3f);

    struct Step
    {
        SceneEditor::ViewMode mode;
        float azimuth, elevation;
    };

    for (const auto& step : { Step{ SceneEditor::Top, 0, 0 }, Step{ SceneEditor::Top, 0, 0 },
                              Step{ SceneEditor::Side, -90, 90 }, Step{ SceneEditor::Rear, 0, 90 },
                              Step{ SceneEditor::Orbit, 19, 63 } })
    {
        view.setViewMode (step.mode);

        // The matrix follows once the values announce their change.
        dispatchPendingMessages();
        EXPECT_EQ (view.getViewMode(), step.mode);
        EXPECT_FLOAT_EQ (view.getCachedAzimuth(), step.azimuth) << "mode " << step.mode;
        EXPECT_FLOAT_EQ (view.getCachedElevation(), step.elevation) << "mode " << step.mode;
    }

    EXPECT_EQ (reported, (std::vector<SceneEditor::ViewMode>{ SceneEditor::Top, SceneEditor::Side, SceneEditor::Rear,
                                                              SceneEditor::Orbit }));

    // A mode outside the four is reported but moves no angle.
    view.setViewMode (static_cast<SceneEditor::ViewMode> (7));
    dispatchPendingMessages();
    EXPECT_EQ (reported.back(), 7);
    EXPECT_FLOAT_EQ (view.getCachedAzimuth(), 19.0f);
}

TEST (SceneEditor, OrbitDragsTurnTheCameraWithinItsLimits)
{
    SceneEditor view;
    showIn (view, SceneEditor::Top);
    int reports = 0;
    view.onViewModeChanged = [&] (SceneEditor::ViewMode mode)
    {
        EXPECT_EQ (mode, SceneEditor::Orbit);
        ++reports;
    };

    // Half the width to the right asks for 180 degrees and gets 90; the view leaves the top view.
    view.mouseDown (mouseEvent (view, { 100, 300 }, right));
    view.mouseDrag (mouseEvent (view, { 380, 300 }, right));
    EXPECT_DOUBLE_EQ (static_cast<double> (view.azimuth.getValue()), 90.0);
    EXPECT_EQ (view.getViewMode(), SceneEditor::Orbit);
    dispatchPendingMessages();
    EXPECT_FLOAT_EQ (view.getCachedAzimuth(), 90.0f);

    // Dragging down from straight above stays there; dragging up tilts towards the horizon, at
    // most to it. Alt with the left button orbits as the right button does.
    view.mouseDrag (mouseEvent (view, { 380, 400 }, right));
    EXPECT_DOUBLE_EQ (static_cast<double> (view.elevation.getValue()), 0.0);
    view.mouseDrag (mouseEvent (view, { 380, 370 }, leftWithAlt));
    EXPECT_NEAR (static_cast<double> (view.elevation.getValue()), 30.0 * 360.0 / 602.0, 1.0e-4);
    dispatchPendingMessages();
    view.mouseDrag (mouseEvent (view, { 380, 0 }, leftWithAlt));
    EXPECT_DOUBLE_EQ (static_cast<double> (view.elevation.getValue()), 90.0);

    // Only the first orbit drag reports the mode change.
    EXPECT_EQ (reports, 1);
}

TEST (SceneEditor, HandsPlainMouseActivityToTheSceneAndKeepsOrbitsForItself)
{
    RecordingScene scene;
    SceneEditor view;
    view.setScene (&scene);
    showIn (view, SceneEditor::Top);
    scene.calls.clear();

    view.mouseDown (mouseEvent (view, { 10, 10 }, right));
    view.mouseDrag (mouseEvent (view, { 20, 10 }, right));
    view.mouseUp (mouseEvent (view, { 20, 10 }, {}));
    view.mouseDown (mouseEvent (view, { 10, 10 }, leftWithAlt));
    view.mouseUp (mouseEvent (view, { 10, 10 }, {}));
    EXPECT_EQ (scene.count ("down"), 0);
    EXPECT_EQ (scene.count ("drag"), 0);
    EXPECT_EQ (scene.count ("up"), 2);

    view.mouseDown (mouseEvent (view, { 10, 10 }, left));
    view.mouseDrag (mouseEvent (view, { 30, 10 }, left));
    view.mouseUp (mouseEvent (view, { 30, 10 }, {}));
    EXPECT_EQ (scene.count ("down"), 1);
    EXPECT_EQ (scene.count ("drag"), 1);
    EXPECT_EQ (scene.count ("up"), 3);

    // Painting: the background colour, then the scene under and over the objects; it clears a
    // pending refresh.
    view.refreshPending = true;
    scene.calls.clear();
    const auto picture = view.createComponentSnapshot (view.getLocalBounds());
    EXPECT_EQ (scene.calls, (std::vector<std::string>{ "paintBackground", "paint", "paintOverChildren" }));
    EXPECT_FALSE (view.refreshPending);
    EXPECT_TRUE (coloursNear (picture.getPixelAt (5, 5), juce::Colours::black, 0));
}

TEST (SceneEditor, ShowsTheOrbitCursorInOrbitModeOrWithAlt)
{
    struct CursorCase
    {
        SceneEditor::ViewMode mode;
        bool alt;
        bool withScene;
        juce::MouseCursor::StandardCursorType cursor;
    };

    const std::vector<CursorCase> cases{
        { SceneEditor::Orbit, false, true, juce::MouseCursor::UpDownLeftRightResizeCursor },
        { SceneEditor::Top, true, true, juce::MouseCursor::UpDownLeftRightResizeCursor },
        { SceneEditor::Side, false, true, juce::MouseCursor::CrosshairCursor },
        { SceneEditor::Top, false, false, juce::MouseCursor::NormalCursor },
    };

    for (const auto& c : cases)
    {
        RecordingScene scene;
        SceneEditor view;
        view.setScene (c.withScene ? &scene : nullptr);
        showIn (view, c.mode);
        view.mouseMove (mouseEvent (view, { 50, 50 }, c.alt ? juce::ModifierKeys::altModifier : juce::ModifierKeys()));
        EXPECT_TRUE (view.getMouseCursor() == c.cursor) << "mode " << c.mode << " alt " << c.alt;
    }
}

TEST (SceneEditor, OwnsTheObjectsOfTheSceneItShows)
{
    RecordingScene first, second;
    SceneEditor view;
    view.setScene (&first);
    ASSERT_EQ (view.objects.size(), 3u);
    EXPECT_EQ (view.getNumChildComponents(), 3);
    EXPECT_EQ (first.listeners.size(), 1);

    // The scene asks for new objects: the old ones go.
    juce::Component::SafePointer<juce::Component> old (view.objects[0].get());
    first.tellViewsObjectsChanged();
    EXPECT_EQ (old, nullptr);
    EXPECT_EQ (view.objects.size(), 3u);
    EXPECT_EQ (view.getNumChildComponents(), 3);

    // Another scene: the first loses its listener, the view the first's objects.
    second.objectsToMake = 1;
    view.setScene (&second);
    EXPECT_EQ (first.listeners.size(), 0);
    EXPECT_EQ (second.listeners.size(), 1);
    EXPECT_EQ (view.getNumChildComponents(), 1);
    view.setScene (&second);
    EXPECT_EQ (second.listeners.size(), 1);
}

TEST (SceneEditor, OutlivesItsSceneAndLeavesItWhenDestroyed)
{
    // The view goes first: the scene is left without a listener and can still notify.
    RecordingScene lasting;
    {
        SceneEditor view;
        view.setScene (&lasting);
    }
    EXPECT_EQ (lasting.listeners.size(), 0);
    lasting.tellViewsObjectsChanged();

    // The scene goes first: the view shows the background alone and forwards nothing.
    SceneEditor view;
    {
        RecordingScene passing;
        view.setScene (&passing);
    }
    showIn (view, SceneEditor::Top);
    EXPECT_EQ (view.getScene(), nullptr);
    view.mouseDown (mouseEvent (view, { 10, 10 }, left));
    view.mouseDrag (mouseEvent (view, { 20, 10 }, left));
    view.mouseUp (mouseEvent (view, { 20, 10 }, {}));
    view.mouseMove (mouseEvent (view, { 20, 10 }, {}));
    EXPECT_TRUE (view.getMouseCursor() == juce::MouseCursor::NormalCursor);
    const auto picture = view.createComponentSnapshot (view.getLocalBounds());
    EXPECT_TRUE (coloursNear (picture.getPixelAt (280, 301), juce::Colours::black, 0));
}

TEST (SceneEditor, ANewZoomLaysTheObjectsOutOnce)
{
    RecordingScene scene;
    SceneEditor view;
    view.setScene (&scene);
    showIn (view, SceneEditor::Top);
    scene.calls.clear();

    view.zoom = 0.5;
    view.refresh (false);
    EXPECT_FLOAT_EQ (view.getCachedZoom(), 0.5f);
    EXPECT_EQ (scene.count ("layout"), 1);
    EXPECT_NEAR (view.projectPoint (1, 1, 0).x, 280.0f + 280.0f, 1.0e-3f);
}

TEST (SceneEditor, AViewWithoutSizeProjectsEverythingToItsMiddle)
{
    SceneEditor view;
    showIn (view, SceneEditor::Orbit);
    view.setSize (0, 602);
    EXPECT_EQ (view.projectPoint (1, 1, 1), juce::Point<float> (0.0f, 301.0f));
}

}  // namespace quillop::test
