#include "presets/PresetManager.h"

#include "presets/PresetFileReading.h"
#include "presets/PresetIds.h"
#include "presets/StateMerge.h"

#include <optional>
#include <utility>

namespace trelm
{
namespace
{
using detail::ids;

juce::String toText (const char* text)
{
    return text != nullptr ? juce::String (text) : juce::String();
}

// Copies the parameter values that changed since the parameter state last did so into its tree,
// now. The parameter state does that on its own timer, and copyState() does it too but then copies
// the whole tree, which a load would throw away twice: this runs the timer's step itself (the
// timer is a private base of the parameter state, which a cast reaches; the step flushes under the
// state's lock and reschedules the timer as it always does).
void flushParameterValues (juce::AudioProcessorValueTreeState& parameterState)
{
    ((juce::Timer&) parameterState).timerCallback();
}

}  // namespace

void writeDebugLog (const juce::String& message)
{
    juce::Logger::outputDebugString ("FAULT!|" + message + "!");
}

//==============================================================================
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, const ProductInfo& info,
                              const juce::String& extension, config::ConfigRegistry&& registry)
    : parameterState (state)
    , presetList (ids().presetList)
    , productInfo (info)
    , fileExtension (extension)
{
    controlRegistry = std::move (registry);

    // Made here, on the message thread, so that a change of the state tree on another thread
    // only ever reads it.
    masterReference.getSharedPointer (this);

    const auto userFolder = getUserPresetFolder();

    if (! userFolder.exists())
        userFolder.createDirectory();

    for (const auto& config : controlRegistry.configs)
    {
        if (config != nullptr && config->storageKind == 2 && ! config->id.empty())
            parameterState.state.setProperty (juce::Identifier (juce::String::fromUTF8 (config->id.c_str())),
                                              juce::String::fromUTF8 (config->getInfo().defaultValue.c_str()), nullptr);
    }

    updatePresetLists (juce::dontSendNotification);

    parameterState.state.addListener (this);
}

PresetManager::~PresetManager()
{
    parameterState.state.removeListener (this);
}

void PresetManager::addListener (PresetListener* listener)
{
    listeners.add (listener);
}

void PresetManager::removeListener (PresetListener* listener)
{
    listeners.remove (listener);
}

juce::File PresetManager::getUserPresetFolder() const
{
    return makeDocumentsFolder (productInfo, "Presets");
}

bool PresetManager::isPresetVersionSupported (const juce::String&) const
{
    return true;
}

//==============================================================================
int PresetManager::updatePresetLists (juce::NotificationType notification)
{
    presetList.removeAllChildren (nullptr);
    presetList.removeAllProperties (nullptr);

    const auto numFactoryPresets =
        scanPresetFolder (makeAppDataFolder (productInfo, "Presets"), 1, presetList, true, 0);

    auto factoryNode = presetList.getOrCreateChildWithName (ids().factoryFolder, nullptr);
    factoryNode.setProperty (ids().presetFolderName, "Factory", nullptr);

    if (factoryNode.isValid())
    {
        juce::ValueTree initialize (ids().presetData);
        initialize.setProperty (ids().presetName, "Initialize", nullptr);
        initialize.setProperty (ids().presetId, 0, nullptr);
        factoryNode.addChild (initialize, 0, nullptr);
        firstUserPresetIndex = numFactoryPresets < 1 ? 1 : numFactoryPresets + 1;
    }
    else
    {
        firstUserPresetIndex = -1;
    }

    const auto userFolder = getUserPresetFolder();
    auto numFound = -1;

    if (presetList.isValid() && userFolder.getFullPathName().isNotEmpty() && userFolder.exists())
    {
        numFound = scanPresetFolder (userFolder, firstUserPresetIndex, presetList, false, 0);

        if (auto userNode = presetList.getChildWithName (ids().userFolder); userNode.isValid())
            userNode.setProperty (ids().presetFolderName, "User", nullptr);
    }

    numUserPresets = numFound;

    notifyListeners ([] (PresetListener& l) { l.presetListChanged(); }, notification);

    return juce::jmax (0, numFactoryPresets) + juce::jmax (0, numUserPresets);
}

