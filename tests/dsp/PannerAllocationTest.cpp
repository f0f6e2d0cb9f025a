/*
 * Checks that the calls made on the audio thread allocate nothing once the panners are prepared:
 * positioning a layered panner, finding a floor segment, adding one row's gains and updating a
 * distance panner's gains. It also checks that the allocation counter used for this does register
 * allocations.
 */
#include "AllocationCounter.h"
#include "Layouts.h"

#include "dsp/DistancePanner.h"
#include "dsp/LayeredPanner.h"

#include <gtest/gtest.h>

using namespace trelm::dsp;
using namespace quillop::test;

// What the audio thread calls on a panner must never touch the heap.
TEST (PannerAllocation, AudioThreadCallsAllocateNothing)
{
    for (const auto& set :
         { juce::AudioChannelSet::create7point1point4(), juce::AudioChannelSet::create9point1point6() })
    {
        LayeredPanner panner;
        panner.prepare (layoutOf (set));
        std::vector<float> gains (panner.gains.size(), 0.0f);

        DistancePanner distance;
        distance.prepare (ProcessingSpec (48000.0, 512, layoutOf (juce::AudioChannelSet::mono()), layoutOf (set)));

        // Preparing the panners and sizing the gains buffer happen before the counter exists, so
        // only the calls in the loop are counted.
        ScopedAllocationCounter counter;

        for (int i = 0; i < 200; ++i)
        {
            const auto t = (float) i / 200.0f;
            panner.setPosition (2.0f * t - 1.0f, 1.0f - 2.0f * t, t, false);
            panner.setPosition (t, t, t, true);
            (void) panner.floor.findSegment (t);
            panner.floor.rows.front().addGains (t, gains, 0.5f);

            distance.x = t;
            distance.updateGains();
        }

        EXPECT_EQ (counter.allocations(), 0u) << set.getDescription();
    }
}

// The counter itself must see allocations, or the test above proves nothing.
TEST (PannerAllocation, CounterSeesAllocations)
{
    ScopedAllocationCounter counter;
    auto v = std::make_unique<std::vector<float>> (16);
    // make_unique allocates the vector object and then its 16 floats, so the count is at least
    // two.
    EXPECT_GE (counter.allocations(), 2u);
}
