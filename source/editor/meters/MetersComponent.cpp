/*
 * Hosts a row of MeterChannel components beside a strip of dB ticks. A timer at
 * options.refreshRateHz calls refresh on every meter, and each meter takes whatever peaks
 * setInputLevel routed to it since the last tick. Options and segments set on the panel are copied
 * into each meter. createMeters adds one meter per channel type of a format and names them from a
 * list. resized shares the width among the meters and puts them all in or out of the compact look
 * together.
 */
#include "editor/meters/MetersComponent.h"

namespace meters
{
namespace
{
const juce::Colour panelColour (0xe0141414);
const juce::Colour tickColour (0xff3a3a3a);
const juce::Colour labelColour (0xffa0a0a0);
}  // namespace

MetersComponent::MetersComponent()
{
    setOpaque (false);
    // The timer starts at the default options' rate until setOptions changes it.
    startTimerHz (juce::roundToInt (options.refreshRateHz));
}

MetersComponent::~MetersComponent()
{
    stopTimer();
    deleteMeters();
}

void MetersComponent::setOptions (const Options& newOptions)
{
    options = newOptions;

    // A rate of zero or below stops the timer, so the meters then change only on explicit refresh
    // calls; a positive rate under 1 Hz rounds up to 1 Hz, for example 0.4.
    if (options.refreshRateHz > 0.0f)
        startTimerHz (juce::jmax (1, juce::roundToInt (options.refreshRateHz)));
    else
        stopTimer();

    for (auto& meter : channels)
        meter->setOptions (options);

    // Layout runs again because autoCompactMode may have changed.
    resized();
    repaint();
}

void MetersComponent::setMeterSegments (const std::vector<SegmentOptions>& newSegments)
{
    segments = newSegments;

    for (auto& meter : channels)
        meter->setSegments (segments);

    repaint();
}

void MetersComponent::setChannelFormat (const juce::AudioChannelSet& format, const std::vector<juce::String>& names)
{
    channelFormat = format;
    setChannelNames (names);
}

void MetersComponent::deleteMeters()
{
    // Each unique_ptr removed destroys its meter.
    while (! channels.empty())
        channels.pop_back();
}

void MetersComponent::createMeters (const juce::AudioChannelSet& format, const std::vector<juce::String>& names)
{
    for (const auto type : format.getChannelTypes())
    {
        auto& meter = channels.emplace_back (std::make_unique<MeterChannel> (type, options, segments));
        addAndMakeVisible (*meter);
    }

    setChannelNames (names);
    resized();
}

void MetersComponent::setChannelNames (const std::vector<juce::String>& names)
{
    // Extra names and extra meters are both ignored; a meter without a name keeps the abbreviated
    // type name it was given when built.
    for (size_t i = 0; i < names.size() && i < channels.size(); ++i)
        channels[i]->setChannelName (names[i]);
}

void MetersComponent::setInputLevel (int channel, float linearPeak) noexcept
{
    if (auto* meter = getMeter (channel))
        meter->setInputLevel (linearPeak);
}

void MetersComponent::refresh (bool force)
{
    for (auto& meter : channels)
        meter->refresh (force);
}

MeterChannel* MetersComponent::getMeter (int index) const noexcept
{
    // Out-of-range channels give null, so setInputLevel drops their peaks.
    return juce::isPositiveAndBelow (index, getNumChannels()) ? channels[static_cast<size_t> (index)].get() : nullptr;
}

bool MetersComponent::isCompact() const noexcept
{
    // Too small for readable labels: the meters alone.
    return options.autoCompactMode && (getHeight() < 60 || (! channels.empty() && channels.front()->getWidth() < 14));
}

void MetersComponent::resized()
{
    auto area = getLocalBounds();
    area.removeFromLeft (juce::jmin (labelStripWidth, area.getWidth()));

    const auto count = getNumChannels();

    // The meters share what the label strip leaves, as evenly as whole pixels allow.
    for (int i = 0; i < count; ++i)
    {
        // Dividing what remains by the number of meters left spreads the spare pixels; 100 px over
        // three meters gives 33, 33 and 34.
        const auto width = area.getWidth() / (count - i);
        channels[static_cast<size_t> (i)]->setBounds (area.removeFromLeft (width));
    }

    const auto compact = isCompact();

    for (auto& meter : channels)
        meter->setCompact (compact);
}

void MetersComponent::paint (juce::Graphics& g)
{
    g.setColour (panelColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    if (channels.empty())
        return;

    // The ticks and their labels in the strip at the left, at the heights of the meters' bars, in
    // dB below full scale.
    const auto bar = channels.front()->getBarArea().translated (channels.front()->getX(), channels.front()->getY());
    const auto right = static_cast<float> (juce::jmin (labelStripWidth, getWidth()) - 1);
    const auto left = right - 3.0f;
    const auto compact = isCompact();
    g.setFont (juce::FontOptions (9.5f));

    for (const auto tick : options.tickMarksDb)
    {
        const auto position = MeterChannel::positionOf (tick, segments);
        // Uses the meters' own mapping, so each tick sits at the height where that level lights
        // the bar.
        const auto y = static_cast<float> (bar.getBottom()) - position * static_cast<float> (bar.getHeight());

        g.setColour (tickColour);
        g.drawHorizontalLine (juce::roundToInt (y), left, right);

        if (! compact)
        {
            g.setColour (labelColour);
            // Labels show the size of the level only, so -12 dB reads as "12".
            const auto text = juce::String (juce::roundToInt (std::abs (tick)));
            g.drawText (text, juce::Rectangle<float> (0.0f, y - 6.0f, left - 1.0f, 12.0f),
                        juce::Justification::centredRight, false);
        }
    }
}

void MetersComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    // The default options ignore double clicks; holds are cleared only when the options allow it.
    if (options.ignoreDoubleClick)
        return;

    for (auto& meter : channels)
        meter->resetPeakHold();
}

void MetersComponent::timerCallback()
{
    refresh (false);
}

}  // namespace meters
