/*
 * Tests the tap delay engine's block processing through EngineFixture. Each test builds a fixture,
 * sets parameters by ID and lets their ramps settle. It then runs blocks of generated input and
 * compares output channels, tap level meters, output gains and ring write positions against values
 * worked out from send times, gains and the block size n. The helpers in the anonymous namespace
 * build common tap networks, make peak-test inputs, and compare channels sample by sample, so most
 * cases reduce to a settings list plus the impulses that must come out. Cases that need untouched
 * histories and ramps create a fresh fixture each.
 */
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace quillop::test;
namespace ch = quillop::test::out714;

namespace
{
// The fixture's block size. It is both the length of each run and the extra one-block lag that
// tap-to-tap, self and feedback sends show on top of their own time.
constexpr int n = EngineFixture::defaultBlock;
// Converts millisecond send times into sample lags. It is right only while the fixture runs at 48
// kHz; the 96 kHz case below doubles it by hand.
constexpr int samplesPerMs = 48;  // at 48 kHz
// Length of the parameter glides and of the tap-to-tap fade. The NaN test runs 2 × rampSamples / n
// blocks so that two whole ramps pass.
constexpr int rampSamples = 4800;  // 0.1 s at 48 kHz
// About 0.501187. Used wherever a -6 dB gain ends up scaling a sample, a level slot or a stored
// gain.
const float minus6dB = std::pow (10.0f, -0.3f);  // 10^(0.05 × -6)

// Builds parameter IDs of the form "Tap-<letter>-<suffix>"; for example id ('B', "X") gives
// "Tap-B-X". The NaN test matches the same prefix with startsWith ("Tap-A-").
juce::String id (char letter, const juce::String& suffix)
{
    return juce::String ("Tap-") + letter + "-" + suffix;
}

// Tap A, left, takes the input; tap B, centre, hears A at 0 dB after `ms` milliseconds.
std::vector<Setting> tapToTapFromA (float ms)
{
    // Only B's send from A and B's position are set; B gets no input send. The centre output
    // therefore carries only what reaches B through A's history.
    return inputTap ('A', -1.0f, 1.0f)
           + std::vector<Setting>{ { id ('B', "Input-from-A"), 0.0f },
                                   { id ('B', "Time-from-A"), ms },
                                   { id ('B', "X"), 0.0f },
                                   { id ('B', "Y"), 1.0f } };
}

// Tap A, centre, takes the input; tap B, left, hears the centre output at 0 dB after `ms` milliseconds.
std::vector<Setting> feedbackFromCentre (float ms)
{
    // Feedback-2 reads output channel 2, the centre, where A plays. The left output then holds
    // only what B takes back from that output.
    return inputTap ('A', 0.0f, 1.0f)
           + std::vector<Setting>{ { id ('B', "Feedback-2"), 0.0f },
                                   { id ('B', "Feedback-Time-2"), ms },
                                   { id ('B', "X"), -1.0f },
                                   { id ('B', "Y"), 1.0f } };
}

// Every sample of a block at peak / 2 except one at -peak, so that the peak is a magnitude.
EngineFixture::Input peakBlock (float peak)
{
    // The channel argument is ignored, so every input channel gets the same block. For example,
    // peak 0.8 gives 0.4 everywhere and -0.8 at index 5 of each block. A meter that tracks the
    // signed maximum would read 0.4 instead of 0.8.
    return [peak] (int, long long sample) { return sample % n == 5 ? -peak : 0.5f * peak; };
}

// Compares one channel against the expected samples and reports the first few differences only.
void expectChannel (const std::vector<float>& actual, const std::vector<float>& expected, float tolerance,
                    const std::string& what)
{
    // A fatal assertion here returns from this helper only. The calling test goes on after a size
    // mismatch.
    ASSERT_EQ (actual.size(), expected.size()) << what;
    int reported = 0;

    // Stops after five mismatches so that one wrong block does not log n separate failures.
    for (size_t i = 0; i < actual.size() && reported < 5; ++i)
    {
        // With a tolerance of 0, callers demand exact sample equality, not just closeness.
        if (! (std::abs (actual[i] - expected[i]) <= tolerance))  // a NaN sample fails too
        {
            ADD_FAILURE() << what << ": sample " << i << " is " << actual[i] << ", expected " << expected[i];
            ++reported;
        }
    }
}

// Copies one channel of a block into a vector so it can be compared with, or joined to, samples
// from other blocks.
std::vector<float> channelOf (const juce::AudioBuffer<float>& block, int channel)
{
    return { block.getReadPointer (channel), block.getReadPointer (channel) + block.getNumSamples() };
}
// One nonzero sample that must appear in the output: its channel, its offset in samples after the
// input impulse, and its amplitude.
struct Impulse
{
    int channel;
    int offset;
    float amplitude;
};

// An impulse goes in; every output channel must hold exactly the expected impulses and nothing else.
void expectImpulseResponse (EngineFixture& engine, const std::vector<Impulse>& impulses)
{
    // impulseOffset plus every expected offset must stay below numBlocks × n, the length of each
    // expected vector.
    constexpr int numBlocks = 8;
    constexpr int impulseOffset = 10;  // inside a block, so that a lag cannot hide at a block edge

    // The impulse position is absolute, taken from samplesProcessed, so it lands 10 samples into
    // the next block whatever the fixture has already run.
    const auto input = impulseAt (engine.samplesProcessed + impulseOffset);
    // One growing vector per output channel collects the blocks back to back.
    std::vector<std::vector<float>> actual ((size_t) engine.numChannels());

    for (int b = 0; b < numBlocks; ++b)
    {
        // The same input function serves every block. It is indexed by absolute sample, so only
        // the first block holds the impulse.
        const auto out = engine.run (input);
        for (int c = 0; c < engine.numChannels(); ++c)
            actual[(size_t) c].insert (actual[(size_t) c].end(), out.getReadPointer (c), out.getReadPointer (c) + n);
    }

    for (int c = 0; c < engine.numChannels(); ++c)
    {
        // Silence is expected everywhere except the listed impulses. Two impulses on the same
        // channel and offset overwrite each other rather than add.
        std::vector<float> expected ((size_t) (numBlocks * n), 0.0f);
        for (const auto& impulse : impulses)
            if (impulse.channel == c)
                expected[(size_t) (impulseOffset + impulse.offset)] = impulse.amplitude;

        // A tolerance of 1e-6 allows float rounding in gains but still catches a one-sample lag,
        // because the neighbouring samples must be 0.
        expectChannel (actual[(size_t) c], expected, 1.0e-6f, "channel " + std::to_string (c));
    }
}
}  // namespace

