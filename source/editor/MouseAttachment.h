#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace trelm
{

/** Hands the mouse events of one component (not of its children) to callbacks, so that a
    component can react to the mouse without being subclassed. Double clicks, the wheel and pinch
    gestures are not passed on. */
class MouseAttachment : public juce::MouseListener
{
public:
    using Callback = std::function<void (const juce::MouseEvent&)>;

    explicit MouseAttachment (juce::Component& componentToWatch);
    ~MouseAttachment() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    Callback onMouseDown;
    Callback onMouseMove;
    Callback onMouseDrag;
    Callback onMouseUp;
    Callback onMouseEnter;
    Callback onMouseExit;

    // May outlive the component: it then reads empty.
    juce::WeakReference<juce::Component> component;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MouseAttachment)
};

}  // namespace trelm
