/*
 * Shows a Scene through a camera set by the azimuth, elevation and zoom Values. refresh copies
 * changed angles into the cached ones, rebuilds viewMatrix and has the scene lay its objects out
 * again; resized turns zoom and view size into viewTransform, and projectPoint applies the matrix
 * then that transform. Drags with alt or the right button orbit by writing the angle Values; other
 * mouse events and all drawing go to the scene, held through a weak reference, whose notifications
 * make the view recreate the objects, place them again or repaint.
 */
#include "scene/SceneEditor.h"

#include <cmath>

namespace trelm
{
namespace
{
// Degrees to radians (pi / 180): 90 degrees becomes about 1.5708.
constexpr float radiansPerDegree = 0.017453292f;

bool isViewMode (int mode) noexcept
{
    // Preset angles are applied only for a mode in this range; an int cast to ViewMode outside it
    // changes the mode alone.
    return mode >= SceneEditor::Orbit && mode <= SceneEditor::Rear;
}
}  // namespace

SceneEditor::SceneEditor()
{
    azimuth.addListener (this);
    elevation.addListener (this);

    setColourIfUnset (backgroundColourId, juce::Colour (0xff000000));
    setColourIfUnset (frontPanelColourId, juce::Colour (0x99c0c0c0));
    setColourIfUnset (edgeColourId, juce::Colour (0xffc0c0c0));
    setColourIfUnset (floorBottomColourId, juce::Colour (0xff2f4f4f));
    setColourIfUnset (floorTopColourId, juce::Colour (0xff000000));
    setColourIfUnset (labelColourId, juce::Colour (0xffc0c0c0));
}

SceneEditor::~SceneEditor()
{
    // The weak reference is null once the scene has been destroyed.
    if (auto* current = scene.get())
        current->listeners.remove (this);
}

std::pair<float, float> SceneEditor::anglesOf (ViewMode mode) noexcept
{
    // Elevation 0 looks straight down, so Top is {0, 0}; at elevation 90 the view is level.
    switch (mode)
    {
        case Orbit: return { 19.0f, 63.0f };
        case Top: return { 0.0f, 0.0f };
        case Side: return { -90.0f, 90.0f };
        case Rear: return { 0.0f, 90.0f };
    }

    return { 0.0f, 0.0f };
}

void SceneEditor::setScene (Scene* newScene)
{
    // The view leaves the old scene before switching, deletes its objects before the new scene
    // adds its own, and listens only after createObjects.
    if (auto* current = scene.get())
        current->listeners.remove (this);

    scene = newScene;
    deleteObjects();

    if (auto* shown = scene.get())
    {
        shown->createObjects (*this);
        shown->listeners.add (this);
    }

    repaint();
}

void SceneEditor::setViewMode (ViewMode mode)
{
    if (mode == viewMode)
        return;

    viewMode = mode;

    if (isViewMode (mode))
    {
        const auto [newAzimuth, newElevation] = anglesOf (mode);
        azimuth.setValue (static_cast<double> (newAzimuth));
        elevation.setValue (static_cast<double> (newElevation));
    }

    if (onViewModeChanged)
        onViewModeChanged (mode);

    repaint();
}

juce::Point<float> SceneEditor::projectPoint (float x, float y, float z) const noexcept
{
    const auto& m = viewMatrix;
    // At both angles 0, planeX = x and planeY = y; in a 400 by 300 view at zoom 0.3 (scale 90),
    // (0.2, 0.4, z) lands at (218, 114) for any z.
    const auto planeX = x * m[0] + y * m[4] + z * m[8] + m[12];
    const auto planeY = x * m[1] + y * m[5] + z * m[9] + m[13];
    return juce::Point<float> (planeX, planeY).transformedBy (viewTransform);
}

void SceneEditor::updateViewMatrix() noexcept
{
    // At azimuth 0 and elevation 90 (Rear), planeX = x and planeY = z - 0.5, so height 0.5 sits on
    // the view's middle line.
    const auto a = cachedAzimuth * radiansPerDegree;
    const auto e = cachedElevation * radiansPerDegree;
    const auto ca = std::cos (a), sa = std::sin (a), ce = std::cos (e), se = std::sin (e);

    // Turn about the vertical axis by the azimuth, then tilt about the screen's horizontal axis by
    // the elevation, with the room's middle height as the centre.
    viewMatrix = { ca,   sa * ce,         sa * se,        0.0f,  //
                   -sa,  ca * ce,         ca * se,        0.0f,  //
                   0.0f, se,              -ce,            0.0f,  //
                   0.0f, -0.5f * se,      0.5f * ce,      0.0f };
}

void SceneEditor::deleteObjects()
{
    objects.clear();
}

void SceneEditor::refresh (bool)
{
    auto anglesChanged = false;

    // approximatelyEqual keeps tiny changes from rebuilding the matrix and re-laying the objects.
    if (const auto value = static_cast<float> (azimuth.getValue()); ! juce::approximatelyEqual (value, cachedAzimuth))
    {
        cachedAzimuth = value;
        anglesChanged = true;
    }

    if (const auto value = static_cast<float> (elevation.getValue());
        ! juce::approximatelyEqual (value, cachedElevation))
    {
        cachedElevation = value;
        anglesChanged = true;
    }

    if (anglesChanged)
    {
        updateViewMatrix();

        if (auto* shown = scene.get())
            shown->layoutObjects (*this);
    }

    if (const auto value = static_cast<float> (zoom.getValue()); ! juce::approximatelyEqual (value, cachedZoom))
    {
        // The cache is updated before resized, whose own refresh then finds zoom unchanged and
        // does not call resized again.
        cachedZoom = value;
        resized();
    }

    repaint();
}

void SceneEditor::valueChanged (juce::Value&)
{
    // Built from the cached angles; refresh then takes the new values and rebuilds it if they
    // differ.
    updateViewMatrix();
    refresh (true);
}

void SceneEditor::sceneObjectsChanged (Scene&)
{
    deleteObjects();

    if (auto* shown = scene.get())
        shown->createObjects (*this);
}

void SceneEditor::sceneLayoutChanged (Scene&)
{
    if (auto* shown = scene.get())
        shown->layoutObjects (*this);
}

void SceneEditor::sceneNeedsRepaint (Scene&)
{
    repaint();
}

void SceneEditor::mouseMove (const juce::MouseEvent& e)
{
    // Orbit mode or a held alt shows the move cursor; otherwise the scene chooses it.
    if (viewMode == Orbit || e.mods.isAltDown())
        setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
    else if (auto* shown = scene.get())
        setMouseCursor (shown->getMouseCursor());
    else
        setMouseCursor (juce::MouseCursor());
}

void SceneEditor::mouseDown (const juce::MouseEvent& e)
{
    // Stored for orbit presses too, so the first drag step measures from the press point.
    lastMousePosition = e.position;

    // Alt or the right button begins an orbit; the scene sees only plain presses.
    if (e.mods.isAltDown() || e.mods.isRightButtonDown())
        return;

    if (auto* shown = scene.get())
        shown->mouseDown (*this, e);
}

void SceneEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isAltDown() || e.mods.isRightButtonDown())
    {
        // A drag across the whole width turns the camera once around; dragging down looks more
        // from above. Steps add to the cached angles, which follow the values once their change
        // is announced.
        const auto width = static_cast<float> (getWidth());
        const auto height = static_cast<float> (getHeight());
        // In a 400 by 300 view, 100 pixels right adds 90 degrees of azimuth and 30 pixels down
        // subtracts 36 of elevation, before clamping.
        const auto dx = width > 0.0f ? (e.position.x - lastMousePosition.x) / width : 0.0f;
        const auto dy = height > 0.0f ? (e.position.y - lastMousePosition.y) / height : 0.0f;

        const auto newAzimuth = juce::jlimit (azimuthRange.first, azimuthRange.second, dx * 360.0f + cachedAzimuth);
        const auto newElevation =
            juce::jlimit (elevationRange.first, elevationRange.second, dy * -360.0f + cachedElevation);
        azimuth.setValue (static_cast<double> (newAzimuth));
        elevation.setValue (static_cast<double> (newElevation));

        if (viewMode != Orbit)
        {
            // Set directly, not through setViewMode, so preset angles do not override the drag.
            viewMode = Orbit;

            if (onViewModeChanged)
                onViewModeChanged (Orbit);
        }
    }
    else if (auto* shown = scene.get())
    {
        shown->mouseDrag (*this, e);
    }

    lastMousePosition = e.position;
}

void SceneEditor::mouseUp (const juce::MouseEvent& e)
{
    if (auto* shown = scene.get())
        shown->mouseUp (*this, e);
}

void SceneEditor::paint (juce::Graphics& g)
{
    clearRefreshRequest();

    // A transparent background skips the fill.
    if (const auto background = findColour (backgroundColourId); ! background.isTransparent())
        g.fillAll (background);

    if (auto* shown = scene.get())
    {
        shown->paintBackground (*this, g);
        shown->paint (*this, g);
    }
}

void SceneEditor::paintOverChildren (juce::Graphics& g)
{
    if (auto* shown = scene.get())
        shown->paintOverChildren (*this, g);
}

void SceneEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto scale = static_cast<float> (juce::jmin (width, height)) * static_cast<float> (zoom.getValue());
    // Plane y grows upward and plane (0, 0) sits at the middle; width / 2 is integer division, so
    // 401 gives 200.
    viewTransform = juce::AffineTransform (scale, 0.0f, static_cast<float> (width / 2), 0.0f, -scale,
                                           static_cast<float> (height / 2));

    if (auto* shown = scene.get())
        shown->layoutObjects (*this);

    refresh (true);
}

}  // namespace trelm