// With default parameters no tap sends anything. Twenty blocks of noise must come out silent, and
// every tap's level meter must stay at 0.
TEST (ProcessBlock, DefaultsOutputSilenceWhateverComesIn)
{
    EngineFixture engine;
    const auto input = noise();

    // Calls processBlock directly with a hand-filled buffer instead of going through the fixture's
    // run.
    for (int b = 0; b < 20; ++b)
    {
        juce::AudioBuffer<float> buffer (engine.numChannels(), n);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, input (c, b * n + i));

        engine.processor.processBlock (buffer, engine.midi);
        EXPECT_TRUE (isSilent (buffer)) << "block " << b;
    }

    for (auto& t : engine.processor.taps)
        EXPECT_EQ (t.level.load(), 0.0f) << t.name;
}

// A centred tap (X 0, Y 1) with a 0 dB, 0 ms input send copies input channel 0 into the centre
// exactly, starting in the very block the input arrives. Every other channel stays silent.
TEST (ProcessBlock, UndelayedInputSendReproducesTheInputInTheSameBlock)
{
    EngineFixture engine;
    engine.set (inputTap ('A', 0.0f, 1.0f));
    // Lets the parameter ramps finish so that the compared blocks are not mid-glide.
    engine.settle();

    const auto input = noise();

    for (int b = 0; b < 3; ++b)
    {
        const auto start = engine.samplesProcessed;
        const auto out = engine.run (input);

        for (int c = 0; c < out.getNumChannels(); ++c)
        {
            std::vector<float> expected ((size_t) n, 0.0f);

            if (c == ch::C)
                for (int i = 0; i < n; ++i)
                    expected[(size_t) i] = input (0, start + i);

            expectChannel (channelOf (out, c), expected, 0.0f,
                           "block " + std::to_string (b) + " channel " + std::to_string (c));
        }
    }
}

TEST (ProcessBlock, SendsLagByTheirTimeAndHistoriesByOneBlockMore)
{
    struct Case
    {
        const char* name;
        std::vector<Setting> settings;
        std::vector<Impulse> expected;
    };

    // At 48 kHz, 1 ms and 2 ms are 48 and 96 samples.
    const int t1 = 1 * samplesPerMs, t2 = 2 * samplesPerMs;

    // An input send lags exactly its time, for example t2 = 96. Sends that read a history or the
    // output lag their time plus one block, for example n + 48. The tap-to-tap case shows A's
    // impulse on the left scaled by A's -6 dB output gain, while B gets the full 1.0, because the
    // send reads A before that gain. The self-send list must hold every repeat that falls inside
    // expectImpulseResponse's eight blocks, since anything else there fails.
    const std::vector<Case> cases{
        { "input send lags by its time",
          inputTap ('A', 0.0f, 1.0f) + std::vector<Setting>{ { id ('A', "Input-Time-0"), 2.0f } },
          { { ch::C, t2, 1.0f } } },
        { "tap-to-tap send hears its source before the source's output gain, one block plus its time later",
          inputTap ('A', -1.0f, 1.0f)
              + std::vector<Setting>{ { id ('A', "Output"), -6.0f },
                                      { id ('B', "Input-from-A"), 0.0f },
                                      { id ('B', "Time-from-A"), 1.0f },
                                      { id ('B', "X"), 0.0f },
                                      { id ('B', "Y"), 1.0f } },
          { { ch::L, 0, minus6dB }, { ch::C, n + t1, 1.0f } } },
        { "a tap's send from itself repeats without decay every block plus its time",
          inputTap ('A', 0.0f, 1.0f)
              + std::vector<Setting>{ { id ('A', "Input-from-A"), 0.0f }, { id ('A', "Time-from-A"), 1.0f } },
          { { ch::C, 0, 1.0f },
            { ch::C, (n + t1), 1.0f },
            { ch::C, 2 * (n + t1), 1.0f },
            { ch::C, 3 * (n + t1), 1.0f },
            { ch::C, 4 * (n + t1), 1.0f } } },
        { "feedback send hears the output one block plus its time later",
          feedbackFromCentre (2.0f),
          { { ch::C, 0, 1.0f }, { ch::L, n + t2, 1.0f } } },
    };

    for (const auto& test : cases)
    {
        // Labels each failure with the case name, because every case shares the same assertions.
        SCOPED_TRACE (test.name);
        EngineFixture engine;
        engine.set (test.settings);
        engine.settle();
        expectImpulseResponse (engine, test.expected);
    }
}

