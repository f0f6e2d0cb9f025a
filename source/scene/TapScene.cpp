/*
 * Draws a box-shaped room behind a scene view and puts one draggable marker per processor tap into
 * that view. Every corner goes through the view's projectPoint, so the floor, the front panel and
 * the edges follow the view's current projection. paint adds two side labels chosen from the
 * view's azimuth. createObjects must run before layoutObjects, which only re-centres markers
 * already in the view's objects list, and a press on the room only tells the listeners.
 */
#include "scene/TapScene.h"

#include "engine/TapDelayProcessor.h"
#include "scene/SceneEditor.h"
#include "scene/TapSceneObject.h"

#include <array>
#include <cmath>

namespace tap
{
namespace
{
struct Corner
{
    float x, y, z;
};

// The floor at z 0, listed in order around its edge so that the traced path is a quadrilateral and
// not a crossed shape.
constexpr std::array<Corner, 4> floorCorners{ { { -1.0f, 1.0f, 0.0f },
                                                { 1.0f, 1.0f, 0.0f },
                                                { 1.0f, -1.0f, 0.0f },
                                                { -1.0f, -1.0f, 0.0f } } };

constexpr std::array<Corner, 4> frontPanelCorners{ { { -0.85f, 1.0f, 0.2775f },
                                                     { 0.85f, 1.0f, 0.2775f },
                                                     { 0.85f, 1.0f, 0.85f },
                                                     { -0.85f, 1.0f, 0.85f } } };

// The room's twelve edges: the floor's, the ceiling's, then the four verticals.
constexpr std::array<std::array<Corner, 2>, 12> roomEdges{ {
    { { { -1.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } } },
    { { { 1.0f, 1.0f, 0.0f }, { 1.0f, -1.0f, 0.0f } } },
    { { { 1.0f, -1.0f, 0.0f }, { -1.0f, -1.0f, 0.0f } } },
    { { { -1.0f, -1.0f, 0.0f }, { -1.0f, 1.0f, 0.0f } } },
    { { { -1.0f, 1.0f, 1.0f }, { 1.0f, 1.0f, 1.0f } } },
    { { { 1.0f, 1.0f, 1.0f }, { 1.0f, -1.0f, 1.0f } } },
    { { { 1.0f, -1.0f, 1.0f }, { -1.0f, -1.0f, 1.0f } } },
    { { { -1.0f, -1.0f, 1.0f }, { -1.0f, 1.0f, 1.0f } } },
    { { { -1.0f, 1.0f, 0.0f }, { -1.0f, 1.0f, 1.0f } } },
    { { { 1.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 1.0f } } },
    { { { 1.0f, -1.0f, 0.0f }, { 1.0f, -1.0f, 1.0f } } },
    { { { -1.0f, -1.0f, 0.0f }, { -1.0f, -1.0f, 1.0f } } },
} };

// Room points reach the screen only through this call. The markers use the same projectPoint, so
// they line up with the room.
juce::Point<float> project (const trelm::SceneEditor& view, const Corner& corner) noexcept
{
    return view.projectPoint (corner.x, corner.y, corner.z);
}

// The outline through the projected corners and back to the first, left open.
juce::Path outline (const trelm::SceneEditor& view, const std::array<Corner, 4>& corners)
{
    juce::Path path;
    path.startNewSubPath (project (view, corners[0]));

    for (size_t i = 1; i < corners.size(); ++i)
        path.lineTo (project (view, corners[i]));

    // Returning to the first corner makes the stroke draw all four sides, and the fill treats the
    // open path as closed.
    path.lineTo (project (view, corners[0]));
    return path;
}

void fillAndStroke (juce::Graphics& g, const juce::Path& path)
{
    g.fillPath (path);
    g.strokePath (path, juce::PathStrokeType (2.0f));
}
}  // namespace

TapScene::TapScene (TapDelayProcessor& owner)
    : processor (owner)
{
}

TapScene::~TapScene() = default;

void TapScene::createObjects (trelm::SceneEditor& view)
{
    for (size_t i = 0; i < processor.taps.size(); ++i)
    {
        auto marker = std::make_unique<TapSceneObject> (i, processor.taps[i], view);
        marker->updateBounds();
        marker->setVisible (true);
        view.addChildComponent (*marker);
        // The objects list owns the marker through its unique_ptr, while the view's child list
        // holds only a reference to it.
        view.objects.push_back (std::move (marker));
    }

    // Bringing the children to the front from the last to the first reverses their stacking, so
    // that tap A's marker lies on top.
    const juce::Array<juce::Component*> children (view.getChildren());

    // The children are copied first because toFront reorders the live list. With children A, B and
    // C, bringing C, then B, then A to the front leaves A topmost.
    for (auto i = children.size(); --i >= 0;)
        children[i]->toFront (false);
}

void TapScene::layoutObjects (trelm::SceneEditor& view)
{
    for (auto& object : view.objects)
        if (auto* marker = dynamic_cast<TapSceneObject*> (object.get()))
            marker->updateBounds();
}

void TapScene::paintBackground (trelm::SceneEditor& view, juce::Graphics& g)
{
    {
        // The floor is shaded by screen height, not by depth: the top colour at the view's top
        // edge, the bottom colour from 500 px down.
        juce::Graphics::ScopedSaveState floorState (g);
        g.setGradientFill (juce::ColourGradient (view.findColour (trelm::SceneEditor::floorBottomColourId), 0.0f, 500.0f,
                                                 view.findColour (trelm::SceneEditor::floorTopColourId), 0.0f, 0.0f,
                                                 false));
        fillAndStroke (g, outline (view, floorCorners));
    }

    // Drawn after the floor, so the panel covers the floor where they overlap.
    g.setColour (view.findColour (trelm::SceneEditor::frontPanelColourId));
    fillAndStroke (g, outline (view, frontPanelCorners));

    g.setColour (view.findColour (trelm::SceneEditor::edgeColourId));

    for (const auto& edge : roomEdges)
        g.drawLine (juce::Line<float> (project (view, edge[0]), project (view, edge[1])), 2.0f);
}

// Azimuth 10 gives Left and Right, -40 gives Rear and Front, and 90 gives Front and Rear. Exactly
// ±25 is not below 25, so it already counts as turned.
TapScene::SideLabels TapScene::sideLabelsFor (float azimuth) noexcept
{
    if (std::abs (azimuth) < 25.0f)
        return { "Left", "Right" };

    if (azimuth < 0.0f)
        return { "Rear", "Front" };

    return { "Front", "Rear" };
}

// For a view at (0, 0) sized 800 by 400 the strip is at x 100, y 30, 100 wide and 340 high. Views
// under 60 px high get height 0.
juce::Rectangle<float> TapScene::leftLabelStrip (const juce::Component& view) noexcept
{
    // The left strip is offset by the view's position in its parent; the right one is not.
    return { static_cast<float> (view.getX() + 100), static_cast<float> (view.getY() + 30), 100.0f,
             static_cast<float> (juce::jmax (0, view.getHeight() - 60)) };
}

juce::Rectangle<float> TapScene::rightLabelStrip (const juce::Component& view) noexcept
{
    // A width of 800 puts the strip at x 600. For a width of 50, jmax gives 0, so the strip starts
    // at -100.
    return { static_cast<float> (juce::jmax (0, view.getWidth() - 100) - 100), static_cast<float> (view.getY() + 30),
             100.0f, static_cast<float> (juce::jmax (0, view.getHeight() - 60)) };
}

void TapScene::paint (trelm::SceneEditor& view, juce::Graphics& g)
{
    g.setColour (view.findColour (trelm::SceneEditor::labelColourId));

    const auto labels = sideLabelsFor (static_cast<float> (view.azimuth.getValue()));
    // The final true lets a text too long for its 100 px strip end in an ellipsis.
    g.drawText (labels.left, leftLabelStrip (view), juce::Justification::topLeft, true);
    g.drawText (labels.right, rightLabelStrip (view), juce::Justification::topRight, true);
}

void TapScene::mouseDown (trelm::SceneEditor&, const juce::MouseEvent&)
{
    // Every view that shows the room makes its markers anew: placed afresh, tap A on top.
    listeners.call ([this] (Listener& l) { l.sceneObjectsChanged (*this); });
}

// Releases and drags on the room change nothing.
void TapScene::mouseUp (trelm::SceneEditor&, const juce::MouseEvent&) {}

void TapScene::mouseDrag (trelm::SceneEditor&, const juce::MouseEvent&) {}

juce::MouseCursor TapScene::getMouseCursor()
{
    return {};
}

}  // namespace tap
