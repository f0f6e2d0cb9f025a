#pragma once

#include "editor/BaseComponent.h"
#include "editor/MouseAttachment.h"
#include "presets/Config.h"
#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace trelm
{

/** The preset bar: a previous-preset arrow, the preset box (a combo box whose menu lists the
    presets in their folders, then the actions open, save and delete) and a next-preset arrow.
    While a deletion waits for confirmation, the label "Sure?" takes the box's place between a
    cancel and a confirm button. The box shows the selected preset, or its name with "*" while
    the parameters differ from it. */
class PresetComponent : public BaseComponent
    , public PresetManager::PresetListener
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x8a51100,
        iconColourId = 0x8a51102
    };

    enum IconType
    {
        checkIcon,
        cancelIcon,
        crossIcon,
        trashIcon,
        previousIcon,
        nextIcon
    };

    /** A file dialog to show: its title, where it starts, the files it lists and JUCE's
        FileBrowserComponent flags. */
    struct FileRequest
    {
        juce::String title;
        juce::File start;
        juce::String pattern;
        int flags = 0;
    };

    /** Shows a file dialog and hands the chosen file (the empty file when cancelled) to the
        completion, later, on the message thread. */
    using FileDialog = std::function<void (const FileRequest&, std::function<void (const juce::File&)>)>;

    /** Asks whether an existing file may be replaced, and hands the answer to the completion. */
    using ReplaceQuestion = std::function<void (const juce::File&, std::function<void (bool)>)>;

    /** The flags of the open and save dialogs. */
    static constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                     | juce::FileBrowserComponent::useTreeView;
    static constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                     | juce::FileBrowserComponent::useTreeView
                                     | juce::FileBrowserComponent::warnAboutOverwriting;

    /** How long a delete confirmation waits before it goes by itself. */
    static constexpr int confirmationMilliseconds = 5000;

    explicit PresetComponent (PresetManager* manager);
    ~PresetComponent() override;

    /** Rebuilds the box's menu from the manager's preset list and shows the selection. */
    void syncPresetList();

    /** Shows the selected preset, or its name with "*" while the parameters differ from it, and
        enables the delete item for an unchanged user preset only. */
    void updatePresetDisplay();

    void presetListChanged() override;
    void presetStateChanged() override;
    void presetLoaded() override;
    void lookAndFeelChanged() override;
    void resized() override;

    /** Replaces the button with one that shows the picture of the type in the colour and runs the
        click action; takes the next focus order when it has a picture. Without a description it
        does nothing. */
    static void createIconButton (std::unique_ptr<juce::DrawableButton>& button, const config::Config* control,
                                  IconType type, juce::Colour colour, int& focusOrder, std::function<void()> onClick);

    /** The drawing of an icon type. */
    static const char* getIconDrawing (IconType type) noexcept;

    /** The box's choice: a preset is loaded; an action item only restores what the box shows. */
    void presetBoxChanged();

    /** The arrows: the previous or next preset in a ring over "Initialize" and every listed preset. */
    void loadPreviousPreset();
    void loadNextPreset();

    /** Asks to confirm the deletion of the selected user preset; confirmed, deletes it. */
    void deleteCurrentPreset();

    /** The open and save dialogs, in the user preset folder (saving starts at the selected preset's
        file). */
    void openPreset();
    void savePreset();

    /** The item id of an action of the box's menu, -1 when its description is missing. */
    int getActionItemId (const std::string& controlId) const;

    std::function<void (juce::PopupMenu&)> onPopulateMenu;
    std::function<void()> onOpenPreset;
    std::function<void()> onSavePreset;
    std::function<void()> onDeletePreset;
    std::function<void()> onPreviousPreset;
    std::function<void()> onNextPreset;
    std::function<void()> onPresetListSynced;

    juce::WeakReference<PresetManager> presetManager;
    config::ConfigRegistry controls;
    bool customFileHandling = false;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::ComboBox presetBox;
    std::unique_ptr<juce::Drawable> openIcon, saveIcon, deleteIcon;
    std::unique_ptr<juce::DrawableButton> previousButton, nextButton;
    juce::Label confirmationLabel;
    std::unique_ptr<juce::DrawableButton> confirmButton, cancelButton;
    std::unique_ptr<MouseAttachment> confirmationMouse;

    /** How the dialogs are shown: JUCE's file chooser, kept in fileChooser, unless replaced. */
    FileDialog showFileDialog;

    /** How the bar asks before replacing a file: an alert window, unless replaced. */
    ReplaceQuestion askToReplace;

private:
    void showConfirmation (bool show);
    PresetManager* startFileAction (const std::function<void()>& customHandler);
    void showDialog (const juce::String& title, const juce::File& start, int dialogFlags,
                     void (PresetComponent::*result) (const juce::File&));
    void openResult (const juce::File& file);
    void saveResult (const juce::File& file);

    // Counts the showings of the confirmation: a delayed hide applies only to the showing that
    // scheduled it.
    int confirmationShowing = 0;
    juce::ScopedMessageBox replaceQuestion;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComponent)
};

}  // namespace trelm
