#pragma once

#include "editor/ParameterSliderAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace tap
{
class TapDelayEditor;
class TapList;
struct Tap;

/** One row of the tap list: the tap's X, Y and Z as bar sliders, its output gain as a knob and its
    level as a bar that follows the audio at display rate. A click selects the tap, a double click
    switches it on or off. Rows are reused for other taps as the list scrolls. */
class TapListItem : public juce::Component
{
public:
    TapListItem (TapDelayEditor& owner, TapList& ownerList);
    ~TapListItem() override;

    /** Shows the tap (0 for A to 15 for P): the sliders leave the old tap's parameters and follow
        the new one's. Any other index binds nothing; the tap already shown stays bound as it is. A
        gesture that a slider began on the old tap ends there. */
    void setTap (int index);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** How much of the level bar a tap level (linear) fills: -50 dB and below nothing, 0 dB and
        above all of it. */
    static float levelFraction (float level) noexcept;

    /** What the row does once per display frame: it repaints its level bar when the bar's length
        changed, and the whole row (with the tap's square under it) when the tap was switched on or
        off. Returns whether it asked for a repaint. */
    bool repaintIfChanged();

    TapDelayEditor& editor;
    TapList& list;
    int tapIndex = -1;

    juce::Rectangle<int> xLabelArea, yLabelArea, zLabelArea, levelArea, outLabelArea;

    juce::Slider xSlider{ juce::Slider::LinearBar, juce::Slider::TextBoxBelow };
    juce::Slider ySlider{ juce::Slider::LinearBar, juce::Slider::TextBoxBelow };
    juce::Slider zSlider{ juce::Slider::LinearBar, juce::Slider::TextBoxBelow };
    juce::Slider outputKnob{ juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };

    std::unique_ptr<trelm::ParameterSliderAttachment> xAttachment, yAttachment, zAttachment, outputAttachment;

private:
    void releaseAttachments();
    bool isBound() const noexcept;
    int levelBarLength() const;
    bool isTapOn() const;
    const Tap& shownTap() const;  // only while bound

    // What the last painting showed.
    int paintedLength = -1;
    bool paintedOn = true;

    juce::VBlankAttachment redrawAttachment{ this, [this] { repaintIfChanged(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapListItem)
};

/** The column of the sixteen taps, one 40-px row each, with the tap's coloured square and name
    under the row's controls. The list is its own model. */
class TapList : public juce::ListBox
    , public juce::ListBoxModel
{
public:
    explicit TapList (TapDelayEditor& owner);
    ~TapList() override;

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow (int rowNumber, bool isRowSelected,
                                             juce::Component* existingComponentToUpdate) override;

    /** Told the tap of a row that was clicked. */
    std::function<void (int)> onTapSelected;

    TapDelayEditor& editor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapList)
};

}  // namespace tap
