#pragma once

#include "editor/ParameterSliderAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tap
{
class TapDelayProcessor;

/** One send strip: the send's gain and delay time, each as a vertical fader and as a bar slider
    bound to the same parameter, under an outline in the strip's colour with its name in a band at
    the bottom. Changes go through the processor's undo manager, a new transaction with each
    gesture. */
class TapMixerItem : public juce::Component
{
public:
    static constexpr int width = 70;

    TapMixerItem (TapDelayProcessor& owner, juce::String stripName, juce::Colour stripColour,
                  juce::RangedAudioParameter& gain, juce::RangedAudioParameter& time);
    ~TapMixerItem() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    TapDelayProcessor& processor;
    const juce::String name;
    const juce::Colour colour;

    juce::Slider gainFader{ juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    juce::Slider timeFader{ juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    juce::Slider gainBar{ juce::Slider::LinearBar, juce::Slider::TextBoxAbove };
    juce::Slider timeBar{ juce::Slider::LinearBar, juce::Slider::TextBoxAbove };

    // Declared after the sliders: they let go of their sliders first, and end a gesture still
    // open when the strip goes mid-drag.
    trelm::ParameterSliderAttachment gainFaderAttachment;
    trelm::ParameterSliderAttachment timeFaderAttachment;
    trelm::ParameterSliderAttachment gainBarAttachment;
    trelm::ParameterSliderAttachment timeBarAttachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapMixerItem)
};

}  // namespace tap
