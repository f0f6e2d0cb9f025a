#include "engine/HistoryMemory.h"
#include "engine/RingBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

using tap::RingBuffer;

namespace
{
// A block whose channel c holds first + 100 c, first + 100 c + 1, ...
juce::AudioBuffer<float> numberedBlock (int numChannels, int numSamples, float first)
{
    juce::AudioBuffer<float> block (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            block.setSample (c, i, first + 100.0f * (float) c + (float) i);
    return block;
}

std::vector<float> channelOf (const RingBuffer& history, int channel)
{
    const auto* data = history.buffer.getReadPointer (channel);
    return { data, data + history.getLength() };
}
}  // namespace

TEST (RingBuffer, PrepareSizesClearsAndRewinds)
{
    RingBuffer history;
    EXPECT_EQ (history.getLength(), 0);
    EXPECT_EQ (history.getNumChannels(), 0);
    EXPECT_EQ (history.writePosition.load(), 0);

    history.prepare (2, 10);
    history.append (numberedBlock (2, 7, 1.0f), 7);
    history.prepare (3, 12);

    EXPECT_EQ (history.getNumChannels(), 3);
    EXPECT_EQ (history.getLength(), 12);
    EXPECT_EQ (history.writePosition.load(), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ (channelOf (history, c), std::vector<float> (12, 0.0f)) << "channel " << c;
}

TEST (RingBuffer, AppendWrapsAtTheEnd)
{
    // Length 10 throughout; the first block (numbered from 11) fills the history up to
    // firstBlock, the second (numbered from 1) is the one under test.
    const struct
    {
        const char* what;
        int firstBlock;
        int secondBlock;
        std::vector<float> expected;  // channel 0; channel 1 is the same plus 100 where written
        int position;
    } cases[] = {
        { "straddles the end", 8, 5, { 3, 4, 5, 14, 15, 16, 17, 18, 1, 2 }, 3 },
        { "ends exactly at the end", 6, 4, { 11, 12, 13, 14, 15, 16, 1, 2, 3, 4 }, 0 },
        { "fills the whole history", 0, 10, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, 0 },
        { "stays inside", 2, 3, { 11, 12, 1, 2, 3, 0, 0, 0, 0, 0 }, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RingBuffer history;
        history.prepare (2, 10);

        // The block may carry more channels than the history.
        history.append (numberedBlock (3, c.firstBlock, 11.0f), c.firstBlock);
        history.append (numberedBlock (3, c.secondBlock, 1.0f), c.secondBlock);

        EXPECT_EQ (history.writePosition.load(), c.position);
        EXPECT_EQ (channelOf (history, 0), c.expected);

        auto expectedRight = c.expected;
        for (auto& v : expectedRight)
            if (! juce::exactlyEqual (v, 0.0f))
                v += 100.0f;
        EXPECT_EQ (channelOf (history, 1), expectedRight);
    }
}

TEST (RingBuffer, AppendUsesOnlyTheGivenSampleCount)
{
    RingBuffer history;
    history.prepare (1, 10);
    history.append (numberedBlock (1, 8, 1.0f), 3);

    EXPECT_EQ (history.writePosition.load(), 3);
    EXPECT_EQ (channelOf (history, 0), (std::vector<float>{ 1, 2, 3, 0, 0, 0, 0, 0, 0, 0 }));
}

TEST (RingBuffer, PositionAdvancesWithoutChannels)
{
    // The input history of a processor whose input is disabled still has to keep time.
    RingBuffer history;
    history.prepare (0, 10);
    juce::AudioBuffer<float> block (0, 6);

    history.append (block, 6);
    EXPECT_EQ (history.writePosition.load(), 6);
    history.append (block, 6);
    EXPECT_EQ (history.writePosition.load(), 2);
}

TEST (RingBuffer, HistoryLength)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();

    // Three seconds plus two blocks, fraction dropped; a rate that is negative or not finite counts
    // as 0.
    const struct
    {
        double sampleRate;
        int blockSize;
        int expected;
    } cases[] = {
        { 48000.0, 512, 3 * 48000 + 1024 },  // 145024
        { 44100.0, 512, 3 * 44100 + 1024 },  // 133324
        { 96000.0, 0, 288000 },
        { 22050.3, 64, 66150 + 128 },  // 66150.9 + 128, truncated
        { 0.0, 512, 1024 },
        { -48000.0, 512, 1024 },
        { nan, 256, 512 },
        { std::numeric_limits<double>::infinity(), 256, 512 },
        { 0.0, 0, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (tap::historyLength (c.sampleRate, c.blockSize), c.expected)
            << c.sampleRate << " Hz, blocks of " << c.blockSize;
}

TEST (RingBuffer, AppendingSilenceEqualsAppendingZeros)
{
    // A twin history takes blocks of zeros where the one under test takes appendSilence; the
    // sequence straddles the end, silences the whole history (after which only the position
    // moves) and sounds again.
    const struct
    {
        int numSamples;
        bool silent;
    } steps[] = { { 7, false }, { 5, true }, { 4, false }, { 12, true }, { 3, true },
                  { 9, true },  { 2, false }, { 6, true }, { 10, true }, { 1, false } };

    RingBuffer history, twin;
    history.prepare (2, 10);
    twin.prepare (2, 10);
    float first = 1.0f;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (testing::Message() << step.numSamples << (step.silent ? " silent" : " sounding") << " samples at "
                                         << history.writePosition.load());
        if (step.silent)
        {
            juce::AudioBuffer<float> zeros (2, step.numSamples);
            zeros.clear();
            history.appendSilence (step.numSamples);
            twin.append (zeros, step.numSamples);
        }
        else
        {
            const auto block = numberedBlock (2, step.numSamples, first);
            history.append (block, step.numSamples);
            twin.append (block, step.numSamples);
            first += 20.0f;
        }

        ASSERT_EQ (history.writePosition.load(), twin.writePosition.load());
        ASSERT_EQ (channelOf (history, 0), channelOf (twin, 0));
        ASSERT_EQ (channelOf (history, 1), channelOf (twin, 1));
    }
}

TEST (RingBuffer, HistoriesCanLiveInOneBlockOfMemory)
{
    // Two channels of length 10, 16 apart; the floats between them stay untouched.
    tap::HistoryMemory memory;
    ASSERT_TRUE (memory.allocate (32));
    std::fill (memory.data(), memory.data() + 32, -1.0f);

    RingBuffer history;
    history.prepare (2, 10, memory.data(), 16);
    EXPECT_EQ (history.getLength(), 10);
    EXPECT_EQ (history.getNumChannels(), 2);
    EXPECT_EQ (history.silentSamples, 10);

    history.append (numberedBlock (2, 12, 1.0f), 12);

    for (int i = 0; i < 10; ++i)
    {
        EXPECT_FLOAT_EQ (memory.data()[i], (float) (i + 1)) << i;
        EXPECT_FLOAT_EQ (memory.data()[16 + i], (float) (101 + i)) << i;
    }
    for (int i = 10; i < 16; ++i)
        EXPECT_FLOAT_EQ (memory.data()[i], -1.0f) << "between the channels, " << i;

    // Prepared again of its own, with the same size, it no longer writes into that memory.
    history.prepare (2, 10);
    EXPECT_NE (history.buffer.getReadPointer (0), memory.data());
    history.append (numberedBlock (2, 4, 50.0f), 4);
    EXPECT_FLOAT_EQ (memory.data()[0], 1.0f);

    // Nothing to hold, or no memory: the history holds its own.
    history.prepare (1, 0, memory.data(), 16);
    EXPECT_EQ (history.getLength(), 0);
    history.prepare (1, 8, nullptr, 16);
    EXPECT_EQ (history.getLength(), 8);
}

TEST (RingBuffer, HistoryMemoryAlignsChannelsToCacheLines)
{
    const struct
    {
        int length, stride;
    } cases[] = { { 0, 0 }, { 1, 16 }, { 16, 16 }, { 17, 32 }, { 144128, 144128 }, { 144129, 144144 } };

    for (const auto& c : cases)
        EXPECT_EQ (tap::HistoryMemory::stride (c.length), c.stride) << c.length;

    tap::HistoryMemory memory;
    EXPECT_FALSE (memory.allocate (0));
    EXPECT_EQ (memory.data(), nullptr);

    for (const auto count : { (size_t) 1000, (size_t) 5 << 20 })  // below and above one large page
    {
        ASSERT_TRUE (memory.allocate (count));
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (memory.data()) % 64, 0u);
        EXPECT_EQ (memory.size(), count);
    }
}
