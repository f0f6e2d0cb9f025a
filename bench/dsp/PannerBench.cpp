/*
 * Times LayeredPanner::setPosition on a 7.1.4 and a 9.1.6 speaker layout, once with a source that
 * moves every iteration and once with one that stays put. Each benchmark prepares a panner for its
 * layout, then calls setPosition in the loop.
 */
#include "dsp/LayeredPanner.h"

#include <benchmark/benchmark.h>

namespace
{
juce::AudioChannelSet layoutFor (int index)
{
    // Argument 0 picks 7.1.4, any other value 9.1.6.
    return index == 0 ? juce::AudioChannelSet::create7point1point4() : juce::AudioChannelSet::create9point1point6();
}

// A tap that moves every block: each call recomputes the gains.
void layeredPannerMovingSource (benchmark::State& state)
{
    const auto set = layoutFor ((int) state.range (0));
    trelm::dsp::LayeredPanner panner;
    panner.prepare (trelm::dsp::SpeakerLayout (set));
    auto t = 0.0f;

    for (auto _ : state)
    {
        t = t >= 1.0f ? 0.0f : t + 0.001f;
        // x runs from -1 to 1 while y runs from 1 to -1; t = 0.25 gives (-0.5, 0.5, 0.25).
        panner.setPosition (2.0f * t - 1.0f, 1.0f - 2.0f * t, t, false);
        // Keeps the gains written by setPosition from being optimised away.
        benchmark::DoNotOptimize (panner.gains.data());
    }

    state.SetLabel (set.getDescription().toStdString());
}

// A tap that stays put: the call only compares the position.
void layeredPannerStillSource (benchmark::State& state)
{
    const auto set = layoutFor ((int) state.range (0));
    trelm::dsp::LayeredPanner panner;
    panner.prepare (trelm::dsp::SpeakerLayout (set));

    for (auto _ : state)
    {
        panner.setPosition (0.25f, 0.5f, 0.75f, false);
        benchmark::DoNotOptimize (panner.gains.data());
    }

    state.SetLabel (set.getDescription().toStdString());
}
}  // namespace

BENCHMARK (layeredPannerMovingSource)->Arg (0)->Arg (1);
BENCHMARK (layeredPannerStillSource)->Arg (0)->Arg (1);
