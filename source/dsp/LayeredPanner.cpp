/*
 * Places a source in two layers: prepare builds the ear-level and top layers from the output
 * layout, notes the LFE channel and forces a recompute. setPosition clears the gains, fades
 * between the layers by height with the pan law, and adds each layer's share. Within a layer,
 * findSegment on y picks two rows, and each row's addGains spreads over x. The LFE channel is then
 * set to lfeGain.
 */
#include "dsp/LayeredPanner.h"

namespace trelm::dsp
{

LayeredPanner::LayeredPanner()
    : floor (SpeakerLayout{})
    , top (SpeakerLayout{})
{
}

void LayeredPanner::prepare (const SpeakerLayout& output)
{
    // Reset before both buildLayer calls, so a layout without an LFE leaves -1.
    lfeChannel = -1;
    floor = buildLayer (output, 0.0f);
    top = buildLayer (output, 1.0f);
    // Existing values may survive the resize; the forced setPosition refills every entry.
    gains.resize (output.speakers.size(), 0.0f);
    setPosition (lastX, lastY, lastZ, true);
}

Yaxis<float> LayeredPanner::buildLayer (const SpeakerLayout& layout, float z)
{
    Yaxis<float> layer (layout);

    for (const auto& speaker : layout.speakers)
    {
        if (speaker.pannable)
        {
            // The first pannable speaker in channel order at a given y becomes that y's reference.
            if (juce::approximatelyEqual (speaker.z, z)
                && std::none_of (layer.positions.begin(), layer.positions.end(),
                                 [&speaker] (float p) { return juce::approximatelyEqual (p, speaker.y); }))
            {
                layer.selected.push_back (speaker);
                layer.rebuild();
            }
        }
        else if (speaker.type == juce::AudioChannelSet::LFE)
        {
            // Only the LFE type is noted, and a later LFE speaker overwrites an earlier one.
            lfeChannel = speaker.channelIndex;
        }
    }

    return layer;
}

void LayeredPanner::setPosition (float x, float y, float z, bool force) noexcept
{
    // An exact comparison: any movement at all recomputes.
    if (! force && juce::exactlyEqual (x, lastX) && juce::exactlyEqual (y, lastY) && juce::exactlyEqual (z, lastZ))
        return;

    lastX = x;
    lastY = y;
    // x and y are stored raw; findSegment turns a not-a-number coordinate into 0.
    lastZ = (z < 0.0f || std::isnan (z)) ? 0.0f : z;

    std::fill (gains.begin(), gains.end(), 0.0f);

    auto floorWeight = 1.0f;
    auto topWeight = 0.0f;

    if (! top.rows.empty())
    {
        // The sanitised height, so that a height that is not a number sounds from the floor.
        const auto d = std::abs (lastZ - 1.0f);
        // Example with the sine law and z 0.5: d is 0.5, so both layers get sin(π/4) ≈ 0.707.
        floorWeight = panLawGain (panLaw, d);
        topWeight = panLawGain (panLaw, 1.0f - d);
    }

    addLayerGains (floor, x, y, floorWeight);
    addLayerGains (top, x, y, topWeight);

    if (lfeChannel >= 0 && static_cast<size_t> (lfeChannel) < gains.size())
        gains[static_cast<size_t> (lfeChannel)] = lfeGain;
}

void LayeredPanner::addLayerGains (const Yaxis<float>& layer, float x, float y, float weight) noexcept
{
    // Skips a layer whose weight is zero or that has no speakers.
    if (! (weight > 0.0f) || layer.selected.empty())
        return;

    const auto segment = layer.findSegment (y);
    const std::span<float> out (gains);

    layer.rows[segment.lower].addGains (x, out, segment.lowerGain * weight);

    // The upper row is skipped at the ends, where both bracket indices name one reference, and
    // when its share is zero.
    if (layer.selected[segment.lower].channelIndex != layer.selected[segment.upper].channelIndex
        && segment.upperGain > 0.0f)
        layer.rows[segment.upper].addGains (x, out, weight * segment.upperGain);
}

}  // namespace trelm::dsp
