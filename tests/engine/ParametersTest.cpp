/*
 * Tests the parameter layout the processor exposes to a host and the text conversions of its
 * parameter families. The fixture's tests only read one processor, created once for the suite, and
 * check four things: the group tree of sixteen taps with a matrix subgroup each, the flat host
 * order and IDs, the VST3 hashes of those IDs, and that each tap's members point at the tree's
 * parameters and at the right histories. Ranges, defaults and texts are checked per family through
 * the parameters themselves, so clamping to the range shows. The two TapParameterTexts tests call
 * the free conversion functions directly and need no processor.
 */
#include "engine/TapDelayProcessor.h"
#include "engine/TapParameters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

using tap::TapDelayProcessor;

namespace
{
// 101 per tap is Active, X, Y, Z and Output, then 32 input sends (gain and time for each of 16),
// 32 matrix entries and 32 feedback sends: 5 + 3 × 32 = 101. Sixteen taps give 16 × 101 = 1616.
constexpr int numParameters = 1616, perTap = 101;

// Tap index 0 gives "A" and 15 gives "P", the letters used in every tap ID and group ID.
juce::String letter (int tapIndex)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + tapIndex));
}

// Some of the parameter's virtual functions are private in the derived classes.
const juce::AudioProcessorParameter& asParameter (const juce::AudioProcessorParameter* p)
{
    // Calling through the base reference uses the base class's public access, while the virtual
    // call still reaches the derived override.
    return *p;
}

// A parameter without an ID gives the empty string, so in the uniqueness checks several of them
// would fold into one set entry and fail the count.
juce::String idOf (const juce::AudioProcessorParameter* parameter)
{
    const auto* withId = dynamic_cast<const juce::HostedAudioProcessorParameter*> (parameter);
    return withId != nullptr ? withId->getParameterID() : juce::String();
}

// The parameters only read: one processor serves every test of the suite.
class TapParameters : public testing::Test
{
protected:
    // Runs once before the suite's first test and is undone after its last; processor() is only
    // valid in between.
    static void SetUpTestSuite() { shared = std::make_unique<TapDelayProcessor>(); }
    static void TearDownTestSuite() { shared.reset(); }

    static TapDelayProcessor& processor() { return *shared; }

    static juce::RangedAudioParameter* parameter (const juce::String& id)
    {
        return processor().parameters.getParameter (id);
    }

    static inline std::unique_ptr<TapDelayProcessor> shared;
};
}  // namespace

TEST_F (TapParameters, SixteenGroupsWithAMatrixEach)
{
    ASSERT_EQ (processor().getParameters().size(), numParameters);

    // Non-recursive, so only the sixteen tap groups; the matrices sit one level deeper.
    const auto groups = processor().getParameterTree().getSubgroups (false);
    ASSERT_EQ (groups.size(), 16);

    for (int i = 0; i < 16; ++i)
    {
        const auto L = letter (i);
        const auto& group = *groups[i];
        SCOPED_TRACE (("tap " + L).toStdString());

        EXPECT_EQ (group.getID(), L);
        EXPECT_EQ (group.getName(), "Tap " + L);
        EXPECT_EQ (group.getSeparator(), "|");
        // Direct parameters leave out the 32 in the matrix subgroup (101 − 32 = 69); the recursive
        // count includes them.
        EXPECT_EQ (group.getParameters (false).size(), perTap - 32);
        EXPECT_EQ (group.getParameters (true).size(), perTap);

        const auto matrices = group.getSubgroups (false);
        ASSERT_EQ (matrices.size(), 1);
        const auto& matrix = *matrices[0];
        EXPECT_EQ (matrix.getID(), "matrix-" + L);
        EXPECT_EQ (matrix.getName(), "Tap " + L + " Matrix");
        EXPECT_EQ (matrix.getSeparator(), "|");
        EXPECT_TRUE (matrix.getSubgroups (false).isEmpty());

        const auto inMatrix = matrix.getParameters (false);
        ASSERT_EQ (inMatrix.size(), 32);
        // The matrix runs in pairs by source tap, from the input gain from A through to the time
        // from P.
        EXPECT_EQ (idOf (inMatrix[0]), "Tap-" + L + "-Input-from-A");
        EXPECT_EQ (idOf (inMatrix[31]), "Tap-" + L + "-Time-from-P");

        // The host order follows the groups: tap i owns the i-th run of 101.
        EXPECT_EQ (processor().getParameters()[i * perTap], group.getParameters (true)[0]);
    }
}