int PresetManager::scanPresetFolder (const juce::File& folder, int firstId, juce::ValueTree parent, bool factory,
                                     int depth) const
{
    if (! folder.isDirectory() || ! parent.isValid())
        return -1;

    juce::ValueTree node (factory ? ids().factoryFolder : ids().userFolder);
    node.setProperty (ids().presetFolderName, folder.getFileNameWithoutExtension(), nullptr);

    auto count = 0;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*." + fileExtension))
    {
        const auto xml = readPresetXml (file);

        if (xml == nullptr)
            continue;

        const auto tree = juce::ValueTree::fromXml (*xml);

        if (! isPresetValid (tree))
            continue;

        juce::ValueTree entry (ids().presetData);
        entry.setProperty (ids().presetName, tree.getProperty (ids().presetName), nullptr);
        entry.setProperty (ids().presetFilePath, file.getFullPathName(), nullptr);
        entry.setProperty (ids().presetId, firstId + count, nullptr);
        node.appendChild (entry, nullptr);
        ++count;
    }

    if (depth < 3)
    {
        for (const auto& subFolder : folder.findChildFiles (juce::File::findDirectories, false, "*"))
        {
            const auto added = scanPresetFolder (subFolder, firstId + count, node, factory, depth + 1);

            if (added > 0)
                count += added;
        }
    }

    if (node.getNumChildren() > 0)
        parent.appendChild (node, nullptr);

    return count;
}

bool PresetManager::isPresetValid (juce::ValueTree tree) const
{
    if (! tree.isValid())
        return false;

    if (strictPresetValidation)
    {
        const auto found = tree.getProperty (ids().productName).toString();
        const auto name = toText (productInfo.name);

        if (found != name)
        {
            writeDebugLog ("Product name mismatch. [" + found + "] should have been [" + name + "]");
            return false;
        }

        const auto version =
            presetVersion >= 0 ? juce::String (presetVersion) : tree.getProperty (ids().presetVersion, "0").toString();

        if (! isPresetVersionSupported (version))
            return false;
    }

    return tree.hasProperty (ids().presetName) && tree.getProperty (ids().presetName).toString().isNotEmpty();
}

//==============================================================================
juce::ValueTree PresetManager::findNodeWithProperty (const juce::ValueTree& tree, const juce::Identifier& name,
                                                     const juce::var& value)
{
    if (! tree.isValid())
        return {};

    std::vector<juce::ValueTree> stack{ tree };

    while (! stack.empty())
    {
        auto node = stack.back();
        stack.pop_back();

        if (node.hasProperty (name) && node.getProperty (name) == value)
            return node;

        for (const auto& child : node)
            stack.push_back (child);
    }

    return {};
}

juce::ValueTree PresetManager::findPresetById (int id) const
{
    return findNodeWithProperty (presetList, ids().presetId, juce::var (id));
}

std::optional<juce::File> PresetManager::getPresetFile (int id) const
{
    const auto node = findPresetById (id);

    if (! node.isValid())
        return std::nullopt;

    const auto path = node.getProperty (ids().presetFilePath).toString();

    if (! juce::File::isAbsolutePath (path))
        return std::nullopt;

    return juce::File (path);
}

int PresetManager::findPresetIdOfFile (const juce::File& file) const
{
    const auto node = findNodeWithProperty (presetList, ids().presetFilePath, file.getFullPathName());

    if (! node.isValid())
        return -1;

    return juce::jmax (-1, static_cast<int> (node.getProperty (ids().presetId, -1)));
}

void PresetManager::selectPresetByFile (const juce::File& file)
{
    const auto id = findPresetIdOfFile (file);

    if (id >= 0)
        setSelectedPresetIndex (id, juce::sendNotification);
}

