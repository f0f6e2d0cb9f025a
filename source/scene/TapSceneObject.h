#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace trelm
{
class SceneEditor;
}

namespace tap
{
struct Tap;

/** One tap's marker in the room: a 30 px disc in the tap's colour, centred on the tap's projected
    position, with the tap's level as the opacity of its ring and its letter in the middle. A press
    selects the tap, a drag moves it on its horizontal plane (with shift, only up and down), a
    double click switches it on or off. It follows the tap's position whichever thread changes
    it. */
class TapSceneObject : public juce::Component
    , public juce::AudioProcessorParameter::Listener
    , public juce::AsyncUpdater
{
public:
    static constexpr int size = 30;

    TapSceneObject (size_t tapIndex, Tap& shownTap, trelm::SceneEditor& view);
    ~TapSceneObject() override;

    /** Centres the marker on the tap's projected position. */
    void updateBounds();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void handleAsyncUpdate() override;

    /** The opacity of the ring for a tap level (linear, 1 = full scale): -100 dB and below is
        clear, 0 dB and above opaque. */
    static float ringOpacity (float level) noexcept;

    /** Repaints the marker when what it shows of its tap (the ring's opacity for the tap's level,
        on or off) differs from what it last painted. Returns whether it asked for a repaint. */
    bool repaintIfChanged();

    /** Whether a press has begun the position gestures that a release has not yet ended. */
    bool hasOpenGestures() const noexcept { return gesturesOpen; }

    const size_t index;
    Tap& tap;
    trelm::SceneEditor& editor;
    juce::Point<float> dragAnchor;

    /** Puts the pointer at a screen position; a shift drag holds the pointer on its anchor with
        it. Replaceable, so that a drag can run where the pointer cannot be moved. */
    std::function<void (juce::Point<int>)> movePointer = [] (juce::Point<int> position)
    { juce::Desktop::setMousePosition (position); };

private:
    bool isTapOn() const;
    juce::uint8 ringAlphaNow() const;
    void beginPositionGestures();
    void endPositionGestures();

    bool gesturesOpen = false;

    // What the last painting showed.
    int paintedRingAlpha = -1;
    bool paintedOn = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapSceneObject)
};

}  // namespace tap
