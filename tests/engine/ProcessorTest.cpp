/*
 * Tests the tap delay processor: its fixed answers to the host, tap colours, state before and
 * after prepareToPlay, which bus layouts it accepts, and saving and restoring parameter state.
 * Helpers in the anonymous namespace build channel sets and layouts, read each parameter both
 * normalised and in its own units, and serialise value trees. Each test builds its own processor,
 * so tests share no state. Sizes are checked only after prepareToPlay. The state tests capture a
 * map of parameter values, save or feed bytes through setStateInformation, and compare the map
 * read afterwards.
 */
#include "presets/StateStream.h"
#include "engine/TapDelayProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

using tap::TapDelayProcessor;
using CT = juce::AudioChannelSet::ChannelType;

namespace
{
// Builds a channel set from the listed types in order, for layouts that have no named factory,
// such as left and right followed by an ambisonic or discrete channel.
juce::AudioChannelSet channels (std::initializer_list<CT> types)
{
    return juce::AudioChannelSet::channelSetWithChannels (juce::Array<CT> (types));
}

CT discrete (int n)
{
    // Offsets from discreteChannel0, so discrete (0) is that channel itself and discrete (1) is
    // the next enum value.
    return (CT) (juce::AudioChannelSet::discreteChannel0 + n);
}

// Always exactly one input and one output bus; layouts with extra buses or no input bus are built
// by hand in the tests.
juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}

// getMagnitude is the peak absolute value, so any nonzero sample of either sign makes the buffer
// count as sounding; a buffer with no channels counts as silent.
bool isSilent (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        if (buffer.getMagnitude (c, 0, buffer.getNumSamples()) > 0.0f)
            return false;
    return true;
}

// Every sample is 1.0, so whatever a later preparation fails to clear shows up as a nonzero
// magnitude.
juce::AudioBuffer<float> ones (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> block (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), 1.0f, numSamples);
    return block;
}

// Moves the reader's delay target 10 above its current target and counts getNextValue calls until
// smoothing stops, which gives the ramp length in samples. The reader keeps the raised target
// afterwards. The cap of one million steps stops a ramp that never ends from hanging the test. It
// returns 0 when isSmoothing is already false after the new target is set.
int rampSteps (tap::SendReader& reader)
{
    reader.delay.setTargetValue (reader.delay.getTargetValue() + 10.0f);
    int steps = 0;
    while (reader.delay.isSmoothing() && steps < 1000000)
    {
        reader.delay.getNextValue();
        ++steps;
    }
    return steps;
}

//==============================================================================
// State helpers: values by parameter ID, normalised (what the host sees) and the parameter's own
// value (what the audio uses).
struct Value
{
    // What getValue returns, in the 0 to 1 range the host works with.
    float normalised;
    // The value in the parameter's own range, such as decibels or milliseconds.
    float own;
};

// Float parameters are read with get(), which avoids converting through the normalised value. Any
// other ranged parameter is converted back from its normalised value.
float ownValue (const juce::RangedAudioParameter& p)
{
    if (const auto* f = dynamic_cast<const juce::AudioParameterFloat*> (&p))
        return f->get();
    return p.convertFrom0to1 (p.getValue());
}

// Keyed by parameter ID; parameters that are not RangedAudioParameter are skipped.
std::map<juce::String, Value> valuesOf (TapDelayProcessor& processor)
{
    std::map<juce::String, Value> values;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values[ranged->getParameterID()] = { ranged->getValue(), ownValue (*ranged) };
    return values;
}

void expectSameValues (const std::map<juce::String, Value>& expected, const std::map<juce::String, Value>& actual,
                       bool compareOwnValues = true)
{
    // The sizes are compared first, so a missing or extra parameter fails here. ASSERT_EQ leaves
    // the function at once instead of reporting every ID.
    ASSERT_EQ (actual.size(), expected.size());
    for (const auto& [id, value] : expected)
    {
        const auto found = actual.find (id);
        ASSERT_NE (found, actual.end()) << id;
        EXPECT_FLOAT_EQ (found->second.normalised, value.normalised) << id;
        // When false, only normalised values are compared.
        if (compareOwnValues)
        {
            EXPECT_FLOAT_EQ (found->second.own, value.own) << id;
        }
    }
}

