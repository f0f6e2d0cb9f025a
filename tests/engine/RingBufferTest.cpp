#include "engine/RingBuffer.h"

#include <gtest/gtest.h>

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
