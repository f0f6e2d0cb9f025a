#pragma once

#include "scene/Scene.h"

namespace tap
{
class TapDelayProcessor;

/** The room in which the sixteen taps sit: x from -1 (left) to 1 (right), y from -1 (rear) to 1
    (front), z from 0 (floor) to 1 (ceiling). It makes one marker per tap in each view that shows
    it, draws the floor, a panel on the front wall, the room's edges and two labels that tell which
    side of the room lies left and right, and has the markers made anew on a click on the room.
    It belongs to the processor, so it outlives every editor. */
class TapScene : public trelm::Scene
{
public:
    /** The texts of the left and right side labels. */
    struct SideLabels
    {
        const char* left;
        const char* right;
    };

    explicit TapScene (TapDelayProcessor& owner);
    ~TapScene() override;

    void createObjects (trelm::SceneEditor& view) override;
    void layoutObjects (trelm::SceneEditor& view) override;
    void paintBackground (trelm::SceneEditor& view, juce::Graphics& g) override;
    void paint (trelm::SceneEditor& view, juce::Graphics& g) override;
    void mouseDown (trelm::SceneEditor& view, const juce::MouseEvent& e) override;
    void mouseUp (trelm::SceneEditor& view, const juce::MouseEvent& e) override;
    void mouseDrag (trelm::SceneEditor& view, const juce::MouseEvent& e) override;
    juce::MouseCursor getMouseCursor() override;

    /** Which side of the room a camera turned by the azimuth (degrees) sees on its left and right. */
    static SideLabels sideLabelsFor (float azimuth) noexcept;

    /** The strips the side labels are drawn in, in the view's own pixels. */
    static juce::Rectangle<float> leftLabelStrip (const juce::Component& view) noexcept;
    static juce::Rectangle<float> rightLabelStrip (const juce::Component& view) noexcept;

    TapDelayProcessor& processor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapScene)
};

}  // namespace tap
