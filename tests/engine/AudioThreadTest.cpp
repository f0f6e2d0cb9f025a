#include "AllocationCounter.h"
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace quillop::test;

// What the audio thread must not do, each of which the counter sees: the C allocation functions
// that JUCE's containers and audio buffers use, operator new, and a layout query.
TEST (AudioThread, TheAllocationCounterSeesEveryWayToTheHeap)
{
    EngineFixture engine;
    juce::AudioBuffer<float> buffer;

    const struct
    {
        const char* what;
        std::function<void()> allocate;
    } cases[] = {
        { "malloc", [] { std::free (static_cast<void* volatile> (std::malloc (64))); } },
        { "calloc", [] { std::free (static_cast<void* volatile> (std::calloc (4, 16))); } },
        { "realloc", [] { std::free (static_cast<void* volatile> (std::realloc (nullptr, 64))); } },
        { "operator new", [] { delete static_cast<int* volatile> (new int (1)); } },
        { "an audio buffer's resize", [&buffer] { buffer.setSize (2, 1000); } },
        { "a layout query", [&engine] { [[maybe_unused]] const auto layout = engine.processor.getBusesLayout(); } },
    };

    for (const auto& c : cases)
    {
        ScopedAllocationCounter counter;
        c.allocate();
        EXPECT_GE (counter.allocations(), 1u) << c.what;
    }
}

// The worst case for the audio thread: all sixteen taps on and moving, every send that can run
// audible and gliding because its time and gain change every block, with blocks shorter than,
// equal to, longer than the prepared size and empty.
TEST (AudioThread, ProcessingAllocatesNothingWhileEverythingMoves)
{
    EngineFixture engine;
    auto& processor = engine.processor;

    std::vector<juce::AudioProcessorParameter*> gains, times, positions;

    for (auto* parameter : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->getParameterID();

        if (id.endsWith ("-X") || id.endsWith ("-Y") || id.endsWith ("-Z"))
            positions.push_back (parameter);
        else if (id.contains ("Time"))
            times.push_back (parameter);
        else if (id.contains ("Input") || id.contains ("Feedback"))
            gains.push_back (parameter);
    }

    ASSERT_EQ (gains.size(), 16u * 48u);
    ASSERT_EQ (times.size(), 16u * 48u);
    ASSERT_EQ (positions.size(), 16u * 3u);

    const auto input = noise();
    const int lengths[]{ engine.blockSize, engine.blockSize / 2 + 3, 2 * engine.blockSize + 22, 0 };
    std::size_t allocations = 0;
    long long sample = 0;

    for (int b = 0; b < 120; ++b)
    {
        // -60 and -59 dB in turn: audible, and quiet enough that the network of sends stays stable.
        for (size_t k = 0; k < gains.size(); ++k)
            gains[k]->setValueNotifyingHost ((b + (int) k) % 2 == 0 ? 0.40f : 0.41f);

        for (size_t k = 0; k < times.size(); ++k)
            times[k]->setValueNotifyingHost ((float) ((b * 37 + (int) k * 11) % 100) / 1000.0f);

        for (size_t k = 0; k < positions.size(); ++k)
            positions[k]->setValueNotifyingHost (0.5f + 0.4f * std::sin (0.3f * (float) b + (float) k));

        const auto length = lengths[b % 4];
        juce::AudioBuffer<float> buffer (engine.numChannels(), length);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, input (c, sample + i));

        sample += length;

        {
            ScopedAllocationCounter counter;
            processor.processBlock (buffer, engine.midi);
            allocations += counter.allocations();
        }
    }

    EXPECT_EQ (allocations, 0u);

    // The blocks did run the gliding, interpolating reads and produced sound.
    auto& tapA = engine.tap ('A');
    EXPECT_TRUE (tapA.inputSends[0].reader->isRamping());
    EXPECT_TRUE (tapA.tapSends[15]->reader->isRamping());
    EXPECT_TRUE (tapA.feedbackSends[11].reader->isRamping());
    EXPECT_GT (processor.outputLevels[0].load(), 0.0f);
}
