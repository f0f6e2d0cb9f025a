#include "presets/PresetManager.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

namespace trelm
{
namespace
{
// Made on first use rather than at load time.
struct Ids
{
    const juce::Identifier presetList{ "preset_list" };
    const juce::Identifier factoryFolder{ "factory_folder" };
    const juce::Identifier userFolder{ "user_folder" };
    const juce::Identifier presetFolderName{ "preset_folder_name" };
    const juce::Identifier presetData{ "preset_data" };
    const juce::Identifier presetName{ "preset_name" };
    const juce::Identifier presetFilePath{ "preset_file_path" };
    const juce::Identifier presetId{ "preset_id" };
    const juce::Identifier presetVersion{ "preset_version" };
    const juce::Identifier productName{ "product_name" };
    const juce::Identifier param{ "PARAM" };
    const juce::Identifier id{ "id" };
    const juce::Identifier value{ "value" };
    const juce::Identifier invalidPropName{ "***invalidPropName***" };
};

const Ids& ids()
{
    static const Ids instance;
    return instance;
}

// Presets are two levels deep; anything much deeper is no preset, and the XML parser recurses
// once per level.
constexpr int maxPresetNesting = 32;

juce::String toText (const char* text)
{
    return text != nullptr ? juce::String (text) : juce::String();
}

std::filesystem::path toPath (const juce::File& file)
{
#if JUCE_WINDOWS
    return std::filesystem::path (file.getFullPathName().toWideCharPointer());
#else
    return std::filesystem::path (file.getFullPathName().toStdString());
#endif
}

// Only regular files of a sane size are opened: opening a FIFO blocks, and a huge file named like
// a preset would be read whole.
bool isReadablePresetFile (const juce::File& file)
{
    std::error_code error;
    const auto path = toPath (file);

    if (! std::filesystem::is_regular_file (path, error) || error)
        return false;

    const auto size = std::filesystem::file_size (path, error);
    return ! error && size <= static_cast<std::uintmax_t> (PresetManager::maxPresetFileSize);
}

// The parser expands DTD entities and recurses once per nesting level, so text with a DTD or
// nested deeper than any preset is refused before it is parsed.
bool isSafeToParse (const juce::String& text)
{
    const auto* p = text.toRawUTF8();
    auto depth = 0;

    const auto skipPast = [&p] (const char* terminator) -> bool
    {
        const auto* end = std::strstr (p, terminator);

        if (end == nullptr)
            return false;

        p = end + std::strlen (terminator);
        return true;
    };

    while (*p != 0)
    {
        if (*p == '&')
        {
            // Anything but the predefined and numeric entities names a DTD entity, whose text the
            // parser would read as further markup.
            ++p;
            auto known = *p == '#';

            for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                auto n = std::size_t{ 0 };

                while (name[n] != 0 && std::tolower (static_cast<unsigned char> (p[n])) == name[n])
                    ++n;

                known = known || name[n] == 0;
            }

            if (! known)
                return false;

            continue;
        }

        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (std::strncmp (p, "<!--", 4) == 0)
        {
            p += 4;

            if (! skipPast ("-->"))
                return true;  // unterminated: the parser stops there
        }
        else if (std::strncmp (p, "<![CDATA[", 9) == 0)
        {
            p += 9;

            if (! skipPast ("]]>"))
                return true;
        }
        else if (p[1] == '!')
        {
            return false;
        }
        else if (p[1] == '?')
        {
            p += 2;

            if (! skipPast ("?>"))
                return true;
        }
        else if (p[1] == '/')
        {
            --depth;
            p += 2;
        }
        else
        {
            if (++depth > maxPresetNesting)
                return false;

            // The rest of the tag, with its quoted attribute values.
            for (++p; *p != 0 && *p != '>'; ++p)
            {
                if (*p == '"' || *p == '\'')
                {
                    const auto quote = *p;

                    while (p[1] != 0 && p[1] != quote)
                        ++p;

                    if (p[1] == 0)
                        return true;

                    ++p;
                }
                else if (*p == '/' && p[1] == '>')
                {
                    --depth;
                }
            }
        }
    }

