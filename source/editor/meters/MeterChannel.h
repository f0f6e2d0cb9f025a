#pragma once

#include "editor/meters/MeterOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace meters
{

/** One channel's meter: a vertical bar in the colours of its segments that rises at once to the
    largest level handed to it since it last refreshed and falls back at the options' rate, a peak
    hold line that stays at the highest level until it is cleared, a clip mark that lights at full
    scale and above, and the channel's name under the bar. */
class MeterChannel : public juce::Component
{
public:
    static constexpr int nameHeight = 12;

    MeterChannel (juce::AudioChannelSet::ChannelType type, const Options& options,
                  const std::vector<SegmentOptions>& segments);
    ~MeterChannel() override;

    /** A peak (linear, 1 = full scale, not limited to 1) to show at the next refresh; the largest
        one handed in since then counts. */
    void setInputLevel (float linearPeak) noexcept;

    /** Takes the levels handed in since the last refresh; repaints when the picture changed or when
        forced. Returns whether it repainted. */
    bool refresh (bool force);

    /** The same, at a given time (milliseconds on JUCE's high-resolution counter). */
    bool refreshAt (double milliseconds, bool force);

    void resetPeakHold();

    void setOptions (const Options& newOptions);
    void setSegments (const std::vector<SegmentOptions>& newSegments);
    void setChannelName (const juce::String& newName);
    void setCompact (bool shouldBeCompact);

    juce::AudioChannelSet::ChannelType getChannelType() const noexcept { return type; }
    const juce::String& getChannelName() const noexcept { return name; }
    float getPendingLevel() const noexcept { return pending; }
    float getDisplayLevelDb() const noexcept { return displayDb; }
    float getPeakHoldDb() const noexcept { return peakHoldDb; }
    bool isClipped() const noexcept { return clipped; }

    /** Where a level (dB) lies along the meter, 0 at the bottom to 1 at the top. */
    static float positionOf (float decibels, const std::vector<SegmentOptions>& segments) noexcept;

    /** The colour of the meter at a position along it. */
    static juce::Colour colourAt (float position, const std::vector<SegmentOptions>& segments) noexcept;

    /** The area of the bar itself. */
    juce::Rectangle<int> getBarArea() const noexcept;

    void paint (juce::Graphics& g) override;

private:
    const juce::AudioChannelSet::ChannelType type;
    Options options;
    std::vector<SegmentOptions> segments;
    juce::String name;
    bool compact = false;

    float pending = 0.0f;
    float displayDb = floorDb;
    float peakHoldDb = floorDb;
    bool clipped = false;
    double lastRefreshMs = -1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterChannel)
};

}  // namespace meters
