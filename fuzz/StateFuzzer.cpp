// Feeds every input to the restore of one long-lived processor, as a host would with saved
// states of any origin, and checks that a refused input changes nothing and that a taken one
// leaves a sound state: one parameter node per parameter, every value a finite number in range.
// Every sixteenth taken input also has to leave a saved state that restores to itself (saving and
// restoring the whole state twice would cost several times the rest of the input).
#include "JuceEnvironment.h"

#include "presets/StateStream.h"
#include "engine/TapDelayProcessor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
juce::MemoryBlock savedState (tap::TapDelayProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Every parameter's normalised value, into a buffer kept from one input to the next.
void readValues (const juce::Array<juce::AudioProcessorParameter*>& parameters, std::vector<float>& values)
{
    values.resize (static_cast<size_t> (parameters.size()));

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = parameters[static_cast<int> (i)]->getValue();
}

struct Fixture
{
    Fixture()
    {
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                ids.emplace (ranged->paramID, static_cast<int> (ids.size()));
    }

    quillop::test::JuceEnvironment environment;
    tap::TapDelayProcessor processor;
    const juce::Array<juce::AudioProcessorParameter*>& parameters = processor.getParameters();
    std::unordered_map<juce::String, int> ids;  // each parameter's number
    std::vector<float> before, after;
    std::vector<char> named;
    int taken = 0;
};

// Built on the first input, so that nothing of JUCE runs before the environment is set up.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

[[noreturn]] void fail (const char* message)
{
    std::fprintf (stderr, "StateFuzzer: %s\n", message);
    std::abort();
}

void checkSound (Fixture& f)
{
    static const juce::Identifier paramType ("PARAM"), idProperty ("id");
    f.named.assign (f.ids.size(), 0);
    auto count = 0;

    for (const auto& child : f.processor.parameters.state)
    {
        if (! child.hasProperty (idProperty))
            continue;

        const auto found = f.ids.find (child.getProperty (idProperty).toString());

        if (found == f.ids.end())
            continue;

        if (! child.hasType (paramType))
            fail ("a node that is no parameter node names a parameter");

        if (std::exchange (f.named[static_cast<size_t> (found->second)], 1) != 0)
            fail ("two parameter nodes name the same parameter");

        ++count;
    }

    if (count != static_cast<int> (f.ids.size()))
        fail ("a parameter has no parameter node");

    for (auto* parameter : f.parameters)
        if (const auto value = parameter->getValue(); ! (value >= 0.0f && value <= 1.0f))
            fail ("a parameter holds a value that is no number in its range");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    auto& f = fixture();

    // What the processor's timer does once a second: without it, every input's parameter changes
    // would pile up in one undo transaction that is never trimmed, and each input would cost more.
    f.processor.undoManager.beginNewTransaction();

    const auto accepted = tap::isCompleteValueTreeStream (data, size);

    if (! accepted)
    {
        // A refused state changes nothing: the same state tree, the same values. Cheaper than
        // saving the state again, which most inputs would otherwise spend their time on.
        const auto tree = f.processor.parameters.state;
        readValues (f.parameters, f.before);
        f.processor.setStateInformation (data, static_cast<int> (size));
        readValues (f.parameters, f.after);

        if (f.processor.parameters.state != tree || f.after != f.before)
            fail ("a refused state changed the state");

        return 0;
    }

    f.processor.setStateInformation (data, static_cast<int> (size));
    checkSound (f);

    if (++f.taken % 16 == 0)
    {
        const auto after = savedState (f.processor);
        f.processor.setStateInformation (after.getData(), static_cast<int> (after.getSize()));

        if (savedState (f.processor) != after)
            fail ("restoring a saved state did not give the same saved state back");
    }

    return 0;
}
