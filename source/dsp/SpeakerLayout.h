#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace trelm::dsp
{

/** One loudspeaker of a bus, placed in room coordinates: x from -1 (left) to 1 (right), y from -1
    (rear) to 1 (front), z 0 at ear level, 1 at the top layer and -1 below ear level. */
struct SpeakerPosition
{
    int type = 0;  // the juce::AudioChannelSet::ChannelType of the channel
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool pannable = true;  // false only for the LFE channels: no panner ever aims at them
    int channelIndex = 0;  // index of the channel in the bus and of its buffer channel
};

/** Where a channel type stands in the room; every type without a place of its own (ambisonic,
    discrete, unknown) stands at the centre and is pannable. */
SpeakerPosition speakerPositionForType (int channelType) noexcept;

/** The geometry of a bus: one speaker per channel of its channel set, in channel order. */
struct SpeakerLayout
{
    SpeakerLayout() = default;
    explicit SpeakerLayout (const juce::AudioChannelSet& channelSet);

    std::vector<SpeakerPosition> speakers;
    juce::AudioChannelSet channels;
};

/** What the engine was last prepared for. */
struct ProcessingSpec
{
    ProcessingSpec() = default;
    ProcessingSpec (double sampleRate, int blockSize, SpeakerLayout input, SpeakerLayout output);

    double sampleRate = 1.0;  // never below 1
    int blockSize = 1;
    SpeakerLayout input;
    SpeakerLayout output;
};

}  // namespace trelm::dsp
