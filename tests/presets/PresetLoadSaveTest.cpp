/*
 * Exercises loading, saving, merging and deleting presets: a full round trip through the plug-in's
 * own processor, partial and malformed preset files, the state-tree merge that applies a preset,
 * what each operation tells listeners and leaves in the dirty flag, file naming and name clashes
 * on save, and which ids may be deleted. Most tests follow one pattern: write files, start a
 * bench, set and tick parameters so the tree holds them, act, then compare the Recorder's events,
 * the selection, the flag and the parameter values. DebugCapture catches the debug lines the
 * manager writes when a save or delete fails.
 */
#include "PresetFixture.h"
#include "presets/StateMerge.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace quillop::test;
using Events = std::vector<std::string>;

namespace
{
// Names in the element's own order, so tests can check the order in which a file writes its
// attributes.
std::vector<juce::String> attributeNames (const juce::XmlElement& element)
{
    std::vector<juce::String> names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.push_back (element.getAttributeName (i));

    return names;
}

std::unique_ptr<juce::XmlElement> parse (const juce::File& file)
{
    // JUCE's parser gives null for a missing or unreadable file, which most callers check with
    // ASSERT_NE before reading.
    return juce::XmlDocument::parse (file);
}

// The files directly in a folder, by name.
std::set<juce::String> fileNames (const juce::File& folder)
{
    std::set<juce::String> names;

    // false: sub-folders such as Mine are not searched, so only files written directly in the
    // folder count.
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
        names.insert (f.getFileName());

    return names;
}

// Some settings of the plug-in's parameters, each away from its default, in their own units.
struct Setting
{
    const char* id;
    float value;
};

// Spread over several taps between A and P and over ids with and without numbered suffixes, so the
// round trip reaches far into the parameter list.
const Setting roundTripSettings[] = {
    { "Tap-A-X", 0.25f },
    { "Tap-H-Y", -0.75f },
    { "Tap-M-Z", 0.5f },
    { "Tap-C-Output", -12.0f },
    { "Tap-B-Active", 0.0f },
    { "Tap-D-Input-from-K", -30.0f },
    { "Tap-E-Input-Time-3", 250.0f },
    { "Tap-P-Feedback-Time-15", 1234.0f },
};
}  // namespace

TEST (PresetRoundTrip, SavesEveryParameterAndLoadsItIntoAnotherProcessor)
{
    ProcessorBench bench;
    auto& manager = bench.manager();

    for (const auto& s : roundTripSettings)
        bench.set (s.id, s.value);

    // The chosen file has no extension; the manager writes My Lead.tappreset, as the next line
    // expects.
    manager.savePreset (bench.userFolder().getChildFile ("My Lead"));

    const auto file = bench.userFolder().getChildFile ("My Lead.tappreset");
    ASSERT_TRUE (file.existsAsFile());
    // The rebuild that lists the new file notifies before the two state changes that follow it.
    EXPECT_EQ (bench.recorder.take(), (Events{ "list", "state", "state" }));
    EXPECT_EQ (manager.getSelectedPresetIndex(), 1);  // no factory presets: user ids start at 1
    EXPECT_FALSE (manager.isPresetDirty());  // the saved preset holds the current settings

    const auto xml = parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Quillop");
    EXPECT_EQ (attributeNames (*xml), (std::vector<juce::String>{ "preset_version", "product_name", "preset_name" }));
    EXPECT_EQ (xml->getStringAttribute ("preset_version"), "0.2.0");
    EXPECT_EQ (xml->getStringAttribute ("product_name"), "Quillop");
    EXPECT_EQ (xml->getStringAttribute ("preset_name"), "My Lead");

    // One "PARAM" per parameter, in the order of the state tree, each holding its id and value.
    std::vector<juce::String> ids;

    for (const auto* param : xml->getChildIterator())
    {
        EXPECT_EQ (param->getTagName(), "PARAM");
        EXPECT_EQ (attributeNames (*param), (std::vector<juce::String>{ "id", "value" }));
        ids.push_back (param->getStringAttribute ("id"));
    }

    // 16 × 101 = 1616 nodes, 101 per tap, the same stride the partial-load test uses for its
    // indices; the next line also fixes their order to the state tree's.
    EXPECT_EQ (ids.size(), 16u * 101u);
    EXPECT_EQ (ids, parameterIds (bench.state().state));

    for (const auto& s : roundTripSettings)
    {
        const auto* param = xml->getChildByAttribute ("id", s.id);
        ASSERT_NE (param, nullptr) << s.id;
        // Comparing exactly shows the written text reads back as the very float that was set, with
        // no rounding lost in the file.
        EXPECT_TRUE (juce::exactlyEqual (param->getDoubleAttribute ("value"), static_cast<double> (s.value))) << s.id;
    }

    // Written by JUCE's default text format.
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Quillop "));
    // Once every CR LF pair is removed, any '\n' still left would be a bare line feed.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1) << "a line end other than CR LF";
    EXPECT_TRUE (text.contains ("\r\n  <PARAM id=\"Tap-A-Active\""));

    // Another instance lists the file and takes every value from it.
    tap::TapDelayProcessor other;
    auto& otherManager = other.presetManager;
    // other was made after the save, so its manager lists the file from the start, as the only
    // user preset, id 1.
    ASSERT_EQ (otherManager.getNumUserPresets(), 1);
    ASSERT_EQ (otherManager.getPresetFile (1), file);
    otherManager.loadPreset (1);

    EXPECT_EQ (otherManager.getSelectedPresetIndex(), 1);
    EXPECT_FALSE (otherManager.isPresetDirty());

    for (const auto& s : roundTripSettings)
        EXPECT_TRUE (juce::exactlyEqual (valueOf (other.parameters, s.id), s.value)) << s.id;

    // Loading strips the preset's own attributes before merging, so the state root never takes
    // them.
    for (const auto* attribute : { "preset_version", "product_name", "preset_name" })
        EXPECT_FALSE (other.parameters.state.hasProperty (attribute)) << attribute;

    // The load adds and removes no parameter node: the other state keeps the saved file's id
    // order.
    EXPECT_EQ (parameterIds (other.parameters.state), ids);
}

