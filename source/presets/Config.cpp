/*
 * Describes controls by text id, each with a positive 31-bit hash of that id. ConfigRegistry owns
 * the descriptions and keeps two non-owning maps, by id and by hash, rebuilt whole after every
 * addition, so the last entry with a given id or hash is the one found. Control keeps its whole
 * extended block beside the ControlInfo copy in its base. Moves hand over all three containers
 * together and leave the source empty. The free helpers turn a description's UTF-8 texts into JUCE
 * strings for a component or a formal name.
 */
#include "presets/Config.h"

#include <utility>

namespace trelm::config
{

namespace
{
// 64-bit FNV-1a, of which only the low 32 bits are kept: those depend on nothing but the low 32
// bits of the offset basis and of the prime, so 32-bit arithmetic gives the same result.
std::int32_t hashId (const std::string& id) noexcept
{
    std::uint32_t h = 0x84222325u;

    for (const char c : id)
    {
        // Bytes above 0x7f must not be sign-extended, or non-ASCII ids would hash differently
        // wherever char is signed.
        h ^= static_cast<std::uint8_t> (c);
        h *= 0x1b3u;
    }

    // Masking to 31 bits keeps the value non-negative; h = 0x80000000 masks to 0, which the next
    // line turns into 1.
    const auto value = static_cast<std::int32_t> (h & 0x7fffffffu);

    // 0 is never a valid menu item id.
    return value != 0 ? value : 1;
}

juce::String toJuceString (const std::string& text)
{
    // The explicit byte count means the conversion does not depend on a terminating null.
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}
}  // namespace

Config::Config (std::string idToUse, int controlTypeToUse, int storageKindToUse, const ControlInfo* infoToUse)
    : id (std::move (idToUse))
    , controlType (controlTypeToUse)
    , storageKind (storageKindToUse)
{
    if (infoToUse != nullptr)
        info = *infoToUse;

    // Hashes the member, not the parameter, which has already been moved from.
    idHash = hashId (id);
}

Config::~Config() = default;

const ControlInfo& Config::getInfo() const
{
    return info;
}

Control::Control (const std::string& idToUse, int controlTypeToUse, int storageKindToUse,
                  const ExtendedControlInfo& infoToUse)
    : Config (idToUse, controlTypeToUse, storageKindToUse, &infoToUse)
    , extendedInfo (infoToUse)
{
}

Control::~Control() = default;

std::unique_ptr<Control> makeControl (const std::string& id, const std::string& formalName, const std::string& category,
                                      const std::string& description, const std::string& defaultValue)
{
    ExtendedControlInfo info;
    info.formalName = formalName;
    info.category = category;
    info.description = description;
    info.defaultValue = defaultValue;
    info.infoFlags = 0;

    // Config copies only the ControlInfo part of info through its pointer, while Control keeps the
    // full extended block.
    return std::make_unique<Control> (id, 1, 0, info);
}

ConfigRegistry::ConfigRegistry (std::vector<std::unique_ptr<Config>> configsToAdd)
{
    for (auto& config : configsToAdd)
        if (config != nullptr)
            addConfig (std::move (config));
}

ConfigRegistry::ConfigRegistry (ConfigRegistry&& other) noexcept
    : configs (std::move (other.configs))
    , byId (std::move (other.byId))
    , byHash (std::move (other.byHash))
{
    // A moved-from standard container is only guaranteed to be valid, not empty.
    other.configs.clear();
    other.byId.clear();
    other.byHash.clear();
}

ConfigRegistry& ConfigRegistry::operator= (ConfigRegistry&& other) noexcept
{
    if (this != &other)
    {
        // The indexes are emptied before configs, so they never point at descriptions that have
        // already been freed.
        byId.clear();
        byHash.clear();
        configs.clear();

        configs = std::move (other.configs);
        byId = std::move (other.byId);
        byHash = std::move (other.byHash);

        other.configs.clear();
        other.byId.clear();
        other.byHash.clear();
    }

    return *this;
}

ConfigRegistry::~ConfigRegistry() = default;

void ConfigRegistry::addConfig (std::unique_ptr<Config> config)
{
    jassert (config != nullptr);
    configs.push_back (std::move (config));
    // The rebuild walks configs in order, so a later entry with the same id or hash replaces the
    // earlier one in the maps.
    rebuildIndex();
}

void ConfigRegistry::rebuildIndex()
{
    byId.clear();
    byHash.clear();

    for (const auto& config : configs)
    {
        // These pointers stay valid as the vector grows, because moving a unique_ptr does not move
        // the object it owns.
        byId[config->id] = config.get();
        byHash[config->idHash] = config.get();
    }
}

const Config* ConfigRegistry::findControl (const std::string& idToFind) const
{
    const auto it = byId.find (idToFind);
    return it != byId.end() ? it->second : nullptr;
}

void applyToComponent (juce::Component& component, const Config* config)
{
    if (config == nullptr)
        return;

    const auto& info = config->getInfo();
    component.setName (toJuceString (config->id));
    component.setTitle (toJuceString (info.formalName));
    component.setDescription (toJuceString (info.description));
    // Help text and description get the same text.
    component.setHelpText (toJuceString (info.description));
}

juce::String getFormalName (const Config* config)
{
    if (config == nullptr)
        return "No Formal Name";

    return toJuceString (config->getInfo().formalName);
}

}  // namespace trelm::config
