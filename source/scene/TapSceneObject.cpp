#include "scene/TapSceneObject.h"

#include "editor/TapColours.h"
#include "engine/Tap.h"
#include "scene/SceneEditor.h"
#include "scene/TapSelection.h"

#include <array>
#include <cmath>

namespace tap
{
namespace
{
constexpr float horizontalSightTolerance = 1.1920929e-7f;

struct Vector
{
    float x, y, z;
};

// Writes a value in the parameter's own units, limited to its range, and tells the host.
void write (juce::AudioParameterFloat* parameter, float value)
{
    if (parameter != nullptr && std::isfinite (value))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float valueOf (const juce::AudioParameterFloat* parameter) noexcept
{
    return parameter != nullptr ? parameter->get() : 0.0f;
}
}  // namespace

TapSceneObject::TapSceneObject (size_t tapIndex, Tap& shownTap, trelm::SceneEditor& view)
    : index (tapIndex)
    , tap (shownTap)
    , editor (view)
{
    for (auto* parameter : { tap.x, tap.y, tap.z })
        if (parameter != nullptr)
            parameter->addListener (this);
}

TapSceneObject::~TapSceneObject()
{
    for (auto* parameter : { tap.z, tap.y, tap.x })
        if (parameter != nullptr)
            parameter->removeListener (this);

    // A marker that goes between press and release (the editor closed or the markers made anew
    // mid-drag) still ends the gestures it began, so the host never sees one left open.
    endPositionGestures();
    cancelPendingUpdate();
}

void TapSceneObject::updateBounds()
{
    auto x = 0.0f, y = 0.0f, z = 0.0f;

    if (tap.x != nullptr && tap.y != nullptr && tap.z != nullptr)
    {
        x = tap.x->get();
        y = tap.y->get();
        z = tap.z->get();
    }

    const auto centre = editor.projectPoint (x, y, z);
    setBounds (static_cast<int> (centre.x) - size / 2, static_cast<int> (centre.y) - size / 2, size, size);
}

void TapSceneObject::parameterValueChanged (int, float)
{
    // May come on the audio thread: only post the placement to the message thread.
    triggerAsyncUpdate();
}

void TapSceneObject::parameterGestureChanged (int, bool) {}

void TapSceneObject::handleAsyncUpdate()
{
    updateBounds();
}

void TapSceneObject::beginPositionGestures()
{
    if (gesturesOpen)
        return;

    for (auto* parameter : { tap.x, tap.y, tap.z })
        if (parameter != nullptr)
            parameter->beginChangeGesture();

    gesturesOpen = true;
}

void TapSceneObject::endPositionGestures()
{
    if (! gesturesOpen)
        return;

    for (auto* parameter : { tap.x, tap.y, tap.z })
        if (parameter != nullptr)
            parameter->endChangeGesture();

    gesturesOpen = false;
}

void TapSceneObject::mouseDown (const juce::MouseEvent& e)
{
    toFront (false);

    if (auto* window = findParentComponentOfClass<TapSelection>())
        window->selectTap (static_cast<int> (index));

    dragAnchor = editor.getLocalPoint (e.eventComponent, e.position);
    beginPositionGestures();
}

void TapSceneObject::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
    {
        updateBounds();
        return;
    }

    const auto pointer = editor.getLocalPoint (e.eventComponent, e.position);
    const auto currentZ = valueOf (tap.z);

    if (e.mods.isShiftDown())
    {
        // Height only: the whole height of the view is the whole range; moving up raises the tap.
        // The pointer goes back to the anchor, so every step measures from it.
        const auto height = static_cast<float> (editor.getHeight());
        const auto newZ = height > 0.0f ? currentZ - (pointer.y - dragAnchor.y) / height : currentZ;

        write (tap.x, valueOf (tap.x));
        write (tap.y, valueOf (tap.y));
        write (tap.z, newZ);

        const juce::Point<int> anchor (static_cast<int> (dragAnchor.x), static_cast<int> (dragAnchor.y));

        if (movePointer)
            movePointer (editor.localPointToGlobal (anchor));

        return;
    }

    // The pointer in view-plane coordinates, and the line of sight through it in world
    // coordinates: P(w) = (u, v, w) times the transpose of the matrix's rotation, raised by the
    // room's middle height.
    const auto plane = pointer.transformedBy (editor.viewTransform.inverted());
    const auto at = [this] (int row, int column) { return editor.matrixAt (row, column); };
    const auto pointAtDepth = [&] (float w)
    {
        return Vector{ plane.x * at (1, 1) + plane.y * at (1, 2) + w * at (1, 3),
                       plane.x * at (2, 1) + plane.y * at (2, 2) + w * at (2, 3),
                       plane.x * at (3, 1) + plane.y * at (3, 2) + w * at (3, 3) + 0.5f };
    };

    const auto p0 = pointAtDepth (0.0f);
    const auto p1 = pointAtDepth (1.0f);
    const Vector sight{ p1.x - p0.x, p1.y - p0.y, p1.z - p0.z };
    Vector target = p0;

    // A horizontal line of sight (the side and rear views) takes the point on the room's central
    // vertical plane; otherwise the point on the tap's horizontal plane.
    if (std::abs (sight.z) >= horizontalSightTolerance)
    {
        const auto t = (currentZ - p0.z) / sight.z;
        target = { p0.x + t * sight.x, p0.y + t * sight.y, p0.z + t * sight.z };
    }

    write (tap.x, target.x);
    write (tap.y, target.y);
    write (tap.z, target.z);

    dragAnchor = pointer;
    updateBounds();
}

void TapSceneObject::mouseUp (const juce::MouseEvent&)
{
    endPositionGestures();
}

void TapSceneObject::mouseDoubleClick (const juce::MouseEvent&)
{
    if (tap.active == nullptr)
        return;

    const auto wasOn = tap.active->get();
    tap.active->beginChangeGesture();
    tap.active->setValueNotifyingHost (wasOn ? 0.0f : 1.0f);
    tap.active->endChangeGesture();
}

bool TapSceneObject::isTapOn() const
{
    return tap.isOn();
}

float TapSceneObject::ringOpacity (float level) noexcept
{
    const auto opacity = level > 0.0f ? (juce::jmax (20.0f * std::log10 (level), -100.0f) + 100.0f) / 100.0f : 0.0f;
    return juce::jlimit (0.0f, 1.0f, opacity);
}

juce::uint8 TapSceneObject::ringAlphaNow() const
{
    return juce::Colours::black.withAlpha (ringOpacity (tap.level.load (std::memory_order_relaxed))).getAlpha();
}

bool TapSceneObject::repaintIfChanged()
{
    if (paintedRingAlpha == ringAlphaNow() && paintedOn == isTapOn())
        return false;

    repaint();
    return true;
}

void TapSceneObject::paint (juce::Graphics& g)
{
    paintedOn = isTapOn();
    paintedRingAlpha = ringAlphaNow();

    const auto colour = paintedOn ? tap.colour : offColour (tap.colour);
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    g.setColour (colour.withAlpha (static_cast<juce::uint8> (paintedRingAlpha)));
    g.fillEllipse (0.0f, 0.0f, width, height);

    g.setColour (colour);
    g.fillEllipse (5.0f, 5.0f, juce::jmax (0.0f, width - 10.0f), juce::jmax (0.0f, height - 10.0f));

    g.setColour (textColourOn (colour));
    g.drawFittedText (tap.name, 3, 3, juce::jmax (0, getWidth() - 6), juce::jmax (0, getHeight() - 6),
                      juce::Justification::centred, 1);
}

}  // namespace tap