    return true;
}

// True when every multi-byte sequence has its lead byte and exactly the continuation bytes that it
// announces (a UTF-8 byte-order mark is fine; UTF-16 is not a preset's encoding).
bool isWellFormedUtf8 (const juce::uint8* bytes, size_t size) noexcept
{
    for (size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xe  ? 3
                              : (lead >> 3) == 0x1e ? 4
                                                    : 0;

        if (length == 0 || length > size - i)
            return false;

        for (size_t k = 1; k < length; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += length;
    }

    return true;
}

// The document element of a preset file; null when the file cannot be read or holds no XML.
std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file)
{
    if (! isReadablePresetFile (file))
        return {};

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return {};

    // The file may have grown since it was looked at.
    juce::MemoryBlock data;
    stream.readIntoMemoryBlock (data, PresetManager::maxPresetFileSize + 1);

    if (data.getSize() > static_cast<size_t> (PresetManager::maxPresetFileSize))
        return {};

    // Preset files are UTF-8. JUCE's parser steps past the end of a text whose multi-byte
    // sequences are cut short, so anything that is not well-formed UTF-8 is refused unread.
    if (! isWellFormedUtf8 (static_cast<const juce::uint8*> (data.getData()), data.getSize()))
        return {};

    const auto text = juce::String::createStringFromData (data.getData(), static_cast<int> (data.getSize()));

    if (! isSafeToParse (text))
        return {};

    return juce::XmlDocument (text).getDocumentElement();
}

// A parameter value must be a finite number: the parameter state reads anything else as 0, and
// 0 dB is full gain.
bool isFiniteNumber (const juce::var& v)
{
    // The parameter state reads the value as a float: a double beyond a float's range is no
    // finite value there.
    const auto fitsFloat = [] (double d)
    { return std::isfinite (d) && std::abs (d) <= std::numeric_limits<float>::max(); };

    if (v.isInt() || v.isInt64())
        return true;

    if (v.isDouble())
        return fitsFloat (static_cast<double> (v));

    if (! v.isString())
        return false;

    const auto text = v.toString().trim();
    const auto* begin = text.toRawUTF8();
    const auto* end = begin + std::strlen (begin);

    if (begin != end && *begin == '+')
        ++begin;

    auto parsed = 0.0;
    const auto result = std::from_chars (begin, end, parsed);
    return begin != end && result.ec == std::errc() && result.ptr == end && fitsFloat (parsed);
}

// The children of a merge target that are not parameter nodes, indexed so that finding the first
// one whose property equals a value does not walk them all. Only text and binary values are
// indexed (what preset files hold); a child holding any other kind of value is tested one by one.
class ForeignChildren
{
public:
    explicit ForeignChildren (const juce::ValueTree& target)
    {
        for (const auto& child : target)
            if (! child.hasType (ids().param))
                add (child);
    }

    void add (const juce::ValueTree& child)
    {
        const auto index = children.size();
        children.push_back (child);
        indexedUnder.emplace_back();
        firstOfType.emplace (child.getType().toString(), index);
        remember (index);
    }

    juce::ValueTree get (size_t index) const { return children[index]; }

    /** The first child whose value for key equals v, by juce::var equality. */
    std::optional<size_t> findFirst (const juce::Identifier& key, const juce::var& v) const
    {
        if (! v.isString() && ! v.isBinaryData())
        {
            for (size_t i = 0; i < children.size(); ++i)
                if (children[i].getProperty (key) == v)
                    return i;

            return std::nullopt;
        }

        // A text child equals v when its text is v's text; a binary child equals only binary
        // data with the same bytes; a child without the property never equals v.
        auto best = firstIn (textValues, { name (key), v.toString() });

        if (v.isBinaryData())
            best = std::min (best, firstIn (binaryValues, { name (key), v.toString() }));

        for (const auto i : withOtherValues)
        {
            if (i >= best)
                break;

            if (children[i].getProperty (key) == v)
                return i;
        }

        return best < children.size() ? std::optional<size_t> (best) : std::nullopt;
    }

