#pragma once

#include "engine/TapDelayProcessor.h"
#include "scene/SceneEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tap
{

/** The plug-in window: a header band with the product logo, and under it the room with its tap
    markers and the view buttons "Top", "Side", "Rear" and "Orbit", beside a column for the taps'
    controls. It owns tap selection and, once per display frame, brings the room up to date with
    the audio. */
class TapDelayEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int defaultWidth = 960;
    static constexpr int defaultHeight = 650;
    static constexpr int headerHeight = 48;
    static constexpr int columnWidth = 400;

    explicit TapDelayEditor (TapDelayProcessor& owner);
    ~TapDelayEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Selects the tap (0 for A to 15 for P) everywhere it is shown; other indices are ignored. */
    void selectTap (int index);

    /** Lights the view button of the mode alone. */
    void updateViewButtons (trelm::SceneEditor::ViewMode mode);

    /** What the editor does once per display frame: the markers, which draw their taps' levels,
        follow the audio. */
    void handleDisplayFrame();

    /** The logo from its image data, recoloured for the header; null for data that is not an
        image. */
    static std::unique_ptr<juce::Drawable> createLogo (const char* data, int size);

    trelm::SceneEditor& getSceneEditor() noexcept { return sceneEditor; }
    juce::TextButton& getViewButton (trelm::SceneEditor::ViewMode mode) noexcept;
    const juce::Drawable* getLogo() const noexcept { return logo.get(); }

private:
    TapDelayProcessor& tapProcessor;
    trelm::SceneEditor sceneEditor;
    juce::TextButton topButton;
    juce::TextButton sideButton;
    juce::TextButton rearButton;
    juce::TextButton orbitButton;
    std::unique_ptr<juce::Drawable> logo;
    juce::VBlankAttachment blankAttachment{ this, [this] { handleDisplayFrame(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapDelayEditor)
};

}  // namespace tap
