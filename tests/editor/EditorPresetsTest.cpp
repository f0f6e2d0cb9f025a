// Presets from the user's side: through the preset bar's own controls in the editor, and the bar
// on screen in its two states.
#include "EditorFixture.h"

#include "../presets/PresetFixture.h"
#include "editor/PresetComponent.h"

#include <map>
#include <string>
#include <vector>

namespace quillop::test
{
namespace
{
// Every file below the folders, with its size and time of last change.
std::map<std::string, std::string> listing (const std::vector<juce::File>& folders)
{
    std::map<std::string, std::string> files;

    for (const auto& folder : folders)
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, true))
            files[file.getFullPathName().toStdString()] =
                std::to_string (file.getSize()) + " " + file.getLastModificationTime().toISO8601 (true).toStdString();

    return files;
}

// The bar's text: the item shown, or the text shown without one.
juce::String shownText (const trelm::PresetComponent& bar)
{
    return bar.presetBox.getSelectedId() != 0 ? bar.presetBox.getText() : bar.presetBox.getTextWhenNothingSelected();
}

// Runs the action of an item of the bar's menu, as choosing it does.
void choose (trelm::PresetComponent& bar, int itemId)
{
    for (juce::PopupMenu::MenuItemIterator it (*bar.presetBox.getRootMenu(), true); it.next();)
        if (it.getItem().itemID == itemId && it.getItem().action)
            return it.getItem().action();

    ADD_FAILURE() << "no item " << itemId;
}

constexpr int saveItemId = 601922452;
constexpr int deleteItemId = 1701564550;
}  // namespace

TEST (EditorPresets, SaveChangeStepAwayAndBackThenDeleteThroughTheBar)
{
    ProcessorBench bench;
    OpenEditor editor (*bench.processor);
    auto& bar = editor->getPresetBar();
    auto& x = *bench.processor->taps[0].x;
    const std::vector<juce::File> folders{ juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                               .getChildFile ("Varnholt"),
                                           bench.userFolder() };
    const auto before = listing (folders);

    std::function<void (const juce::File&)> complete;
    bar.showFileDialog = [&] (const trelm::PresetComponent::FileRequest&, std::function<void (const juce::File&)> done)
    { complete = std::move (done); };

    // Save the current settings as a user preset.
    x.setValueNotifyingHost (x.convertTo0to1 (0.5f));
    choose (bar, saveItemId);
    ASSERT_TRUE (complete);
    complete (bench.userFolder().getChildFile ("Mine"));
    EXPECT_EQ (shownText (bar), "Mine");

    // The rebuilt list loads the preset once more; it still shows as it is.
    dispatchPendingMessages();
    const auto saved = bench.userFolder().getChildFile ("Mine.tappreset");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_EQ (shownText (bar), "Mine");
    EXPECT_FALSE (bench.manager().isPresetDirty());

    // A change marks it; the parameter state copies the change on its own timer.
    x.setValueNotifyingHost (x.convertTo0to1 (-0.25f));
    runMessageLoopFor (300);
    EXPECT_EQ (shownText (bar), "Mine*");

    // Away with the next arrow ("Initialize" follows the last preset) and back with the previous one.
    bar.nextButton->triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (shownText (bar), "Initialize");
    bar.previousButton->triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (shownText (bar), "Mine");
    EXPECT_FLOAT_EQ (x.get(), 0.5f);

    // Delete it once confirmed.
    choose (bar, deleteItemId);
    ASSERT_TRUE (bar.confirmationLabel.isVisible());
    bar.confirmButton->triggerClick();
    dispatchPendingMessages();
    EXPECT_FALSE (saved.exists());
    EXPECT_EQ (shownText (bar), "No preset");
    EXPECT_TRUE (bar.presetBox.isVisible());

    // Nothing else in the preset folders changed.
    EXPECT_EQ (listing (folders), before);
}

}  // namespace quillop::test
