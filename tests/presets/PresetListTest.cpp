/*
 * Exercises the preset manager's list side through the fixture's benches: rebuilding the lists and
 * when listeners hear of it, the dirty flag as parameter values reach the state tree, selection by
 * file, lookup of presets and files by id, the static tree search and menu builder, icon
 * recolouring, and a tree change made on another thread. Most tests write preset files, call
 * start(), drive the manager, then compare what the Recorder took, the selected index and the
 * dirty flag. renderMenu and node turn a popup menu into comparable text and build small value
 * trees inline.
 */
#include "PresetFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace quillop::test;
using Events = std::vector<std::string>;

namespace
{
// A preset file that lies in neither preset folder.
juce::File outsideFile (PresetBench& bench)
{
    // The sibling of the factory folder lies inside the bench's company folder, so removeFolders
    // deletes it with the bench, yet neither preset folder lists it.
    return writeFile (bench.factoryFolder().getSiblingFile ("outside.tappreset"),
                      presetText ("Outside", { { "Tap-A-X", "0.25" } }));
}

// Renders depth first, two spaces per level: a sub-menu as its bracketed title, marked " disabled"
// when it is, followed by its own items; a plain item as "id text" with " disabled" and " ticked"
// as they apply. Item id 6 named "Five" one level down renders as "  6 Five".
std::string renderMenu (const juce::PopupMenu& menu, int depth = 0)
{
    std::string text;

    // The iterator is made without recursive search, so it walks one level only; sub-menus are
    // entered by the recursive call below, which is what indents them.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        text += std::string (static_cast<size_t> (depth * 2), ' ');

        if (item.subMenu != nullptr)
        {
            // Appended piece by piece: gcc 12 warns falsely (-Wrestrict) on "literal" + string at -O3.
            text += '[';
            text += item.text.toStdString();
            text += ']';
            text += item.isEnabled ? "\n" : " disabled\n";
            text += renderMenu (*item.subMenu, depth + 1);
        }
        else
        {
            text += std::to_string (item.itemID) + " " + item.text.toStdString() + (item.isEnabled ? "" : " disabled")
                    + (item.isTicked ? " ticked" : "") + "\n";
        }
    }

    return text;
}

// Properties are set and children appended in list order with no undo manager, so child order,
// which findNodeWithProperty's search depends on, is exactly as written.
juce::ValueTree node (const char* type, std::initializer_list<std::pair<const char*, juce::var>> properties,
                      std::initializer_list<juce::ValueTree> children = {})
{
    juce::ValueTree tree (type);

    for (const auto& [name, value] : properties)
        tree.setProperty (name, value, nullptr);

    for (const auto& child : children)
        tree.appendChild (child, nullptr);

    return tree;
}
}  // namespace

TEST (PresetList, ARebuildSendsOneListChangeAfterTheFieldsAreUpdated)
{
    // Reads the manager's numbers at the moment it is told.
    struct Watcher final : trelm::PresetManager::PresetListener
    {
        explicit Watcher (trelm::PresetManager& m)
            : manager (m)
        {
        }

        // Reading the count inside the callback shows whether the manager had already updated it
        // when it notified: the expected 3, not 2.
        void presetListChanged() override { seen.push_back (manager.getNumUserPresets()); }

        trelm::PresetManager& manager;
        std::vector<int> seen;
    };

    PresetBench bench;
    bench.writeUser ("a.tappreset", presetText ("A", {}));
    auto& manager = bench.start();
    Watcher watcher (manager);
    manager.addListener (&watcher);
    ASSERT_EQ (manager.getNumUserPresets(), 1);

    bench.writeUser ("b.tappreset", presetText ("B", {}));
    // The silent rebuild still counts b, so the count becomes 2 without any event.
    manager.updatePresetLists (juce::dontSendNotification);
    EXPECT_EQ (manager.getNumUserPresets(), 2);
    EXPECT_EQ (bench.recorder.take(), Events{});

    bench.writeUser ("c.tappreset", presetText ("C", {}));
    manager.updatePresetLists (juce::sendNotification);
    EXPECT_EQ (bench.recorder.take(), Events{ "list" });
    EXPECT_EQ (watcher.seen, std::vector<int>{ 3 });

    // The rebuild leaves the selection and the flag alone.
    EXPECT_EQ (manager.getSelectedPresetIndex(), -1);
    // A manager that has only been started and rebuilt reports its preset as changed, and a
    // rebuild does not clear that.
    EXPECT_TRUE (manager.isPresetDirty());
    // The watcher is destroyed before the bench, so it is removed while the manager still exists.
    manager.removeListener (&watcher);
}

