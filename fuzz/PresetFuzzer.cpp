// Feeds every input, as the text of a preset file, to the preset loader of one long-lived
// processor, as a user would load files of any origin, and checks after each one that the
// parameter state still holds every parameter under its own id, with finite values in range, and
// that none of the preset's own attributes reached it.
//
// The input goes through a file and loadPresetFile rather than straight into loadStateFromXml:
// JUCE's XML parser recurses once per nesting level and expands DTD entities, and the loader's
// file reading is what keeps such text away from it. Every input that parses still ends in
// loadStateFromXml.
#include "JuceEnvironment.h"

#include "engine/TapDelayProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <vector>

namespace
{
const juce::Identifier paramType ("PARAM");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

// What the merge may add to the state and the state keeps from one input to the next, before the
// fixture strips it again: enough for inputs to meet what earlier ones left, little enough that
// the run neither slows down nor grows without end.
constexpr int maxExtras = 256;

struct Parameter
{
    juce::RangedAudioParameter* parameter;
    juce::AudioParameterFloat* asFloat;  // null for the on/off parameters
    float initial;  // a time sits below its range until it is first set
};

[[noreturn]] void fail (const juce::String& message)
{
    std::fprintf (stderr, "PresetFuzzer: %s\n", message.toRawUTF8());
    std::abort();
}

struct Fixture
{
    Fixture()
    {
        for (const auto& child : processor.parameters.state)
            if (child.hasType (paramType))
                ids.add (child.getProperty (idProperty).toString());

        for (auto* p : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

            if (ranged == nullptr)
                fail ("a parameter is not a ranged parameter");

            auto* asFloat = dynamic_cast<juce::AudioParameterFloat*> (p);
            parameters.push_back ({ ranged, asFloat, asFloat != nullptr ? asFloat->get() : 0.0f });
        }

        if (ids.size() != static_cast<int> (parameters.size()))
            fail ("the fresh state does not hold one PARAM node per parameter");
    }

    quillop::test::JuceEnvironment environment;
    tap::TapDelayProcessor processor;

    // Outside both preset folders, so that a load never selects a listed preset.
    juce::File input = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("input.tappreset");

    juce::StringArray ids;  // of the fresh state's PARAM nodes, in order
    std::vector<Parameter> parameters;
};

// Built on the first input, so that nothing of JUCE runs before the environment is set up.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void checkState (const Fixture& f)
{
    const auto& state = f.processor.parameters.state;

    for (const auto* name : { "preset_name", "preset_version", "product_name" })
        if (state.hasProperty (name))
            fail ("the preset attribute " + juce::String (name) + " reached the parameter state");

    auto index = 0;

    for (const auto& child : state)
    {
        if (! child.hasType (paramType))
            continue;

        if (index == f.ids.size())
            fail ("the state has gained a PARAM node");

        const auto& id = child.getProperty (idProperty);

        if (! id.isString() || id.toString() != f.ids[index])
            fail ("PARAM node " + juce::String (index) + " was " + f.ids[index] + " and is now "
                  + id.toString().quoted());

        // Read as the parameter state reads it.
        if (child.hasProperty (valueProperty)
            && ! std::isfinite (static_cast<float> (child.getProperty (valueProperty))))
            fail ("the state holds the value " + child.getProperty (valueProperty).toString().quoted() + " for "
                  + f.ids[index]);

        ++index;
    }

    if (index != f.ids.size())
        fail ("the state has lost a PARAM node");
}

void checkParameters (const Fixture& f)
{
    for (const auto& p : f.parameters)
    {
        const auto normalised = p.parameter->getValue();

        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            fail (p.parameter->paramID + " holds the normalised value " + juce::String (normalised));

        if (p.asFloat == nullptr)
            continue;

        const auto value = p.asFloat->get();
        const auto& range = p.asFloat->range;

        if (! std::isfinite (value)
            || ((value < range.start || value > range.end) && ! juce::exactlyEqual (value, p.initial)))
            fail (p.parameter->paramID + " holds " + juce::String (value) + ", outside " + juce::String (range.start)
                  + " to " + juce::String (range.end));
    }
}

// Strips what the merge added beyond the parameters' ids and values once there is too much of it.
void pruneExtras (Fixture& f)
{
    auto state = f.processor.parameters.state;
    auto extras = state.getNumProperties();

    for (const auto& child : state)
        extras += child.hasType (paramType) ? child.getNumChildren() + child.getNumProperties() - 2 : 1;

    if (extras <= maxExtras)
        return;

    state.removeAllProperties (nullptr);

    for (auto i = state.getNumChildren(); --i >= 0;)
    {
        auto child = state.getChild (i);

        if (! child.hasType (paramType))
        {
            state.removeChild (i, nullptr);
            continue;
        }

        child.removeAllChildren (nullptr);

        for (auto p = child.getNumProperties(); --p >= 0;)
            if (const auto name = child.getPropertyName (p); name != idProperty && name != valueProperty)
                child.removeProperty (name, nullptr);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t> (std::numeric_limits<std::streamsize>::max()))
        return 0;

    auto& f = fixture();

    {
        std::ofstream out (f.input.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (data), static_cast<std::streamsize> (size));

        if (! out)
            fail ("could not write the input file");
    }

    f.processor.presetManager.loadPresetFile (f.input);

    checkState (f);
    checkParameters (f);
    pruneExtras (f);

    // What the processor's timer does once a second: without it the undo manager, which records
    // the values that the loader copies into the tree, would hold one transaction without end.
    f.processor.undoManager.beginNewTransaction();
    return 0;
}
