/*
 * Builds a preset bar: previous and next arrow buttons around a combo box that lists the presets
 * and offers open, save and delete actions. While a deletion waits to be confirmed, a label and
 * two buttons take the box's place. The preset manager is reached through a pointer that can read
 * null, and is listened to: list changes rebuild the menu, while state and load notices refresh
 * the shown name. Every callback captures a SafePointer, so one that arrives after the bar is gone
 * does nothing. File dialogs and the replace question go through replaceable std::function
 * members, which default to JUCE's file chooser and alert window.
 */
#include "editor/PresetComponent.h"

#include "editor/PresetIcons.h"

#include <array>
#include <utility>
#include <vector>

namespace trelm
{
namespace
{
const std::string presetListId = "psco_preset_list";
const std::string openId = "psco_open_preset";
const std::string saveId = "psco_save_preset";
const std::string deleteId = "psco_delete_preset";
const std::string previousId = "psco_previous_preset";
const std::string nextId = "psco_next_preset";
const std::string confirmId = "psco_confirm_preset_del";
const std::string confirmYesId = "psco_confirm_preset_del_yes";
const std::string confirmNoId = "psco_confirm_preset_del_no";

// Nine controls, each with an id, a formal name, the shared "Preset Bar" group and a description,
// gathered into one registry; buttons and menu items look themselves up in it by id.
config::ConfigRegistry makeControls()
{
    struct Text
    {
        // A reference to the namespace-scope id strings, which live as long as the program, so
        // nothing is copied.
        const std::string& id;
        const char* formalName;
        const char* description;
    };

    const std::array<Text, 9> texts{ {
        { presetListId, "Preset List", "List of all the presets." },
        { openId, "Open Preset", "Open a preset from disk." },
        { saveId, "Save Preset", "Save a preset to disk." },
        { deleteId, "Delete Preset", "Delete a preset from disk." },
        { previousId, "Previous Preset", "Load the previous preset." },
        { nextId, "Next Preset", "Load the next preset." },
        { confirmId, "Confirm Preset Deletion", "Are you sure you want to delete this preset?" },
        { confirmYesId, "Delete Preset", "Confirm preset deletion." },
        { confirmNoId, "Cancel Delete", "Cancel preset deletion." },
    } };

    std::vector<std::unique_ptr<config::Config>> descriptions;

    for (const auto& text : texts)
        descriptions.push_back (config::makeControl (text.id, text.formalName, "Preset Bar", text.description, "0"));

    return config::ConfigRegistry (std::move (descriptions));
}

// The JUCE file chooser, kept by the bar while its dialog is open.
void showJuceFileDialog (std::unique_ptr<juce::FileChooser>& chooser, const PresetComponent::FileRequest& request,
                         std::function<void (const juce::File&)> completion)
{
    // Assigning replaces any earlier chooser. The chooser is kept in the bar because it has to
    // stay alive while its asynchronous dialog is open.
    chooser = std::make_unique<juce::FileChooser> (request.title, request.start, request.pattern);
    // The completion is moved into the callback and receives the chooser's result, an empty File
    // when the dialog was cancelled.
    chooser->launchAsync (request.flags,
                          [done = std::move (completion)] (const juce::FileChooser& ended) { done (ended.getResult()); });
}
}  // namespace

PresetComponent::PresetComponent (PresetManager* manager)
    : presetManager (manager)
{
    // These only set defaults: a look-and-feel that specifies these ids keeps its own colours.
    setColourIfUnset (backgroundColourId, juce::Colours::darkslategrey);
    setColourIfUnset (iconColourId, juce::Colours::silver);

    controls = makeControls();
    config::applyToComponent (*this, controls.findControl (presetListId));
    // As a focus container, the bar moves keyboard focus among its children in the explicit order
    // counted by focusOrder, starting at 1.
    setFocusContainerType (FocusContainerType::focusContainer);
    auto focusOrder = 0;

    // Every callback below holds this SafePointer rather than this, so it does nothing once the
    // bar is deleted.
    const juce::Component::SafePointer<PresetComponent> safe (this);

    config::applyToComponent (presetBox, controls.findControl (presetListId));
    presetBox.setExplicitFocusOrder (++focusOrder);
    presetBox.setTextWhenNoChoicesAvailable ("No presets...");
    presetBox.setTextWhenNothingSelected ("No preset");
    presetBox.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Called directly so the box has the bar's background colours from the start, before any
    // look-and-feel change.
    lookAndFeelChanged();
    presetBox.onChange = [safe]
    {
        if (safe != nullptr)
            safe->presetBoxChanged();
    };

    // Read once: a later change of the colour leaves the pictures as they are.
    const auto iconColour = findColour (iconColourId, false);

    // A button is made only when its control is found in the registry, so previousButton,
    // nextButton, cancelButton and confirmButton may stay null; every use below tests them.
    createIconButton (previousButton, controls.findControl (previousId), previousIcon, iconColour, focusOrder,
                      [safe]
                      {
                          if (safe != nullptr)
                              safe->loadPreviousPreset();
                      });
    createIconButton (nextButton, controls.findControl (nextId), nextIcon, iconColour, focusOrder,
                      [safe]
                      {
                          if (safe != nullptr)
                              safe->loadNextPreset();
                      });

    config::applyToComponent (confirmationLabel, controls.findControl (confirmId));
    confirmationLabel.setJustificationType (juce::Justification::centred);
    // The label copies the current combo box and text button colours, so it looks like the box it
    // stands in for.
    confirmationLabel.setColour (juce::Label::backgroundColourId, findColour (juce::ComboBox::backgroundColourId, false));
    confirmationLabel.setColour (juce::Label::outlineColourId, findColour (juce::ComboBox::outlineColourId, false));
    confirmationLabel.setColour (juce::Label::textColourId, findColour (juce::TextButton::textColourOffId, false));
    confirmationLabel.setText ("Sure?", juce::dontSendNotification);

    // A mouse release anywhere on the label dismisses the confirmation.
    confirmationMouse = std::make_unique<MouseAttachment> (confirmationLabel);
    confirmationMouse->onMouseUp = [safe] (const juce::MouseEvent&)
    {
        if (safe != nullptr)
            safe->showConfirmation (false);
    };

    // These icons are kept as members, and each menu item gets its own copy of one.
    openIcon = createIcon (icons::folder, iconColour);
    saveIcon = createIcon (icons::floppy, iconColour);
    deleteIcon = createIcon (icons::trash, iconColour);

    createIconButton (cancelButton, controls.findControl (confirmNoId), cancelIcon, iconColour, focusOrder,
                      [safe]
                      {
                          if (safe != nullptr)
                              safe->showConfirmation (false);
                      });
    // The confirm button deletes by calling deleteCurrentPreset. It is visible only while the
    // label is, so that call takes the deleting branch.
    createIconButton (confirmButton, controls.findControl (confirmYesId), checkIcon, iconColour, focusOrder,
                      [safe]
                      {
                          if (safe != nullptr)
                              safe->deleteCurrentPreset();
                      });

    // Only the box and the arrows are visible at first. The confirmation parts are added hidden,
    // and showConfirmation swaps them in.
    addAndMakeVisible (presetBox);

    for (auto* button : { previousButton.get(), nextButton.get() })
        if (button != nullptr)
            addAndMakeVisible (*button);

    addChildComponent (confirmationLabel);

    for (auto* button : { cancelButton.get(), confirmButton.get() })
        if (button != nullptr)
            addChildComponent (*button);

    // Capturing this is enough here, because the member holding the lambda is destroyed with the
    // bar.
    showFileDialog = [this] (const FileRequest& request, std::function<void (const juce::File&)> completion)
    { showJuceFileDialog (fileChooser, request, std::move (completion)); };

    // The handle returned by showScopedAsync is stored, so an open question closes when a new one
    // replaces it or when the bar goes. The OK button (result 1) means replace.
    askToReplace = [this] (const juce::File& existing, std::function<void (bool)> answer)
    {
        const auto options = juce::MessageBoxOptions::makeOptionsOkCancel (
            juce::MessageBoxIconType::WarningIcon, "Replace Preset",
            "\"" + existing.getFileName() + "\" already exists. Do you want to replace it?", "Replace", "Cancel", this);
        replaceQuestion = juce::AlertWindow::showScopedAsync (options, [done = std::move (answer)] (int result)
                                                              { done (result == 1); });
    };

    // Fills the box once now; later list changes arrive through presetListChanged once the bar is
    // registered as a listener.
    syncPresetList();

    if (auto* shown = presetManager.get())
        shown->addListener (this);
}

PresetComponent::~PresetComponent()
{
    // Unregisters only if the manager still exists.
    if (auto* shown = presetManager.get())
        shown->removeListener (this);
}

// Maps each of the six icon types to its drawing; a value outside them falls through to the final
// return.
const char* PresetComponent::getIconDrawing (IconType type) noexcept
{
    switch (type)
    {
        case checkIcon: return icons::check;
        case cancelIcon: return icons::cancel;
        case crossIcon: return icons::cross;
        case trashIcon: return icons::trash;
        case previousIcon: return icons::previous;
        case nextIcon: return icons::next;
    }

    return "";
}

// Fills the button only when the control exists. The focus order advances only when a picture
// could be made, so a button without a picture gets no explicit focus place.
void PresetComponent::createIconButton (std::unique_ptr<juce::DrawableButton>& button, const config::Config* control,
                                        IconType type, juce::Colour colour, int& focusOrder,
                                        std::function<void()> onClick)
{
    if (control == nullptr)
        return;

    // The button is named after its control id.
    button = std::make_unique<juce::DrawableButton> (juce::String (control->id), juce::DrawableButton::ImageOnButtonBackground);
    button->onClick = std::move (onClick);
    config::applyToComponent (*button, control);
    button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Both background colours are transparent, so only the icon shows.
    button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button->setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    button->setEdgeIndent (0);

    if (const auto picture = createIcon (getIconDrawing (type), colour))
    {
        button->setImages (picture.get());
        button->setExplicitFocusOrder (++focusOrder);
    }
}

// An action's menu item id is its control's idHash, or -1 when the id is not registered.
// presetBoxChanged and updatePresetDisplay use the same lookup to tell action items from presets.
int PresetComponent::getActionItemId (const std::string& controlId) const
{
    const auto* control = controls.findControl (controlId);
    return control != nullptr ? control->idHash : -1;
}

void PresetComponent::syncPresetList()
{
    auto* manager = presetManager.get();

    // Without a manager, or with an invalid list, the box keeps its current contents.
    if (manager == nullptr || ! manager->getPresetList().isValid())
        return;

    // Posts a change when the selection goes; it arrives once the selection is restored below.
    presetBox.clear();
    // Items are added to the root menu directly, so that they can carry actions, images and ids.
    auto& menu = *presetBox.getRootMenu();

    // A product's onPopulateMenu replaces the whole default menu, presets and actions alike.
    if (onPopulateMenu)
    {
        onPopulateMenu (menu);
    }
    else
    {
        PresetManager::addPresetsToMenu (menu, manager->getPresetList());
        menu.addSeparator();

        const juce::Component::SafePointer<PresetComponent> safe (this);
        // Each row pairs an id, its icon and the member function that the menu item runs; a row
        // whose icon is null is left out.
        const std::array<std::tuple<const std::string&, juce::Drawable*, void (PresetComponent::*)()>, 3> actions{ {
            { openId, openIcon.get(), &PresetComponent::openPreset },
            { saveId, saveIcon.get(), &PresetComponent::savePreset },
            { deleteId, deleteIcon.get(), &PresetComponent::deleteCurrentPreset },
        } };

        for (const auto& [id, icon, operation] : actions)
        {
            if (icon == nullptr)
                continue;

            // The item text is the control's formal name with an ellipsis, for example "Open
            // Preset...".
            juce::PopupMenu::Item item (config::getFormalName (controls.findControl (id)) + "...");
            item.itemID = getActionItemId (id);
            // The action calls the member through the SafePointer, so a menu still open after the
            // bar is gone does nothing.
            item.action = [safe, run = operation]
            {
                if (safe != nullptr)
                    (safe.getComponent()->*run)();
            };
            item.image = icon->createCopy();
            item.isEnabled = true;
            menu.addItem (std::move (item));
        }
    }

    // Restores the selection and text that clear() removed.
    updatePresetDisplay();

    if (onPresetListSynced)
        onPresetListSynced();
}

void PresetComponent::updatePresetDisplay()
{
    auto* manager = presetManager.get();

    if (manager == nullptr)
        return;

    const auto dirty = manager->isPresetDirty();
    const auto selected = manager->getSelectedPresetIndex();

    juce::String name ("No Preset");

    if (const auto node = manager->findPresetById (selected); node.isValid())
        name = node.getProperty ("preset_name", "Untitled Preset").toString();

    // While the parameters differ from the preset no item is shown, only the text below.
    presetBox.setSelectedId (dirty ? -1 : selected + 1, juce::dontSendNotification);
    // Example: selected index 2 with unsaved changes and name "Warm" leaves no item selected, and
    // the box reads "Warm*". Without changes, item id 3 is selected. An empty name shows "No
    // preset".
    presetBox.setTextWhenNothingSelected (dirty && name.isNotEmpty() ? name + "*" : juce::String ("No preset"));

    // Delete is enabled only for a clean, selected user preset: the box id minus one is the preset
    // index, compared with the first user index. For example, with the first user index 5, box id
    // 7 gives index 6 and is enabled, while box id 3 is a factory preset and stays disabled.
    const auto selectedId = presetBox.getSelectedId();
    presetBox.setItemEnabled (getActionItemId (deleteId),
                              ! dirty && selectedId > 0 && selectedId - 1 >= manager->getFirstUserPresetIndex());
}

// A changed list rebuilds the whole menu, not just the shown name.
void PresetComponent::presetListChanged()
{
    syncPresetList();
}

// A state change such as an edited parameter only changes the shown name and the "*" mark.
void PresetComponent::presetStateChanged()
{
    updatePresetDisplay();
}

void PresetComponent::presetLoaded()
{
    // A load clears the changed state without telling; a load that kept the selection (the same
    // preset again) would otherwise leave a "*" that the merge set on the way.
    updatePresetDisplay();
}

// Copies the bar's background colour to the box and its popup menu; this runs at construction and
// whenever the look-and-feel changes.
void PresetComponent::lookAndFeelChanged()
{
    presetBox.setColour (juce::ComboBox::backgroundColourId, findColour (backgroundColourId, false));
    presetBox.setColour (juce::PopupMenu::backgroundColourId, findColour (backgroundColourId, false));
}

void PresetComponent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto margin = metrics.margin;

