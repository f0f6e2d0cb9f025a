/*
 * Draws and updates one meter channel. Peaks arrive through setInputLevel and collect in pending
 * as a running maximum. refreshAt, reached through refresh from the panel's timer, turns that
 * maximum into dB and lets the shown level fall at decayDbPerSecond over the time elapsed. It also
 * raises the peak hold and latches the clip flag, and repaints only when one of these changed.
 * positionOf maps levels onto the segments' stretches of the bar, and paint uses it for the lit
 * bar, the peak hold line and the panel's ticks.
 */
#include "editor/meters/MeterChannel.h"

#include <cmath>

namespace meters
{
namespace
{
const juce::Colour barBackground (0xff0c0c0c);
const juce::Colour peakHoldColour (0xffe8e8e8);
const juce::Colour clipColour (0xffff2020);
const juce::Colour nameColour (0xffc0c0c0);

// Levels above full scale are shown as they are, up to a limit that keeps the fall-off finite.
constexpr float ceilingDb = 24.0f;

float decibelsOf (float linear) noexcept
{
    // Zero, negative and NaN levels give floorDb; other levels are clamped to floorDb to
    // ceilingDb. Example: 0.5 gives about -6 dB, and 100 gives 40 dB, held at 24.
    return linear > 0.0f ? juce::jlimit (floorDb, ceilingDb, 20.0f * std::log10 (linear)) : floorDb;
}
}  // namespace

MeterChannel::MeterChannel (juce::AudioChannelSet::ChannelType channelType, const Options& meterOptions,
                            const std::vector<SegmentOptions>& meterSegments)
    : type (channelType)
    , options (meterOptions)
    , segments (meterSegments)
    , name (juce::AudioChannelSet::getAbbreviatedChannelTypeName (channelType))
{
    // Clicks belong to the panel, which clears the peak holds on a double click.
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

MeterChannel::~MeterChannel() = default;

void MeterChannel::setInputLevel (float linearPeak) noexcept
{
    // Not a number counts as nothing; an infinite peak as the largest one.
    if (linearPeak > pending)
        pending = linearPeak;
}

bool MeterChannel::refresh (bool force)
{
    return refreshAt (juce::Time::getMillisecondCounterHiRes(), force);
}

bool MeterChannel::refreshAt (double milliseconds, bool force)
{
    // Pending is read and cleared together, so each refresh sees only the peaks since the one
    // before.
    const auto peak = pending;
    pending = 0.0f;

    // The first refresh has no earlier time and so no decay; a clock that went backwards also
    // counts as no time elapsed.
    const auto elapsed = lastRefreshMs < 0.0 ? 0.0 : juce::jmax (0.0, milliseconds - lastRefreshMs);
    lastRefreshMs = milliseconds;

    const auto peakDb = decibelsOf (peak);
    // Example: displayDb -10, a decay of 20 dB/s and 50 ms elapsed fall 1 dB to -11; a new peak at
    // -6 dB would win over that.
    const auto fallen = displayDb - options.decayDbPerSecond * static_cast<float> (elapsed * 0.001);
    // The floorDb bound stops the shown level from sinking without end.
    const auto newDisplayDb = juce::jmax (peakDb, fallen, floorDb);
    const auto newPeakHoldDb = juce::jmax (peakHoldDb, peakDb);
    // The clip flag latches until resetPeakHold; a peak of exactly 1.0 counts as a clip.
    const auto newClipped = clipped || peak >= 1.0f;

    // Exact comparison: once the display rests on floorDb and no peaks come in, nothing changes,
    // so an idle meter stops repainting unless forced.
    const auto changed = ! juce::exactlyEqual (newDisplayDb, displayDb) || ! juce::exactlyEqual (newPeakHoldDb, peakHoldDb)
                         || newClipped != clipped;
    displayDb = newDisplayDb;
    peakHoldDb = newPeakHoldDb;
    clipped = newClipped;

    if (changed || force)
    {
        repaint();
        return true;
    }

    return false;
}

void MeterChannel::resetPeakHold()
{
    // Clears the hold and the clip mark but leaves the falling display level as it is.
    peakHoldDb = floorDb;
    clipped = false;
    repaint();
}

void MeterChannel::setOptions (const Options& newOptions)
{
    options = newOptions;
    repaint();
}

void MeterChannel::setSegments (const std::vector<SegmentOptions>& newSegments)
{
    segments = newSegments;
    repaint();
}

void MeterChannel::setChannelName (const juce::String& newName)
{
    name = newName;
    repaint();
}

void MeterChannel::setCompact (bool shouldBeCompact)
{
    compact = shouldBeCompact;
    repaint();
}

float MeterChannel::positionOf (float decibels, const std::vector<SegmentOptions>& meterSegments) noexcept
{
    // Written as a negated comparison so that NaN also maps to the bottom.
    if (! (decibels > floorDb))
        return 0.0f;

    // With no segments the scale is linear in dB from floorDb (0) to 0 dB (1); for example -30 dB
    // gives 0.5.
    if (meterSegments.empty())
        return juce::jlimit (0.0f, 1.0f, (decibels - floorDb) / -floorDb);

    auto position = 0.0f;

    // Each segment the level has passed pushes the position to the segment's top, and a segment
    // that contains the level interpolates inside its stretch. Taking the maximum copes with
    // unordered or overlapping segments. Example: levels -60 to -20 dB on 0 to 0.5 put -40 dB at
    // 0.25. Zero-length level ranges are skipped so there is no division by zero.
    for (const auto& segment : meterSegments)
    {
        const auto levels = segment.levelRangeDb;

        if (decibels >= levels.getEnd())
            position = juce::jmax (position, segment.meterRange.getEnd());
        else if (decibels > levels.getStart() && levels.getLength() > 0.0f)
            position = juce::jmax (position, segment.meterRange.getStart()
                                                 + (decibels - levels.getStart()) / levels.getLength()
                                                       * segment.meterRange.getLength());
    }

    return juce::jlimit (0.0f, 1.0f, position);
}

juce::Colour MeterChannel::colourAt (float position, const std::vector<SegmentOptions>& meterSegments) noexcept
{
    for (const auto& segment : meterSegments)
    {
        const auto range = segment.meterRange;

        if (position >= range.getStart() && position <= range.getEnd())
        {
            // A zero-length stretch uses the segment's bottom colour.
            const auto proportion = range.getLength() > 0.0f ? (position - range.getStart()) / range.getLength() : 0.0f;
            return segment.colour.interpolatedWith (segment.nextColour, proportion);
        }
    }

    // Positions outside every segment take the last segment's top colour, or green when there are
    // no segments.
    return meterSegments.empty() ? juce::Colours::green : meterSegments.back().nextColour;
}

juce::Rectangle<int> MeterChannel::getBarArea() const noexcept
{
    // The bar is inset up to 4 px at each side, or a fifth of the width on narrow meters; for
    // example a width of 15 gives 3 px.
    auto area = getLocalBounds().reduced (juce::jmin (4, getWidth() / 5), 0);
    // 7 px are kept free at the top, and at the bottom 2 px plus the name row unless compact.
    area.removeFromTop (7);
    area.removeFromBottom (compact ? 2 : nameHeight + 2);
    return area;
}

void MeterChannel::paint (juce::Graphics& g)
{
    const auto bar = getBarArea().toFloat();

    if (bar.isEmpty())
        return;

    g.setColour (barBackground);
    g.fillRect (bar);

    // The segments, faint along the whole bar so that the scale shows, and lit up to the level.
    const auto yAt = [&bar] (float position) { return bar.getBottom() - position * bar.getHeight(); };

    // Filled to whole pixels, so that neighbouring segments meet without a seam.
    const auto pixelRows = [] (juce::Rectangle<float> area)
    { return area.withTop (std::round (area.getY())).withBottom (std::round (area.getBottom())); };
    // The level's position is worked out once; each segment is then lit up to it.
    const auto level = positionOf (displayDb, segments);

    for (const auto& segment : segments)
    {
        const auto bottom = yAt (segment.meterRange.getStart());
        const auto top = yAt (segment.meterRange.getEnd());
        const juce::Rectangle<float> whole (bar.getX(), top, bar.getWidth(), bottom - top);

        g.setGradientFill (juce::ColourGradient (segment.colour.withMultipliedAlpha (0.18f), 0.0f, bottom,
                                                 segment.nextColour.withMultipliedAlpha (0.18f), 0.0f, top, false));
        g.fillRect (pixelRows (whole));

        if (level > segment.meterRange.getStart())
        {
            // The lit part starts at the level's height but never rises above the segment's top.
            const auto lit = whole.withTop (juce::jmax (top, yAt (level)));
            g.setGradientFill (juce::ColourGradient (segment.colour, 0.0f, bottom, segment.nextColour, 0.0f, top, false));
            g.fillRect (pixelRows (lit));
        }
    }

    if (peakHoldDb > floorDb)
    {
        g.setColour (peakHoldColour);
        // The hold line stays at least 2 px above the bar's bottom, so all of it shows inside the
        // bar.
        g.fillRect (bar.getX(), juce::jmin (bar.getBottom() - 2.0f, yAt (positionOf (peakHoldDb, segments))),
                    bar.getWidth(), 2.0f);
    }

    if (clipped)
    {
        g.setColour (clipColour);
        // The clip mark is a 3 px band across the top of the bar.
        g.fillRect (bar.withHeight (3.0f));
    }

    if (! compact)
    {
        g.setColour (nameColour);
        g.setFont (juce::FontOptions (9.5f));
        // The name goes in the row that getBarArea leaves below the bar when not compact; it may
        // be squeezed down to 0.8 of its width.
        g.drawFittedText (name, getLocalBounds().removeFromBottom (nameHeight), juce::Justification::centred, 1, 0.8f);
    }
}

}  // namespace meters