// Goes through setValueNotifyingHost with the normalised form of the own value, the same path a
// host change takes. An unknown ID fails the assertion and returns before dereferencing null.
void set (TapDelayProcessor& processor, const juce::String& id, float value)
{
    auto* p = processor.parameters.getParameter (id);
    ASSERT_NE (p, nullptr) << id;
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

float ownValueOf (TapDelayProcessor& processor, const juce::String& id)
{
    auto* p = processor.parameters.getParameter (id);
    // An unknown ID yields NaN, which no EXPECT_FLOAT_EQ matches, so the test fails instead of
    // crashing.
    return p != nullptr ? ownValue (*p) : std::numeric_limits<float>::quiet_NaN();
}

// Some values away from their defaults, in every family.
void changeSomeValues (TapDelayProcessor& processor)
{
    set (processor, "Tap-A-Active", 0.0f);
    set (processor, "Tap-B-X", -0.5f);
    set (processor, "Tap-C-Y", 0.25f);
    set (processor, "Tap-D-Z", 0.75f);
    set (processor, "Tap-E-Output", -12.0f);
    set (processor, "Tap-F-Input-3", -6.0f);
    set (processor, "Tap-G-Input-Time-15", 1234.0f);
    set (processor, "Tap-H-Input-from-C", -20.0f);
    set (processor, "Tap-I-Time-from-I", 250.0f);
    set (processor, "Tap-P-Feedback-11", -3.0f);
    set (processor, "Tap-P-Feedback-Time-0", 3000.0f);
}

juce::MemoryBlock saved (TapDelayProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// MemoryOutputStream writes from the start of the block (false means do not append). The inner
// scope destroys the stream before the block is returned, so all written bytes are in it.
juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream stream (block, false);
        tree.writeToStream (stream);
    }
    return block;
}
}  // namespace

//==============================================================================
TEST (Processor, FixedAnswers)
{
    TapDelayProcessor processor;

    EXPECT_EQ (processor.getName(), "Quillop");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::mono());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::create7point1point4());
    // The counts follow the default layouts: mono gives 1, and 7.1.4 gives 7 + 1 + 4 = 12.
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 1);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 12);
}

TEST (Processor, TapColours)
{
    TapDelayProcessor processor;

    // Brightness 180/255 with saturation 5/6 puts the weakest component at 30.
    EXPECT_EQ (processor.taps[0].colour.getARGB(), 0xffb41e1eu);  // A: hue 0, red
    EXPECT_EQ (processor.taps[8].colour.getARGB(), 0xff1eb4b4u);  // I: hue 0.5, cyan

    // Tap i has hue i / 16, which puts tap A at 0 and tap I (index 8) at 0.5, matching the exact
    // ARGB checks above. The tolerances cover each component being rounded to 8 bits.
    for (size_t i = 0; i < 16; ++i)
    {
        const auto& colour = processor.taps[i].colour;
        EXPECT_NEAR (colour.getHue(), (float) i / 16.0f, 0.005f) << processor.taps[i].name;
        EXPECT_NEAR (colour.getSaturation(), 0.8333333f, 0.005f) << processor.taps[i].name;
        EXPECT_NEAR (colour.getBrightness(), 0.70588237f, 0.001f) << processor.taps[i].name;
        EXPECT_EQ (colour.getAlpha(), 255) << processor.taps[i].name;
    }
}