// Indices are zero-based and the messages print them one-based. Example: Tap-D-Feedback-Time-11
// lies at 3 × 101 for tap D, plus 70 for Feedback-Time-0, plus 2 × 11 for the pairs before it,
// which is 395.
TEST_F (TapParameters, IdsAndNamesInHostOrder)
{
    const struct
    {
        int index;
        const char* id;
        const char* name;
    } cases[] = {
        { 0, "Tap-A-Active", "Tap-A Active" },
        { 1, "Tap-A-X", "Tap-A X" },
        { 2, "Tap-A-Y", "Tap-A Y" },
        { 3, "Tap-A-Z", "Tap-A Z" },
        { 4, "Tap-A-Output", "Tap-A Output" },
        { 5, "Tap-A-Input-0", "Tap-A Input-0" },
        { 6, "Tap-A-Input-Time-0", "Tap-A Input-Time-0" },
        { 19, "Tap-A-Input-7", "Tap-A Input-7" },
        { 20, "Tap-A-Input-Time-7", "Tap-A Input-Time-7" },
        { 36, "Tap-A-Input-Time-15", "Tap-A Input-Time-15" },
        { 37, "Tap-A-Input-from-A", "Tap-A Input-from-A" },  // position 38
        { 38, "Tap-A-Time-from-A", "Tap-A Time-from-A" },
        { 51, "Tap-A-Input-from-H", "Tap-A Input-from-H" },
        { 68, "Tap-A-Time-from-P", "Tap-A Time-from-P" },
        { 69, "Tap-A-Feedback-0", "Tap-A Feedback-0" },
        { 70, "Tap-A-Feedback-Time-0", "Tap-A Feedback-Time-0" },
        { 84, "Tap-A-Feedback-Time-7", "Tap-A Feedback-Time-7" },
        { 99, "Tap-A-Feedback-15", "Tap-A Feedback-15" },
        { 100, "Tap-A-Feedback-Time-15", "Tap-A Feedback-Time-15" },  // position 101
        { 101, "Tap-B-Active", "Tap-B Active" },
        { 101 + 5 + 2 * 3, "Tap-B-Input-3", "Tap-B Input-3" },
        { 3 * 101 + 70 + 2 * 11, "Tap-D-Feedback-Time-11", "Tap-D Feedback-Time-11" },
        { 8 * 101 + 37 + 2 * 15, "Tap-I-Input-from-P", "Tap-I Input-from-P" },
        { 15 * 101, "Tap-P-Active", "Tap-P Active" },
        { 15 * 101 + 38, "Tap-P-Time-from-A", "Tap-P Time-from-A" },
        { numParameters - 1, "Tap-P-Feedback-Time-15", "Tap-P Feedback-Time-15" },
    };

    const auto& all = processor().getParameters();
    ASSERT_EQ (all.size(), numParameters);

    for (const auto& c : cases)
    {
        EXPECT_EQ (idOf (all[c.index]), c.id) << "position " << c.index + 1;
        // Names differ from IDs only in the space after the tap's letter; 100 is the maximum
        // length handed to getName.
        EXPECT_EQ (all[c.index]->getName (100), c.name) << "position " << c.index + 1;
    }

    // Collecting the IDs in a set catches duplicates, which would leave fewer than 1616 entries.
    std::set<juce::String> ids;
    for (const auto* p : all)
        ids.insert (idOf (p));
    EXPECT_EQ (ids.size(), (size_t) numParameters);
}

