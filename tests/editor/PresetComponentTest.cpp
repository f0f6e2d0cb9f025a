// The preset bar: what its box shows, its menu, layout and focus order, the arrows, the delete
// confirmation and its timer, the open and save dialogs (answered through the bar's dialog seam),
// and callbacks that arrive after the bar has gone.
#include "EditorFixture.h"

#include "../presets/PresetFixture.h"
#include "editor/PresetComponent.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace quillop::test
{
namespace
{
using trelm::PresetComponent;

// The action items' ids: the low 31 bits of the 64-bit FNV-1a hash of the descriptions' ids.
constexpr int openItemId = 2017918111;
constexpr int saveItemId = 601922452;
constexpr int deleteItemId = 1701564550;

/** Factory presets F1 to F3 (ids 1 to 3) and user presets U4 and U5 (ids 4 and 5), in an order
    that the file system chooses; each sets tap A's X to a tenth of its number. */
void writeFivePresets (PresetBench& bench)
{
    for (int i = 1; i <= 5; ++i)
    {
        const auto name = (i <= 3 ? "F" : "U") + juce::String (i);
        const auto text = presetText (name, { { "Tap-A-X", juce::String (0.1 * i) } });
        (i <= 3 ? bench.writeFactory (name + ".tappreset", text) : bench.writeUser (name + ".tappreset", text));
    }
}

/** A bar over a manager with five presets. */
class Bar : public testing::Test
{
protected:
    Bar()
    {
        writeFivePresets (bench);
        manager = &bench.start();
        bar = std::make_unique<PresetComponent> (manager);
        bar->setBounds (0, 0, 390, 38);
        bar->showFileDialog = [this] (const PresetComponent::FileRequest& request,
                                      std::function<void (const juce::File&)> completion)
        {
            requests.push_back (request);
            complete = std::move (completion);
        };
    }

    juce::String shownText() const
    {
        return bar->presetBox.getSelectedId() != 0 ? bar->presetBox.getText()
                                                   : bar->presetBox.getTextWhenNothingSelected();
    }

    bool confirming() const { return bar->confirmationLabel.isVisible(); }

    juce::File fileOf (int id) const { return *manager->getPresetFile (id); }

    // The id of the preset with the name.
    int idOf (const juce::String& name) const
    {
        const auto node = trelm::PresetManager::findNodeWithProperty (manager->getPresetList(), "preset_name", name);
        return static_cast<int> (node.getProperty ("preset_id", -1));
    }

    PresetBench bench;
    trelm::PresetManager* manager = nullptr;
    std::unique_ptr<PresetComponent> bar;
    std::vector<PresetComponent::FileRequest> requests;
    std::function<void (const juce::File&)> complete;
};

// The items of a menu, with their sub-menus' items indented.
std::vector<std::string> itemsOf (const juce::PopupMenu& menu, const std::string& indent = {})
{
    std::vector<std::string> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            items.push_back (indent + "---");
        else
            items.push_back (indent + item.text.toStdString() + " " + std::to_string (item.itemID)
                             + (item.isEnabled ? "" : " (disabled)"));

        if (item.subMenu != nullptr)
            for (const auto& inner : itemsOf (*item.subMenu, indent + "  "))
                items.push_back (inner);
    }

    return items;
}

const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, int itemId)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == itemId)
            return &it.getItem();

    return nullptr;
}
}  // namespace

TEST (PresetBar, ListsThePresetsInTheirFoldersAndThenTheActions)
{
    // One preset in each folder, so that the order does not depend on the file system.
    PresetBench bench;
    writeTwoPresets (bench);
    PresetComponent bar (&bench.start());

    EXPECT_EQ (itemsOf (*bar.presetBox.getRootMenu()),
               (std::vector<std::string>{ "Factory 0", "  Initialize 1", "  F 2", "User 0", "  Mine 0", "    U 3", "---",
                                          "Open Preset... 2017918111", "Save Preset... 601922452",
                                          "Delete Preset... 1701564550 (disabled)" }));

    // Each action item shows its picture.
    for (auto id : { openItemId, saveItemId, deleteItemId })
    {
        ASSERT_NE (findItem (*bar.presetBox.getRootMenu(), id), nullptr);
        EXPECT_NE (findItem (*bar.presetBox.getRootMenu(), id)->image, nullptr);
    }
}