TEST (Processor, BeforeTheFirstPreparation)
{
    TapDelayProcessor processor;

    // Before prepareToPlay the processor and every tap report rate 1.0 and block size 1, and no
    // history, buffer or speaker list has any size yet.
    EXPECT_DOUBLE_EQ (processor.spec.sampleRate, 1.0);
    EXPECT_EQ (processor.spec.blockSize, 1);
    EXPECT_TRUE (processor.spec.output.speakers.empty());
    EXPECT_EQ (processor.inputRing.getLength(), 0);
    EXPECT_EQ (processor.outputRing.getLength(), 0);
    for (const auto& level : processor.outputLevels)
        EXPECT_FLOAT_EQ (level.load(), 0.0f);

    for (auto& tap : processor.taps)
    {
        SCOPED_TRACE (("tap " + tap.name).toStdString());
        EXPECT_DOUBLE_EQ (tap.spec.sampleRate, 1.0);
        EXPECT_EQ (tap.spec.blockSize, 1);
        EXPECT_TRUE (tap.spec.output.speakers.empty());
        EXPECT_EQ (tap.workBuffer.getNumChannels(), 0);
        EXPECT_EQ (tap.workBuffer.getNumSamples(), 0);
        EXPECT_EQ (tap.delayRing.getLength(), 0);
        EXPECT_EQ (tap.delayRing.getNumChannels(), 0);
        EXPECT_EQ (tap.delayRing.writePosition.load(), 0);
        EXPECT_FLOAT_EQ (tap.level.load(), 0.0f);
        // The last applied gain starts at 1, unlike the level meter, which starts at 0.
        EXPECT_FLOAT_EQ (tap.lastGain, 1.0f);

        // A centred source in stereo: equal power on both sides.
        const auto* panner = std::get_if<tap::LayeredPanner> (&tap.panner);
        ASSERT_NE (panner, nullptr);
        ASSERT_EQ (panner->gains.size(), 2u);
        // Each gain squared is 0.5, so the two sum to 1.
        EXPECT_NEAR (panner->gains[0], 0.70710677f, 1.0e-6f);
        EXPECT_NEAR (panner->gains[1], 0.70710677f, 1.0e-6f);

        // The readers were made at the start-up rate of 1 Hz: no ramps yet.
        EXPECT_EQ (rampSteps (*tap.inputSends[0].reader), 0);
        EXPECT_EQ (rampSteps (*tap.tapSends[15]->reader), 0);
        EXPECT_EQ (rampSteps (*tap.feedbackSends[7].reader), 0);
    }
}

TEST (Processor, TapWithoutParameters)
{
    TapDelayProcessor processor;
    // A tap built directly, outside the processor's own set, gets its name and processor but no
    // parameters bound, a colour of 0 and no tap-to-tap sends.
    const tap::Tap loose ("Q", processor);

    EXPECT_EQ (loose.name, "Q");
    EXPECT_EQ (&loose.processor, &processor);
    EXPECT_EQ (loose.colour.getARGB(), 0u);
    EXPECT_EQ (loose.active, nullptr);
    EXPECT_EQ (loose.x, nullptr);
    EXPECT_EQ (loose.output, nullptr);
    EXPECT_TRUE (loose.tapSends.empty());
    EXPECT_EQ (loose.inputSends[0].reader, nullptr);
    EXPECT_EQ (loose.feedbackSends[15].time, nullptr);
}

//==============================================================================
TEST (Processor, BusLayoutRules)
{
    using S = juce::AudioChannelSet;
    const auto mono = S::mono(), stereo = S::stereo(), s714 = S::create7point1point4();

    // 9.1.6 has 16 channels, accepted below; one discrete channel more makes 17, which the table
    // rejects.
    auto seventeen = S::create9point1point6();
    seventeen.addChannel (discrete (0));

    auto withSidechain = layoutOf (mono, stereo);
    // A second input bus with 5.1 is added; the case is still accepted, so the extra bus does not
    // change the outcome.
    withSidechain.inputBuses.add (S::create5point1());

    juce::AudioProcessor::BusesLayout outputOnly;
    outputOnly.outputBuses.add (stereo);

    // Taken together, the table accepts mono or stereo input, or input equal to the output. The
    // output must have 2 to 16 channels, with no ambisonic channels, not only discrete ones, and
    // no left or right centre. A disabled bus or a missing input bus is rejected.
    const struct
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    } cases[] = {
        { "mono in, 7.1.4 out", layoutOf (mono, s714), true },
        { "stereo in, stereo out", layoutOf (stereo, stereo), true },
        { "stereo in, 5.1 out", layoutOf (stereo, S::create5point1()), true },
        { "7.1.4 in and out", layoutOf (s714, s714), true },
        { "5.1 in and out", layoutOf (S::create5point1(), S::create5point1()), true },
        { "mono in, 9.1.6 out (16 channels)", layoutOf (mono, S::create9point1point6()), true },
        { "named and discrete channels",
          layoutOf (mono, channels ({ CT::left, CT::right, discrete (0), discrete (1) })), true },
        { "further buses do not matter", withSidechain, true },
        { "5.1 in, 7.1.4 out", layoutOf (S::create5point1(), s714), false },
        { "stereo in, mono out", layoutOf (stereo, mono), false },
        { "mono in and out", layoutOf (mono, mono), false },
        { "17 output channels", layoutOf (mono, seventeen), false },
        { "first-order ambisonics", layoutOf (mono, S::ambisonic (1)), false },
        { "ambisonic channel 0 among named ones",
          layoutOf (mono, channels ({ CT::left, CT::right, CT::ambisonicACN0 })), false },
        { "ambisonic channel 4", layoutOf (mono, channels ({ CT::left, CT::right, CT::ambisonicACN4 })), false },
        { "ambisonic channel 36", layoutOf (mono, channels ({ CT::left, CT::right, CT::ambisonicACN36 })), false },
        { "discrete channels only", layoutOf (mono, S::discreteChannels (4)), false },
        { "two discrete channels", layoutOf (stereo, S::discreteChannels (2)), false },
        { "7.1 SDDS (left and right centre)", layoutOf (mono, S::create7point1SDDS()), false },
        { "9.1.6 ITU (left and right centre)", layoutOf (mono, S::create9point1point6ITU()), false },
        { "left centre alone among named ones", layoutOf (mono, channels ({ CT::left, CT::right, CT::leftCentre })),
          false },
        { "no output", layoutOf (mono, S::disabled()), false },
        { "input disabled", layoutOf (S::disabled(), stereo), false },
        { "no input bus", outputOnly, false },
    };

    TapDelayProcessor processor;
    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (c.layout), c.accepted) << c.what;
}

