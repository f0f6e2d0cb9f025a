#pragma once

#include "dsp/SpeakerLayout.h"

#include <initializer_list>

namespace quillop::test
{
using CT = juce::AudioChannelSet::ChannelType;

inline trelm::dsp::SpeakerLayout layoutOf (const juce::AudioChannelSet& set)
{
    return trelm::dsp::SpeakerLayout (set);
}

inline trelm::dsp::SpeakerLayout layoutOf (std::initializer_list<CT> types)
{
    return trelm::dsp::SpeakerLayout (juce::AudioChannelSet::channelSetWithChannels (types));
}

// 7.1.4 in JUCE's channel order: L R C LFE Lss Rss Tfl Tfr Trl Trr Lsr Rsr.
namespace ch714
{
constexpr int L = 0, R = 1, C = 2, LFE = 3, Lss = 4, Rss = 5, Tfl = 6, Tfr = 7, Trl = 8, Trr = 9, Lsr = 10, Rsr = 11;
}
}  // namespace quillop::test
