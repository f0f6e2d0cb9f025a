#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace trelm::config
{

/** What a user sees of a control: its name, a one-sentence description and its default value. */
struct ControlInfo
{
    std::string formalName = "Formal Name";
    std::string category = "Unknown Category";  // kept for grouping; nothing reads it yet
    std::string description = "Description";
    std::string defaultValue;
    std::int32_t infoFlags = 0;  // reserved; nothing reads it yet
};

/** A ControlInfo with three further texts, reserved for richer control descriptions; nothing
    reads them yet. */
struct ExtendedControlInfo : ControlInfo
{
    std::string extraText1;
    std::string extraText2;
    std::string extraText3;
};

/** The description of one control, found by its text id. Descriptions are owned and deleted
    through pointers to this base. */
struct Config
{
    /** Starts from the ControlInfo defaults and copies the given block over them when there is
        one. */
    Config (std::string idToUse, int controlTypeToUse, int storageKindToUse, const ControlInfo* infoToUse);
    virtual ~Config();

    virtual const ControlInfo& getInfo() const;

    std::string id;
    std::int32_t idHash = 1;  // from 1 to 2^31 - 1: usable as a menu item id
    std::int32_t controlType = 0;
    std::int32_t storageKind = 0;  // 2: the value lives as a property of the parameter-state root
    ControlInfo info;
};

/** A Config that keeps the whole extended block it was made from. */
struct Control : Config
{
    Control (const std::string& idToUse, int controlTypeToUse, int storageKindToUse,
             const ExtendedControlInfo& infoToUse);
    ~Control() override;

    ExtendedControlInfo extendedInfo;
};

/** A user-interface control (type 1, not stored in the state root) with the given texts. */
std::unique_ptr<Control> makeControl (const std::string& id, const std::string& formalName, const std::string& category,
                                      const std::string& description, const std::string& defaultValue);

/** Owns control descriptions and finds them by id. When several share an id (or a hash), the
    indexes point at the last one added. */
class ConfigRegistry
{
public:
    ConfigRegistry() = default;

    /** Adds the non-null entries in order. */
    explicit ConfigRegistry (std::vector<std::unique_ptr<Config>> configsToAdd);

    ConfigRegistry (ConfigRegistry&& other) noexcept;
    ConfigRegistry& operator= (ConfigRegistry&& other) noexcept;
    ConfigRegistry (const ConfigRegistry&) = delete;
    ConfigRegistry& operator= (const ConfigRegistry&) = delete;
    ~ConfigRegistry();

    void addConfig (std::unique_ptr<Config> config);
    void rebuildIndex();

    /** Null when no description has this id. */
    const Config* findControl (const std::string& idToFind) const;

    // The indexes never own; addConfig and rebuildIndex keep them in step with configs.
    std::vector<std::unique_ptr<Config>> configs;
    std::unordered_map<std::string, Config*> byId;
    std::unordered_map<int, Config*> byHash;
};

/** Gives the component the description's id as name, its formal name as title and its
    description as both description and help text; does nothing for a null description. */
void applyToComponent (juce::Component& component, const Config* config);

/** "No Formal Name" for a null description. */
juce::String getFormalName (const Config* config);

}  // namespace trelm::config