TEST (PresetDirtyTracking, AValueChangeMarksEverySelectionButInitializeOnce)
{
    using Step = std::function<void (PresetBench&)>;
    using Change = std::function<void (PresetBench&, float)>;

    const Change moveX = [] (PresetBench& b, float v) { b.set ("Tap-A-X", v); };
    // Writes a property other than "value" straight into the tree; the last case expects this to
    // count as no change.
    const Change annotate = [] (PresetBench& b, float v)
    { b.state().state.getChildWithProperty ("id", "Tap-A-X").setProperty ("note", v, nullptr); };

    struct Case
    {
        const char* name;
        Step arrange;
        Change change;
        Events events;
        bool dirty;
    };

    const Case cases[] = {
        { "nothing selected, flag still set", [] (PresetBench&) {}, moveX, {}, true },
        { "Initialize", [] (PresetBench& b) { b.manager->loadPreset (0); }, moveX, {}, false },
        { "factory preset", [] (PresetBench& b) { b.manager->loadPreset (1); }, moveX, { "state" }, true },
        { "user preset", [] (PresetBench& b) { b.manager->loadPreset (2); }, moveX, { "state" }, true },
        { "file outside the lists",
          [] (PresetBench& b) { b.manager->loadPresetFile (outsideFile (b)); },
          moveX,
          { "state" },
          true },
        { "factory preset, another property", [] (PresetBench& b) { b.manager->loadPreset (1); }, annotate, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PresetBench bench;
        writeTwoPresets (bench);
        bench.start();
        // Arrange selects or loads, the tick copies the loaded values into the tree, and take()
        // drops the setup's events, so each check sees only what the change causes.
        c.arrange (bench);
        bench.tick();
        bench.recorder.take();

        // The parameter state's timer copying unchanged values tells nobody anything.
        bench.tick();
        EXPECT_EQ (bench.recorder.take(), Events{});

        // set moves only the parameter; the tree, whose changes the manager reacts to, gets the
        // value on the next tick.
        c.change (bench, 0.75f);
        EXPECT_EQ (bench.recorder.take(), Events{}) << "noticed before the values reach the tree";
        bench.tick();
        EXPECT_EQ (bench.recorder.take(), c.events);
        EXPECT_EQ (bench.manager->isPresetDirty(), c.dirty);

        // Further changes send nothing: the flag is already set, or stays clear.
        c.change (bench, -0.75f);
        bench.tick();
        EXPECT_EQ (bench.recorder.take(), Events{});
        EXPECT_EQ (bench.manager->isPresetDirty(), c.dirty);
    }
}

TEST (PresetDirtyTracking, InitializeResetsDescribedParametersAndCountsOnlyTheirChanges)
{
    std::vector<std::unique_ptr<trelm::config::Config>> configs;
    // Only Tap-A-X is described; the checks below show Initialize resetting it to 0 and leaving
    // the undescribed Tap-A-Output at -10.
    configs.push_back (trelm::config::makeControl ("Tap-A-X", "X", "Position", "Left to right", "0"));
    PresetBench bench (trelm::config::ConfigRegistry (std::move (configs)));
    auto& manager = bench.start();

    bench.set ("Tap-A-X", 0.5f);
    bench.set ("Tap-A-Output", -10.0f);
    bench.tick();
    manager.loadPreset (0);
    EXPECT_EQ (bench.recorder.take(), (Events{ "state", "state" }));  // the flag cleared, then the selection
    EXPECT_TRUE (juce::exactlyEqual (bench.get ("Tap-A-X"), 0.0f));
    EXPECT_TRUE (juce::exactlyEqual (bench.get ("Tap-A-Output"), -10.0f));

    // The reset reaching the tree is no change, nor is an undescribed parameter.
    bench.tick();
    // Tap-A-Output is not described, so even its moved value reaching the tree leaves the flag
    // clear.
    bench.set ("Tap-A-Output", -20.0f);
    bench.tick();
    EXPECT_EQ (bench.recorder.take(), Events{});
    EXPECT_FALSE (manager.isPresetDirty());

    bench.set ("Tap-A-X", 0.5f);
    bench.tick();
    EXPECT_EQ (bench.recorder.take(), Events{ "state" });
    EXPECT_TRUE (manager.isPresetDirty());
}

TEST (PresetSelection, FollowsOnlyTheExactListedPath)
{
    PresetBench bench;
    writeTwoPresets (bench);
    auto& manager = bench.start();
    const auto listed = bench.factoryFolder().getChildFile ("f.tappreset");

    struct Case
    {
        juce::File file;
        Events events;
        int selection;
    };

    // The first case selects F with one "state"; the second repeats it and sends nothing. None of
    // the next three files need exist: they differ from the listed path in case, in extension case
    // or in name, and leave the selection on 1.
    const Case cases[] = {
        { listed, { "state" }, 1 },
        { listed, {}, 1 },  // already selected
        { bench.factoryFolder().getChildFile ("F.tappreset"), {}, 1 },
        { bench.factoryFolder().getChildFile ("f.TAPPRESET"), {}, 1 },
        { bench.factoryFolder().getChildFile ("other.tappreset"), {}, 1 },
        { bench.userFolder().getChildFile ("Mine/u.tappreset"), { "state" }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        manager.selectPresetByFile (c.file);
        EXPECT_EQ (bench.recorder.take(), c.events);
        EXPECT_EQ (manager.getSelectedPresetIndex(), c.selection);
    }
}

TEST (PresetList, FindsListedPresetsAndTheirFilesById)
{
    PresetBench bench;
    writeTwoPresets (bench);
    auto& manager = bench.start();

    struct Case
    {
        int id;
        const char* name;  // null: not listed
        std::optional<juce::File> file;
    };

    // Id 0 is Initialize, listed but with no file; 3 is one past the last listed id, and -1 lies
    // below every id.
    const Case cases[] = {
        { 0, "Initialize", std::nullopt },
        { 1, "F", bench.factoryFolder().getChildFile ("f.tappreset") },
        { 2, "U", bench.userFolder().getChildFile ("Mine/u.tappreset") },
        { 3, nullptr, std::nullopt },
        { -1, nullptr, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto found = manager.findPresetById (c.id);
        EXPECT_EQ (found.isValid(), c.name != nullptr);

        if (c.name != nullptr)
        {
            EXPECT_EQ (found.getProperty ("preset_name").toString(), c.name);
        }

        EXPECT_EQ (manager.getPresetFile (c.id), c.file);
    }

    // A stored path that is not absolute names no file.
    manager.findPresetById (1).setProperty ("preset_file_path", "relative/f.tappreset", nullptr);
    // findPresetById hands back a node of the manager's own list, and ValueTree handles share
    // their data, so the write above reached the list getPresetFile reads.
    EXPECT_EQ (manager.getPresetFile (1), std::nullopt);
}

TEST (PresetList, FindNodeWithPropertyLooksAtTheRootThenTheChildrenFromTheLast)
{
    const auto tree = node (
        "root", { { "r", "x" } },
        { node ("a", { { "k", 1 }, { "name", "a" } }),
          node ("b", {}, { node ("c", { { "k", 1 }, { "name", "c" } }), node ("d", { { "k", 2 }, { "name", "d" } }) }),
          node ("e", { { "k", 2 }, { "name", "e" } }) });

    struct Case
    {
        const char* property;
        juce::var value;
        const char* found;  // the found node's type; null: none
    };

    // Worked through: for k = 2, e is the last child and matches before b is entered; for k = 1, e
    // fails, b has no k but its child c does, so a is never reached.
    const Case cases[] = {
        { "r", "x", "root" }, { "k", 1, "c" },  // "b" is searched before "a", and "c" is under it
        { "k", 2, "e" },      { "k", 3, nullptr }, { "missing", juce::var(), nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.property) + " = " + c.value.toString());
        const auto found = trelm::PresetManager::findNodeWithProperty (tree, c.property, c.value);
        EXPECT_EQ (found.isValid(), c.found != nullptr);

        if (c.found != nullptr)
        {
            EXPECT_EQ (found.getType().toString(), c.found);
        }
    }

    EXPECT_FALSE (trelm::PresetManager::findNodeWithProperty ({}, "k", 1).isValid());
}

TEST (PresetMenu, NestsOneSubMenuPerFolderAndNumbersItemsByPresetIdPlusOne)
{
    // The two folder nodes become top-level sub-menus titled by preset_folder_name, and the nested
    // factory_folder a sub-menu inside Factory. Each preset_data with a preset_id of 0 or more
    // becomes item id + 1: 0 to 1, 5 to 6, 7 to 8, 9 to 10, which keeps Initialize off item id 0,
    // an id a JUCE PopupMenu does not accept. Nodes without a preset_id, with a negative one, or
    // of another type are left out; a preset without a name shows as "No Name".
    const auto list =
        node ("preset_list", {},
              { node ("factory_folder", { { "preset_folder_name", "Factory" } },
                      { node ("preset_data", { { "preset_name", "Initialize" }, { "preset_id", 0 } }),
                        node ("preset_data",
                              { { "preset_name", "Five" }, { "preset_file_path", "/x/5" }, { "preset_id", 5 } }),
                        node ("factory_folder", { { "preset_folder_name", "Sub" } },
                              { node ("preset_data", { { "preset_id", 7 } }),
                                node ("preset_data", { { "preset_name", "Unnumbered" } }),
                                node ("preset_data", { { "preset_name", "Negative" }, { "preset_id", -1 } }) }) }),
                node ("user_folder", { { "preset_folder_name", "User" } },
                      { node ("preset_data", { { "preset_name", "Mine" }, { "preset_id", 9 } }),
                        node ("stray", { { "preset_name", "Stray" }, { "preset_id", 3 } }) }) });

    juce::PopupMenu menu;
    trelm::PresetManager::addPresetsToMenu (menu, list);

    EXPECT_EQ (renderMenu (menu), "[Factory]\n"
                                  "  1 Initialize\n"
                                  "  6 Five\n"
                                  "  [Sub]\n"
                                  "    8 No Name\n"
                                  "[User]\n"
                                  "  10 Mine\n");
}

TEST (PresetIcon, RecoloursBlackOnlyAndGivesNullForTextThatIsNoDrawing)
{
    const auto square = [] (const char* fill)
    {
        return juce::String ("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" viewBox=\"0 0 10 "
                             "10\"><rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"")
               + fill + "\"/></svg>";
    };

    struct Case
    {
        juce::String svg;
        juce::Colour colour;
        std::optional<juce::Colour> centre;  // none: no drawing
    };

    // Black takes the given colour and green keeps its own 0xff00ff00 whatever colour is asked
    // for; empty or non-XML text gives no icon at all.
    const Case cases[] = {
        { square ("#000000"), juce::Colours::red, juce::Colours::red },
        { square ("#000000"), juce::Colours::black, juce::Colours::black },
        { square ("#00ff00"), juce::Colours::red, juce::Colour (0xff00ff00) },
        { "", juce::Colours::red, std::nullopt },
        { "this is no XML", juce::Colours::red, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.svg);
        const auto icon = trelm::createIcon (c.svg, c.colour);
        ASSERT_EQ (icon != nullptr, c.centre.has_value());

        if (icon == nullptr)
            continue;

        // Cleared to transparent, so the centre pixel shows only what the icon drew over its full
        // 10 by 10 area.
        juce::Image image (juce::Image::ARGB, 10, 10, true);
        {
            juce::Graphics g (image);
            icon->draw (g, 1.0f);
        }
        EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), c.centre->getARGB());
    }
}

TEST (PresetThreads, ATreeChangeOnAnotherThreadReachesListenersLaterOnTheMessageThread)
{
    ProcessorBench bench;
    auto& manager = bench.manager();
    // ProcessorBench empties the plug-in's preset folders first, so no factory presets exist and
    // the saved preset takes id 1.
    manager.savePreset (bench.userFolder().getChildFile ("Threaded"));
    ASSERT_EQ (manager.getSelectedPresetIndex(), 1);
    manager.loadPreset (1);
    ASSERT_FALSE (manager.isPresetDirty());

    // A host state in which Tap-A-X lies beyond its range: restoring it clamps the parameter to 1,
    // and the parameter state writes that back into the tree on the restoring thread.
    juce::MemoryBlock hostState;
    {
        // Round-trips the processor's own state with only Tap-A-X's value replaced by 5, outside
        // its -1 to 1 range.
        bench.processor->getStateInformation (hostState);
        auto tree = juce::ValueTree::readFromData (hostState.getData(), hostState.getSize());
        tree.getChildWithProperty ("id", "Tap-A-X").setProperty ("value", 5.0f, nullptr);
        // With false the stream overwrites hostState from its start rather than appending; the
        // block scope ends the stream before the host thread reads the data.
        juce::MemoryOutputStream stream (hostState, false);
        tree.writeToStream (stream);
    }

    bench.recorder.take();
    // join() lets the whole restore finish on the other thread before the checks, so any
    // notification it caused has either arrived already or been queued.
    std::thread host ([&] { bench.processor->setStateInformation (hostState.getData(), (int) hostState.getSize()); });
    host.join();
    ASSERT_TRUE (juce::exactlyEqual (bench.get ("Tap-A-X"), 1.0f));
    EXPECT_EQ (bench.recorder.take(), Events{});

    // Only once the queued messages run does the single "state" arrive, and callsOffMessageThread
    // confirms it came on the message thread.
    dispatchPendingMessages();
    EXPECT_EQ (bench.recorder.take(), Events{ "state" });
    EXPECT_EQ (bench.recorder.callsOffMessageThread, 0);
    EXPECT_TRUE (manager.isPresetDirty());
}