    // At zero or negative size the layout is skipped, and the children keep their old bounds.
    if (width <= 0 || height <= 0)
        return;

    auto x = 0;
    auto stripWidth = width;

    if (previousButton != nullptr)
    {
        // Each arrow is half the height wide, but never wider than the width that is left.
        // Example: width 300, height 40 gives a 20-wide previous arrow at x 0 and leaves a strip
        // 280 wide.
        const auto arrow = juce::jmin (width, height / 2);
        previousButton->setBounds (0, 0, arrow, height);
        x = arrow;
        stripWidth = width - arrow;
    }

    if (nextButton != nullptr)
    {
        // Continuing the example: the next arrow is min(280, 20) = 20 wide at x 280, leaving 260
        // for the box.
        const auto arrow = juce::jmin (stripWidth, height / 2);
        nextButton->setBounds (x + stripWidth - arrow, 0, arrow, height);
        stripWidth -= arrow;
    }

    // With margin 5 the box is (20, 5, 260, 30), and the label takes the same place. jmax keeps
    // the sizes non-negative when the margins exceed the height.
    const juce::Rectangle<int> box (x, margin, juce::jmax (stripWidth, 0), juce::jmax (height - 2 * margin, 0));
    presetBox.setBounds (box);
    confirmationLabel.setBounds (box);

