/*
 * Gives every JUCE channel type a place in the room from a fixed table, and builds a bus's speaker
 * list from its channel set in channel order. ProcessingSpec bundles the sample rate, block size
 * and both layouts, and holds the rate at 1 or above.
 */
#include "dsp/SpeakerLayout.h"

#include <algorithm>
#include <array>

namespace trelm::dsp
{
namespace
{
// One table entry: a channel type, its room coordinates and whether a panner may drive it.
struct Placement
{
    int type;
    float x, y, z;
    // In the table, only LFE and LFE2 are false.
    bool pannable;
};

using CT = juce::AudioChannelSet::ChannelType;

// Left and right centre sit half way to the walls on the middle line; the wide pair stands
// forward of the side pair; both LFE channels are parked at the front centre and never panned.
constexpr std::array placements{
    Placement{ CT::left, -1.0f, 1.0f, 0.0f, true },
    Placement{ CT::right, 1.0f, 1.0f, 0.0f, true },
    Placement{ CT::centre, 0.0f, 1.0f, 0.0f, true },
    Placement{ CT::LFE, 0.0f, 1.0f, 0.0f, false },
    Placement{ CT::leftSurround, -1.0f, -1.0f, 0.0f, true },
    Placement{ CT::rightSurround, 1.0f, -1.0f, 0.0f, true },
    Placement{ CT::leftCentre, -0.5f, 0.0f, 0.0f, true },
    Placement{ CT::rightCentre, 0.5f, 0.0f, 0.0f, true },
    Placement{ CT::centreSurround, 0.0f, -1.0f, 0.0f, true },
    Placement{ CT::leftSurroundSide, -1.0f, 0.0f, 0.0f, true },
    Placement{ CT::rightSurroundSide, 1.0f, 0.0f, 0.0f, true },
    Placement{ CT::topMiddle, 0.0f, 0.0f, 1.0f, true },
    Placement{ CT::topFrontLeft, -1.0f, 1.0f, 1.0f, true },
    Placement{ CT::topFrontCentre, 0.0f, 1.0f, 1.0f, true },
    Placement{ CT::topFrontRight, 1.0f, 1.0f, 1.0f, true },
    Placement{ CT::topRearLeft, -1.0f, -1.0f, 1.0f, true },
    Placement{ CT::topRearCentre, 0.0f, -1.0f, 1.0f, true },
    Placement{ CT::topRearRight, 1.0f, -1.0f, 1.0f, true },
    Placement{ CT::LFE2, 0.0f, 1.0f, 0.0f, false },
    Placement{ CT::leftSurroundRear, -1.0f, -1.0f, 0.0f, true },
    Placement{ CT::rightSurroundRear, 1.0f, -1.0f, 0.0f, true },
    Placement{ CT::wideLeft, -1.0f, 0.68f, 0.0f, true },
    Placement{ CT::wideRight, 1.0f, 0.68f, 0.0f, true },
    Placement{ CT::topSideLeft, -1.0f, 0.0f, 1.0f, true },
    Placement{ CT::topSideRight, 1.0f, 0.0f, 1.0f, true },
    Placement{ CT::bottomFrontLeft, -1.0f, 1.0f, -1.0f, true },
    Placement{ CT::bottomFrontCentre, 0.0f, 1.0f, -1.0f, true },
    Placement{ CT::bottomFrontRight, 1.0f, 1.0f, -1.0f, true },
    Placement{ CT::proximityLeft, -1.0f, 1.0f, 0.0f, true },
    Placement{ CT::proximityRight, 1.0f, 1.0f, 0.0f, true },
    Placement{ CT::bottomSideLeft, -1.0f, 0.0f, -1.0f, true },
    Placement{ CT::bottomSideRight, 1.0f, 0.0f, -1.0f, true },
    Placement{ CT::bottomRearLeft, -1.0f, -1.0f, -1.0f, true },
    Placement{ CT::bottomRearCentre, 0.0f, -1.0f, -1.0f, true },
    Placement{ CT::bottomRearRight, 1.0f, -1.0f, -1.0f, true },
};
}  // namespace

// A linear search over the table; the first entry with a matching type wins.
SpeakerPosition speakerPositionForType (int channelType) noexcept
{
    const auto found = std::find_if (placements.begin(), placements.end(),
                                     [channelType] (const Placement& p) { return p.type == channelType; });

    // Types without an entry sit at the centre, pannable; the caller sets channelIndex.
    if (found == placements.end())
        return { channelType, 0.0f, 0.0f, 0.0f, true, 0 };

    return { channelType, found->x, found->y, found->z, found->pannable, 0 };
}

SpeakerLayout::SpeakerLayout (const juce::AudioChannelSet& channelSet)
    : channels (channelSet)
{
    const auto numChannels = channels.size();
    speakers.reserve ((size_t) numChannels);

    for (int i = 0; i < numChannels; ++i)
    {
        // The type of channel i determines the place.
        const auto type = channels.getTypeOfChannel (i);
        auto speaker = speakerPositionForType (type);
        // JUCE gives the first channel with this type, which is i unless an earlier channel shares
        // the type.
        speaker.channelIndex = channels.getChannelIndexForType (type);
        speakers.push_back (speaker);
    }
}

// Zero and negative rates also become 1, so a rate of 0.5 gives 1; the block size is stored
// unchecked.
ProcessingSpec::ProcessingSpec (double newSampleRate, int newBlockSize, SpeakerLayout inputLayout,
                                SpeakerLayout outputLayout)
    // Written so that a rate that is not a number also falls back to 1.
    : sampleRate (newSampleRate >= 1.0 ? newSampleRate : 1.0)
    , blockSize (newBlockSize)
    , input (std::move (inputLayout))
    , output (std::move (outputLayout))
{
}

}  // namespace trelm::dsp