TEST_F (Bar, ShowsTheSelectedPresetOrItsNameMarkedWhileTheStateDiffers)
{
    const auto changed = [this]
    {
        bench.set ("Tap-A-X", -0.9f);
        bench.tick();
    };

    struct DisplayCase
    {
        const char* label;
        std::function<void()> arrange;
        juce::String text;
        bool deleteEnabled;
    };

    const std::vector<DisplayCase> cases{
        // A new instance: nothing selected, the state not a preset's.
        { "new", [] {}, "No Preset*", false },
        { "Initialize, unchanged", [this] { manager->loadPreset (0); }, "Initialize", false },
        { "Initialize, changed", [this] { manager->presetDirty = true; }, "Initialize*", false },
        { "last factory preset, unchanged", [this] { manager->loadPreset (3); }, manager->findPresetById (3)["preset_name"].toString(), false },
        { "first user preset, unchanged", [this] { manager->loadPreset (4); }, manager->findPresetById (4)["preset_name"].toString(), true },
        { "first user preset, changed", changed, manager->findPresetById (4)["preset_name"].toString() + "*", false },
        { "changed, the preset without a name",
          [this] { manager->findPresetById (4).removeProperty ("preset_name", nullptr); }, "Untitled Preset*", false },
        { "changed, the preset with an empty name",
          [this] { manager->findPresetById (4).setProperty ("preset_name", "", nullptr); }, "No preset", false },
        { "unchanged, then deleted",
          [this]
          {
              manager->loadPreset (5);
              manager->deletePreset (5);
          },
          "No preset", false },
    };

    for (const auto& c : cases)
    {
        c.arrange();
        bar->updatePresetDisplay();
        EXPECT_EQ (shownText(), c.text) << c.label;
        EXPECT_EQ (findItem (*bar->presetBox.getRootMenu(), deleteItemId)->isEnabled, c.deleteEnabled) << c.label;
    }
}

TEST_F (Bar, LaysOutItsControlsAndOrdersTheirFocus)
{
    EXPECT_EQ (bar->previousButton->getBounds(), juce::Rectangle<int> (0, 0, 19, 38));
    EXPECT_EQ (bar->nextButton->getBounds(), juce::Rectangle<int> (371, 0, 19, 38));
    EXPECT_EQ (bar->presetBox.getBounds(), juce::Rectangle<int> (19, 5, 352, 28));
    EXPECT_EQ (bar->confirmationLabel.getBounds(), juce::Rectangle<int> (19, 5, 352, 28));
    EXPECT_EQ (bar->cancelButton->getBounds(), juce::Rectangle<int> (24, 5, 28, 28));
    EXPECT_EQ (bar->confirmButton->getBounds(), juce::Rectangle<int> (338, 5, 28, 28));

    bar->setSize (30, 38);
    EXPECT_EQ (bar->previousButton->getWidth(), 19);
    EXPECT_EQ (bar->nextButton->getWidth(), 11);
    EXPECT_EQ (bar->presetBox.getWidth(), 0);

    // Without room nothing moves.
    bar->setSize (0, 38);
    EXPECT_EQ (bar->presetBox.getWidth(), 0);
    EXPECT_EQ (bar->nextButton->getX(), 19);

    struct FocusCase
    {
        juce::Component* component;
        int order;
        const char* name;
        const char* title;
        const char* help;
    };

    for (const auto& c :
         { FocusCase{ &bar->presetBox, 1, "psco_preset_list", "Preset List", "List of all the presets." },
           FocusCase{ bar->previousButton.get(), 2, "psco_previous_preset", "Previous Preset", "Load the previous preset." },
           FocusCase{ bar->nextButton.get(), 3, "psco_next_preset", "Next Preset", "Load the next preset." },
           FocusCase{ bar->cancelButton.get(), 4, "psco_confirm_preset_del_no", "Cancel Delete", "Cancel preset deletion." },
           FocusCase{ bar->confirmButton.get(), 5, "psco_confirm_preset_del_yes", "Delete Preset", "Confirm preset deletion." },
           FocusCase{ &bar->confirmationLabel, 0, "psco_confirm_preset_del", "Confirm Preset Deletion",
                      "Are you sure you want to delete this preset?" } })
    {
        EXPECT_EQ (c.component->getExplicitFocusOrder(), c.order) << c.name;
        EXPECT_EQ (c.component->getName(), c.name);
        EXPECT_EQ (c.component->getTitle(), c.title) << c.name;
        EXPECT_EQ (c.component->getHelpText(), c.help) << c.name;
    }

    EXPECT_TRUE (bar->isFocusContainer());
    EXPECT_FALSE (bar->isKeyboardFocusContainer());
    EXPECT_EQ (bar->presetBox.findColour (juce::ComboBox::backgroundColourId), juce::Colours::darkslategrey);
}