    std::optional<size_t> findFirstOfType (const juce::Identifier& type) const
    {
        const auto found = firstOfType.find (type.toString());
        return found != firstOfType.end() ? std::optional<size_t> (found->second) : std::nullopt;
    }

    // Before a child is merged into, its entries go...
    void forget (size_t index)
    {
        for (const auto& [isBinary, key] : indexedUnder[index])
        {
            auto& values = isBinary ? binaryValues : textValues;

            if (const auto found = values.find (key); found != values.end())
            {
                found->second.erase (index);

                if (found->second.empty())
                    values.erase (found);
            }
        }

        indexedUnder[index].clear();
        withOtherValues.erase (index);
    }

    // ...and after it, they are made again from its new values.
    void remember (size_t index)
    {
        const auto& child = children[index];

        for (int i = 0; i < child.getNumProperties(); ++i)
        {
            const auto propertyName = child.getPropertyName (i);
            const auto& v = child.getProperty (propertyName);

            if (v.isString() || v.isBinaryData())
            {
                Key key{ name (propertyName), v.toString() };
                (v.isBinaryData() ? binaryValues : textValues)[key].insert (index);
                indexedUnder[index].emplace_back (v.isBinaryData(), std::move (key));
            }
            else
            {
                withOtherValues.insert (index);
            }
        }
    }

private:
    struct Key
    {
        const void* name;
        juce::String text;

        bool operator== (const Key& other) const { return name == other.name && text == other.text; }
    };

    struct KeyHash
    {
        size_t operator() (const Key& key) const noexcept
        {
            return std::hash<const void*>() (key.name) ^ (std::hash<juce::String>() (key.text) * 31u);
        }
    };

    using Values = std::unordered_map<Key, std::set<size_t>, KeyHash>;

    // Identifiers are pooled: one name, one address.
    static const void* name (const juce::Identifier& identifier) { return identifier.getCharPointer().getAddress(); }

    size_t firstIn (const Values& values, const Key& key) const
    {
        const auto found = values.find (key);
        return found != values.end() ? *found->second.begin() : children.size();
    }

    std::vector<juce::ValueTree> children;
    std::vector<std::vector<std::pair<bool, Key>>> indexedUnder;
    Values textValues, binaryValues;
    std::set<size_t> withOtherValues;
    std::unordered_map<juce::String, size_t> firstOfType;
};

}  // namespace

void writeDebugLog (const juce::String& message)
{
    juce::Logger::outputDebugString ("FAULT!|" + message + "!");
}

void mergeStateTree (const juce::ValueTree& source, juce::ValueTree target, int depth)
{
    if (depth < 0 || ! source.isValid() || ! target.isValid() || source == target)
        return;

    const auto targetIsParameter = target.hasType (ids().param);

    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto name = source.getPropertyName (i);
        const auto& v = source.getProperty (name);

        // A parameter node keeps its identity, and its value unless the new one is a number.
        if (targetIsParameter && (name == ids().id || (name == ids().value && ! isFiniteNumber (v))))
            continue;

        target.setProperty (name, v, nullptr);
    }

    const auto numSourceChildren = source.getNumChildren();

    if (numSourceChildren == 0)
        return;

    // Indexed once, so that a merge stays linear in the number of children.
    std::unordered_map<juce::String, juce::ValueTree> parametersById;

    for (const auto& child : target)
        if (child.hasType (ids().param) && child.hasProperty (ids().id))
            parametersById.emplace (child.getProperty (ids().id).toString(), child);

    ForeignChildren others (target);

    for (int i = 0; i < numSourceChildren; ++i)
    {
        const auto c = source.getChild (i);

        if (! c.isValid())
            continue;

        if (c.hasType (ids().param))
        {
            // A parameter pairs only with the state's node of the same id; an unknown id is dropped.
            if (! c.hasProperty (ids().id))
                continue;

            const auto match = parametersById.find (c.getProperty (ids().id).toString());

            if (match != parametersById.end())
                mergeStateTree (c, match->second, depth - 1);

            continue;
        }

        const auto key = c.getNumProperties() > 0 ? c.getPropertyName (0) : ids().invalidPropName;
        auto match = others.findFirst (key, c.getProperty (key));

        if (! match.has_value())
            match = others.findFirstOfType (c.getType());

        if (! match.has_value())
        {
            auto copy = c.createCopy();
            target.appendChild (copy, nullptr);
            others.add (copy);
            continue;
        }

        others.forget (*match);
        mergeStateTree (c, others.get (*match), depth - 1);
        others.remember (*match);
    }
}

