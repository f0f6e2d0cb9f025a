#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace meters
{

/** One colour segment of a meter: the levels it covers (dB), the stretch of the meter's length it
    takes (0 = bottom, 1 = top) and its colours at its bottom and at its top, blended between. */
struct SegmentOptions
{
    juce::Range<float> levelRangeDb;
    juce::Range<float> meterRange;
    juce::Colour colour;
    juce::Colour nextColour;
};

/** How a panel's meters behave and look; the panel keeps them for every meter it makes. */
struct Options
{
    float refreshRateHz = 30.0f;
    std::vector<float> tickMarksDb{ -50.0f, -25.0f, -12.0f, -6.0f, 0.0f };

    // Whether a double click on the panel leaves the peak holds alone.
    bool ignoreDoubleClick = true;

    // Whether the panel switches to a look without labels when it is too small for them.
    bool autoCompactMode = true;

    // How fast a meter falls back after a peak.
    float decayDbPerSecond = 20.0f;
};

/** The level (dB) below which a meter shows nothing. */
constexpr float floorDb = -60.0f;

}  // namespace meters