    // The confirmation's buttons inside the label, at its two ends.
    auto row = juce::Rectangle<int> (x + margin, margin, juce::jmax (box.getWidth() - 2 * margin, 0), box.getHeight());

    // Each confirmation button is a square as tall as the row. In the example the row is (25, 5,
    // 250, 30), so cancel sits at x 25 and confirm at x 245, each 30 wide.
    if (cancelButton != nullptr)
        cancelButton->setBounds (row.removeFromLeft (juce::jmin (row.getWidth(), row.getHeight())));

    if (confirmButton != nullptr)
        confirmButton->setBounds (row.removeFromRight (juce::jmin (row.getWidth(), row.getHeight())));
}

void PresetComponent::presetBoxChanged()
{
    // Preset item ids are the preset index plus one; 0 means nothing is selected.
    const auto id = presetBox.getSelectedId();

    // An action chosen from the menu runs its own action; the box then only shows again what it
    // showed.
    if (id == getActionItemId (saveId) || id == getActionItemId (openId) || id == getActionItemId (deleteId))
    {
        // Action ids share the box's id space; after an action has run, the box shows the preset
        // again.
        updatePresetDisplay();
        return;
    }

    auto* manager = presetManager.get();

    // Ids of 0 or below load nothing. A load also dismisses a pending delete confirmation.
    if (id > 0 && manager != nullptr)
    {
        manager->loadPreset (id - 1);
        showConfirmation (false);
    }
}