TEST (ProcessBlock, SendTimesMovedWhileRunningLandOnTheirNewLag)
{
    // Each send runs settled at one time, is moved, glides for 0.1 s and must then lag by its
    // new time; the last row prepares again at twice the rate, where the same time is twice as
    // many samples.
    struct Case
    {
        const char* name;
        std::vector<Setting> settings;
        std::vector<Setting> moved;
        std::vector<Impulse> expected;
        // 0 keeps the rate. A positive value prepares the processor again at that rate after the
        // move.
        double newRate;
    };

    // Input send moved from 2 ms to 1 ms lags 48 samples. Tap-to-tap moved from 1 ms to 3 ms lags
    // n + 144. Feedback moved from 2 ms to 3 ms also lags n + 144. The last case moves nothing; at
    // 96 kHz its 2 ms is 192 samples, which is 4 × samplesPerMs.
    const std::vector<Case> cases{
        { "input send",
          inputTap ('A', 0.0f, 1.0f) + std::vector<Setting>{ { id ('A', "Input-Time-0"), 2.0f } },
          { { id ('A', "Input-Time-0"), 1.0f } },
          { { ch::C, samplesPerMs, 1.0f } },
          0.0 },
        { "tap-to-tap send",
          tapToTapFromA (1.0f),
          { { id ('B', "Time-from-A"), 3.0f } },
          { { ch::L, 0, 1.0f }, { ch::C, n + 3 * samplesPerMs, 1.0f } },
          0.0 },
        { "feedback send",
          feedbackFromCentre (2.0f),
          { { id ('B', "Feedback-Time-2"), 3.0f } },
          { { ch::C, 0, 1.0f }, { ch::L, n + 3 * samplesPerMs, 1.0f } },
          0.0 },
        { "input send after a preparation at 96 kHz",
          inputTap ('A', 0.0f, 1.0f) + std::vector<Setting>{ { id ('A', "Input-Time-0"), 2.0f } },
          {},
          { { ch::C, 4 * samplesPerMs, 1.0f } },
          96000.0 },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        EngineFixture engine;
        engine.set (test.settings);
        engine.settle();
        // One block at the settled time, so the move comes while the sends are already running.
        engine.run();

        engine.set (test.moved);

        if (test.newRate > 0.0)
            engine.processor.prepareToPlay (test.newRate, n);

        // Settles twice so that the 0.1 s glide started by the move is over before the impulse
        // goes in; expectImpulseResponse expects a fixed lag.
        engine.settle();
        engine.settle();
        expectImpulseResponse (engine, test.expected);
    }
}

// Input and feedback sends are tested before their targets are set, tap-to-tap sends after.
TEST (ProcessBlock, SendTurnedDownStopsAtOnceUnlessItIsTapToTap)
{
    struct Case
    {
        const char* name;
        std::vector<Setting> settings;
        int channel;
        juce::String gain;
        // 0 means the send is silent from the first sample after being turned down. rampSamples
        // means a linear fade over that many samples.
        int fadeSamples;
    };

    const std::vector<Case> cases{
        { "input send", inputTap ('A', 0.0f, 1.0f), ch::C, id ('A', "Input-0"), 0 },
        { "feedback send",
          feedbackFromCentre (1.0f),
          ch::L, id ('B', "Feedback-2"), 0 },
        { "tap-to-tap send",
          tapToTapFromA (1.0f),
          ch::C, id ('B', "Input-from-A"), rampSamples },
    };

    // A constant input makes every expected fade sample a simple product: level × (1 − step /
    // fadeSamples).
    constexpr float level = 0.5f;

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        EngineFixture engine;
        engine.set (test.settings);
        // Two settles and then one block that must carry exactly 0.5 on the test channel. This
        // proves the send was fully open before it is turned down.
        engine.settle (constant (level));
        engine.settle (constant (level));
        expectChannel (channelOf (engine.run (constant (level)), test.channel), std::vector<float> ((size_t) n, level),
                       0.0f, "settled");

        // -100 dB acts as silence. The output gain test shows that -100 reaches exactly 0.
        engine.set (test.gain, -100.0f);

        // The fade runs from the gain after the first step down to exactly 0 at its last step.
        const auto numBlocks = test.fadeSamples / n + 1;

        for (int b = 0; b < numBlocks; ++b)
        {
            std::vector<float> expected ((size_t) n, 0.0f);
            for (int i = 0; i < n; ++i)
            {
                // Steps count from 1, so output sample 0 is already one step down. With a
                // 4800-sample fade, block 0 sample 0 expects 0.5 × (1 − 1/4800) ≈ 0.4999, and from
                // step 4800 on the expected value is 0. With no fade, step < 0 never holds, so
                // every sample is expected to be 0.
                const auto step = b * n + i + 1;
                if (step < test.fadeSamples)
                    expected[(size_t) i] = level * (1.0f - (float) step / (float) test.fadeSamples);
            }

            const auto out = engine.run (constant (level));
            // A tolerance of 1e-4 absorbs the float error that builds up along the fade.
            expectChannel (channelOf (out, test.channel), expected, 1.0e-4f, "block " + std::to_string (b));

            if (b == numBlocks - 1)
            {
                // The last block is also checked with channelIsSilent, apart from the 1e-4
                // tolerance above.
                EXPECT_TRUE (channelIsSilent (out, test.channel));
            }
        }
    }
}

