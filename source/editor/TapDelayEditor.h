#pragma once

#include "editor/ButtonReleaseWatch.h"
#include "editor/PresetComponent.h"
#include "editor/TapDetails.h"
#include "editor/TapList.h"
#include "editor/meters/MetersComponent.h"
#include "engine/TapDelayProcessor.h"
#include "scene/SceneEditor.h"
#include "scene/TapSelection.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace tap
{

/** The plug-in window: a header band with the product logo and the preset bar; under it the room with its tap
    markers, the view buttons "Top", "Side", "Rear" and "Orbit" over its upper edge and the output
    meters over its bottom-right corner; beside it a column with the list of the sixteen taps and
    the selected tap's send strips. It owns tap selection and, once per display frame, hands the
    output levels to the meters and brings the room up to date with the audio. */
class TapDelayEditor : public juce::AudioProcessorEditor
    , public TapSelection
{
public:
    static constexpr int defaultWidth = 960;
    static constexpr int defaultHeight = 650;
    static constexpr int headerHeight = 48;
    static constexpr int columnWidth = 400;
    static constexpr int detailsHeight = 240;
    static constexpr int rowHeight = 40;

    explicit TapDelayEditor (TapDelayProcessor& owner);
    ~TapDelayEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Selects the tap (0 for A to 15 for P) in the list, the details and the room; other indices
        are ignored. */
    void selectTap (int index) override;

    /** Lights the view button of the mode alone. */
    void updateViewButtons (trelm::SceneEditor::ViewMode mode);

    /** What the editor does once per display frame: takes the output peaks since the last frame
        and hands them to the meters (made anew when the output channels changed), and repaints the
        room, whose markers draw their taps' levels. */
    void handleDisplayFrame();

    /** The logo from its image data, recoloured for the header; null for data that is not an
        image. */
    static std::unique_ptr<juce::Drawable> createLogo (const char* data, int size);

    TapDelayProcessor& getProcessor() noexcept { return tapProcessor; }
    trelm::SceneEditor& getSceneEditor() noexcept { return sceneEditor; }
    TapList& getTapList() noexcept { return tapList; }
    TapDetails& getTapDetails() noexcept { return tapDetails; }
    meters::MetersComponent& getMeters() noexcept { return meters; }
    trelm::PresetComponent& getPresetBar() noexcept { return presetComponent; }
    juce::TextButton& getViewButton (trelm::SceneEditor::ViewMode mode) noexcept;
    const juce::Drawable* getLogo() const noexcept { return logo.get(); }

private:
    TapDelayProcessor& tapProcessor;
    trelm::SceneEditor sceneEditor;
    TapList tapList{ *this };
    TapDetails tapDetails{ tapProcessor };
    meters::MetersComponent meters;
    trelm::PresetComponent presetComponent{ &tapProcessor.presetManager };
    juce::TextButton topButton;
    juce::TextButton sideButton;
    juce::TextButton rearButton;
    juce::TextButton orbitButton;
    std::unique_ptr<juce::Drawable> logo;

    // The channels the meters show, and the levels of one frame.
    juce::AudioChannelSet meteredChannels;
    std::array<float, TapDelayProcessor::numLevelSlots> frameLevels{};

    juce::VBlankAttachment blankAttachment{ this, [this] { handleDisplayFrame(); } };

    // A host may hide or close the window while a button is down, keeping its release from us.
    trelm::ButtonReleaseWatch releaseWatch{ *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapDelayEditor)
};

}  // namespace tap