TEST (PresetBar, ArrowsStepThroughEveryPresetInARing)
{
    using Arrange = std::function<void (PresetBench&, trelm::PresetManager&)>;
    const Arrange withoutUserFolder = [] (PresetBench& bench, trelm::PresetManager& manager)
    {
        bench.userFolder().deleteRecursively();
        manager.updatePresetLists (juce::dontSendNotification);
    };
    const Arrange onlyInitialize = [] (PresetBench& bench, trelm::PresetManager& manager)
    {
        bench.factoryFolder().deleteRecursively();
        bench.userFolder().deleteRecursively();
        bench.userFolder().createDirectory();
        manager.updatePresetLists (juce::dontSendNotification);
    };

    struct ArrowCase
    {
        const char* label;
        Arrange arrange;
        int from;
        bool next;
        std::optional<int> loaded;
    };

    // Factory presets 1 to 3, user presets 4 and 5: six ids with "Initialize".
    const std::vector<ArrowCase> cases{
        { "next from a user preset", {}, 4, true, 5 },
        { "next from the last", {}, 5, true, 0 },
        { "previous from Initialize", {}, 0, false, 5 },
        { "previous from the first factory preset", {}, 1, false, 0 },
        { "next without a selection", {}, -1, true, 0 },
        { "previous without a selection", {}, -1, false, 5 },
        { "next from beyond the list", {}, 9, true, 0 },
        { "previous from one beyond the list", {}, 6, false, 5 },
        { "previous from further beyond", {}, 7, false, std::nullopt },
        { "next without a user folder", withoutUserFolder, 3, true, 0 },
        { "previous without a user folder", withoutUserFolder, 0, false, 3 },
        { "next with Initialize alone", onlyInitialize, 0, true, 0 },
        { "previous with Initialize alone", onlyInitialize, 0, false, 0 },
    };

    for (const auto& c : cases)
    {
        PresetBench bench;
        writeFivePresets (bench);
        auto& manager = bench.start();

        if (c.arrange)
            c.arrange (bench, manager);

        PresetComponent bar (&manager);
        bar.setSize (390, 38);
        bar.deleteCurrentPreset();
        manager.selectedPresetIndex = c.from;
        int hooks = 0;
        (c.next ? bar.onNextPreset : bar.onPreviousPreset) = [&hooks] { ++hooks; };

        // Clicked as a user clicks: the button posts its click.
        (c.next ? bar.nextButton : bar.previousButton)->triggerClick();
        dispatchPendingMessages();

        EXPECT_EQ (manager.getSelectedPresetIndex(), c.loaded.value_or (c.from)) << c.label;
        EXPECT_EQ (hooks, 1) << c.label;
        EXPECT_FALSE (bar.confirmationLabel.isVisible()) << c.label;
        EXPECT_TRUE (bar.presetBox.isVisible()) << c.label;
    }
}

TEST_F (Bar, DeletesAUserPresetOnlyOnceConfirmed)
{
    // Initialize and the factory presets: nothing happens.
    for (auto id : { 0, 2 })
    {
        manager->loadPreset (id);
        bar->deleteCurrentPreset();
        EXPECT_FALSE (confirming()) << id;
    }

    // A user preset: "Sure?" with its two buttons in the box's place.
    manager->loadPreset (5);
    const auto file = fileOf (5);
    bar->deleteCurrentPreset();
    ASSERT_TRUE (confirming());
    EXPECT_EQ (bar->confirmationLabel.getText(), "Sure?");
    EXPECT_FALSE (bar->presetBox.isVisible());
    EXPECT_TRUE (bar->cancelButton->isVisible());
    EXPECT_TRUE (bar->confirmButton->isVisible());

    // Cancel, and a release of the mouse on the label, put the box back and keep the file.
    bar->cancelButton->triggerClick();
    dispatchPendingMessages();
    EXPECT_FALSE (confirming());
    bar->deleteCurrentPreset();
    bar->confirmationMouse->mouseUp (mouseEvent (bar->confirmationLabel, { 100, 10 }, {}));
    EXPECT_FALSE (confirming());
    EXPECT_TRUE (file.existsAsFile());

    // Confirmed: the file goes, nothing is selected, the box is back.
    bar->deleteCurrentPreset();
    bar->confirmButton->triggerClick();
    dispatchPendingMessages();
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (manager->getSelectedPresetIndex(), -1);
    EXPECT_FALSE (confirming());
    EXPECT_TRUE (bar->presetBox.isVisible());

    // Nothing selected: confirming deletes nothing and closes the confirmation.
    const auto files = bench.userFolder().findChildFiles (juce::File::findFiles, true);
    bar->deleteCurrentPreset();
    ASSERT_TRUE (confirming());
    bar->deleteCurrentPreset();
    EXPECT_FALSE (confirming());
    EXPECT_EQ (bench.userFolder().findChildFiles (juce::File::findFiles, true), files);
}