TEST (ProcessBlock, LevelFollowsThePresentPeakAndFallsTo0995OfIt)
{
    struct Case
    {
        float storedPeak;
        float peak;
        float expected;
    };

    // If the limited block peak rises above the stored level, the level shows that peak. Otherwise
    // it shows 0.995 × the present peak, not 0.995 × the stored level. For example, stored 0.8
    // followed by peak 0.5 gives 0.4975 rather than 0.796.
    const Case cases[]{
        { 0.8f, 0.5f, 0.4975f },  // falling: 0.995 × 0.5
        { 0.3f, 0.5f, 0.5f },
        { 0.3f, 2.0f, 1.0f },  // the peak is limited to 1
        { 2.0f, 2.0f, 0.995f },  // stored 1 is not below 1
    };

    EngineFixture engine;
    engine.set (inputTap ('A', 0.0f, 1.0f));
    engine.settle();
    auto& level = engine.tap ('A').level;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "stored from " << c.storedPeak << ", peak " << c.peak);

        // Each case starts with a silent block, which brings the level to 0. The next block
        // therefore always rises.
        engine.run();  // silence: 0.995 × 0
        EXPECT_EQ (level.load(), 0.0f);

        // Rising from 0, the level reads the peak capped at 1; stored 2.0 reads 1.
        engine.run (peakBlock (c.storedPeak));
        EXPECT_FLOAT_EQ (level.load(), std::min (c.storedPeak, 1.0f));

        engine.run (peakBlock (c.peak));
        EXPECT_FLOAT_EQ (level.load(), c.expected);
    }
}

TEST (ProcessBlock, OutputGainRampsOverTheBlockAndReachesExactlyZeroAtMinus100)
{
    EngineFixture engine;
    engine.set (inputTap ('A', 0.0f, 1.0f));
    engine.settle();
    auto& tapA = engine.tap ('A');
    // After settling, the ramped output gain has reached 0 dB, which is a linear 1.
    ASSERT_EQ (tapA.lastGain, 1.0f);

    // From 1 to 10^(-6/20) = 0.501187 in four steps of (0.501187 - 1) / 4.
    engine.set (id ('A', "Output"), -6.0f);
    // A 4-sample block. Sample 0 keeps the old gain of 1, so the new target is only stored in
    // lastGain and applies from the next block.
    expectChannel (channelOf (engine.run (4, constant (1.0f)), ch::C), { 1.0f, 0.875297f, 0.750594f, 0.625890f },
                   1.0e-6f, "-6 dB");
    EXPECT_FLOAT_EQ (tapA.lastGain, minus6dB);

    engine.set (id ('A', "Output"), -100.0f);
    // The ramp from -6 dB to -100 dB steps by a quarter of minus6dB per sample: minus6dB × (1 −
    // k/4) for k = 0 to 3. It ends at exactly 0.
    expectChannel (channelOf (engine.run (4, constant (1.0f)), ch::C),
                   { minus6dB, 0.75f * minus6dB, 0.5f * minus6dB, 0.25f * minus6dB }, 1.0e-6f, "-100 dB");
    EXPECT_EQ (tapA.lastGain, 0.0f);
    // Once the ramp has ended at 0, a whole block of 1.0 comes out silent.
    EXPECT_TRUE (isSilent (engine.run (constant (1.0f))));
}

TEST (ProcessBlock, EmptyBlockZeroesLevelsAndTakesTheOutputGainWithoutMovingHistories)
{
    EngineFixture engine;
    engine.set (inputTap ('A', 0.0f, 1.0f));
    engine.settle();
    engine.run (constant (0.5f));
    auto& tapA = engine.tap ('A');
    ASSERT_FLOAT_EQ (tapA.level.load(), 0.5f);

    // Records the write positions of both engine rings and of A's history so the test can show
    // that a 0-sample block does not advance them.
    const auto inputPosition = engine.processor.inputRing.writePosition.load();
    const auto outputPosition = engine.processor.outputRing.writePosition.load();
    const auto tapPosition = tapA.delayRing.writePosition.load();

    engine.set (id ('A', "Output"), -6.0f);
    // A 0-sample block: it zeroes the tap meters and takes the new output gain at once, with no
    // samples to ramp over.
    const auto out = engine.run (0);

    EXPECT_EQ (out.getNumSamples(), 0);
    EXPECT_EQ (tapA.level.load(), 0.0f);
    EXPECT_FLOAT_EQ (tapA.lastGain, minus6dB);
    // The centre output level slot keeps the previous block's 0.5, while the tap's own level drops
    // to 0.
    EXPECT_FLOAT_EQ (engine.processor.outputLevels[ch::C].load(), 0.5f);
    EXPECT_EQ (engine.processor.inputRing.writePosition.load(), inputPosition);
    EXPECT_EQ (engine.processor.outputRing.writePosition.load(), outputPosition);
    EXPECT_EQ (tapA.delayRing.writePosition.load(), tapPosition);

    // No ramp left: the next block is scaled evenly.
    expectChannel (channelOf (engine.run (constant (1.0f)), ch::C), std::vector<float> ((size_t) n, minus6dB), 1.0e-6f,
                   "after the empty block");
}

