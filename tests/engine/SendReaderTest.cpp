#include "engine/SendReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

using tap::RingBuffer;
using tap::SendReader;

namespace
{
// Fills a one-channel history as if samples had been appended up to writePosition: the sample
// at index j was appended at time j - writePosition (the newest at -1), or one length earlier
// when j lies at or after writePosition.
void fillByTime (RingBuffer& history, int length, int writePosition, const std::function<double (double)>& valueAt)
{
    history.prepare (1, length);
    for (int j = 0; j < length; ++j)
    {
        const auto time = j < writePosition ? j - writePosition : j - writePosition - length;
        history.buffer.setSample (0, j, (float) valueAt (time));
    }
    history.writePosition = writePosition;
}

void settle (SendReader& reader, float delay, float gain)
{
    reader.delay.setTargetValue (delay);
    reader.gain.setTargetValue (gain);
    reader.reset (48000.0);
}

// Reads n samples into the middle of a buffer that already holds `before` everywhere, so that
// writes outside the block and overwrites inside it both show.
struct Destination
{
    static constexpr int margin = 2;

    Destination (int n, float before)
        : buffer (1, n + 2 * margin)
        , numSamples (n)
    {
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), before, buffer.getNumSamples());
    }

    void readFrom (SendReader& reader)
    {
        juce::dsp::AudioBlock<float> whole (buffer);
        auto block = whole.getSubBlock ((size_t) margin, (size_t) numSamples);
        reader.process (block, 0);
    }

    float operator[] (int i) const { return buffer.getSample (0, margin + i); }

    float outside (int i) const { return buffer.getSample (0, i < margin ? i : numSamples + i); }

    juce::AudioBuffer<float> buffer;
    int numSamples;
};
}  // namespace

TEST (SendReader, StartsAtZeroWithoutRamp)
{
    RingBuffer history;
    SendReader reader (&history);

    EXPECT_EQ (reader.source, &history);
    EXPECT_FLOAT_EQ (reader.delay.getCurrentValue(), 0.0f);
    EXPECT_FLOAT_EQ (reader.gain.getCurrentValue(), 0.0f);

    // Until a preparation gives it a length, a new target takes effect at once.
    reader.delay.setTargetValue (12.5f);
    EXPECT_FALSE (reader.isRamping());
    EXPECT_FLOAT_EQ (reader.delay.getCurrentValue(), 12.5f);
}

TEST (SendReader, RampLengthIsATenthOfASecond)
{
    const struct
    {
        double sampleRate;
        int steps;
    } cases[] = { { 48000.0, 4800 }, { 44100.0, 4410 }, { 1.0, 0 }, { 9.0, 0 }, { 11.0, 1 } };

    const auto countSteps = [] (auto& value, float target)
    {
        value.setTargetValue (target);
        int steps = 0;
        while (value.isSmoothing() && steps < 100000)
        {
            value.getNextValue();
            ++steps;
        }
        EXPECT_FLOAT_EQ (value.getCurrentValue(), target);
        return steps;
    };

    for (const auto& c : cases)
    {
        RingBuffer history;
        SendReader reader (&history);
        reader.reset (c.sampleRate);

        EXPECT_EQ (countSteps (reader.delay, 240.0f), c.steps) << c.sampleRate << " Hz, delay";
        EXPECT_EQ (countSteps (reader.gain, 0.5f), c.steps) << c.sampleRate << " Hz, gain";
    }
}

TEST (SendReader, ResetLetsRampsJumpToTheirTargets)
{
    RingBuffer history;
    SendReader reader (&history);
    reader.reset (48000.0);
    reader.delay.setTargetValue (100.0f);
    reader.gain.setTargetValue (1.0f);
    reader.delay.getNextValue();
    ASSERT_TRUE (reader.isRamping());

    reader.reset (44100.0);

    EXPECT_FALSE (reader.isRamping());
    EXPECT_FLOAT_EQ (reader.delay.getCurrentValue(), 100.0f);
    EXPECT_FLOAT_EQ (reader.gain.getCurrentValue(), 1.0f);
}