//==============================================================================
TEST (Processor, PrepareSizesEverything)
{
    using S = juce::AudioChannelSet;
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();

    // The history length is three seconds plus two blocks: 3 × 48000 + 2 × 512 = 145024. Ramps
    // last a tenth of a second, 4800 steps at 48000 Hz. A rate of zero, below zero or not finite
    // is stored as 1. Then the input and output histories hold 2 × 256 = 512 samples, while a tap
    // computes its length from rate 1 and gets 3 + 512 = 515. A tenth of a sample gives 0 ramp
    // steps.
    const struct
    {
        juce::AudioChannelSet input, output;
        double sampleRate;
        int blockSize;
        double storedRate;
        int historyLength, tapHistoryLength, rampSteps;
    } cases[] = {
        { S::mono(), S::create7point1point4(), 48000.0, 512, 48000.0, 145024, 145024, 4800 },
        { S::stereo(), S::create5point1(), 44100.0, 512, 44100.0, 133324, 133324, 4410 },
        { S::create7point1point4(), S::create7point1point4(), 96000.0, 64, 96000.0, 288128, 288128, 9600 },
        // No rate at all: the histories hold only the two blocks, a tap's history three samples
        // more for the rate of 1 it is given.
        { S::mono(), S::create7point1point4(), 0.0, 256, 1.0, 512, 515, 0 },
        { S::mono(), S::stereo(), -44100.0, 256, 1.0, 512, 515, 0 },
        { S::mono(), S::stereo(), nan, 256, 1.0, 512, 515, 0 },
        { S::mono(), S::stereo(), std::numeric_limits<double>::infinity(), 256, 1.0, 512, 515, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.input.getDescription() << " to " << c.output.getDescription() << ", "
                                         << c.sampleRate << " Hz, blocks of " << c.blockSize);
        TapDelayProcessor processor;
        // The layout is set before preparation, so the spec's channel sets reflect the case and
        // not the default.
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (c.input, c.output)));

        processor.prepareToPlay (c.sampleRate, c.blockSize);

        EXPECT_DOUBLE_EQ (processor.spec.sampleRate, c.storedRate);
        EXPECT_EQ (processor.spec.blockSize, c.blockSize);
        EXPECT_EQ (processor.spec.input.channels, c.input);
        EXPECT_EQ (processor.spec.output.channels, c.output);
        EXPECT_EQ (processor.spec.output.speakers.size(), (size_t) c.output.size());

        EXPECT_EQ (processor.inputRing.getNumChannels(), c.input.size());
        EXPECT_EQ (processor.inputRing.getLength(), c.historyLength);
        EXPECT_EQ (processor.outputRing.getNumChannels(), c.output.size());
        EXPECT_EQ (processor.outputRing.getLength(), c.historyLength);

        for (auto& tap : processor.taps)
        {
            SCOPED_TRACE (("tap " + tap.name).toStdString());
            EXPECT_DOUBLE_EQ (tap.spec.sampleRate, c.storedRate);
            EXPECT_EQ (tap.spec.blockSize, c.blockSize);
            EXPECT_EQ (tap.spec.output.channels, c.output);
            // Each tap has a single-channel delay history and a work buffer of one block, with one
            // panner gain per output channel.
            EXPECT_EQ (tap.delayRing.getNumChannels(), 1);
            EXPECT_EQ (tap.delayRing.getLength(), c.tapHistoryLength);
            EXPECT_EQ (tap.workBuffer.getNumChannels(), 1);
            EXPECT_EQ (tap.workBuffer.getNumSamples(), c.blockSize);
            EXPECT_EQ (std::get<tap::LayeredPanner> (tap.panner).gains.size(), (size_t) c.output.size());
        }

        // Every reader now glides over a tenth of a second at the tap's rate.
        auto& tap = processor.taps[5];
        EXPECT_EQ (rampSteps (*tap.inputSends[0].reader), c.rampSteps);
        EXPECT_EQ (rampSteps (*tap.tapSends[5]->reader), c.rampSteps);
        EXPECT_EQ (rampSteps (*tap.feedbackSends[15].reader), c.rampSteps);
    }
}