TEST_F (TapParameters, Vst3ParameterAndUnitIdsAreUnique)
{
    // The VST3 client turns each parameter ID and each group ID into a 31-bit hash; two equal
    // hashes would make the host automate the wrong parameter. Unique 31-bit hashes are also
    // unique without the mask.
    const auto hashOf = [] (const juce::String& id)
    { return juce::VST3ClientExtensions::convertJuceParameterId (id, true); };

    // If two IDs hash alike, the set ends up smaller than the parameter count.
    std::set<uint32_t> parameterIds;
    for (const auto* p : processor().getParameters())
        parameterIds.insert (hashOf (idOf (p)));
    EXPECT_EQ (parameterIds.size(), (size_t) numParameters);

    // The client adds its own bypass parameter under the ID 'byps'.
    EXPECT_EQ (parameterIds.count (0x62797073u), 0u);

    // Units (groups) are numbered the same way; 0 is the root unit.
    std::set<uint32_t> unitIds;
    // Recursive this time: 16 tap groups plus 16 matrix groups make the 32 expected unit IDs.
    for (const auto* group : processor().getParameterTree().getSubgroups (true))
        unitIds.insert (hashOf (group->getID()));
    EXPECT_EQ (unitIds.size(), 32u);
    // A group hashing to 0 would clash with the root unit.
    EXPECT_EQ (unitIds.count (0u), 0u);
}

TEST_F (TapParameters, TapsPointAtTheirParametersAndHistories)
{
    auto& p = processor();

    for (int t = 0; t < 16; ++t)
    {
        const auto& tap = p.taps[(size_t) t];
        const auto prefix = "Tap-" + letter (t) + "-";
        SCOPED_TRACE (prefix.toStdString());

        // Each pointer comparison passes only if the tap holds the tree's own parameter object;
        // the later ASSERT_NE rules out two nulls comparing equal.
        EXPECT_EQ (tap.name, letter (t));
        EXPECT_EQ (tap.active, parameter (prefix + "Active"));
        EXPECT_EQ (tap.x, parameter (prefix + "X"));
        EXPECT_EQ (tap.y, parameter (prefix + "Y"));
        EXPECT_EQ (tap.z, parameter (prefix + "Z"));
        EXPECT_EQ (tap.output, parameter (prefix + "Output"));
        ASSERT_NE (tap.active, nullptr);

        ASSERT_EQ (tap.tapSends.size(), 16u);

        for (int n = 0; n < 16; ++n)
        {
            const auto number = juce::String (n);
            const auto& input = tap.inputSends[(size_t) n];
            // tapSends holds pointers, unlike inputSends and feedbackSends, hence the dereference.
            const auto& fromTap = *tap.tapSends[(size_t) n];
            const auto& feedback = tap.feedbackSends[(size_t) n];

            EXPECT_EQ (input.gain, parameter (prefix + "Input-" + number));
            EXPECT_EQ (input.time, parameter (prefix + "Input-Time-" + number));
            EXPECT_EQ (fromTap.gain, parameter (prefix + "Input-from-" + letter (n)));
            EXPECT_EQ (fromTap.time, parameter (prefix + "Time-from-" + letter (n)));
            EXPECT_EQ (feedback.gain, parameter (prefix + "Feedback-" + number));
            EXPECT_EQ (feedback.time, parameter (prefix + "Feedback-Time-" + number));

            ASSERT_NE (input.reader, nullptr);
            ASSERT_NE (fromTap.reader, nullptr);
            ASSERT_NE (feedback.reader, nullptr);
            // Each send reads its own history: input sends read the input ring, the send from tap
            // n reads tap n's delay ring, and feedback sends read the output ring.
            EXPECT_EQ (input.reader->source, &p.inputRing) << "input send " << n;
            EXPECT_EQ (fromTap.reader->source, &p.taps[(size_t) n].delayRing) << "send from tap " << n;
            EXPECT_EQ (feedback.reader->source, &p.outputRing) << "feedback send " << n;
        }
    }
}

