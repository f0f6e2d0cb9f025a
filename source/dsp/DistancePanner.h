#pragma once

#include "dsp/SpeakerLayout.h"

#include <cstdint>
#include <vector>

namespace trelm::dsp
{

/** How a speaker's gain falls with its distance from the source. Any value outside the list
    silences every speaker. */
enum class DistanceLaw : std::uint8_t
{
    linear = 0,
    square = 1,
    logarithmic = 2
};

/** Gives every pannable speaker a gain that falls with its distance from the source, then
    normalises the gains to constant power. */
class DistancePanner
{
public:
    /** Takes the tap's spec and sizes the gain matrix (one row per input speaker, one gain per
        output speaker). Allocates: call only while the audio callback is not running. */
    void prepare (const ProcessingSpec& tapSpec);

    /** Recomputes the gain matrix for the stored position. No allocation. */
    void updateGains() noexcept;

    ProcessingSpec spec;
    DistanceLaw law = DistanceLaw::linear;
    float radius = 2.0f;  // reaches every corner of the room from its centre
    float spread = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::vector<std::vector<float>> gainMatrix;
};

}  // namespace trelm::dsp