TEST (Processor, PrepareAgainStartsFromSilence)
{
    TapDelayProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // The 12 channels match the default 7.1.4 output. Filling everything with ones makes anything
    // left uncleared by the second preparation visible to isSilent.
    processor.inputRing.append (ones (1, 300), 300);
    processor.outputRing.append (ones (12, 300), 300);
    for (auto& tap : processor.taps)
    {
        tap.delayRing.append (ones (1, 300), 300);
        juce::FloatVectorOperations::fill (tap.workBuffer.getWritePointer (0), 1.0f, 512);
    }
    // Nonzero meters show whether preparation resets them: output levels are expected back at 0,
    // while the tap's level and lastGain are not.
    processor.outputLevels[3] = 0.5f;
    processor.taps[2].level = 0.25f;
    processor.taps[2].lastGain = 0.125f;

    // A reader's target survives; the preparation only ends its ramp.
    auto& reader = *processor.taps[4].tapSends[1]->reader;
    reader.delay.setTargetValue (96.0f);
    ASSERT_TRUE (reader.isRamping());

    // Same rate and block size as before, so only clearing and rewinding are under test, not
    // resizing.
    processor.prepareToPlay (48000.0, 512);

    EXPECT_TRUE (isSilent (processor.inputRing.buffer));
    EXPECT_TRUE (isSilent (processor.outputRing.buffer));
    EXPECT_EQ (processor.inputRing.writePosition.load(), 0);
    EXPECT_EQ (processor.outputRing.writePosition.load(), 0);
    for (const auto& tap : processor.taps)
    {
        EXPECT_TRUE (isSilent (tap.delayRing.buffer)) << tap.name;
        EXPECT_TRUE (isSilent (tap.workBuffer)) << tap.name;
        EXPECT_EQ (tap.delayRing.writePosition.load(), 0) << tap.name;
    }
    for (const auto& level : processor.outputLevels)
        EXPECT_FLOAT_EQ (level.load(), 0.0f);

    EXPECT_FLOAT_EQ (processor.taps[2].level.load(), 0.25f);
    EXPECT_FLOAT_EQ (processor.taps[2].lastGain, 0.125f);
    EXPECT_FALSE (reader.isRamping());
    // The ramp ends with the current value jumping to the target, not falling back to the old
    // value.
    EXPECT_FLOAT_EQ (reader.delay.getCurrentValue(), 96.0f);
}

//==============================================================================
TEST (ProcessorState, FreshSaveHoldsEveryParameter)
{
    TapDelayProcessor processor;

    // The block's previous content is replaced, not appended to.
    juce::MemoryBlock block ("previous content", 16);
    processor.getStateInformation (block);
    // The saved bytes must pass tap::isCompleteValueTreeStream.
    EXPECT_TRUE (tap::isCompleteValueTreeStream (block.getData(), block.getSize()));

    const auto tree = juce::ValueTree::readFromData (block.getData(), block.getSize());
    ASSERT_TRUE (tree.isValid());
    EXPECT_TRUE (tree.hasType ("Quillop"));
    // 1616 is 16 taps × 101. The loop below checks that each parameter ID has a node.
    EXPECT_EQ (tree.getNumChildren(), 1616);

    // Children are found by "id": their order is not the host's.
    std::map<juce::String, juce::ValueTree> byId;
    for (const auto& child : tree)
    {
        EXPECT_TRUE (child.hasType ("PARAM"));
        // Children are indexed by their "id" property; two children with the same ID would
        // collapse into one entry.
        byId[child["id"].toString()] = child;
    }
    for (const auto& [id, value] : valuesOf (processor))
        EXPECT_EQ (byId.count (id), 1u) << id;

    const struct
    {
        const char* id;
        float value;
    } defaults[] = {
        { "Tap-C-Active", 1.0f },        { "Tap-C-X", 0.0f },          { "Tap-C-Z", 0.0f },
        { "Tap-C-Output", 0.0f },        { "Tap-C-Input-4", -100.0f }, { "Tap-C-Input-Time-4", 0.0f },
        { "Tap-C-Feedback-9", -100.0f },
    };
    // The stored "value" is in the parameter's own units, for example -100 for the gains listed,
    // not the normalised 0 to 1.
    for (const auto& d : defaults)
        EXPECT_FLOAT_EQ ((float) byId[d.id]["value"], d.value) << d.id;
}

