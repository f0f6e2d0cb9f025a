#include "editor/TapDelayEditor.h"

#include "editor/EmbeddedResourceLookup.h"
#include "scene/TapSceneObject.h"

#include <array>
#include <tuple>

namespace tap
{
namespace
{
const juce::Colour headerColour = juce::Colours::darkgrey;

// The meters: ticks at these levels, green up to -18 dB, turning amber towards -3 dB and red at
// full scale.
meters::Options meterOptions()
{
    meters::Options options;
    options.refreshRateHz = 30.0f;
    options.tickMarksDb = { -50.0f, -25.0f, -12.0f, -6.0f, 0.0f };
    options.ignoreDoubleClick = false;
    options.autoCompactMode = false;
    return options;
}

std::vector<meters::SegmentOptions> meterSegments()
{
    const auto green = juce::Colours::darkgreen;
    const juce::Colour amber (0xffffc000);
    return { { { -60.0f, -18.0f }, { 0.0f, 0.5f }, green, green },
             { { -18.0f, -3.0f }, { 0.5f, 0.9f }, green, amber },
             { { -3.0f, 0.0f }, { 0.9f, 1.0f }, amber, juce::Colours::red } };
}
}  // namespace

TapDelayEditor::TapDelayEditor (TapDelayProcessor& owner)
    : juce::AudioProcessorEditor (owner)
    , tapProcessor (owner)
{
    logo = createLogo (EmbeddedResources::QuillopLogo_svg, EmbeddedResources::QuillopLogo_svgSize);

    sceneEditor.setScene (&tapProcessor.scene);
    addAndMakeVisible (sceneEditor);
    addAndMakeVisible (presetComponent);

    tapList.setRowHeight (rowHeight);
    addAndMakeVisible (tapList);
    addAndMakeVisible (tapDetails);

    meters.setOptions (meterOptions());
    meters.setMeterSegments (meterSegments());
    addAndMakeVisible (meters);

    tapList.onTapSelected = [this] (int index) { selectTap (index); };

    const std::array<std::tuple<juce::TextButton*, const char*, trelm::SceneEditor::ViewMode>, 4> viewButtons{ {
        { &topButton, "Top", trelm::SceneEditor::Top },
        { &rearButton, "Rear", trelm::SceneEditor::Rear },
        { &sideButton, "Side", trelm::SceneEditor::Side },
        { &orbitButton, "Orbit", trelm::SceneEditor::Orbit },
    } };

    for (auto [button, text, mode] : viewButtons)
    {
        button->setClickingTogglesState (true);
        // The lit button of the current view stands out in the room's silver.
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colours::silver);
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        button->setButtonText (text);
        button->onClick = [this, mode = mode] { sceneEditor.setViewMode (mode); };
        addAndMakeVisible (*button);
    }

    sceneEditor.onViewModeChanged = [this] (trelm::SceneEditor::ViewMode mode) { updateViewButtons (mode); };

    // The camera starts looking straight down; the posted click makes it the top view and lights
    // its button once the message loop runs.
    topButton.triggerClick();

    setResizable (true, true);
    setSize (defaultWidth, defaultHeight);
    selectTap (0);
}

TapDelayEditor::~TapDelayEditor() = default;

std::unique_ptr<juce::Drawable> TapDelayEditor::createLogo (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};

    // The logo is drawn silver on the header: its black parts are recoloured.
    auto drawable = juce::Drawable::createFromImageData (data, static_cast<size_t> (size));

    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::black, juce::Colours::silver);

    return drawable;
}

juce::TextButton& TapDelayEditor::getViewButton (trelm::SceneEditor::ViewMode mode) noexcept
{
    switch (mode)
    {
        case trelm::SceneEditor::Top: return topButton;
        case trelm::SceneEditor::Side: return sideButton;
        case trelm::SceneEditor::Rear: return rearButton;
        case trelm::SceneEditor::Orbit: break;
    }

    return orbitButton;
}