TEST_F (TapParameters, RangesDefaultsAndTexts)
{
    struct Family
    {
        const char* name;
        float start, end, interval;
        // The normalised default is where value sits within the range: a position of 0 on −1 to 1
        // gives 0.5, and an output of 0 dB on −100 to 0 gives 1.
        float value;  // the parameter's own value before anyone sets it
        float normalisedDefault;
        const char* text;
    };

    const Family position{ "position", -1, 1, 0, 0, 0.5f, "0%" };
    const Family height{ "height", 0, 1, 0, 0, 0, "0%" };
    const Family output{ "output", -100, 0, 1, 0, 1, "0dB" };
    const Family sendGain{ "send gain", -100, 0, 1, -100, 0, "-100dB" };
    const Family inputTime{ "input time", 0, 3000, 1, 0, 0, "0ms" };
    // Below the range: the audio uses 0.2 ms until the first change, everything that goes
    // through the normalised value shows the range's start.
    const Family laterTime{ "tap or feedback time", 1, 3000, 1, 0.2f, 0, "1ms" };

    // Every float parameter in every tap must match its family, and must also keep the stock hint,
    // label, category and flags.
    const auto check = [] (const juce::AudioParameterFloat* p, const Family& f)
    {
        ASSERT_NE (p, nullptr) << f.name;
        SCOPED_TRACE ((p->getParameterID() + " (" + f.name + ")").toStdString());

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, f.start);
        EXPECT_FLOAT_EQ (range.end, f.end);
        EXPECT_FLOAT_EQ (range.interval, f.interval);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);

        EXPECT_FLOAT_EQ (p->get(), f.value);
        EXPECT_FLOAT_EQ (asParameter (p).getDefaultValue(), f.normalisedDefault);
        EXPECT_EQ (p->getCurrentValueAsText(), f.text);

        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());
    };

    for (const auto& tap : processor().taps)
    {
        ASSERT_NE (tap.active, nullptr);
        // Taps start switched on: the default normalised value of 1 shows as "On".
        EXPECT_TRUE (tap.active->get()) << tap.name;
        EXPECT_FLOAT_EQ (asParameter (tap.active).getDefaultValue(), 1.0f);
        EXPECT_EQ (tap.active->getCurrentValueAsText(), "On");
        EXPECT_EQ (tap.active->getVersionHint(), 1);
        EXPECT_TRUE (tap.active->isAutomatable());

        check (tap.x, position);
        check (tap.y, position);
        check (tap.z, height);
        check (tap.output, output);

        for (size_t n = 0; n < 16; ++n)
        {
            check (tap.inputSends[n].gain, sendGain);
            check (tap.inputSends[n].time, inputTime);
            check (tap.tapSends[n]->gain, sendGain);
            check (tap.tapSends[n]->time, laterTime);
            check (tap.feedbackSends[n].gain, sendGain);
            check (tap.feedbackSends[n].time, laterTime);
        }
    }
}

// The cases show the rounding rules. Percent and decibel values round to whole numbers with ties
// to even, so 0.5% gives "0%" and −2.5 dB gives "-2dB". Times below 1000 ms show as whole
// milliseconds, and from 1000 on as seconds with two decimals.
TEST (TapParameterTexts, ValuesToText)
{
    const struct
    {
        juce::String (*toText) (float, int);
        float value;
        const char* expected;
    } cases[] = {
        { tap::percentToText, -0.5f, "-50%" },
        { tap::percentToText, 0.333f, "33%" },
        { tap::percentToText, 0.005f, "0%" },  // half a percent: ties to even
        { tap::percentToText, 0.015f, "2%" },
        { tap::percentToText, 0.025f, "2%" },  // 2.5 in single precision: ties to even
        { tap::percentToText, 1.0f, "100%" },
        { tap::percentToText, -1.0f, "-100%" },
        { tap::decibelsToText, -100.0f, "-100dB" },
        { tap::decibelsToText, 0.0f, "0dB" },
        { tap::decibelsToText, -6.4f, "-6dB" },
        { tap::decibelsToText, -2.5f, "-2dB" },
        { tap::millisecondsToText, 0.0f, "0ms" },
        { tap::millisecondsToText, 0.2f, "0ms" },
        { tap::millisecondsToText, 250.0f, "250ms" },
        { tap::millisecondsToText, 999.0f, "999ms" },
        { tap::millisecondsToText, 1000.0f, "1.00s" },
        { tap::millisecondsToText, 1234.0f, "1.23s" },
        { tap::millisecondsToText, 2500.0f, "2.50s" },
        { tap::millisecondsToText, 3000.0f, "3.00s" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.toText (c.value, 100), c.expected) << c.value;
        // A maximum length of 2 leaves each text whole, so the length argument has no effect.
        EXPECT_EQ (c.toText (c.value, 2), c.expected) << c.value << ", maximum length ignored";
    }
}

