#pragma once

#include "engine/TapDelayProcessor.h"

namespace tap
{

/** A plain window for the processor until the full editor exists: the product name on a dark
    background. */
class PlainEditor : public juce::AudioProcessorEditor
{
public:
    explicit PlainEditor (TapDelayProcessor& owner);

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlainEditor)
};

}  // namespace tap