TEST (SendReader, SettledReadsWholeSamples)
{
    // History of length 16 whose index j holds j + 1; the destination starts at 100 everywhere.
    constexpr int length = 16;
    const struct
    {
        const char* what;
        int writePosition;
        int n;
        float delay;
        float gain;
        std::vector<int> indices;  // history indices that feed the block, oldest first
    } cases[] = {
        { "delay 0 reads the newest samples", 7, 3, 0.0f, 0.5f, { 4, 5, 6 } },
        { "a delay moves the read back", 9, 4, 2.0f, 0.5f, { 3, 4, 5, 6 } },
        { "start before 0 continues from the end", 7, 3, 5.0f, 0.5f, { 15, 0, 1 } },
        { "read past the end continues at 0", 2, 4, 0.0f, 0.5f, { 14, 15, 0, 1 } },
        { "read ending exactly at the end", 0, 3, 0.0f, 0.5f, { 13, 14, 15 } },
        { "fraction rounds to nearest", 7, 3, 2.3f, 0.5f, { 2, 3, 4 } },  // 1.7 -> 2
        { "half rounds up to even", 7, 3, 0.5f, 0.5f, { 4, 5, 6 } },  // 3.5 -> 4
        { "half rounds down to even", 7, 3, 1.5f, 0.5f, { 2, 3, 4 } },  // 2.5 -> 2
        { "negative half rounds to even, then wraps", 1, 3, 0.5f, 0.5f, { 14, 15, 0 } },  // -2.5 -> -2
        { "gain 1", 7, 3, 0.0f, 1.0f, { 4, 5, 6 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RingBuffer history;
        history.prepare (1, length);
        for (int j = 0; j < length; ++j)
            history.buffer.setSample (0, j, (float) (j + 1));
        history.writePosition = c.writePosition;

        SendReader reader (&history);
        settle (reader, c.delay, c.gain);
        Destination out (c.n, 100.0f);
        out.readFrom (reader);

        for (int i = 0; i < c.n; ++i)
            EXPECT_FLOAT_EQ (out[i], 100.0f + c.gain * (float) (c.indices[(size_t) i] + 1)) << "sample " << i;
        for (int i = 0; i < 2 * Destination::margin; ++i)
            EXPECT_FLOAT_EQ (out.outside (i), 100.0f) << "outside the block, " << i;
        EXPECT_FALSE (reader.isRamping());
    }
}

TEST (SendReader, OverlongDelayStaysInsideTheHistory)
{
    // A history holding its own time (newest -1, oldest -64): a read that reached past the
    // oldest sample would wrap onto the newest ones and break the run of consecutive times.
    constexpr int length = 64, n = 8;
    const float delays[] = { 56.0f, 60.0f, 1000.0f, std::numeric_limits<float>::infinity() };

    for (const auto ramping : { false, true })
    {
        for (const auto delay : delays)
        {
            SCOPED_TRACE (testing::Message() << "delay " << delay << (ramping ? ", ramping" : ", settled"));
            RingBuffer history;
            fillByTime (history, length, 20, [] (double t) { return t; });
            SendReader reader (&history);
            settle (reader, delay, 1.0f);
            if (ramping)
                reader.gain.setTargetValue (0.5f);

            Destination out (n, 0.0f);
            out.readFrom (reader);

            // While ramping, the gain falls by 0.5 / 4800 per sample; undo it.
            const auto unscaled = [&] (int i)
            { return out[i] / (ramping ? 1.0f - 0.5f * (float) (i + 1) / 4800.0f : 1.0f); };

            // The oldest sample (or, when interpolating, the oldest node two samples before the
            // read position) lies within the history.
            EXPECT_GE (unscaled (0) - (ramping ? 2.0f : 0.0f), -64.0f - 1.0e-3f);
            for (int i = 1; i < n; ++i)
                EXPECT_NEAR (unscaled (i) - unscaled (i - 1), 1.0f, 1.0e-3f) << "sample " << i;
        }
    }
}

TEST (SendReader, SettledGainZeroAddsNothing)
{
    RingBuffer history;
    fillByTime (history, 64, 20, [] (double t) { return 3.0 + t; });
    SendReader reader (&history);
    settle (reader, 5.0f, 0.0f);

    Destination out (16, 0.25f);
    out.readFrom (reader);

    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ (out[i], 0.25f) << "sample " << i;
}

TEST (SendReader, RampingReadInterpolatesPolynomials)
{
    // Five-point Lagrange interpolation reproduces any polynomial of degree up to four, so a
    // ramping read of a history sampled from one must land on the polynomial at the read
    // position, whatever the fraction. While ramping, the read lies two samples further back
    // than the whole-sample read.
    const auto polynomial = [] (double t)
    {
        const auto u = t / 16.0;
        return 0.5 + 0.3 * u - 0.2 * u * u + 0.05 * u * u * u + 0.01 * u * u * u * u;
    };

    constexpr int length = 64, n = 8;
    const struct
    {
        int writePosition;
        float delay;
    } cases[] = {
        { 40, 0.25f }, { 40, 0.5f }, { 40, 0.75f }, { 40, 3.0f },  // whole delay: the node itself
        { 5, 0.5f },  // the nodes straddle the start of the history
        { 2, 1.3f },   { 0, 0.9f },  { 63, 10.6f }, { 30, 50.1f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "write position " << c.writePosition << ", delay " << c.delay);
        RingBuffer history;
        fillByTime (history, length, c.writePosition, polynomial);

        // The delay holds still; the gain fades from 1 to 0 over 4800 steps, which keeps the
        // reader on its interpolating path.
        SendReader reader (&history);
        settle (reader, c.delay, 1.0f);
        reader.gain.setTargetValue (0.0f);
        ASSERT_TRUE (reader.isRamping());

        Destination out (n, 1.0f);
        out.readFrom (reader);

        for (int i = 0; i < n; ++i)
        {
            const auto time = i - n - (double) c.delay - 2.0;
            const auto gain = 1.0 - (i + 1) / 4800.0;
            EXPECT_NEAR (out[i], 1.0 + polynomial (time) * gain, 2.0e-5) << "sample " << i;
        }
    }
}

TEST (SendReader, DelayGlidesPerSampleThenSettles)
{
    // 0 to 10 ms at 48 kHz: the delay target 480 samples is reached over 4800 samples in steps
    // of 0.1. A history holding its own time makes every output sample show the delay it read
    // with (the ramping read two samples further back).
    constexpr int length = 2048, writePosition = 1500, n = 480;
    RingBuffer history;
    fillByTime (history, length, writePosition, [] (double t) { return t; });

    SendReader reader (&history);
    settle (reader, 0.0f, 1.0f);
    reader.delay.setTargetValue (480.0f);

    for (int block = 0; block < 10; ++block)
    {
        ASSERT_TRUE (reader.isRamping()) << "block " << block;
        Destination out (n, 0.0f);
        out.readFrom (reader);

        for (int i = 0; i < n; ++i)
        {
            const auto delay = 0.1 * (block * n + i + 1);
            ASSERT_NEAR (out[i], i - n - delay - 2.0, 0.05) << "block " << block << ", sample " << i;
        }
        EXPECT_NEAR (reader.delay.getCurrentValue(), 48.0f * (float) (block + 1), 0.05f);
    }

    EXPECT_FALSE (reader.isRamping());
    EXPECT_FLOAT_EQ (reader.delay.getCurrentValue(), 480.0f);

    // Settled again: whole samples, and the read steps forward by the two samples.
    Destination out (n, 0.0f);
    out.readFrom (reader);
    for (int i = 0; i < n; ++i)
        ASSERT_FLOAT_EQ (out[i], (float) (i - n - 480)) << "sample " << i;
}

TEST (SendReader, LongDelaysGlideWithoutDriftAndLandOnTheirTarget)
{
    // Far back in a long history, a float delay that grew by its step every sample would miss
    // the line by whole samples and jump to the target at the end. Each row glides for one ramp
    // (4800 samples) in blocks of 512 and then reads settled. The history holds its own time, so
    // samples near -140000 carry float rounding of a few hundredths.
    const struct
    {
        float from, to;
    } cases[] = { { 100000.0f, 100480.0f }, { 140000.0f, 139000.0f }, { 0.0f, 139200.0f } };

    constexpr int length = 144512, n = 512;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.from << " to " << c.to << " samples");
        RingBuffer history;
        fillByTime (history, length, 70000, [] (double t) { return t; });
        SendReader reader (&history);
        settle (reader, c.from, 1.0f);
        reader.delay.setTargetValue (c.to);

        for (int block = 0; reader.isRamping(); ++block)
        {
            ASSERT_LT (block, 10);
            Destination out (n, 0.0f);
            out.readFrom (reader);

            for (int i = 0; i < n; ++i)
            {
                const auto step = block * n + i + 1;
                const auto delay = step < 4800 ? c.from + (double) (c.to - c.from) * step / 4800.0 : (double) c.to;
                ASSERT_NEAR (out[i], i - n - delay - 2.0, 0.1) << "block " << block << ", sample " << i;
            }
        }

        Destination out (n, 0.0f);
        out.readFrom (reader);
        for (int i = 0; i < n; ++i)
            ASSERT_FLOAT_EQ (out[i], (float) (i - n) - c.to) << "settled, sample " << i;
    }
}