TEST (ProcessBlock, InactiveTapWritesZerosToItsHistoryAndNothingElse)
{
    // A on the left from the input, B in the centre from A 1 ms later.
    EngineFixture engine;
    engine.set (inputTap ('A', -1.0f, 1.0f)
                + std::vector<Setting>{ { id ('B', "Input-from-A"), 0.0f },
                                        { id ('B', "Time-from-A"), 1.0f },
                                        { id ('B', "X"), 0.0f },
                                        { id ('B', "Y"), 1.0f } });
    engine.settle (constant (0.5f));
    engine.settle (constant (0.5f));
    auto& tapA = engine.tap ('A');

    // Active is switched off before Output goes to -100. lastGain staying at 1 below shows that
    // the inactive tap ignored the new gain.
    engine.set (id ('A', "Active"), 0.0f);
    engine.set (id ('A', "Output"), -100.0f);  // an inactive tap does not take its gain

    // B reads A's history n + 48 samples back: first the active past, then A's zeros.
    const int t1 = samplesPerMs;
    // Three blocks of B's centre output. Indices 0 to n + 47 are 0.5, read from A's history before
    // A went inactive; the rest are A's zeros.
    std::vector<float> expectedB ((size_t) (3 * n), 0.0f);
    for (int i = 0; i < n + t1; ++i)
        expectedB[(size_t) i] = 0.5f;

    std::vector<float> centre;

    for (int b = 0; b < 3; ++b)
    {
        const auto out = engine.run (constant (0.5f));
        // From the first block on, A's own left output is silent, its meter reads 0 and its stored
        // gain stays 1.
        EXPECT_TRUE (channelIsSilent (out, ch::L)) << "block " << b;
        EXPECT_EQ (tapA.level.load(), 0.0f);
        EXPECT_EQ (tapA.lastGain, 1.0f);

        const auto c = channelOf (out, ch::C);
        centre.insert (centre.end(), c.begin(), c.end());
    }

    expectChannel (centre, expectedB, 0.0f, "B from A");
}

TEST (ProcessBlock, InputSendsRunOnlyForTheInputChannels)
{
    // 5.1 in and out: every input send at 0 dB; channel c carries 2^c, so the sum names the sends that ran.
    EngineFixture engine (juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1());
    // 5.1 has six input channels, so only Input-0 to Input-5 have a channel to send.
    ASSERT_EQ (engine.numInputs(), 6);

    std::vector<Setting> settings{ { id ('A', "X"), 0.0f }, { id ('A', "Y"), 1.0f } };
    for (int s = 0; s < 16; ++s)
        settings.push_back ({ id ('A', "Input-" + juce::String (s)), 0.0f });
    engine.set (settings);

    // Channel c carries 2^c, for example 32 on channel 5. Each send adds a distinct bit, so the
    // sum shows exactly which sends ran.
    const auto input = [] (int channel, long long) { return (float) (1 << channel); };
    engine.settle (input);

    const auto out = engine.run (input);
    // Channel 2 is the centre. Powers of two add exactly in float, which allows a tolerance of 0.
    expectChannel (channelOf (out, 2), std::vector<float> ((size_t) n, 63.0f), 0.0f, "centre");  // 1 + 2 + ... + 32
}

TEST (ProcessBlock, FeedbackSendsRunOnlyForTheOutputChannels)
{
    // Stereo: A plays input L (0.25) on the left, C input R (0.5) on the right. B takes every
    // feedback send at 0 dB into its history (and nothing into the output, which it would feed).
    EngineFixture engine (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());

    // The fourth inputTap argument picks the input channel: A at X -1 takes channel 0 and C at X 1
    // takes channel 1. B's output at -100 dB keeps B off the outputs.
    std::vector<Setting> settings = inputTap ('A', -1.0f, 0.0f, 0) + inputTap ('C', 1.0f, 0.0f, 1)
                                    + std::vector<Setting>{ { id ('B', "Output"), -100.0f } };
    // Sixteen feedback sends at 0 dB and 1 ms each. Only Feedback-0 and Feedback-1 have a stereo
    // output channel to read.
    for (int s = 0; s < 16; ++s)
    {
        settings.push_back ({ id ('B', "Feedback-" + juce::String (s)), 0.0f });
        settings.push_back ({ id ('B', "Feedback-Time-" + juce::String (s)), 1.0f });
    }
    engine.set (settings);

    const auto input = [] (int channel, long long) { return channel == 0 ? 0.25f : 0.5f; };
    engine.settle (input);
    engine.settle (input);
    const auto out = engine.run (input);

    // Exact input levels on both outputs show that B adds nothing to them.
    expectChannel (channelOf (out, 0), std::vector<float> ((size_t) n, 0.25f), 0.0f, "left");
    expectChannel (channelOf (out, 1), std::vector<float> ((size_t) n, 0.5f), 0.0f, "right");

    const auto& history = engine.tap ('B').delayRing;
    // Walks back from writePosition, taking samples newest − n to newest − 1. Adding length before
    // the modulo keeps the index non-negative when the write position is near the start of the
    // ring.
    const auto length = history.getLength();
    const auto newest = history.writePosition.load();
    std::vector<float> lastBlock;
    for (int i = n; i > 0; --i)
        lastBlock.push_back (history.buffer.getSample (0, (newest - i + length) % length));

    // 0.75 = 0.25 + 0.5, the two output channels summed. Any extra feedback send would raise it.
    // With constant input, the 1 ms lag does not change the values.
    expectChannel (lastBlock, std::vector<float> ((size_t) n, 0.75f), 0.0f, "B's signal");
}

TEST (ProcessBlock, OutputLevelSlotsHoldTheLargestBlockPeakPerChannel)
{
    // A in the centre at 0 dB, B on the left side with its input send at -6 dB.
    EngineFixture engine;
    engine.set (inputTap ('A', 0.0f, 1.0f) + inputTap ('B', -1.0f, 0.0f)
                + std::vector<Setting>{ { id ('B', "Input-0"), -6.0f } });
    engine.settle();

    struct Step
    {
        float peak;
        float held;
    };

    // Each slot holds the largest block peak seen so far: 0.5, then still 0.5 after 0.2, then 0.9,
    // then still 0.9 after a silent block. The peak is a magnitude, taken from peakBlock's -peak
    // sample.
    for (const auto& step : { Step{ 0.5f, 0.5f }, Step{ 0.2f, 0.5f }, Step{ 0.9f, 0.9f }, Step{ 0.0f, 0.9f } })
    {
        SCOPED_TRACE (testing::Message() << "block peak " << step.peak);
        engine.run (peakBlock (step.peak));

        for (int c = 0; c < tap::TapDelayProcessor::numLevelSlots; ++c)
        {
            // The centre slot shows A's held peak and the left-side slot shows B's, scaled by its
            // -6 dB input send. Every other slot must stay 0.
            const auto expected = c == ch::C ? step.held : c == ch::Lss ? step.held * minus6dB : 0.0f;
            EXPECT_NEAR (engine.processor.outputLevels[(size_t) c].load(), expected, 1.0e-6f) << "slot " << c;
        }
    }
}