TEST (PresetLoading, ChangesOnlyTheParametersAPresetNamesAndIgnoresUnknownIds)
{
    ProcessorBench bench;
    bench.set ("Tap-A-X", 0.25f);
    bench.set ("Tap-B-X", -0.5f);
    // The tick puts both values into the tree, so the load starts from a tree that agrees with the
    // parameters.
    bench.tick();
    const auto idsBefore = parameterIds (bench.state().state);
    // Every value before the load; the two expected changes are patched in below and all others
    // must stay.
    auto expected = bench.values();

    const auto file = writeFile (
        bench.userFolder().getChildFile ("partial.tappreset"),
        presetText ("Partial",
                    { { "Tap-B-X", "0.5" }, { "Tap-Q-X", "0.5" }, { "Bogus", "-3" }, { "Tap-C-Output", "-20" } }));
    // Tap-Q-X names a tap past the 16 and Bogus no parameter at all; both are to be ignored while
    // the two known ids apply.
    bench.manager().loadPresetFile (file);

    // Tap-B-X is the 2nd parameter of tap B, Tap-C-Output the 5th of tap C.
    expected[101 + 1] = 0.5f;
    expected[202 + 4] = -20.0f;
    const auto actual = bench.values();

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE (juce::exactlyEqual (actual[i], expected[i]))
            << bench.processor->getParameters()[(int) i]->getName (100) << ": " << actual[i] << " vs " << expected[i];

    // Unknown ids are not appended as new parameter nodes.
    EXPECT_EQ (parameterIds (bench.state().state), idsBefore);
}

TEST (PresetLoading, ApplyingAPresetStripsItsThreeAttributesFromTheCallersTreeToo)
{
    PresetBench bench;
    auto& manager = bench.start();
    const auto root = bench.state().state;

    auto preset = juce::ValueTree::fromXml (presetText ("P", { { "Tap-A-X", "0.5" } }, " extra=\"kept\""));
    // A second handle on the same shared tree: applying it and then checking preset shows that the
    // stripping reaches every handle the caller holds.
    const auto copy = preset;
    EXPECT_TRUE (manager.applyPreset (copy));

    for (const auto* attribute : { "preset_version", "product_name", "preset_name" })
    {
        EXPECT_FALSE (preset.hasProperty (attribute)) << attribute;
        EXPECT_FALSE (root.hasProperty (attribute)) << attribute;
    }

    // Other root properties are merged like any other.
    EXPECT_EQ (root.getProperty ("extra").toString(), "kept");
    EXPECT_TRUE (juce::exactlyEqual (bench.get ("Tap-A-X"), 0.5f));

    // An invalid preset changes nothing, not even its own tree.
    auto nameless =
        juce::ValueTree::fromXml ("<Quillop product_name=\"Quillop\"><PARAM id=\"Tap-A-X\" value=\"-1\"/></Quillop>");
    // Without preset_name the preset is refused whole: false, no attribute stripped, and Tap-A-X
    // keeps 0.5 rather than taking -1.
    EXPECT_FALSE (manager.applyPreset (nameless));
    EXPECT_TRUE (nameless.hasProperty ("product_name"));
    EXPECT_TRUE (juce::exactlyEqual (bench.get ("Tap-A-X"), 0.5f));
}