TEST (ProcessorState, RoundTripKeepsEveryValue)
{
    TapDelayProcessor source;
    changeSomeValues (source);
    const auto bytes = saved (source);

    TapDelayProcessor restored;
    // Restored into a fresh processor, so every value compared must come from the bytes and not
    // from earlier changes.
    restored.setStateInformation (bytes.getData(), (int) bytes.getSize());

    // The untouched tap-to-tap and feedback times keep their 0.2 ms on both sides.
    expectSameValues (valuesOf (source), valuesOf (restored));
    EXPECT_FLOAT_EQ (ownValueOf (restored, "Tap-I-Time-from-I"), 250.0f);
    EXPECT_FLOAT_EQ (ownValueOf (restored, "Tap-I-Time-from-J"), 0.2f);
}

TEST (ProcessorState, RestoreRevertsLaterChanges)
{
    TapDelayProcessor processor;
    changeSomeValues (processor);
    const auto before = valuesOf (processor);
    const auto bytes = saved (processor);

    // These changes come after the save, so the restore below has to undo each of them.
    set (processor, "Tap-A-Active", 1.0f);
    set (processor, "Tap-B-X", 0.9f);
    set (processor, "Tap-K-Output", -40.0f);
    set (processor, "Tap-P-Feedback-Time-0", 20.0f);
    processor.setStateInformation (bytes.getData(), (int) bytes.getSize());

    expectSameValues (before, valuesOf (processor), false);
}

TEST (ProcessorState, BrokenBytesChangeNothing)
{
    TapDelayProcessor processor;
    changeSomeValues (processor);
    const auto before = valuesOf (processor);

    // A valid state of another processor, whose every value would differ.
    TapDelayProcessor other;
    set (other, "Tap-A-Active", 1.0f);
    set (other, "Tap-B-X", 0.9f);
    set (other, "Tap-E-Output", -1.0f);
    set (other, "Tap-I-Time-from-I", 2000.0f);
    const auto valid = saved (other);
    const auto size = (int) valid.getSize();
    // Over 1000 bytes ensures that the cuts after 10 bytes and at half the size both fall inside
    // the data.
    ASSERT_GT (size, 1000);

    // A complete tree followed by one stray byte.
    juce::MemoryBlock longer (valid);
    longer.append ("x", 1);

    // Two complete trees back to back.
    juce::MemoryBlock twice (valid);
    twice.append (valid.getData(), valid.getSize());

    // Random bytes from a fixed seed, so the case is the same on every run.
    juce::MemoryBlock noise (2000);
    juce::Random random (20240611);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    const struct
    {
        const char* what;
        const void* data;
        int size;
    } cases[] = {
        { "no bytes", nullptr, 0 },
        { "zero bytes", valid.getData(), 0 },
        { "a negative size", valid.getData(), -1 },
        { "first byte only", valid.getData(), 1 },
        { "cut after 10 bytes", valid.getData(), 10 },
        { "cut in the middle", valid.getData(), size / 2 },
        { "last byte missing", valid.getData(), size - 1 },
        { "one byte too many", longer.getData(), (int) longer.getSize() },
        { "two trees", twice.getData(), (int) twice.getSize() },
        { "random bytes", noise.getData(), (int) noise.getSize() },
    };

    // One processor runs every case in turn, so each malformed input must leave both the values
    // and the state's tree type as they were.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.setStateInformation (c.data, c.size);
        expectSameValues (before, valuesOf (processor));
        EXPECT_TRUE (processor.parameters.state.hasType ("Quillop"));
    }
}