TEST (ProcessBlock, LongBlockEqualsItsPiecesOfThePreparedSize)
{
    // Every kind of send, gliding and moving while the long block runs.
    const std::vector<Setting> network =
        inputTap ('A', 0.25f, 0.625f) + std::vector<Setting>{ { id ('B', "Input-from-A"), -3.0f },
                                                              { id ('B', "Time-from-A"), 1.0f },
                                                              { id ('B', "Input-from-B"), -6.0f },
                                                              { id ('B', "Time-from-B"), 2.0f },
                                                              { id ('B', "X"), -0.75f },
                                                              { id ('C', "Feedback-2"), -6.0f },
                                                              { id ('C', "Feedback-Time-2"), 3.0f },
                                                              { id ('C', "Y"), -1.0f },
                                                              { id ('C', "Z"), 0.375f } };

    // Both fixtures get the same network. One runs 3n + 8 samples at once; the other runs n, n, n
    // and 8.
    EngineFixture whole, pieces;
    whole.set (network);
    pieces.set (network);

    for (int round = 0; round < 4; ++round)
    {
        // Each round changes a send time, a tap-to-tap time, a position and an output gain, so
        // glides and gain ramps cross the piece boundaries. For example, round 2 sets A's input
        // time to 6 ms and its output to -4 dB.
        const std::vector<Setting> changes{ { id ('A', "Input-Time-0"), (float) (3 * round) },
                                            { id ('B', "Time-from-A"), (float) (1 + 2 * round) },
                                            { id ('A', "X"), -0.25f * (float) round },
                                            { id ('A', "Output"), -2.0f * (float) round } };
        whole.set (changes);
        pieces.set (changes);

        // Both fixtures are at the same absolute sample, and noise() is indexed by position, so
        // the two runs receive identical input.
        const auto long_ = whole.run (3 * n + 8, noise());
        std::vector<juce::AudioBuffer<float>> parts;
        for (const auto length : { n, n, n, 8 })
            parts.push_back (pieces.run (length, noise()));

        for (int c = 0; c < whole.numChannels(); ++c)
        {
            std::vector<float> joined;
            for (const auto& part : parts)
                joined.insert (joined.end(), part.getReadPointer (c), part.getReadPointer (c) + part.getNumSamples());

            // Tolerance 0: cutting the block into prepared-size pieces must not change a single
            // sample.
            expectChannel (channelOf (long_, c), joined, 0.0f,
                           "round " + std::to_string (round) + " channel " + std::to_string (c));
        }
    }
}

TEST (ProcessBlock, UnpreparedLayoutsAreSilent)
{
    {
        SCOPED_TRACE ("never prepared");
        // The last argument false leaves the processor unprepared. The mono-to-7.1.4 layout and
        // the send are still set.
        EngineFixture engine (juce::AudioChannelSet::mono(), juce::AudioChannelSet::create7point1point4(),
                              EngineFixture::defaultRate, n, false);
        engine.set (inputTap ('A', 0.0f, 1.0f));

        // Lengths n, 1 and 4n cover the prepared block size and lengths shorter and longer than
        // it.
        for (const auto length : { n, 1, 4 * n })
            EXPECT_TRUE (isSilent (engine.run (length, noise()))) << length << " samples";
    }

    struct Case
    {
        const char* name;
        juce::AudioChannelSet preparedIn, preparedOut, playedIn, playedOut;
    };

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto s714 = juce::AudioChannelSet::create7point1point4();

    // Each case prepares one layout, then plays another with fewer channels, a different input
    // count, or more channels than were prepared.
    const Case cases[]{
        { "fewer channels than prepared", mono, s714, stereo, stereo },
        { "another input count", mono, s714, stereo, s714 },
        { "more channels than prepared", stereo, stereo, s714, s714 },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        EngineFixture engine (test.preparedIn, test.preparedOut);
        engine.set (inputTap ('A', 0.0f, 1.0f) + inputTap ('B', 0.5f, 0.0f, 1) + inputTap ('C', -0.5f, -1.0f, 7)
                    + std::vector<Setting>{ { id ('D', "Feedback-0"), 0.0f }, { id ('D', "Feedback-11"), 0.0f } });
        engine.settle (noise());
        // The network is audible before the layout changes, so any silence afterwards comes from
        // the change.
        ASSERT_FALSE (isSilent (engine.run (noise())));

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (test.playedIn);
        layout.outputBuses.add (test.playedOut);
        // The processor must accept the new layout; otherwise the case would test nothing.
        ASSERT_TRUE (engine.processor.setBusesLayout (layout));

        for (const auto length : { n, 1, 4 * n })
            EXPECT_TRUE (isSilent (engine.run (length, noise()))) << length << " samples";

        // Once prepared for it, the layout plays.
        engine.processor.prepareToPlay (EngineFixture::defaultRate, n);
        engine.settle (noise());
        EXPECT_FALSE (isSilent (engine.run (noise())));
    }
}