TEST (PresetMerge, PairsChildrenByFirstPropertyThenByTypeAndAppendsTheRest)
{
    // The root's b and a are both copied: a replaces the target's 1 in place and b is added after
    // it, so the root renders as "a=9 b=2".
    const auto source = juce::ValueTree::fromXml ("<S b=\"2\" a=\"9\">"
                                                  "<PARAM id=\"Tap-A-X\" value=\"0.5\"/>"
                                                  "<GROUP name=\"second\" v=\"20\" tag=\"t\"/>"
                                                  "<GROUP name=\"third\" v=\"30\"/>"
                                                  "<BARE><INNER q=\"1\"/></BARE>"
                                                  "<MEMO n=\"5\" m=\"x\"/>"
                                                  "<OTHER tag=\"t\" w=\"1\"/>"
                                                  "<EXTRA k=\"1\"><INNER z=\"1\"/></EXTRA>"
                                                  "</S>");

    struct Case
    {
        int depth;
        std::string expected;
    };

    // NOTE's n shows the difference between the depths: at depth 0 it stays the number 5 set below
    // and renders bare, while at depth 3 MEMO's text "5" is merged over it and renders quoted. The
    // target root keeps its type Quillop and never takes S.
    const Case cases[] = {
        // PARAM pairs by id; "second" by its name; "third" with the first GROUP, by type; BARE, without
        // properties, with the first child that is no PARAM; MEMO with NOTE, as its text "5" equals
        // NOTE's number 5; OTHER with the GROUP that has just been given tag "t"; EXTRA with nothing,
        // so it is added.
        { 3, "Quillop a=\"9\" b=\"2\"\n"
             "  PARAM id=\"Tap-A-X\" value=\"0.5\"\n"
             "  GROUP name=\"third\" v=\"30\"\n"
             "    INNER q=\"1\"\n"
             "  GROUP name=\"second\" v=\"20\" tag=\"t\" w=\"1\"\n"
             "  NOTE n=\"5\" m=\"x\"\n"
             "  EXTRA k=\"1\"\n"
             "    INNER z=\"1\"\n" },
        // Children that pair are merged one level further down, which depth 0 no longer reaches.
        { 0, "Quillop a=\"9\" b=\"2\"\n"
             "  PARAM id=\"Tap-A-X\" value=\"0.0\"\n"
             "  GROUP name=\"first\" v=\"1\"\n"
             "  GROUP name=\"second\" v=\"2\"\n"
             "  NOTE n=5\n"
             "  OTHER tag=\"t\" w=\"1\"\n"
             "  EXTRA k=\"1\"\n"
             "    INNER z=\"1\"\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.depth);
        auto target = juce::ValueTree::fromXml ("<Quillop a=\"1\">"
                                                "<PARAM id=\"Tap-A-X\" value=\"0.0\"/>"
                                                "<GROUP name=\"first\" v=\"1\"/>"
                                                "<GROUP name=\"second\" v=\"2\"/>"
                                                "<NOTE/>"
                                                "</Quillop>");
        // Set as a number after parsing, since fromXml stores attributes as text; the pairing with
        // MEMO then depends on the number comparing equal to MEMO's text.
        target.getChildWithName ("NOTE").setProperty ("n", 5, nullptr);

        // The depth bounds how many levels below the root paired children are merged; unpaired
        // children are appended whole at any depth, as EXTRA with its INNER shows at 0.
        trelm::mergeStateTree (source, target, c.depth);
        EXPECT_EQ (renderTree (target), c.expected);
    }
}

TEST (PresetNotifications, EachOperationSendsWhatItChanges)
{
    using Step = std::function<void (PresetBench&)>;

    struct Case
    {
        const char* name;
        Step arrange;
        Step act;
        Events events;
        int selection;
        bool dirty;
    };

    const Step nothing = [] (PresetBench&) {};
    const Step loadF = [] (PresetBench& b) { b.manager->loadPreset (1); };
    const Step loadU = [] (PresetBench& b) { b.manager->loadPreset (2); };
    const Step initialize = [] (PresetBench& b) { b.manager->loadPreset (0); };

    // Each case runs on a fresh bench: F is id 1, U id 2, nothing selected and the flag set.
    // Arrange's events are dropped, so events lists only what act sends; selection and dirty are
    // what act leaves.
    const Case cases[] = {
        { "load a preset from a fresh state", nothing, loadF, { "loaded", "state" }, 1, false },
        { "load another preset while clean", loadU, loadF, { "state", "loaded", "state" }, 1, false },
        { "reload the selected preset while dirty",
          [] (PresetBench& b)
          {
              b.manager->loadPreset (1);
              b.set ("Tap-A-X", 0.9f);
              // The tick puts the moved value in the tree, so F is dirty when the reload comes;
              // the reload then sends "loaded" alone and clears the flag.
              b.tick();
          },
          loadF,
          { "loaded" },
          1,
          false },
        { "reload the selected, unchanged preset", loadF, loadF, { "loaded" }, 1, false },
        { "load an id that is not listed", loadF, [] (PresetBench& b) { b.manager->loadPreset (3); }, {}, 1, false },
        { "Initialize from a fresh state", nothing, initialize, { "state", "state" }, 0, false },
        { "Initialize again", initialize, initialize, {}, 0, false },
        { "Initialize while clean on a preset", loadF, initialize, { "state" }, 0, false },
        { "load a listed file by path",
          nothing,
          [] (PresetBench& b) { b.manager->loadPresetFile (b.userFolder().getChildFile ("Mine/u.tappreset")); },
          { "loaded", "state" },
          2,
          false },
        { "apply parsed XML: the flag is cleared silently",
          nothing,
          [] (PresetBench& b)
          {
              // parseXML owns the element; get() lends it to the manager for this call only.
              const auto xml = juce::parseXML (presetText ("X", { { "Tap-A-X", "0.1" } }));
              EXPECT_TRUE (b.manager->loadStateFromXml (xml.get()));
          },
          { "loaded" },
          -1,
          false },
        { "rebuild the list",
          nothing,
          [] (PresetBench& b) { b.manager->updatePresetLists (juce::sendNotification); },
          { "list" },
          -1,
          true },
        { "rebuild the list silently",
          nothing,
          [] (PresetBench& b) { b.manager->updatePresetLists (juce::dontSendNotification); },
          {},
          -1,
          true },
        // The copy of the moved value marks the preset changed; the new preset holds it, so the
        // state matches the selection again. The user folder's own file comes before its
        // sub-folder's, so the new preset takes id 2.
        { "save a moved value while clean",
          [] (PresetBench& b)
          {
              b.manager->loadPreset (1);
              // No tick: the moved value is still outside the tree when the save starts.
              b.set ("Tap-A-X", 0.9f);
          },
          [] (PresetBench& b) { b.manager->savePreset (b.userFolder().getChildFile ("New")); },
          { "state", "list", "state", "state" },
          2,
          false },
        { "delete the selected user preset",
          loadU,
          [] (PresetBench& b) { b.manager->deletePreset (2); },
          { "list", "state" },
          -1,
          false },
        { "delete a user preset with nothing selected",
          nothing,
          [] (PresetBench& b) { b.manager->deletePreset (2); },
          { "list" },
          -1,
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PresetBench bench;
        writeTwoPresets (bench);
        bench.start();
        c.arrange (bench);
        bench.recorder.take();

        c.act (bench);
        EXPECT_EQ (bench.recorder.take(), c.events);
        EXPECT_EQ (bench.manager->getSelectedPresetIndex(), c.selection);
        EXPECT_EQ (bench.manager->isPresetDirty(), c.dirty);
        // Every callback of every case must come on the message thread; the counter belongs to
        // each case's bench, so each case is checked on its own.
        EXPECT_EQ (bench.recorder.callsOffMessageThread, 0);
    }
}

TEST (PresetLoading, AValueThatIsNoFiniteNumberLeavesItsParameterAlone)
{
    // NaN and infinities in two spellings, a value beyond even a double's range, non-numeric text,
    // an empty value and a number followed by a unit: each is refused.
    const char* const badValues[] = { "nan", "NaN", "inf", "-inf", "1e999", "abc", "", "0.5dB" };

    for (const auto* bad : badValues)
    {
        SCOPED_TRACE (bad);
        PresetBench bench;
        auto& manager = bench.start();
        // Set and ticked so the tree and the parameter both hold 0.75 before the bad load.
        bench.set ("Tap-A-X", 0.75f);
        bench.tick();

        const auto file = writeFile (bench.factoryFolder().getSiblingFile ("bad.tappreset"),
                                     presetText ("Bad", { { "Tap-A-X", bad }, { "Tap-A-Output", "-6" } }));
        manager.loadPresetFile (file);

        EXPECT_TRUE (juce::exactlyEqual (bench.get ("Tap-A-X"), 0.75f)) << bench.get ("Tap-A-X");
        // The good value in the same file still applies, so one bad value is skipped without
        // dropping the rest of the preset.
        EXPECT_TRUE (juce::exactlyEqual (bench.get ("Tap-A-Output"), -6.0f));
    }
}

TEST (PresetLoading, NoPresetChangesTheIdOfAParameterNode)
{
    struct Case
    {
        const char* name;
        juce::String child;
    };

    PresetBench probe;
    probe.start();
    // The state holds Tap-A-Active's value as the number 1, which equals the text "1": by its first
    // property alone, the second child below would pair with that node and copy its "id" over.
    const auto activeValue = probe.state().state.getChildWithProperty ("id", "Tap-A-Active").getProperty ("value");
    // The premise of the second case: without this equality that case would test nothing.
    ASSERT_TRUE (activeValue == juce::var ("1"));

    const Case cases[] = {
        { "a second id attribute", "<PARAM id=\"Tap-A-X\" value=\"0.5\" id=\"Tap-A-Output\"/>" },
        { "another node matching a parameter", "<NOTE value=\"1\" id=\"Tap-A-Output\"/>" },
        { "another node naming a parameter", "<NOTE id=\"Tap-A-X\" value=\"0.5\"/>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PresetBench bench;
        auto& manager = bench.start();
        // -20 on the output, ticked into the tree, so a stray copy of an id or a value onto either
        // node would show in the checks below.
        bench.set ("Tap-A-Output", -20.0f);
        bench.tick();
        const auto idsBefore = parameterIds (bench.state().state);

        const auto file = writeFile (bench.factoryFolder().getSiblingFile ("odd.tappreset"),
                                     presetText ("Odd", {}).replace ("</Quillop>", c.child + "\n</Quillop>"));
        manager.loadPresetFile (file);

        // The id list, in order, must be unchanged: no node took another id and none was added.
        EXPECT_EQ (parameterIds (bench.state().state), idsBefore);
        EXPECT_TRUE (juce::exactlyEqual (bench.get ("Tap-A-Output"), -20.0f));
        EXPECT_TRUE (juce::exactlyEqual (bench.get ("Tap-A-Active"), 1.0f));
    }
}

TEST (PresetLoading, OnlyParameterNodesCarryParameterValuesIntoTheState)
{
    PresetBench bench;
    auto& manager = bench.start();
    bench.set ("Tap-A-X", 0.75f);
    bench.tick();

    // Nodes of another type naming parameters: the merge would append them to the state, where the
    // parameter state binds a parameter to the first child with its id.
    const auto file = writeFile (bench.factoryFolder().getSiblingFile ("odd.tappreset"),
                                 presetText ("Odd", { { "Tap-A-Output", "-6" } })
                                     .replace ("<PARAM", "<NOTE id=\"Tap-A-X\" value=\"nan\"/>\n  <PARAM")
                                     .replace ("</Quillop>", "<NOTE id=\"Tap-A-Input-0\" value=\"0\"/>\n</Quillop>"));
    // Three nodes: a NOTE before the PARAM naming Tap-A-X with nan, the PARAM setting Tap-A-Output
    // to -6, and a NOTE after it naming Tap-A-Input-0 with 0.
    manager.loadPresetFile (file);

    EXPECT_TRUE (juce::exactlyEqual (bench.get ("Tap-A-X"), 0.75f)) << bench.get ("Tap-A-X");
    // -100 is Tap-A-Input-0's default, so the NOTE's 0 did not reach it.
    EXPECT_TRUE (juce::exactlyEqual (bench.get ("Tap-A-Input-0"), -100.0f));
    EXPECT_TRUE (juce::exactlyEqual (bench.get ("Tap-A-Output"), -6.0f));
    // No NOTE is left in the state at all, not merely none bound to a parameter.
    EXPECT_FALSE (bench.state().state.getChildWithName ("NOTE").isValid());
}

TEST (PresetLoading, TextThatWouldStallOrFloodTheParserIsRefusedUnread)
{
    // Each would hang JUCE's XML parser, expand without bound or recurse without bound; each is
    // refused before the parser sees it, and changes nothing.
    juce::String deep;

    // Forty nested opening tags, far deeper than the two levels of a preset file.
    for (int i = 0; i < 40; ++i)
        deep << "<L>";

    const struct
    {
        const char* what;
        juce::String text;
    } cases[] = {
        { "a processing instruction followed by text inside an element",
          presetText ("Stall", { { "Tap-A-X", "0.5" } }).replace ("<PARAM", "<?pi?>x\n  <PARAM") },
        { "a processing instruction inside a parameter node",
          "<Quillop preset_name=\"Stall\"><PARAM id=\"Tap-A-X\" value=\"0.5\"><?pi?>y</PARAM></Quillop>" },
        { "a DTD entity", "<!DOCTYPE Q [<!ENTITY e \"x\">]><Quillop preset_name=\"&e;\"/>" },
        { "nesting deeper than any preset", "<Quillop preset_name=\"Deep\">" + deep + "</Quillop>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PresetBench bench;
        auto& manager = bench.start();
        bench.set ("Tap-A-X", 0.25f);
        bench.tick();

        // Each file lies outside the preset folders and is loaded by path; Tap-A-X, set to 0.25
        // and ticked just above, must keep that value.
        manager.loadPresetFile (writeFile (bench.factoryFolder().getSiblingFile ("stall.tappreset"), c.text));
        EXPECT_TRUE (juce::exactlyEqual (bench.get ("Tap-A-X"), 0.25f));
    }

    // The declaration before the root is no such instruction.
    PresetBench bench;
    auto& manager = bench.start();
    // A well-formed file through the same route does apply, so the cases above failed on their
    // content rather than on the route.
    manager.loadPresetFile (writeFile (bench.factoryFolder().getSiblingFile ("fine.tappreset"),
                                       presetText ("Fine", { { "Tap-A-X", "0.5" } })));
    EXPECT_TRUE (juce::exactlyEqual (bench.get ("Tap-A-X"), 0.5f));
}

TEST (PresetLoading, ALoadThatAppliesNothingIsNoSuccess)
{
    using Step = std::function<void (PresetBench&)>;

    struct Case
    {
        const char* name;
        Step act;
        Events events;
        int selection;
    };

    // No preset_name: product_name alone does not make a preset.
    const juce::String nameless ("<Quillop product_name=\"Quillop\"><PARAM id=\"Tap-A-X\" value=\"-1\"/></Quillop>");

    const Case cases[] = {
        { "a file outside the lists that is no XML",
          [] (PresetBench& b)
          { b.manager->loadPresetFile (writeFile (b.factoryFolder().getSiblingFile ("x.tappreset"), "no XML")); },
          {},
          1 },
        { "a file outside the lists without a name",
          [nameless] (PresetBench& b)
          { b.manager->loadPresetFile (writeFile (b.factoryFolder().getSiblingFile ("x.tappreset"), nameless)); },
          {},
          1 },
        { "parsed XML without a name",
          [nameless] (PresetBench& b) { EXPECT_FALSE (b.manager->loadStateFromXml (juce::parseXML (nameless).get())); },
          {},
          1 },
        { "a listed preset whose file has lost its name",
          [nameless] (PresetBench& b)
          {
              // Overwritten after the list was built, so id 2 stays listed; loading it moves the
              // selection with one "state" but applies nothing.
              writeFile (b.userFolder().getChildFile ("Mine/u.tappreset"), nameless);
              b.manager->loadPreset (2);
          },
          { "state" },
          2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PresetBench bench;
        writeTwoPresets (bench);
        auto& manager = bench.start();
        manager.loadPreset (1);
        bench.set ("Tap-A-X", 0.75f);
        // Each case starts on F, moved to 0.75 and ticked, so a failed load must leave the flag
        // set, Tap-A-X at 0.75 and, but for the listed case, the selection on 1.
        bench.tick();
        ASSERT_TRUE (manager.isPresetDirty());
        bench.recorder.take();

        c.act (bench);

        EXPECT_EQ (bench.recorder.take(), c.events);
        EXPECT_EQ (manager.getSelectedPresetIndex(), c.selection);
        EXPECT_TRUE (manager.isPresetDirty());
        EXPECT_TRUE (juce::exactlyEqual (bench.get ("Tap-A-X"), 0.75f));
    }
}

// A listed preset whose file no longer holds a preset, or is gone, stays selectable (so that the
// arrows can step past it), but nothing is loaded and the state is marked as changed.
TEST (PresetLoading, AListedPresetThatNoLongerHoldsAPresetIsSelectedAsChanged)
{
    // Two ways to spoil U after it was listed: text that is no XML, or no file at all. ASSERT_TRUE
    // in the lambda only leaves the lambda, but still fails the test.
    const std::function<void (const juce::File&)> spoilers[] = {
        [] (const juce::File& file) { writeFile (file, "no longer XML"); },
        [] (const juce::File& file) { ASSERT_TRUE (file.deleteFile()); },
    };

    for (const auto& spoil : spoilers)
    {
        PresetBench bench;
        writeTwoPresets (bench);
        auto& manager = bench.start();
        manager.loadPreset (1);
        ASSERT_FALSE (manager.isPresetDirty());
        bench.recorder.take();

        spoil (bench.userFolder().getChildFile ("Mine/u.tappreset"));
        manager.loadPreset (2);

        EXPECT_EQ (bench.recorder.take(), (Events{ "state", "state" }));  // the selection, then the flag
        EXPECT_EQ (manager.getSelectedPresetIndex(), 2);
        EXPECT_TRUE (manager.isPresetDirty());
        // Still F's 0.5: nothing from the spoiled file was applied.
        EXPECT_TRUE (juce::exactlyEqual (bench.get ("Tap-A-X"), 0.5f));
    }
}

TEST (PresetLoading, NeitherLosesARevertNorFlagsAFreshLoad)
{
    PresetBench bench;
    bench.writeFactory ("f.tappreset", presetText ("F", { { "Tap-A-X", "0.5" },
                                                          // Above the range end and between two
                                                          // steps: the parameters take 0 and -12.
                                                          { "Tap-A-Output", "5" },
                                                          { "Tap-A-Input-0", "-12.25" } }));
    auto& manager = bench.start();

    manager.loadPreset (1);
    // Output's range ends at 0, so 5 clamps to 0; Input-0 moves in steps of 1, so -12.25 snaps to
    // -12.
    EXPECT_TRUE (juce::exactlyEqual (bench.get ("Tap-A-Output"), 0.0f));
    EXPECT_TRUE (juce::exactlyEqual (bench.get ("Tap-A-Input-0"), -12.0f));
    bench.recorder.take();
    // This first tick copies the clamped and snapped values into the tree and must not count as a
    // user change.
    bench.tick();
    EXPECT_EQ (bench.recorder.take(), Events{}) << "a fresh load counted as a change";
    EXPECT_FALSE (manager.isPresetDirty());

    // Moved, but not yet copied into the tree, which still holds the preset's value.
    bench.set ("Tap-A-X", -0.5f);
    // The load has to reach the parameter even though the tree already holds F's 0.5; comparing
    // against the tree alone would see nothing to do.
    manager.loadPreset (1);
    EXPECT_TRUE (juce::exactlyEqual (bench.get ("Tap-A-X"), 0.5f)) << "the revert was lost";
    bench.tick();
    EXPECT_FALSE (manager.isPresetDirty());
}

TEST (PresetLoading, AFileOutsideTheListsSelectsNoPreset)
{
    PresetBench bench;
    writeTwoPresets (bench);
    auto& manager = bench.start();
    manager.loadPreset (1);
    bench.recorder.take();

    const auto outside = writeFile (bench.factoryFolder().getSiblingFile ("outside.tappreset"),
                                    presetText ("Outside", { { "Tap-A-X", "0.25" } }));
    manager.loadPresetFile (outside);

    // The merge changes a value while a clean preset is selected, then the load clears the flag.
    EXPECT_EQ (bench.recorder.take(), (Events{ "state", "loaded", "state" }));
    // The outside file is not listed, so the selection clears to -1 rather than staying on F.
    EXPECT_EQ (manager.getSelectedPresetIndex(), -1);
    EXPECT_FALSE (manager.isPresetDirty());
    EXPECT_TRUE (juce::exactlyEqual (bench.get ("Tap-A-X"), 0.25f));
}

TEST (PresetSaving, NamesTheFileWithTheExtensionAndThePresetAfterTheFile)
{
    struct Case
    {
        const char* chosen;
        const char* written;
        const char* presetName;
    };

    // A dotted part that is not the extension is replaced like any extension, and an upper-case
    // extension is written in lower case; in each case the preset name is the file name without
    // it.
    const Case cases[] = {
        { "My Lead", "My Lead.tappreset", "My Lead" },
        { "Bass.Deep", "Bass.tappreset", "Bass" },
        { "Pad.tappreset", "Pad.tappreset", "Pad" },
        { "Odd.TAPPRESET", "Odd.tappreset", "Odd" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        PresetBench bench;
        auto& manager = bench.start();
        manager.savePreset (bench.userFolder().getChildFile (c.chosen));

        EXPECT_EQ (fileNames (bench.userFolder()), std::set<juce::String>{ c.written });
        const auto xml = parse (bench.userFolder().getChildFile (c.written));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("preset_name"), c.presetName);
        // The bench has no preset files, so the saved one is the first user preset, id 1, and is
        // selected.
        EXPECT_EQ (manager.getSelectedPresetIndex(), 1);
        EXPECT_EQ (manager.findPresetById (1).getProperty ("preset_name").toString(), c.presetName);
    }
}

TEST (PresetSaving, NeverSilentlyReplacesAnotherFile)
{
    struct Case
    {
        const char* existing;
        const char* chosen;
        bool replaced;  // else a free sibling of the existing file is written
    };

    // Here a chosen name already ending in .tappreset replaces the file; where the manager had to
    // add or change the extension, it writes a free sibling instead and logs both paths.
    const Case cases[] = {
        { "Bass.tappreset", "Bass.Deep", false },
        { "Lead.tappreset", "Lead", false },
        { "Pad.tappreset", "Pad.tappreset", true },  // chosen as it is: the dialog confirmed it
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        PresetBench bench;
        // The existing file is named "Original" inside, so a replace shows as its preset_name
        // turning into the file's own name.
        const auto existing = bench.writeUser (c.existing, presetText ("Original", { { "Tap-A-X", "0.5" } }));
        auto& manager = bench.start();

        // Made after start(), so it catches only what the save writes to std::cerr; its destructor
        // restores the stream at the end of each iteration.
        const DebugCapture debug;
        manager.savePreset (bench.userFolder().getChildFile (c.chosen));

        auto names = fileNames (bench.userFolder());

        if (c.replaced)
        {
            EXPECT_EQ (names, std::set<juce::String>{ c.existing });
            EXPECT_EQ (parse (existing)->getStringAttribute ("preset_name"), existing.getFileNameWithoutExtension());
            EXPECT_EQ (debug.text(), "");
            continue;
        }

        EXPECT_EQ (parse (existing)->getStringAttribute ("preset_name"), "Original");
        ASSERT_EQ (names.size(), 2u);
        // Of the two files, removing the existing one leaves the name the manager chose.
        names.erase (c.existing);
        const auto written = bench.userFolder().getChildFile (*names.begin());
        EXPECT_EQ (written.getFileExtension(), ".tappreset");

        const auto xml = parse (written);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("preset_name"), written.getFileNameWithoutExtension());
        // The selection follows the new file, not the one it would have replaced.
        ASSERT_TRUE (manager.getPresetFile (manager.getSelectedPresetIndex()).has_value());
        EXPECT_EQ (*manager.getPresetFile (manager.getSelectedPresetIndex()), written);

        const juce::String line (debug.text());
        EXPECT_TRUE (line.startsWith ("FAULT!|") && line.endsWith ("!\n")) << line;
        EXPECT_TRUE (line.contains (existing.getFullPathName())) << line;
        EXPECT_TRUE (line.contains (written.getFullPathName())) << line;
    }
}

TEST (PresetSaving, OutsideThePresetFoldersWritesAndRebuildsButKeepsTheSelection)
{
    PresetBench bench;
    writeTwoPresets (bench);
    auto& manager = bench.start();
    manager.loadPreset (2);
    bench.recorder.take();

    // Elsewhere lies in the bench's company folder but outside both preset folders, and has no
    // extension yet.
    const auto elsewhere = bench.factoryFolder().getSiblingFile ("Elsewhere");
    manager.savePreset (elsewhere);

    EXPECT_TRUE (elsewhere.withFileExtension ("tappreset").existsAsFile());
    // The lists are rebuilt, but as the new file is in neither, U stays selected and clean.
    EXPECT_EQ (bench.recorder.take(), Events{ "list" });
    EXPECT_EQ (manager.getSelectedPresetIndex(), 2);
    EXPECT_FALSE (manager.isPresetDirty());
}

TEST (PresetSaving, AFileThatCannotBeWrittenLeavesADebugLineAndNothingElse)
{
    PresetBench bench;
    writeTwoPresets (bench);
    auto& manager = bench.start();
    manager.loadPreset (2);
    bench.recorder.take();
    // A deep copy: the list handle itself would follow any change the manager made, so it could
    // not show one.
    const auto listBefore = manager.getPresetList().createCopy();

    // A folder path that runs through a file.
    const auto blocker = writeFile (bench.userFolder().getChildFile ("blocker"), "a file");
    const DebugCapture debug;
    manager.savePreset (blocker.getChildFile ("Lead"));

    // The extension is added before the write is tried: the line names Lead.tappreset.
    EXPECT_EQ (debug.text(), debugLine ("Could not write fileToLoad file ["
                                        + blocker.getChildFile ("Lead.tappreset").getFullPathName() + "]"));
    EXPECT_EQ (bench.recorder.take(), Events{});
    EXPECT_TRUE (manager.getPresetList().isEquivalentTo (listBefore));
    EXPECT_EQ (manager.getSelectedPresetIndex(), 2);
    EXPECT_FALSE (manager.isPresetDirty());
}

TEST (PresetSaving, KeepsOnlyTheRootPropertiesOfStoredDescriptionsAheadOfThePresetAttributes)
{
    trelm::config::ControlInfo info;
    // One ControlInfo serves both Configs through a pointer; declared before the bench, it
    // outlives the registry that points to it.
    info.defaultValue = "3";
    std::vector<std::unique_ptr<trelm::config::Config>> configs;
    configs.push_back (std::make_unique<trelm::config::Config> ("Mode", 1, 2, &info));
    // Besides their ids the two differ only in their third argument, and the checks below show
    // Mode stored on the root and Look not.
    configs.push_back (std::make_unique<trelm::config::Config> ("Look", 1, 0, &info));
    PresetBench bench (trelm::config::ConfigRegistry (std::move (configs)));
    auto& manager = bench.start();

    auto root = bench.state().state;
    EXPECT_EQ (root.getProperty ("Mode").toString(), "3");
    EXPECT_FALSE (root.hasProperty ("Look"));

    // A root property with no description; the save leaves it out.
    root.setProperty ("junk", "x", nullptr);
    manager.savePreset (bench.userFolder().getChildFile ("Kept"));

    const auto xml = parse (bench.userFolder().getChildFile ("Kept.tappreset"));
    ASSERT_NE (xml, nullptr);
    // Mode, the stored description, comes first, then the three preset attributes; junk is gone.
    EXPECT_EQ (attributeNames (*xml),
               (std::vector<juce::String>{ "Mode", "preset_version", "product_name", "preset_name" }));
    EXPECT_EQ (xml->getStringAttribute ("Mode"), "3");
}

TEST (PresetDeleting, RefusesInitializeFactoryPresetsAndUnlistedIds)
{
    PresetBench bench;
    writeTwoPresets (bench);
    auto& manager = bench.start();
    manager.loadPreset (2);
    bench.recorder.take();
    const auto factoryFile = bench.factoryFolder().getChildFile ("f.tappreset");
    const auto factoryText = factoryFile.loadFileAsString();

    // 0 is Initialize, 1 the factory preset F, -1 and 3 are not listed; none is a user preset, so
    // nothing is deleted and nothing logged.
    for (const auto id : { 0, 1, -1, 3 })
    {
        SCOPED_TRACE (id);
        const DebugCapture debug;
        manager.deletePreset (id);

        EXPECT_EQ (debug.text(), "");
        EXPECT_EQ (bench.recorder.take(), Events{});
        EXPECT_EQ (manager.getSelectedPresetIndex(), 2);
        // The factory file keeps its exact text, not just its existence.
        EXPECT_EQ (factoryFile.loadFileAsString(), factoryText);
        EXPECT_TRUE (bench.userFolder().getChildFile ("Mine/u.tappreset").existsAsFile());
    }
}

TEST (PresetDeleting, AUserPresetWhoseFileHasGoneLeavesADebugLineAndNothingElse)
{
    PresetBench bench;
    writeTwoPresets (bench);
    auto& manager = bench.start();
    manager.loadPreset (2);
    bench.recorder.take();
    const auto file = bench.userFolder().getChildFile ("Mine/u.tappreset");
    // The file goes while the list still names it.
    ASSERT_TRUE (file.deleteFile());

    const DebugCapture debug;
    manager.deletePreset (2);

    EXPECT_EQ (debug.text(), debugLine ("Preset file to delete [" + file.getFullPathName() + "] does not exist"));
    EXPECT_EQ (bench.recorder.take(), Events{});
    EXPECT_EQ (manager.getSelectedPresetIndex(), 2);
    // The delete failed, so no rebuild follows: id 2 is still listed.
    EXPECT_TRUE (manager.findPresetById (2).isValid());
}

TEST (PresetDeleting, RemovesAUserPresetFileAndRenumbersTheList)
{
    PresetBench bench;
    writeTwoPresets (bench);
    // The user folder's own file comes before its sub-folder's: W is 2, U 3.
    const auto w = bench.writeUser ("w.tappreset", presetText ("W", {}));
    auto& manager = bench.start();
    ASSERT_EQ (manager.findPresetById (2).getProperty ("preset_name").toString(), "W");
    manager.loadPreset (2);
    bench.recorder.take();

    // Deleting W, the selected preset, renumbers the rest: U moves from 3 to 2, and id 3 is gone.
    manager.deletePreset (2);

    EXPECT_FALSE (w.exists());
    EXPECT_EQ (bench.recorder.take(), (Events{ "list", "state" }));
    // The deleted preset was the selected one, so the selection clears to -1 and the flag is
    // clear.
    EXPECT_EQ (manager.getSelectedPresetIndex(), -1);
    EXPECT_FALSE (manager.isPresetDirty());
    EXPECT_EQ (manager.getNumUserPresets(), 1);
    EXPECT_EQ (manager.findPresetById (2).getProperty ("preset_name").toString(), "U");
    EXPECT_FALSE (manager.findPresetById (3).isValid());
    EXPECT_TRUE (bench.factoryFolder().getChildFile ("f.tappreset").existsAsFile());
}