namespace
{
// The number of preset ids, "Initialize" included, and at least one.
int countPresets (const PresetManager& manager)
{
    // Example: first user index 4 with 3 user presets gives 7 ids. A negative user count counts as
    // none, and the result is at least 1, so the wrap-around below always has a target.
    const auto listed = manager.getFirstUserPresetIndex() + juce::jmax (manager.getNumUserPresets(), 0);
    return juce::jmax (listed, 1);
}
}  // namespace

void PresetComponent::loadPreviousPreset()
{
    auto* manager = presetManager.get();

    if (manager == nullptr)
        return;

    const auto count = countPresets (*manager);
    const auto selected = manager->getSelectedPresetIndex();
    // Wraps backwards: from index 0 or from no selection (-1) it goes to count - 1. With count 7,
    // selected 0 gives 6 and selected 3 gives 2.
    const auto target = (selected <= 0 ? count : selected) - 1;

    // Guards against a selection at or beyond the counted presets, which would give an index past
    // the end.
    if (target >= 0 && target < count)
        manager->loadPreset (target);

    // The hook runs whether or not a preset was loaded.
    if (onPreviousPreset)
        onPreviousPreset();

    showConfirmation (false);
}

void PresetComponent::loadNextPreset()
{
    auto* manager = presetManager.get();

    if (manager == nullptr)
        return;

    const auto count = countPresets (*manager);
    const auto selected = manager->getSelectedPresetIndex();
    // Wraps forwards: with count 7, index 6 goes to 0 and -1 goes to 0; a selection beyond the end
    // also goes to 0.
    manager->loadPreset (selected + 1 < count ? selected + 1 : 0);

    if (onNextPreset)
        onNextPreset();

    showConfirmation (false);
}