//==============================================================================
void PresetManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != ids().value)
        return;

    // What changed is read here, while whoever changes the tree holds it still.
    const auto parameterId = tree.getProperty (ids().id);
    const auto value = tree.getProperty (ids().value);

    // A host may restore its state on its own thread; listeners hear of it on the message thread.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        handleValueChange (parameterId, value);
        return;
    }

    juce::MessageManager::callAsync (
        [self = juce::WeakReference<PresetManager> (this), parameterId, value]
        {
            if (auto* manager = self.get())
                manager->handleValueChange (parameterId, value);
        });
}

void PresetManager::handleValueChange (const juce::var& parameterId, const juce::var& value)
{
    if (presetDirty)
        return;

    if (selectedPresetIndex != 0)
    {
        setPresetDirty (true, juce::sendNotification);
        return;
    }

    // "Initialize" only counts as changed when a parameter it resets leaves its default.
    const auto id = parameterId.toString().toStdString();

    for (const auto& config : controlRegistry.configs)
    {
        if (config == nullptr || config->id != id)
            continue;

        const auto defaultValue =
            static_cast<float> (juce::String::fromUTF8 (config->getInfo().defaultValue.c_str()).getDoubleValue());
        const auto current = static_cast<float> (value.toString().getDoubleValue());

        if (! juce::approximatelyEqual (defaultValue, current))
            setPresetDirty (true, juce::sendNotification);

        return;
    }
}

void PresetManager::setSelectedPresetIndex (int id, juce::NotificationType notification)
{
    if (id == selectedPresetIndex)
        return;

    selectedPresetIndex = id;
    notifyListeners ([] (PresetListener& l) { l.presetStateChanged(); }, notification);
}

void PresetManager::setPresetDirty (bool dirty, juce::NotificationType notification)
{
    if (dirty == presetDirty)
        return;

    presetDirty = dirty;
    notifyListeners ([] (PresetListener& l) { l.presetStateChanged(); }, notification);
}

void PresetManager::notifyListeners (const std::function<void (PresetListener&)>& callback,
                                     juce::NotificationType notification)
{
    if (notification == juce::dontSendNotification)
        return;

    listeners.call ([&callback] (PresetListener& l) { callback (l); });
}

//==============================================================================
bool PresetManager::applyPreset (juce::ValueTree preset)
{
    const auto valid = isPresetValid (preset);

    if (valid)
    {
        // A file may repeat an attribute, and each removal takes one copy.
        for (const auto* name : { &ids().presetName, &ids().presetVersion, &ids().productName })
            while (preset.hasProperty (*name))
                preset.removeProperty (*name, nullptr);

        const juce::ScopedLock lock (stateLock);
        mergeStateTree (preset, parameterState.state, 3);
    }

    return valid;
}

juce::ValueTree PresetManager::getCurrentState()
{
    const juce::ScopedLock lock (stateLock);
    return parameterState.copyState();
}

void PresetManager::loadPreset (int id)
{
    if (id != 0)
    {
        const auto file = getPresetFile (id);

        if (! file.has_value())
            return;

        if (! file->existsAsFile())
        {
            // A listed preset whose file has gone stays selectable, so that the arrows can step
            // past it; nothing was loaded, so the state does not match it.
            setSelectedPresetIndex (id, juce::sendNotification);
            setPresetDirty (true, juce::sendNotification);
            return;
        }

        loadPresetFile (*file);
        setSelectedPresetIndex (id, juce::sendNotification);
        return;
    }

    for (const auto& config : controlRegistry.configs)
    {
        if (config == nullptr)
            continue;

        if (auto* parameter = parameterState.getParameter (juce::String::fromUTF8 (config->id.c_str())))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
            parameter->endChangeGesture();
        }
    }

    setPresetDirty (false, juce::sendNotification);
    setSelectedPresetIndex (0, juce::sendNotification);
}

