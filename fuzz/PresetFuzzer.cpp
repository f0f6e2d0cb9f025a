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

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <limits>
#include <unordered_map>
#include <utility>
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

/** What an input changed in the parameter state, as its listeners hear it: the checks look at
    that alone, unless the state's order of children changed, which no load should do. */
struct Changes : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override
    {
        changed.push_back (tree);
    }

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override
    {
        added.push_back ({ parent, child });
    }

    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { reordered = true; }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { reordered = true; }
    void valueTreeRedirected (juce::ValueTree&) override { reordered = true; }

    void clear()
    {
        changed.clear();
        added.clear();
        reordered = false;
    }

    std::vector<juce::ValueTree> changed;
    std::vector<std::pair<juce::ValueTree, juce::ValueTree>> added;
    bool reordered = true;  // nothing was checked yet
};

struct Fixture
{
    Fixture()
    {
        for (const auto& child : processor.parameters.state)
            if (child.hasType (paramType))
            {
                nodeIndex.emplace (child.getProperty (idProperty).toString(), ids.size());
                ids.add (child.getProperty (idProperty).toString());
            }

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

        for (size_t i = 0; i < parameters.size(); ++i)
            parameterIndex.emplace (parameters[i].parameter->paramID, i);

        processor.parameters.state.addListener (&changes);
    }

    ~Fixture() { processor.parameters.state.removeListener (&changes); }

    quillop::test::JuceEnvironment environment;
    tap::TapDelayProcessor processor;

    // Outside both preset folders, so that a load never selects a listed preset.
    juce::File input = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("input.tappreset");

    juce::StringArray ids;  // of the fresh state's PARAM nodes, in order
    std::unordered_map<juce::String, int> nodeIndex;  // each id's place among them
    std::vector<Parameter> parameters;
    std::unordered_map<juce::String, size_t> parameterIndex;
    Changes changes;
};

// Built on the first input, so that nothing of JUCE runs before the environment is set up.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// A PARAM node of the state as the fresh state had it: its own id, a value that is a number.
void checkNode (const Fixture& f, const juce::ValueTree& child, int index)
{
    // Read through pointers: the check copies nothing.
    const auto* id = child.getPropertyPointer (idProperty);

    if (id == nullptr || ! id->isString() || id->toString() != f.ids[index])
        fail ("PARAM node " + juce::String (index) + " was " + f.ids[index] + " and is now "
              + (id != nullptr ? id->toString().quoted() : juce::String ("missing")));

    // Read as the parameter state reads it.
    if (const auto* value = child.getPropertyPointer (valueProperty);
        value != nullptr && ! std::isfinite (static_cast<float> (*value)))
        fail ("the state holds the value " + value->toString().quoted() + " for " + f.ids[index]);
}

void checkPresetAttributes (const juce::ValueTree& state)
{
    for (const auto* name : { "preset_name", "preset_version", "product_name" })
        if (state.hasProperty (name))
            fail ("the preset attribute " + juce::String (name) + " reached the parameter state");
}

void checkWholeState (const Fixture& f)
{
    const auto& state = f.processor.parameters.state;
    checkPresetAttributes (state);
    auto index = 0;

    for (int i = 0; i < state.getNumChildren(); ++i)
    {
        const auto child = state.getChild (i);

        if (child.getType() != paramType)
            continue;

        if (index == f.ids.size())
            fail ("the state has gained a PARAM node");

        checkNode (f, child, index);
        ++index;
    }

    if (index != f.ids.size())
        fail ("the state has lost a PARAM node");
}

void checkParameter (const Parameter& p)
{
    const auto normalised = p.parameter->getValue();

    if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
        fail (p.parameter->paramID + " holds the normalised value " + juce::String (normalised));

    if (p.asFloat == nullptr)
        return;

    const auto value = p.asFloat->get();
    const auto& range = p.asFloat->range;

    if (! std::isfinite (value)
        || ((value < range.start || value > range.end) && ! juce::exactlyEqual (value, p.initial)))
        fail (p.parameter->paramID + " holds " + juce::String (value) + ", outside " + juce::String (range.start)
              + " to " + juce::String (range.end));
}

// The state and the parameters after a load: all of it when the order of the state's children
// changed, else what the load changed and what it added.
void checkState (Fixture& f)
{
    const auto& state = f.processor.parameters.state;
    auto& changes = f.changes;

    if (changes.reordered)
    {
        checkWholeState (f);

        for (const auto& p : f.parameters)
            checkParameter (p);

        return;
    }

    checkPresetAttributes (state);

    for (const auto& [parent, child] : changes.added)
        if (parent == state
            && (child.hasType (paramType) || f.parameterIndex.count (child.getProperty (idProperty).toString()) > 0))
            fail ("the state has gained a node that names a parameter");

    for (const auto& tree : changes.changed)
    {
        if (tree.getParent() != state || ! tree.hasType (paramType))
            continue;

        const auto* id = tree.getPropertyPointer (idProperty);
        const auto node = id != nullptr ? f.nodeIndex.find (id->toString()) : f.nodeIndex.end();

        if (node == f.nodeIndex.end() || state.getChild (node->second) != tree)
            fail ("a PARAM node changed its id");

        checkNode (f, tree, node->second);
        checkParameter (f.parameters[f.parameterIndex.at (id->toString())]);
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
    if (size > static_cast<std::size_t> (std::numeric_limits<ssize_t>::max()))
        return 0;

    auto& f = fixture();

    {
        const auto file = ::open (f.input.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

        if (file < 0 || ::write (file, data, size) != static_cast<ssize_t> (size) || ::close (file) != 0)
            fail ("could not write the input file");
    }

    f.processor.presetManager.loadPresetFile (f.input);

    checkState (f);

    // What the merge added is counted, and stripped once there is too much, when it may have added
    // something: a node, or a property of the state or of a parameter node.
    const auto& state = f.processor.parameters.state;
    const auto grew = std::any_of (f.changes.changed.begin(), f.changes.changed.end(), [&state] (const auto& tree)
                                   { return tree == state || tree.getNumProperties() > 2; });

    if (grew || ! f.changes.added.empty() || f.changes.reordered)
        pruneExtras (f);

    f.changes.clear();

    // What the processor's timer does once a second: without it the undo manager, which records
    // the values that the loader copies into the tree, would hold one transaction without end.
    f.processor.undoManager.beginNewTransaction();

    // Names that an input brought into JUCE's pool of identifiers go again: an input that leaves
    // more allocations than it frees makes libFuzzer scan the whole heap for leaks.
    juce::StringPool::getGlobalPool().garbageCollect();
    return 0;
}