void PresetComponent::deleteCurrentPreset()
{
    auto* manager = presetManager.get();

    if (manager == nullptr)
        return;

    // The hook runs before the protection check, so it fires for protected presets and on both
    // presses.
    if (onDeletePreset)
        onDeletePreset();

    const auto selected = manager->getSelectedPresetIndex();

    // "Initialize" and the factory presets are never deleted.
    if (selected >= 0 && selected < manager->getFirstUserPresetIndex())
        return;

    // It takes two presses. The first shows the confirmation; the second, while it is still
    // visible, deletes the preset, and the toggle below then hides it.
    if (confirmationLabel.isVisible())
        manager->deletePreset (selected);

    showConfirmation (! confirmationLabel.isVisible());
}

void PresetComponent::showConfirmation (bool show)
{
    // The label and the box swap places.
    confirmationLabel.setVisible (show);
    presetBox.setVisible (! show);

    for (auto* button : { cancelButton.get(), confirmButton.get() })
        if (button != nullptr)
            button->setVisible (show);

    // Hiding does not touch the counter.
    if (! show)
        return;

    // Each showing hides itself after a while; an earlier showing's timer leaves a later one alone.
    const auto showing = ++confirmationShowing;
    // Example: shown twice, the counter reads 1 and then 2. The first timer then finds 2 and
    // leaves the second showing up. The SafePointer covers a bar that is deleted before the delay
    // ends.
    juce::Timer::callAfterDelay (confirmationMilliseconds,
                                 [safe = juce::Component::SafePointer<PresetComponent> (this), showing]
                                 {
                                     if (safe != nullptr && safe->confirmationShowing == showing)
                                         safe->showConfirmation (false);
                                 });
}

