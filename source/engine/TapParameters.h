#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tap
{

/** The value texts of the tap parameters and their parsing. */
juce::String percentToText (float value, int maximumLength);
float textToPercent (const juce::String& text);
juce::String decibelsToText (float value, int maximumLength);
float textToDecibels (const juce::String& text);
juce::String millisecondsToText (float value, int maximumLength);
float textToMilliseconds (const juce::String& text);

using ToText = std::function<juce::String (float, int)>;
using FromText = std::function<float (const juce::String&)>;

/** Makes the float parameter prefix + "-" + suffix (named prefix + " " + suffix), points
    destination at it and hands it to group. */
void addFloatParameter (const juce::String& prefix, const juce::String& suffix,
                        juce::AudioProcessorParameterGroup& group, juce::AudioParameterFloat*& destination,
                        juce::NormalisableRange<float> range, float defaultValue, ToText toText, FromText fromText);

}  // namespace tap
