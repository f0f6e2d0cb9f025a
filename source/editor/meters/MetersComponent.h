#pragma once

#include "editor/meters/MeterChannel.h"

#include <memory>
#include <vector>

namespace meters
{

/** A panel of level meters, one per channel of a channel set in the set's order, with a strip of
    tick labels at its left. Its own timer refreshes the meters; a double click on the panel clears
    every meter's peak hold unless the options say to ignore it. */
class MetersComponent : public juce::Component
    , private juce::Timer
{
public:
    static constexpr int labelStripWidth = 25;

    MetersComponent();
    ~MetersComponent() override;

    /** Options for the panel and for every meter, the ones it makes later included. */
    void setOptions (const Options& newOptions);
    const Options& getOptions() const noexcept { return options; }

    /** The colour segments of every meter, the ones made later included. */
    void setMeterSegments (const std::vector<SegmentOptions>& newSegments);
    const std::vector<SegmentOptions>& getMeterSegments() const noexcept { return segments; }

    /** The number of meters. */
    int getNumChannels() const noexcept { return static_cast<int> (channels.size()); }

    /** The channel set that the meters show, with names for its channels (none: the channels'
        own short names). */
    void setChannelFormat (const juce::AudioChannelSet& format, const std::vector<juce::String>& names = {});

    /** Removes every meter, the last first. */
    void deleteMeters();

    /** One meter per channel of the set, in the set's order. */
    void createMeters (const juce::AudioChannelSet& format, const std::vector<juce::String>& names);

    /** Names for the meters in order; an empty list changes nothing. */
    void setChannelNames (const std::vector<juce::String>& names);

    /** A peak (linear, 1 = full scale, not limited to 1) for the meter of a channel; a channel
        without a meter is ignored. */
    void setInputLevel (int channel, float linearPeak) noexcept;

    /** What the panel's timer does: every meter takes its levels and redraws when they changed (or
        always, when forced). */
    void refresh (bool force);

    MeterChannel* getMeter (int index) const noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    void timerCallback() override;
    bool isCompact() const noexcept;

    Options options;
    std::vector<SegmentOptions> segments;
    juce::AudioChannelSet channelFormat;
    std::vector<std::unique_ptr<MeterChannel>> channels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetersComponent)
};

}  // namespace meters