// A host can hand any parameter a normalised value that is not a number; JUCE keeps it.
TEST (ProcessBlock, NotANumberPositionOrTimeCountsAsZero)
{
    struct Case
    {
        const char* name;
        std::vector<Setting> settings;
        int channel;
    };

    // Each NaN must act as 0. A NaN time gives no lag; a NaN X or Z leaves the tap in the centre;
    // X -1 with a NaN Y lands on the left-side channel, as Y 0 would.
    const Case cases[]{
        { "time", { { id ('A', "Input-Time-0"), notANumber } }, ch::C },
        { "X", { { id ('A', "X"), notANumber } }, ch::C },
        { "Y", { { id ('A', "X"), -1.0f }, { id ('A', "Y"), notANumber } }, ch::Lss },
        { "Z", { { id ('A', "Z"), notANumber } }, ch::C },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        EngineFixture engine;
        engine.set (inputTap ('A', 0.0f, 1.0f) + test.settings);
        engine.settle();

        const auto input = noise();
        const auto start = engine.samplesProcessed;
        const auto out = engine.run (input);

        // The chosen channel must be an exact copy of input channel 0, and every other channel
        // must be silent.
        for (int c = 0; c < out.getNumChannels(); ++c)
        {
            std::vector<float> expected ((size_t) n, 0.0f);
            if (c == test.channel)
                for (int i = 0; i < n; ++i)
                    expected[(size_t) i] = input (0, start + i);

            expectChannel (channelOf (out, c), expected, 0.0f, "channel " + std::to_string (c));
        }
    }
}

TEST (ProcessBlock, NotANumberActiveOrGainSilencesTheTapAtOnce)
{
    // Active and the input send's gain Input-0.
    for (const auto* suffix : { "Active", "Input-0" })
    {
        SCOPED_TRACE (suffix);
        EngineFixture engine;
        engine.set (inputTap ('A', 0.0f, 1.0f));
        engine.settle (constant (0.5f));
        ASSERT_FALSE (isSilent (engine.run (constant (0.5f))));

        // Sets the normalised NaN directly on the parameter.
        engine.processor.parameters.getParameter (id ('A', suffix))->setValueNotifyingHost (notANumber);

        // Unlike a NaN output gain, which fades over the block, these two must be silent from the
        // first block.
        EXPECT_TRUE (isSilent (engine.run (constant (0.5f))));
        EXPECT_TRUE (isSilent (engine.run (constant (0.5f))));
    }
}

TEST (ProcessBlock, NotANumberOutputFadesToZero)
{
    EngineFixture engine;
    engine.set (inputTap ('A', 0.0f, 1.0f));
    engine.settle();

    engine.set (id ('A', "Output"), notANumber);
    // A NaN output gain ramps to 0 like -100 dB: 1, 0.75, 0.5, 0.25. It then stores 0.
    expectChannel (channelOf (engine.run (4, constant (1.0f)), ch::C), { 1.0f, 0.75f, 0.5f, 0.25f }, 1.0e-6f, "fade");
    EXPECT_EQ (engine.tap ('A').lastGain, 0.0f);
    EXPECT_TRUE (isSilent (engine.run (constant (1.0f))));
}

TEST (ProcessBlock, NotANumberInEveryParameterNeverReachesTheOutput)
{
    // Without Active, A stays active while all its other parameters are NaN, so the NaNs reach the
    // processing code. With Active too, they reach the path for an inactive tap.
    for (const auto withActive : { false, true })
    {
        SCOPED_TRACE (withActive ? "Active too" : "all but Active");
        EngineFixture engine;

        // B and C listen to A in every way, and A to itself, the input and the output.
        std::vector<Setting> settings = inputTap ('B', 0.5f, 0.5f) + inputTap ('C', -0.5f, -0.5f);
        // A's Input-from-A makes A listen to itself. B and C each take A as well as output
        // channels 0 and 5.
        for (const auto letter : { 'A', 'B', 'C' })
        {
            settings.push_back ({ id (letter, "Input-from-A"), -6.0f });
            settings.push_back ({ id (letter, "Feedback-0"), -12.0f });
            settings.push_back ({ id (letter, "Feedback-5"), -12.0f });
        }
        settings.push_back ({ id ('A', "Input-0"), -6.0f });
        engine.set (settings);
        engine.settle (noise());

        for (auto* parameter : engine.processor.getParameters())
        {
            // Every Tap-A- parameter, found by the ID prefix from id, is set to NaN.
            const auto paramId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->getParameterID();
            if (paramId.startsWith ("Tap-A-") && (withActive || paramId != "Tap-A-Active"))
                parameter->setValueNotifyingHost (notANumber);
        }

        // Two ramp lengths of blocks, so every glide the NaNs could start runs to its end.
        for (int b = 0; b < 2 * rampSamples / n; ++b)
        {
            const auto out = engine.run (noise());
            for (int c = 0; c < out.getNumChannels(); ++c)
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (std::isfinite (out.getSample (c, i))) << "block " << b << " channel " << c;

            // Each meter must stay a real number inside [0, 1].
            for (auto& t : engine.processor.taps)
                ASSERT_TRUE (t.level.load() >= 0.0f && t.level.load() <= 1.0f) << t.name;
        }
    }
}