TEST (ProcessorState, ForeignTreeReplacesTheState)
{
    TapDelayProcessor processor;
    set (processor, "Tap-B-Output", -12.0f);
    auto expected = valuesOf (processor);

    juce::ValueTree foreign ("SomethingElse");
    foreign.setProperty ("version", 7, nullptr);
    foreign.appendChild (juce::ValueTree ("PARAM", { { "id", "Tap-A-X" }, { "value", 0.5f } }), nullptr);
    foreign.appendChild (juce::ValueTree ("PARAM", { { "id", "No-Such-Parameter" }, { "value", 3.0f } }), nullptr);
    foreign.appendChild (juce::ValueTree ("Other"), nullptr);
    const auto bytes = bytesOf (foreign);

    processor.setStateInformation (bytes.getData(), (int) bytes.getSize());

    // The state adopts the foreign tree's type.
    EXPECT_TRUE (processor.parameters.state.hasType ("SomethingElse"));
    EXPECT_FLOAT_EQ (ownValueOf (processor, "Tap-A-X"), 0.5f);

    // Everything the tree does not name keeps its value, the changed output gain included.
    expected["Tap-A-X"] = { 0.75f, 0.5f };
    expectSameValues (expected, valuesOf (processor));
}

TEST (ProcessorState, OnlyParameterNodesCarryParameterValues)
{
    struct ForeignCase
    {
        const char* what;
        const char* value;
    };

    // A node of another type naming a parameter, ahead of the parameter nodes, where the
    // parameter state would bind the parameter to it; the tree names no "PARAM" for Tap-A-X.
    for (const auto& c : { ForeignCase{ "not a number", "nan" }, ForeignCase{ "a number", "-0.5" } })
    {
        SCOPED_TRACE (c.what);
        TapDelayProcessor processor;
        // Set away from its default first, so an unchanged value is visible after the restore.
        set (processor, "Tap-A-X", 0.75f);
        auto tree = processor.parameters.copyState();
        // Removes the parameter's own node, then inserts a node of another type with the same ID
        // at index 0.
        tree.removeChild (tree.getChildWithProperty ("id", "Tap-A-X"), nullptr);
        tree.addChild (juce::ValueTree ("Other", { { "id", "Tap-A-X" }, { "value", c.value } }), 0, nullptr);
        const auto bytes = bytesOf (tree);

        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
        // Neither a NaN nor a numeric value in the other node reaches the parameter.
        EXPECT_FLOAT_EQ (ownValueOf (processor, "Tap-A-X"), 0.75f);

        // Nothing but the parameter's own node names it, in the state and in what is saved next.
        const auto state = processor.parameters.copyState();
        // After the restore the state again has a PARAM node for Tap-A-X, and the other node is
        // gone.
        EXPECT_EQ (state.getChildWithProperty ("id", "Tap-A-X").getType().toString(), "PARAM");
        EXPECT_FALSE (state.getChildWithName ("Other").isValid());
    }
}

TEST (ProcessorState, OfSeveralNodesNamingAParameterTheOneItFollowsStays)
{
    // The parameter state takes the last node naming a parameter; the state keeps that one alone,
    // so that what is saved, merged and restored next is the node the parameter follows.
    TapDelayProcessor processor;
    auto tree = processor.parameters.copyState();
    // With the default node in the middle, the tree now names Tap-A-X three times: 0.5 first, the
    // default, then -0.5 last.
    tree.addChild (juce::ValueTree ("PARAM", { { "id", "Tap-A-X" }, { "value", 0.5f } }), 0, nullptr);
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", "Tap-A-X" }, { "value", -0.5f } }), nullptr);
    const auto bytes = bytesOf (tree);

    processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
    // The last node wins, so -0.5.
    EXPECT_FLOAT_EQ (ownValueOf (processor, "Tap-A-X"), -0.5f);

    auto nodes = 0;

    for (const auto& child : processor.parameters.state)
        nodes += child.getProperty ("id").toString() == "Tap-A-X" ? 1 : 0;

    EXPECT_EQ (nodes, 1);
    // The state has one child per parameter, so the duplicates were dropped, not just reordered.
    EXPECT_EQ (processor.parameters.state.getNumChildren(), processor.getParameters().size());
}
