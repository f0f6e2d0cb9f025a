#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tap
{

/** How a tap that is off is drawn: its colour, greyed and darkened (hue and alpha kept). */
inline juce::Colour offColour (juce::Colour tapColour)
{
    return tapColour.withSaturation (0.2f).withBrightness (0.3f);
}

/** Text drawn on a tap's colour: black on light colours, white on dark ones. */
inline juce::Colour textColourOn (juce::Colour background)
{
    return background.getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white;
}

}  // namespace tap