void PresetManager::loadPresetFile (const juce::File& file)
{
    const auto xml = readPresetXml (file);
    const auto applied = loadStateFromXml (xml.get());
    const auto listedId = findPresetIdOfFile (file);

    if (applied)
    {
        // A file from outside the list matches no listed preset.
        setSelectedPresetIndex (listedId, juce::sendNotification);
    }
    else if (listedId >= 0)
    {
        // Nothing was loaded, so the parameters do not match the preset now selected.
        setSelectedPresetIndex (listedId, juce::sendNotification);
        setPresetDirty (true, juce::sendNotification);
    }
}

bool PresetManager::loadStateFromXml (const juce::XmlElement* xml)
{
    if (xml == nullptr)
        return false;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return false;

    {
        // One load is one change of the tree: no host thread saves or restores in between.
        const juce::ScopedLock lock (stateLock);

        // Parameter values not yet copied into the tree are flushed first: the merge compares with
        // the tree, and a value moved since the last copy would otherwise not be set back.
        flushParameterValues (parameterState);

        if (! applyPreset (tree))
            return false;

        // The values as the parameters took them go into the tree before the flag is cleared, so
        // that the next timed copy does not mark the fresh load as changed.
        flushParameterValues (parameterState);
    }

    setPresetDirty (false, juce::dontSendNotification);
    notifyListeners ([] (PresetListener& l) { l.presetLoaded(); }, juce::sendNotification);
    return true;
}

void PresetManager::savePreset (const juce::File& file)
{
    if (! juce::File::isAbsolutePath (file.getFullPathName()))
        return;

    auto target = file.withFileExtension (fileExtension);

    // A file chosen with the extension was confirmed by the user; one that the extension turned
    // into another, existing file was not.
    if (target != file && target.exists())
    {
        const auto existing = target;
        target = target.getNonexistentSibling();
        writeDebugLog ("Preset file [" + existing.getFullPathName() + "] already exists, saving to ["
                       + target.getFullPathName() + "] instead");
    }

    const auto name = target.getFileNameWithoutExtension();
    auto state = getCurrentState();

    for (auto i = state.getNumProperties(); --i >= 0;)
    {
        const auto property = state.getPropertyName (i);
        const auto propertyId = property.toString().toStdString();
        auto keep = false;

        for (const auto& config : controlRegistry.configs)
            keep = keep || (config != nullptr && config->storageKind == 2 && config->id == propertyId);

        if (! keep)
            state.removeProperty (property, nullptr);
    }

    state.setProperty (ids().presetVersion,
                       presetVersion >= 0 ? juce::String (presetVersion) : toText (productInfo.version), nullptr);
    state.setProperty (ids().productName, toText (productInfo.name), nullptr);
    state.setProperty (ids().presetName, name, nullptr);

    const auto xml = state.createXml();

    if (xml == nullptr || ! xml->writeTo (target, {}))
    {
        writeDebugLog ("Could not write fileToLoad file [" + target.getFullPathName() + "]");
        return;
    }

    updatePresetLists (juce::sendNotification);

    // A listed preset just written is selected, and holds the current settings: they no longer
    // differ from the selection.
    if (const auto id = findPresetIdOfFile (target); id >= 0)
    {
        setSelectedPresetIndex (id, juce::sendNotification);
        setPresetDirty (false, juce::sendNotification);
    }
}

void PresetManager::deletePreset (int id)
{
    if (id < firstUserPresetIndex)
        return;

    const auto file = getPresetFile (id);

    if (! file.has_value())
        return;

    const auto path = file->getFullPathName();

    if (path.isEmpty() || ! file->existsAsFile())
    {
        writeDebugLog ("Preset file to delete [" + path + "] does not exist");
        return;
    }

    if (! file->deleteFile())
        writeDebugLog ("Could not delete preset file [" + path + "]");

    updatePresetLists (juce::sendNotification);
    setSelectedPresetIndex (-1, juce::sendNotification);
}

}  // namespace trelm