// Rates that leave the histories barely longer than a block, with every send at its longest time;
// at 20 Hz the ramps last two samples, so the interpolating reads run too.
TEST (ProcessBlock, LongestDelaysStayInsideTinyHistories)
{
    // Rates 0, 1, 20 and NaN, each with blocks of 1 and 3 samples.
    for (const auto rate : { 0.0, 1.0, 20.0, (double) notANumber })
    {
        for (const auto block : { 1, 3 })
        {
            SCOPED_TRACE (testing::Message() << "rate " << rate << ", block " << block);
            EngineFixture engine (juce::AudioChannelSet::mono(), juce::AudioChannelSet::create7point1point4(), rate,
                                  block);

            // Tap A takes every input send, every tap-to-tap send from taps A to P, and every
            // feedback send, each at -20 dB and 3000 ms.
            std::vector<Setting> settings{ { id ('A', "X"), 0.0f }, { id ('A', "Y"), 1.0f } };
            for (int s = 0; s < 16; ++s)
            {
                const auto number = juce::String (s);
                const auto letter = (char) ('A' + s);
                settings.push_back ({ id ('A', "Input-" + number), -20.0f });
                settings.push_back ({ id ('A', "Input-Time-" + number), 3000.0f });
                settings.push_back ({ id ('A', "Input-from-" + juce::String::charToString (letter)), -20.0f });
                settings.push_back ({ id ('A', "Time-from-" + juce::String::charToString (letter)), 3000.0f });
                settings.push_back ({ id ('A', "Feedback-" + number), -20.0f });
                settings.push_back ({ id ('A', "Feedback-Time-" + number), 3000.0f });
            }
            engine.set (settings);

            // Two hundred blocks of constant 1.0. With 48 sends at -20 dB, any output of magnitude
            // 10 or more fails the test.
            for (int b = 0; b < 200; ++b)
            {
                const auto out = engine.run (constant (1.0f));
                for (int c = 0; c < out.getNumChannels(); ++c)
                    for (int i = 0; i < block; ++i)
                        ASSERT_TRUE (std::abs (out.getSample (c, i)) < 10.0f) << "block " << b;
            }
        }
    }
}

TEST (ProcessBlock, BothKernelSetsMakeTheSameOutput)
{
    // A network of input, tap-to-tap and feedback sends whose times move every few blocks, so
    // that settled and gliding reads alternate; the AVX2 set fuses its multiply-adds, so the two
    // outputs agree to within float rounding.
    auto* avx2 = tap::kernels::avx2();

    // avx2() returns nullptr when the CPU lacks AVX2, and the test is skipped.
    if (avx2 == nullptr)
        GTEST_SKIP() << "this CPU has no AVX2";

    EngineFixture fused, portable;
    fused.processor.kernelSet = avx2;
    portable.processor.kernelSet = &tap::kernels::portable();

    const std::vector<Setting> network{
        { id ('A', "Input-0"), -3.0f },      { id ('A', "Input-Time-0"), 10.0f },   { id ('A', "X"), -0.5f },
        { id ('B', "Input-from-A"), -6.0f }, { id ('B', "Time-from-A"), 21.0f },    { id ('B', "Y"), 0.25f },
        { id ('C', "Input-0"), -6.0f },      { id ('C', "Input-Time-0"), 33.0f },   { id ('C', "Z"), 0.75f },
        { id ('C', "Feedback-0"), -12.0f },  { id ('C', "Feedback-Time-0"), 47.0f }, { id ('D', "Feedback-6"), -9.0f },
        { id ('D', "Feedback-Time-6"), 5.0f },
    };

    for (auto* engine : { &fused, &portable })
        engine->set (network);

    float largestDifference = 0.0f;

    for (int block = 0; block < 400; ++block)
    {
        // Every 25 blocks up to block 275, t runs from 0 to 11. For example, block 50 gives t = 2,
        // which sets A's input time to 24 ms, B's send time to 19 ms and C's feedback time to 49
        // ms.
        if (block % 25 == 0 && block < 300)
        {
            const auto t = (float) (block / 25);
            for (auto* engine : { &fused, &portable })
            {
                engine->set (id ('A', "Input-Time-0"), 10.0f + 7.0f * t);
                engine->set (id ('B', "Time-from-A"), 21.0f - t);
                engine->set (id ('C', "Feedback-Time-0"), 47.0f + t);
            }
        }

        const auto a = fused.run (noise());
        // Both fixtures are at the same sample position, so the two noise() inputs match.
        const auto b = portable.run (noise());

        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
                largestDifference = std::max (largestDifference, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    }

    EXPECT_LT (largestDifference, 1.0e-5f);
    // Ensures the compared outputs were not both silent, which would make the match meaningless.
    EXPECT_FALSE (isSilent (fused.run (noise())));
}

TEST (ProcessBlock, SendsFollowARestoredState)
{
    // The engine looks at a send's parameters again only when they change; a restored state
    // changes them through the parameter state, and the next blocks must follow.
    EngineFixture engine;
    engine.set (inputTap ('A', 0.0f, 1.0f) + std::vector<Setting>{ { id ('A', "Input-Time-0"), 1.0f } });
    engine.settle();

    juce::MemoryBlock saved;
    // Saves the state while the input send is at 0 dB with a 1 ms time.
    engine.processor.getStateInformation (saved);

    engine.set (id ('A', "Input-0"), -100.0f);
    engine.set (id ('A', "Input-Time-0"), 2.0f);
    engine.settle();
    // Silence confirms that the changed send was taken up before the restore.
    EXPECT_TRUE (isSilent (engine.run (constant (1.0f))));

    engine.processor.setStateInformation (saved.getData(), (int) saved.getSize());
    engine.settle();
    engine.settle();
    // After the restore, the centre must again show the 1 ms lag (48 samples) at full gain.
    expectImpulseResponse (engine, { { ch::C, samplesPerMs, 1.0f } });
}