std::unique_ptr<juce::Drawable> createIcon (const juce::String& svgText, juce::Colour colour)
{
    if (svgText.isEmpty())
        return {};

    juce::XmlDocument document (svgText);
    const auto xml = document.getDocumentElement();

    if (xml == nullptr)
        return {};

    auto drawable = juce::Drawable::createFromSVG (*xml);

    if (drawable != nullptr && colour != juce::Colours::black)
        drawable->replaceColour (juce::Colours::black, colour);

    return drawable;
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

void PresetManager::addPresetsToMenu (juce::PopupMenu& menu, const juce::ValueTree& tree)
{
    for (const auto& child : tree)
    {
        if (child.hasProperty (ids().presetFolderName))
        {
            juce::PopupMenu subMenu;
            addPresetsToMenu (subMenu, child);
            menu.addSubMenu (child.getProperty (ids().presetFolderName, "User").toString(), subMenu, true);
        }
        else if (child.hasType (ids().presetData))
        {
            const auto id = static_cast<int> (child.getProperty (ids().presetId, -1));

            if (id >= 0)
                menu.addItem (id + 1, child.getProperty (ids().presetName, "No Name").toString(), true, false);
        }
    }
}

//==============================================================================
void PresetManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != ids().value)
        return;

    // A host may restore its state on its own thread; listeners hear of it on the message thread.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        handleValueChange (tree);
        return;
    }

    juce::MessageManager::callAsync (
        [self = juce::WeakReference<PresetManager> (this), changed = tree]
        {
            if (auto* manager = self.get())
                manager->handleValueChange (changed);
        });
}

void PresetManager::handleValueChange (const juce::ValueTree& tree)
{
    if (presetDirty)
        return;

    if (selectedPresetIndex != 0)
    {
        setPresetDirty (true, juce::sendNotification);
        return;
    }

    // "Initialize" only counts as changed when a parameter it resets leaves its default.
    const auto id = tree.getProperty (ids().id).toString().toStdString();

    for (const auto& config : controlRegistry.configs)
    {
        if (config == nullptr || config->id != id)
            continue;

        const auto defaultValue =
            static_cast<float> (juce::String::fromUTF8 (config->getInfo().defaultValue.c_str()).getDoubleValue());
        const auto current = static_cast<float> (tree.getProperty (ids().value).toString().getDoubleValue());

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

        mergeStateTree (preset, parameterState.state, 3);
    }

    return valid;
}

juce::ValueTree PresetManager::getCurrentState()
{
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

    // Parameter values not yet copied into the tree are flushed first: the merge compares with
    // the tree, and a value moved since the last copy would otherwise not be set back.
    parameterState.copyState();

    if (! applyPreset (tree))
        return false;

    // The values as the parameters took them go into the tree before the flag is cleared, so
    // that the next timed copy does not mark the fresh load as changed.
    parameterState.copyState();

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
    selectPresetByFile (target);

    // A listed preset just written holds the current settings: they no longer differ from the
    // selection.
    if (findPresetIdOfFile (target) >= 0)
        setPresetDirty (false, juce::sendNotification);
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
