#pragma once

#include "presets/Config.h"
#include "presets/ProductInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace trelm
{

/** The preset side of one plug-in instance: scans the factory and user preset folders into a list
    tree, loads presets into the parameter state, saves and deletes preset files, and tracks
    whether the parameters still match the selected preset.

    Everything runs on the message thread, and listeners are only ever called there: a change of
    the parameter-state tree made on another thread is handled later, on the message thread.

    A host may save and restore its state on a thread of its own. Whatever changes the
    parameter-state tree or records in its undo manager outside the parameter state's own timer
    holds the state lock (getStateLock): the loads here, and the owner's state calls and undo
    transactions. The lock is never held by the audio thread, nor while waiting for the message
    thread, and never taken inside the tree's own callbacks (the parameter state may hold its own
    lock there). */
class PresetManager : public juce::ValueTree::Listener
{
public:
    /** Told synchronously, on the message thread, inside the operation that caused the change. */
    class PresetListener
    {
    public:
        virtual ~PresetListener() = default;

        /** The preset list was rebuilt. */
        virtual void presetListChanged() {}

        /** The selected preset or the dirty flag changed. */
        virtual void presetStateChanged() {}

        /** A preset's state was applied to the parameters. */
        virtual void presetLoaded() {}
    };

    /** Files larger than this are never read as presets. */
    static constexpr juce::int64 maxPresetFileSize = 4 * 1024 * 1024;

    /** Creates the user preset folder when it is missing, reads the preset lists and only then
        starts listening to the parameter-state tree. */
    PresetManager (juce::AudioProcessorValueTreeState& state, const ProductInfo& info, const juce::String& extension,
                   config::ConfigRegistry&& registry);
    ~PresetManager() override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /** Tests the preset and, when it is valid, strips its three preset attributes (the caller's
        tree loses them too) and merges it into the parameter state. */
    virtual bool applyPreset (juce::ValueTree preset);

    /** A deep copy of the parameter-state tree holding the current parameter values. */
    virtual juce::ValueTree getCurrentState();

    /** Always true here; a product with several preset formats would refuse the old ones. */
    virtual bool isPresetVersionSupported (const juce::String& version) const;

    juce::ValueTree getPresetList() const { return presetList; }
    int getSelectedPresetIndex() const noexcept { return selectedPresetIndex; }
    bool isPresetDirty() const noexcept { return presetDirty; }
    int getFirstUserPresetIndex() const noexcept { return firstUserPresetIndex; }
    int getNumUserPresets() const noexcept { return numUserPresets; }
    const juce::String& getFileExtension() const noexcept { return fileExtension; }

    /** Keeps the parameter-state tree and its undo manager to one thread at a time. */
    juce::CriticalSection& getStateLock() const noexcept { return stateLock; }

    void addListener (PresetListener* listener);
    void removeListener (PresetListener* listener);

    /** Rescans both folders into the list and numbers the presets afresh. Leaves the selection
        and the dirty flag alone. Returns the number of presets listed, "Initialize" not counted. */
    int updatePresetLists (juce::NotificationType notification);

    /** The list node with this "preset_id", or an invalid tree. */
    juce::ValueTree findPresetById (int id) const;

    /** The file of a listed preset; nothing for "Initialize" or an id that is not listed. */
    std::optional<juce::File> getPresetFile (int id) const;

    /** Selects the listed preset stored in this file (exact path); a file that is not listed
        changes nothing. */
    void selectPresetByFile (const juce::File& file);

    juce::File getUserPresetFolder() const;

    /** Adds a folder node under parent holding the folder's presets and, down to a nesting depth
        of 3, its sub-folders' presets, numbered from firstId. Returns the number of presets added,
        or -1 when the folder does not exist or parent is invalid. */
    int scanPresetFolder (const juce::File& folder, int firstId, juce::ValueTree parent, bool factory, int depth) const;

    bool isPresetValid (juce::ValueTree tree) const;

    /** Loads a listed preset, or "Initialize" for 0. */
    void loadPreset (int id);

    /** Loads any preset file; the selection follows it. */
    void loadPresetFile (const juce::File& file);

    /** Applies a parsed preset; true when it was applied. */
    bool loadStateFromXml (const juce::XmlElement* xml);

    /** Writes the current settings as a preset file with the manager's extension. */
    void savePreset (const juce::File& file);

    /** Deletes the file of a user preset. */
    void deletePreset (int id);

    /** A popup menu of the list: one sub-menu per folder node, item id = preset id + 1. */
    static void addPresetsToMenu (juce::PopupMenu& menu, const juce::ValueTree& tree);

    /** Depth first, the root first and then the children from the last to the first; the first
        node whose property equals value wins. */
    static juce::ValueTree findNodeWithProperty (const juce::ValueTree& tree, const juce::Identifier& name,
                                                 const juce::var& value);

    juce::AudioProcessorValueTreeState& parameterState;
    std::int32_t presetVersion = -1;  // negative: the product version is written instead
    juce::ValueTree presetList;
    config::ConfigRegistry controlRegistry;
    ProductInfo productInfo;
    juce::ListenerList<PresetListener> listeners;
    juce::String fileExtension;
    std::int32_t selectedPresetIndex = -1;
    std::int32_t numUserPresets = -1;
    std::int32_t firstUserPresetIndex = -1;
    bool presetDirty = true;
    bool strictPresetValidation = false;

private:
    void setSelectedPresetIndex (int id, juce::NotificationType notification);
    void setPresetDirty (bool dirty, juce::NotificationType notification);
    void notifyListeners (const std::function<void (PresetListener&)>& callback, juce::NotificationType notification);
    void handleValueChange (const juce::var& parameterId, const juce::var& value);
    int findPresetIdOfFile (const juce::File& file) const;

    mutable juce::CriticalSection stateLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetManager)
    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};

/** The preset code's one debug channel. */
void writeDebugLog (const juce::String& message);

/** An SVG drawing with its black recoloured; null when the text gives no drawing. */
std::unique_ptr<juce::Drawable> createIcon (const juce::String& svgText, juce::Colour colour);

}  // namespace trelm
