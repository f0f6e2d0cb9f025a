#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace trelm
{
class SceneEditor;

/** A three-dimensional scene that scene views show. The scene puts its objects into a view as
    child components and places them for the view's camera, draws what lies under and over them
    and answers mouse activity on the view's background; it tells the views that show it when its
    objects, their placement or its picture change. Views hold it through a weak reference. */
class Scene
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void sceneObjectsChanged (Scene&) {}
        virtual void sceneLayoutChanged (Scene&) {}
        virtual void sceneNeedsRepaint (Scene&) {}
    };

    Scene() = default;
    virtual ~Scene();

    /** Makes the object components, adds them to the view as children and appends them to its
        objects, which own them from then on. */
    virtual void createObjects (SceneEditor& view);

    /** Places every object component for the view's camera and size. */
    virtual void layoutObjects (SceneEditor& view);

    virtual void paintBackground (SceneEditor& view, juce::Graphics& g) = 0;
    virtual void paint (SceneEditor& view, juce::Graphics& g) = 0;
    virtual void paintOverChildren (SceneEditor& view, juce::Graphics& g);

    virtual void mouseDown (SceneEditor& view, const juce::MouseEvent& e) = 0;
    virtual void mouseUp (SceneEditor& view, const juce::MouseEvent& e) = 0;
    virtual void mouseDrag (SceneEditor& view, const juce::MouseEvent& e) = 0;

    /** The cursor over the view's background. */
    virtual juce::MouseCursor getMouseCursor() = 0;

    juce::ListenerList<Listener> listeners;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (Scene)
    JUCE_DECLARE_NON_COPYABLE (Scene)
};

}  // namespace trelm
