#include "engine/TapParameters.h"

namespace tap
{
namespace
{
// The number at the start of a text, as JUCE reads it, in single precision.
float leadingNumber (const juce::String& text)
{
    return static_cast<float> (text.getDoubleValue());
}
}  // namespace

juce::String percentToText (float value, int)
{
    // Formed in single precision: in double, 0.005 and 0.015 would round the other way.
    return juce::String (juce::roundToInt (value * 100.0f)) + "%";
}

float textToPercent (const juce::String& text)
{
    return leadingNumber (text) * 0.01f;
}

juce::String decibelsToText (float value, int)
{
    return juce::String (juce::roundToInt (value)) + "dB";
}

float textToDecibels (const juce::String& text)
{
    return leadingNumber (text);
}

juce::String millisecondsToText (float value, int)
{
    if (value < 1000.0f)
        return juce::String (juce::roundToInt (value)) + "ms";

    return juce::String (value * 0.001f, 2) + "s";
}

float textToMilliseconds (const juce::String& text)
{
    if (text.endsWithIgnoreCase ("ms"))
        return leadingNumber (text.dropLastCharacters (2));

    return leadingNumber (text) * 1000.0f;  // anything else is read as seconds
}

void addFloatParameter (const juce::String& prefix, const juce::String& suffix,
                        juce::AudioProcessorParameterGroup& group, juce::AudioParameterFloat*& destination,
                        juce::NormalisableRange<float> range, float defaultValue, ToText toText, FromText fromText)
{
    auto parameter = std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID{ prefix + "-" + suffix, 1 }, prefix + " " + suffix, range, defaultValue,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction (std::move (toText))
            .withValueFromStringFunction (std::move (fromText)));

    destination = parameter.get();
    group.addChild (std::move (parameter));
}

}  // namespace tap
