/*
 * Registers as a mouse listener on one component and forwards six kinds of event to optional
 * callbacks, each through one helper that skips an unset callback. The weak reference lets the
 * destructor unregister only while the component still exists.
 */
#include "editor/MouseAttachment.h"

namespace trelm
{
namespace
{
void forward (const MouseAttachment::Callback& callback, const juce::MouseEvent& e)
{
    // Calling an empty std::function throws bad_function_call, so unset callbacks are skipped.
    if (callback)
        callback (e);
}
}  // namespace

MouseAttachment::MouseAttachment (juce::Component& componentToWatch)
    : component (&componentToWatch)
{
    componentToWatch.addMouseListener (this, false);
}

MouseAttachment::~MouseAttachment()
{
    if (auto* watched = component.get())
        watched->removeMouseListener (this);
}

void MouseAttachment::mouseMove (const juce::MouseEvent& e)
{
    forward (onMouseMove, e);
}

void MouseAttachment::mouseEnter (const juce::MouseEvent& e)
{
    forward (onMouseEnter, e);
}

void MouseAttachment::mouseExit (const juce::MouseEvent& e)
{
    forward (onMouseExit, e);
}

void MouseAttachment::mouseDown (const juce::MouseEvent& e)
{
    forward (onMouseDown, e);
}

void MouseAttachment::mouseDrag (const juce::MouseEvent& e)
{
    forward (onMouseDrag, e);
}

void MouseAttachment::mouseUp (const juce::MouseEvent& e)
{
    forward (onMouseUp, e);
}

}  // namespace trelm
