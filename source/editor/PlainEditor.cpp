/*
 * A minimal editor of fixed size that fills its background and draws a centred title; createEditor
 * hands the host a new one, which the caller owns.
 */
#include "editor/PlainEditor.h"

namespace tap
{

PlainEditor::PlainEditor (TapDelayProcessor& owner)
    : juce::AudioProcessorEditor (owner)
{
    setSize (960, 650);
}

void PlainEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff202226));
    g.setColour (juce::Colours::white);
    g.setFont (juce::FontOptions (28.0f));
    g.drawText ("Quillop", getLocalBounds(), juce::Justification::centred);
}

juce::AudioProcessorEditor* TapDelayProcessor::createEditor()
{
    return new PlainEditor (*this);
}

}  // namespace tap