TEST_F (Bar, AConfirmationClosesItselfAfterFiveSecondsAndEarlierTimersLeaveLaterOnesAlone)
{
    manager->loadPreset (4);

    // Shown and cancelled, then shown again three seconds later.
    bar->deleteCurrentPreset();
    bar->cancelButton->triggerClick();
    dispatchPendingMessages();
    runMessageLoopFor (3000);
    bar->deleteCurrentPreset();
    ASSERT_TRUE (confirming());

    // A bar that goes while its confirmation waits: its timer finds nothing.
    {
        PresetComponent passing (manager);
        passing.deleteCurrentPreset();
        EXPECT_TRUE (passing.confirmationLabel.isVisible());
    }

    // The first showing's five seconds are over, the second's are not.
    runMessageLoopFor (2400);
    EXPECT_TRUE (confirming());

    runMessageLoopFor (2900);
    EXPECT_FALSE (confirming());
    EXPECT_TRUE (bar->presetBox.isVisible());
    EXPECT_TRUE (fileOf (4).existsAsFile());
}

TEST_F (Bar, TheBoxLoadsTheChosenPresetAndLeavesActionsToTheirItems)
{
    bench.recorder.take();

    // An action chosen from the menu: its item runs it, and the box only shows again what it did.
    for (auto id : { openItemId, saveItemId, deleteItemId })
    {
        bar->presetBox.setSelectedId (id, juce::dontSendNotification);
        bar->presetBoxChanged();
        EXPECT_EQ (shownText(), "No Preset*") << id;
    }

    EXPECT_TRUE (bench.recorder.take().empty());
    EXPECT_TRUE (requests.empty());

    // A preset: loaded, and a waiting confirmation closed.
    manager->loadPreset (4);
    bar->deleteCurrentPreset();
    bar->presetBox.setSelectedId (idOf ("F2") + 1, juce::dontSendNotification);
    bar->presetBoxChanged();
    EXPECT_EQ (manager->getSelectedPresetIndex(), idOf ("F2"));
    EXPECT_FLOAT_EQ (bench.get ("Tap-A-X"), 0.2f);
    EXPECT_FALSE (confirming());
}

TEST_F (Bar, ReloadsTheShownPresetOnceAfterTheListIsRebuilt)
{
    const auto id = idOf ("F2");
    manager->loadPreset (id);
    dispatchPendingMessages();
    bench.recorder.take();

    // Clearing the box posts a change, which finds the selection restored and loads it again. The
    // load marks the state changed while it merges and clears the mark without a word: the bar
    // still shows the preset unchanged.
    manager->updatePresetLists (juce::sendNotification);
    EXPECT_EQ (shownText(), "F2");
    dispatchPendingMessages();

    const auto events = bench.recorder.take();
    EXPECT_EQ (std::count (events.begin(), events.end(), "loaded"), 1);
    EXPECT_EQ (std::count (events.begin(), events.end(), "state"), 1);
    EXPECT_EQ (manager->getSelectedPresetIndex(), id);
    EXPECT_FALSE (manager->isPresetDirty());
    EXPECT_EQ (shownText(), "F2");
}

TEST_F (Bar, OpensAPresetFileChosenInTheOpenDialog)
{
    const auto menuOpen = findItem (*bar->presetBox.getRootMenu(), openItemId);
    ASSERT_NE (menuOpen, nullptr);
    menuOpen->action();

    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "Load a preset file...");
    EXPECT_EQ (requests[0].start, bench.userFolder());
    EXPECT_EQ (requests[0].pattern, "*.tappreset");
    EXPECT_EQ (requests[0].flags, 37);

    // Cancelled, or a folder: nothing. A file from anywhere: loaded.
    complete (juce::File());
    complete (bench.userFolder());
    EXPECT_FLOAT_EQ (bench.get ("Tap-A-X"), 0.0f);

    juce::TemporaryFile elsewhere (".tappreset");
    elsewhere.getFile().replaceWithText (presetText ("Elsewhere", { { "Tap-A-X", "-0.75" } }));
    complete (elsewhere.getFile());
    EXPECT_FLOAT_EQ (bench.get ("Tap-A-X"), -0.75f);
}