void TapDelayEditor::selectTap (int index)
{
    if (index < 0 || index >= TapDelayProcessor::numTaps)
        return;

    tapList.selectRow (index);
    tapDetails.setTap (static_cast<std::uint64_t> (index));

    // The selected tap's marker is drawn over the others.
    if (static_cast<size_t> (index) < sceneEditor.objects.size())
        sceneEditor.objects[static_cast<size_t> (index)]->toFront (false);
}

void TapDelayEditor::updateViewButtons (trelm::SceneEditor::ViewMode mode)
{
    topButton.setToggleState (mode == trelm::SceneEditor::Top, juce::dontSendNotification);
    sideButton.setToggleState (mode == trelm::SceneEditor::Side, juce::dontSendNotification);
    rearButton.setToggleState (mode == trelm::SceneEditor::Rear, juce::dontSendNotification);
    orbitButton.setToggleState (mode == trelm::SceneEditor::Orbit, juce::dontSendNotification);
}

void TapDelayEditor::handleDisplayFrame()
{
    // Each slot holds the largest peak since the last frame: taking it leaves 0 for the audio
    // thread to raise again, so no peak is counted twice or lost.
    for (size_t i = 0; i < frameLevels.size(); ++i)
        frameLevels[i] = tapProcessor.outputLevels[i].exchange (0.0f);

    // Meters for the output channels once they are known, and anew when they change.
    const auto channels = tapProcessor.getPreparedOutputChannels();

    if (channels.size() > 0 && channels != meteredChannels)
    {
        meteredChannels = channels;
        meters.setChannelFormat (channels);
        meters.deleteMeters();
        meters.createMeters (channels, {});
        meters.setChannelNames ({});
        meters.resized();
        resized();
    }

    const auto metered = juce::jmin (static_cast<int> (frameLevels.size()), meters.getNumChannels());

    for (int i = 0; i < metered; ++i)
        meters.setInputLevel (i, frameLevels[static_cast<size_t> (i)]);

    if (meters.isShowing() && meters.getNumChannels() > 0)
        meters.refresh (false);

    // The markers draw their taps' levels: each one whose picture changed is drawn again. The rest
    // of the room changes only with the camera or the size, which repaint it themselves.
    for (auto& object : sceneEditor.objects)
        if (auto* marker = dynamic_cast<TapSceneObject*> (object.get()))
            marker->repaintIfChanged();
}

void TapDelayEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto header = juce::jmin (height, headerHeight);
    const auto rest = height - header;
    const auto side = juce::jmin (width, columnWidth);
    const auto left = width - side;

    presetComponent.setBounds (left + 5, 5, juce::jmax (side - 10, 0), juce::jmax (header - 10, 0));

    const auto details = juce::jmin (rest, detailsHeight);
    tapDetails.setBounds (left, header + rest - details, side, details);
    tapList.setBounds (left, header, side, rest - details);

    // The view buttons keep their place over the room's upper edge whatever the header's height.
    const auto half = left / 2;
    topButton.setBounds (half - 170, 53, 80, 25);
    sideButton.setBounds (half - 85, 53, 80, 25);
    rearButton.setBounds (half, 53, 80, 25);
    orbitButton.setBounds (half + 85, 53, 65, 25);

    sceneEditor.setBounds (0, header, left, rest);

    // The meters over the room's bottom-right corner, a label strip and 25 px per channel.
    const auto meterWidth = juce::jmin (25 * meters.getNumChannels() + 25, left);
    const auto meterHeight = juce::jmin (rest, 100);
    meters.setBounds (left - meterWidth, header + rest - meterHeight, meterWidth, meterHeight);

    if (auto* scene = sceneEditor.getScene())
        scene->layoutObjects (sceneEditor);
}

void TapDelayEditor::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    g.fillAll (juce::Colours::black);

    g.setColour (headerColour);
    g.fillRect (0, 0, width, headerHeight);

    g.setColour (headerColour.darker (0.4f));
    g.fillRect (width - columnWidth, headerHeight, columnWidth, height - headerHeight);

    if (logo != nullptr)
        logo->drawWithin (g, juce::Rectangle<float> (5.0f, 5.0f, static_cast<float> (juce::jmax (width - 10, 0)), 38.0f),
                          juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);
}

}  // namespace tap
