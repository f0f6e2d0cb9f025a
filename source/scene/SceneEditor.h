#pragma once

#include "editor/RefreshingComponent.h"
#include "scene/Scene.h"

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace trelm
{

/** The scene view: shows a trelm::Scene through a camera that turns about the vertical line
    through the room's middle (azimuth), tilts away from looking straight down (elevation) and
    scales the picture (zoom). Dragging with alt or the right button orbits the camera; everything
    else about drawing, objects and the mouse is the scene's.

    World coordinates: x to the right, y to the front, z up; the camera turns and tilts about
    (0, 0, 0.5). A world point is the row vector (x, y, z, 1) times viewMatrix; its first two
    columns give the view-plane position, which viewTransform turns into the view's pixels. */
class SceneEditor : public RefreshingComponent
    , public juce::Value::Listener
    , public Scene::Listener
{
public:
    enum ViewMode : int
    {
        Orbit = 0,
        Top = 1,
        Side = 2,
        Rear = 3
    };

    enum ColourIds
    {
        backgroundColourId = 0x9dc3460,
        frontPanelColourId = 0x9dc3461,
        floorTopColourId = 0x9dc3462,
        floorBottomColourId = 0x9dc3463,
        edgeColourId = 0x9dc3464,
        labelColourId = 0x9dc346b
    };

    using Matrix = std::array<float, 16>;

    SceneEditor();
    ~SceneEditor() override;

    /** Shows another scene, or none: the objects of the old one are deleted, the new one makes its
        own. */
    void setScene (Scene* newScene);
    Scene* getScene() const noexcept { return scene.get(); }

    /** Jumps the camera to the mode's angles; the matrix follows once the angle values have
        announced their change. */
    void setViewMode (ViewMode mode);
    ViewMode getViewMode() const noexcept { return viewMode; }

    /** A world point in the view's pixels. */
    juce::Point<float> projectPoint (float x, float y, float z) const noexcept;

    /** viewMatrix at row and column, both counted from 1. */
    float matrixAt (int row, int column) const noexcept { return viewMatrix[(size_t) ((row - 1) * 4 + column - 1)]; }

    /** The camera's angles, in degrees, that the current matrix was built from. */
    float getCachedAzimuth() const noexcept { return cachedAzimuth; }
    float getCachedElevation() const noexcept { return cachedElevation; }
    float getCachedZoom() const noexcept { return cachedZoom; }

    void refresh (bool force) override;
    void valueChanged (juce::Value& value) override;

    void sceneObjectsChanged (Scene&) override;
    void sceneLayoutChanged (Scene&) override;
    void sceneNeedsRepaint (Scene&) override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** The camera angles of a view mode (azimuth, elevation), in degrees. */
    static std::pair<float, float> anglesOf (ViewMode mode) noexcept;

    /** Told the new mode when setViewMode changed it and when an orbit drag leaves another mode. */
    std::function<void (ViewMode)> onViewModeChanged;

    // Limits of an orbit drag, degrees (lowest, highest).
    std::pair<float, float> azimuthRange{ -90.0f, 90.0f };
    std::pair<float, float> elevationRange{ 0.0f, 90.0f };

    // The scene's object components in the order the scene appended them; owned here and children
    // of this view.
    std::vector<std::unique_ptr<juce::Component>> objects;

    juce::Value azimuth;
    juce::Value elevation;
    juce::Value zoom{ juce::var (static_cast<double> (0.3f)) };

    juce::AffineTransform viewTransform;
    Matrix viewMatrix{ 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f };

private:
    void updateViewMatrix() noexcept;
    void deleteObjects();

    juce::WeakReference<Scene> scene;
    ViewMode viewMode = Orbit;
    float cachedAzimuth = 0.0f;
    float cachedElevation = 0.0f;
    float cachedZoom = 0.3f;
    juce::Point<float> lastMousePosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneEditor)
};

}  // namespace trelm