TEST_F (Bar, SavesToTheFileChosenInTheSaveDialogAndAsksBeforeReplacingAnother)
{
    // The selected preset's own file is where the dialog starts, else the user folder.
    bar->savePreset();
    manager->loadPreset (2);
    findItem (*bar->presetBox.getRootMenu(), saveItemId)->action();

    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].start, bench.userFolder());
    EXPECT_EQ (requests[1].title, "Save a preset file...");
    EXPECT_EQ (requests[1].start, fileOf (2));
    EXPECT_EQ (requests[1].pattern, "*.tappreset");
    EXPECT_EQ (requests[1].flags, 166);

    // A new name: written with the extension, listed and selected.
    bench.set ("Tap-A-X", 0.3f);
    complete (bench.userFolder().getChildFile ("Fresh"));
    const auto fresh = bench.userFolder().getChildFile ("Fresh.tappreset");
    ASSERT_TRUE (fresh.existsAsFile());
    EXPECT_EQ (shownText(), "Fresh");

    // The name of an existing preset without its extension: the bar asks first.
    std::vector<juce::File> asked;
    std::function<void (bool)> answer;
    bar->askToReplace = [&] (const juce::File& existing, std::function<void (bool)> reply)
    {
        asked.push_back (existing);
        answer = std::move (reply);
    };

    const auto before = fresh.loadFileAsString();
    bench.set ("Tap-A-X", -0.3f);
    complete (bench.userFolder().getChildFile ("Fresh"));
    ASSERT_EQ (asked, std::vector<juce::File>{ fresh });
    answer (false);
    EXPECT_EQ (fresh.loadFileAsString(), before);

    complete (bench.userFolder().getChildFile ("Fresh"));
    answer (true);
    EXPECT_NE (fresh.loadFileAsString(), before);
    EXPECT_EQ (bench.userFolder().findChildFiles (juce::File::findFiles, false, "Fresh*").size(), 1);

    // A name with the extension was confirmed in the dialog itself.
    complete (fresh);
    EXPECT_EQ (asked.size(), 2u);
}

TEST_F (Bar, CallbacksThatArriveAfterTheBarHasGoneDoNothing)
{
    bar->openPreset();
    auto lateOpen = complete;
    bar->savePreset();
    auto lateSave = complete;
    const auto clickNext = bar->nextButton->onClick;

    bar.reset();
    lateOpen (fileOf (4));
    lateSave (bench.userFolder().getChildFile ("Late"));
    clickNext();

    EXPECT_EQ (manager->getSelectedPresetIndex(), -1);
    EXPECT_FALSE (bench.userFolder().getChildFile ("Late.tappreset").exists());
}

TEST (PresetBar, WithoutAManagerShowsAnEmptyBox)
{
    PresetComponent bar (nullptr);
    bar.setSize (390, 38);
    EXPECT_EQ (bar.presetBox.getNumItems(), 0);
    EXPECT_EQ (bar.presetBox.getTextWhenNothingSelected(), "No preset");
    EXPECT_EQ (bar.presetBox.getTextWhenNoChoicesAvailable(), "No presets...");
    bar.nextButton->onClick();
    bar.deleteCurrentPreset();
    bar.openPreset();
    EXPECT_FALSE (bar.confirmationLabel.isVisible());
}

TEST (PresetBar, TakesItsColoursFromALookThatSpecifiesThem)
{
    juce::LookAndFeel_V4 look;
    look.setColour (PresetComponent::backgroundColourId, juce::Colours::navy);
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    {
        PresetComponent bar (nullptr);
        EXPECT_EQ (bar.presetBox.findColour (juce::ComboBox::backgroundColourId), juce::Colours::navy);
        EXPECT_EQ (bar.findColour (PresetComponent::iconColourId), juce::Colours::silver);
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (PresetBar, DrawsEveryPictureInTheIconColour)
{
    for (auto type : { PresetComponent::checkIcon, PresetComponent::cancelIcon, PresetComponent::crossIcon,
                       PresetComponent::trashIcon, PresetComponent::previousIcon, PresetComponent::nextIcon })
    {
        auto icon = trelm::createIcon (PresetComponent::getIconDrawing (type), juce::Colours::silver);
        ASSERT_NE (icon, nullptr) << type;

        juce::Image image (juce::Image::ARGB, 60, 60, true);
        {
            juce::Graphics g (image);
            icon->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        }

        int silver = 0, other = 0;

        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                if (const auto pixel = image.getPixelAt (x, y); pixel.getAlpha() == 255)
                    (coloursNear (pixel, juce::Colours::silver, 0) ? silver : other) += 1;

        EXPECT_GT (silver, 150) << type;
        EXPECT_EQ (other, 0) << type;
    }
}

}  // namespace quillop::test
