#pragma once

#include "dsp/AxisPanner.h"

namespace trelm::dsp
{

/** Places a mono source at (x, y, z) in a speaker layout: the ear-level layer (z 0) and the top
    layer (z 1) each split the source between their two rows around y and the two speakers of each
    row around x, and z cross-fades between the layers. With the sine law every split keeps
    constant power. Speakers below ear level and the LFE are never driven. */
class LayeredPanner
{
public:
    LayeredPanner();

    /** Rebuilds both layers for a layout and recomputes the gains for the last position.
        Allocates: call only while the audio callback is not running. */
    void prepare (const SpeakerLayout& output);

    /** Recomputes the gains for a position, unless it equals the last one and force is false.
        Runs on the audio thread: no allocation. */
    void setPosition (float x, float y, float z, bool force) noexcept;

    /** The layer of the layout's pannable speakers at height z; notes the LFE channel. */
    Yaxis<float> buildLayer (const SpeakerLayout& layout, float z);

    std::vector<float> gains;  // one per output channel, by channel index
    Yaxis<float> floor;
    Yaxis<float> top;
    float lastX = 0.0f;
    float lastY = 0.0f;
    float lastZ = 0.0f;
    PanLaw panLaw = PanLaw::sine;
    int lfeChannel = -1;
    float lfeGain = 0.0f;

private:
    void addLayerGains (const Yaxis<float>& layer, float x, float y, float weight) noexcept;
};

}  // namespace trelm::dsp