// A bare number for a time is read as seconds ("0.5" gives 500), while an "ms" suffix in any case
// keeps it as milliseconds. Text without a leading number, including the empty string, gives 0.
TEST (TapParameterTexts, TextToValues)
{
    const struct
    {
        float (*fromText) (const juce::String&);
        const char* text;
        float expected;
    } cases[] = {
        { tap::textToPercent, "50%", 0.5f },           { tap::textToPercent, "-25", -0.25f },
        { tap::textToPercent, " 33.3 %", 0.333f },     { tap::textToPercent, "left", 0.0f },
        { tap::textToDecibels, "-6 dB", -6.0f },       { tap::textToDecibels, "-100dB", -100.0f },
        { tap::textToDecibels, "  -3.5", -3.5f },      { tap::textToDecibels, "loud", 0.0f },
        { tap::textToMilliseconds, "250 MS", 250.0f }, { tap::textToMilliseconds, "250ms", 250.0f },
        { tap::textToMilliseconds, "12Ms", 12.0f },    { tap::textToMilliseconds, "0.5", 500.0f },
        { tap::textToMilliseconds, "1.5s", 1500.0f },  { tap::textToMilliseconds, "2", 2000.0f },
        { tap::textToMilliseconds, "soon", 0.0f },     { tap::textToMilliseconds, "ms", 0.0f },
        { tap::textToMilliseconds, "", 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (c.fromText (c.text), c.expected) << '"' << c.text << '"';
}

// The cases show the parameter clamping parsed values. "150%" on Z ends at 1. "4" seconds ends at
// 3000 ms. "none" parses to 0 and becomes 1 on a tap time, whose range starts at 1, but stays 0 on
// an input time.
TEST_F (TapParameters, ParametersUseTheirFamilysTexts)
{
    // Texts go through the parameter, which also keeps the result within its range.
    const struct
    {
        const char* id;
        const char* text;
        float value;
        const char* shown;
    } cases[] = {
        { "Tap-C-X", "-50%", -0.5f, "-50%" },
        { "Tap-C-Z", "150%", 1.0f, "100%" },
        { "Tap-C-Output", "-6 dB", -6.0f, "-6dB" },
        { "Tap-C-Input-2", "-150", -100.0f, "-100dB" },
        { "Tap-C-Input-Time-2", "1.234", 1234.0f, "1.23s" },
        { "Tap-C-Input-Time-2", "none", 0.0f, "0ms" },
        { "Tap-C-Time-from-D", "none", 1.0f, "1ms" },
        { "Tap-C-Feedback-Time-5", "250 MS", 250.0f, "250ms" },
        { "Tap-C-Feedback-Time-5", "4", 3000.0f, "3.00s" },
    };

    for (const auto& c : cases)
    {
        const auto* p = parameter (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        const auto normalised = p->getValueForText (c.text);
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (normalised), c.value) << c.id << " from \"" << c.text << '"';
        // The shown text comes from the normalised value, so it reflects the clamped value rather
        // than the typed one.
        EXPECT_EQ (p->getText (normalised, 0), c.shown) << c.id;
    }
}