// Returns the manager when the bar should open its own dialog. Returns null when there is no
// manager or when the product handles files itself; in the second case the given hook runs
// instead. When there is a manager, a pending confirmation is dismissed first.
PresetManager* PresetComponent::startFileAction (const std::function<void()>& customHandler)
{
    auto* manager = presetManager.get();

    if (manager == nullptr)
        return nullptr;

    showConfirmation (false);

    // A product that handles its files itself gets only its hook.
    if (customFileHandling)
    {
        if (customHandler)
            customHandler();

        return nullptr;
    }

    return manager;
}

void PresetComponent::showDialog (const juce::String& title, const juce::File& start, int dialogFlags,
                                  void (PresetComponent::*result) (const juce::File&))
{
    // Without showFileDialog nothing opens. The pattern is "*." followed by the manager's
    // extension. presetManager is used directly because callers reach this only after
    // startFileAction has found it.
    if (showFileDialog)
        showFileDialog ({ title, start, "*." + presetManager->getFileExtension(), dialogFlags },
                        [safe = juce::Component::SafePointer<PresetComponent> (this), result] (const juce::File& file)
                        {
                            // A cancelled dialog ends with no file.
                            if (safe != nullptr && file != juce::File() && safe->presetManager != nullptr)
                                (safe.getComponent()->*result) (file);
                        });
}

void PresetComponent::openPreset()
{
    if (auto* manager = startFileAction (onOpenPreset))
        showDialog ("Load a preset file...", manager->getUserPresetFolder(), openFlags, &PresetComponent::openResult);
}

void PresetComponent::openResult (const juce::File& file)
{
    // When the bar handles files, the hook runs here, after the dialog, instead of in
    // startFileAction; either way it runs once per action.
    if (onOpenPreset)
        onOpenPreset();

    // A chosen path that is not an existing file loads nothing.
    if (file.existsAsFile())
        presetManager->loadPresetFile (file);
}

void PresetComponent::savePreset()
{
    auto* manager = startFileAction (onSavePreset);

    if (manager == nullptr)
        return;

    // The selected preset's own file when it is there, else the user preset folder.
    auto start = manager->getUserPresetFolder();

    // The optional is empty when the selected preset has no file, and the folder is kept in that
    // case.
    if (const auto selectedFile = manager->getPresetFile (manager->getSelectedPresetIndex());
        selectedFile.has_value() && selectedFile->exists())
        start = *selectedFile;

    showDialog ("Save a preset file...", start, saveFlags, &PresetComponent::saveResult);
}

void PresetComponent::saveResult (const juce::File& file)
{
    // showDialog's callback has already checked that the manager exists.
    auto* manager = presetManager.get();

    if (onSavePreset)
        onSavePreset();

    // The dialog asked about the name as it was typed; when the extension makes it the name of
    // another file that exists, ask again before replacing that one.
    const auto target = file.withFileExtension (manager->getFileExtension());

    // Example: a name typed without the extension gets it in target. If that file exists, the user
    // is asked first. When the name already had the extension, target equals file and the save
    // goes ahead. Without askToReplace, the file as typed is saved.
    if (target == file || ! target.exists() || ! askToReplace)
    {
        manager->savePreset (file);
        return;
    }

    // The answer can arrive after the bar or the manager is gone, so both are checked again before
    // saving the extended name.
    askToReplace (target,
                  [safe = juce::Component::SafePointer<PresetComponent> (this), target] (bool replace)
                  {
                      if (safe == nullptr || ! replace)
                          return;

                      if (auto* stillThere = safe->presetManager.get())
                          stillThere->savePreset (target);
                  });
}

}  // namespace trelm
