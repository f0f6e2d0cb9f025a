/*
 * Tests the preset description layer. Each Config's idHash must equal the low 31 bits of the
 * 64-bit FNV-1a of its id's bytes, with a result of zero raised to 1. makeControl must fill a
 * control's info block from its texts. ConfigRegistry must keep every added description in order,
 * while its byId and byHash indexes point at the last one added for each id. Moving a registry
 * must hand ownership to the target and leave the source empty but usable. applyToComponent and
 * getFormalName are checked on a real description and on null.
 */
#include "presets/Config.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace trelm::config;

namespace
{
// "Größe" as UTF-8; the split keeps the 'e' out of the hex escape before it.
const std::string nonAsciiId = "Gr\xc3\xb6\xc3\x9f"
                               "e";

// The 64-bit FNV-1a of a byte table, written straight from its definition.
std::uint64_t referenceFnv1a64 (const std::vector<std::uint8_t>& bytes)
{
    // The standard 64-bit FNV-1a offset basis. Each byte is XORed in before the multiply by the
    // FNV prime, which is the 1a order.
    std::uint64_t h = 0xcbf29ce484222325ull;

    for (const auto b : bytes)
    {
        // b is std::uint8_t, so a byte above 0x7f enters as 0x80 to 0xff rather than
        // sign-extended; the hash tests depend on that reading.
        h ^= b;
        h *= 0x100000001b3ull;
    }

    return h;
}

// Counts its own destructions, to see which descriptions a registry deletes.
struct CountedConfig : Config
{
    // The count is held by reference, so the int it names must outlive every CountedConfig made
    // from it.
    CountedConfig (std::string idToUse, int& destructionCount)
        : Config (std::move (idToUse), 1, 0, nullptr)
        , destructions (destructionCount)
    {
    }

    // Runs when the owning registry deletes the entry, so the count shows exactly which entries a
    // move or an assignment released.
    ~CountedConfig() override { ++destructions; }

    int& destructions;
};

// Returns ids in the order of registry.configs, duplicates included, so a test can see that adding
// never replaces an entry.
std::vector<std::string> idsOf (const ConfigRegistry& registry)
{
    std::vector<std::string> ids;

    for (const auto& config : registry.configs)
        ids.push_back (config->id);

    return ids;
}

// Checks all three containers because a move must clear both indexes, not only the owning vector.
void expectEmpty (const ConfigRegistry& registry)
{
    EXPECT_TRUE (registry.configs.empty());
    EXPECT_TRUE (registry.byId.empty());
    EXPECT_TRUE (registry.byHash.empty());
}
}  // namespace

TEST (ConfigIdHash, IsTheLow31BitsOfTheFnv1aOfTheIdsBytes)
{
    // Ids of every kind, each against the hash worked out from its bytes by the definition above:
    // bytes above 0x7f taken unsigned, and a hash whose low 31 bits are all zero ("gdjvau") made 1.
    const std::vector<std::string> ids{ "", "a", "abc", "psco_preset_list", nonAsciiId, "gdjvau", std::string (300, 'x'),
                                        "Tap-A-Input-from-P" };

    for (const auto& id : ids)
    {
        // The mask keeps a positive 31-bit value that fits std::int32_t; the next line then lifts
        // a masked zero to 1.
        const auto reference = referenceFnv1a64 (std::vector<std::uint8_t> (id.begin(), id.end())) & 0x7fffffffu;
        const auto expected = static_cast<std::int32_t> (reference == 0 ? 1 : reference);
        EXPECT_EQ (Config (id, 1, 0, nullptr).idHash, expected) << id;
        // Because zero is remapped, no id, not even the empty one, may hash below 1.
        EXPECT_GE (Config (id, 1, 0, nullptr).idHash, 1) << id;
    }
}

TEST (ConfigIdHash, MatchesKnownValues)
{
    const std::vector<std::pair<std::string, std::int32_t>> cases{
        { "", 69346085 },
        { "abc", 88168267 },
        { "psco_preset_list", 1150025741 },
        { "psco_open_preset", 2017918111 },
        { "psco_save_preset", 601922452 },
        { "psco_delete_preset", 1701564550 },
        { nonAsciiId, 1469928314 },  // a signed char would give 364725626
        { "gdjvau", 1 },  // a hash of 0 becomes 1
    };

    for (const auto& [id, expected] : cases)
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (Config (id, 1, 0, nullptr).idHash, expected);
        // makeControl must give the same hash as a plain Config with the same id, so the hash
        // depends on the id alone and not on the texts.
        EXPECT_EQ (makeControl (id, "n", "c", "d", "0")->idHash, expected);
    }
}

TEST (ControlTest, MakeControlGivesAUserInterfaceControlWithTheGivenTexts)
{
    // Without a block of its own a description answers with the defaults.
    EXPECT_EQ (Config ("some_id", 3, 2, nullptr).getInfo().formalName, "Formal Name");

    // The arguments are id, formal name, category, description and default value, in the order the
    // checks below pin down.
    const auto control = makeControl ("psco_open_preset", "Open", "Presets", "Opens a preset file.", "0");

    EXPECT_EQ (control->id, "psco_open_preset");
    EXPECT_EQ (control->controlType, 1);
    EXPECT_EQ (control->storageKind, 0);

    const auto& info = control->getInfo();
    EXPECT_EQ (info.formalName, "Open");
    EXPECT_EQ (info.category, "Presets");
    EXPECT_EQ (info.description, "Opens a preset file.");
    EXPECT_EQ (info.defaultValue, "0");
    EXPECT_EQ (info.infoFlags, 0);

    // The extended block repeats the formal name and leaves its three extra texts empty.
    EXPECT_EQ (control->extendedInfo.formalName, "Open");
    EXPECT_EQ (control->extendedInfo.extraText1, "");
    EXPECT_EQ (control->extendedInfo.extraText2, "");
    EXPECT_EQ (control->extendedInfo.extraText3, "");
}

TEST (ConfigRegistryTest, LaterDescriptionWithTheSameIdWinsTheIndexes)
{
    ConfigRegistry registry;
    registry.addConfig (makeControl ("a", "First", "", "", "0"));
    registry.addConfig (makeControl ("b", "Other", "", "", "0"));
    registry.addConfig (makeControl ("a", "Second", "", "", "0"));

    // All three adds stay in configs, so the earlier "a" is still owned even though no index
    // reaches it.
    EXPECT_EQ (idsOf (registry), (std::vector<std::string>{ "a", "b", "a" }));

    const auto* found = registry.findControl ("a");
    // The later "a" at index 2 wins the name index; ASSERT stops the test before found is
    // dereferenced if it does not.
    ASSERT_EQ (found, registry.configs[2].get());
    EXPECT_EQ (found->getInfo().formalName, "Second");
    EXPECT_EQ (registry.findControl ("b"), registry.configs[1].get());

    // Each index holds one entry per distinct id: "a" and "b" give 2, not 3.
    EXPECT_EQ (registry.byId.size(), 2u);
    ASSERT_EQ (registry.byHash.size(), 2u);
    EXPECT_EQ (registry.byHash.at (found->idHash), registry.configs[2].get());
    EXPECT_EQ (registry.byHash.at (registry.configs[1]->idHash), registry.configs[1].get());

    // An unknown id, the empty one included, yields nullptr rather than an error.
    EXPECT_EQ (registry.findControl ("c"), nullptr);
    EXPECT_EQ (registry.findControl (""), nullptr);
}

TEST (ConfigRegistryTest, ConstructionFromAVectorSkipsNullEntries)
{
    std::vector<std::unique_ptr<Config>> entries;
    entries.push_back (nullptr);
    entries.push_back (makeControl ("x", "X1", "", "", "0"));
    entries.push_back (nullptr);
    entries.push_back (makeControl ("y", "Y", "", "", "0"));
    entries.push_back (makeControl ("x", "X2", "", "", "0"));
    entries.push_back (nullptr);

    // The constructor takes the whole vector: its three nulls are dropped and the other entries
    // keep their order, leaving 3 of the 6.
    const ConfigRegistry registry (std::move (entries));

    EXPECT_EQ (idsOf (registry), (std::vector<std::string>{ "x", "y", "x" }));
    // The same later-wins rule as addConfig: the second "x" lands at index 2 once the nulls are
    // gone.
    EXPECT_EQ (registry.findControl ("x"), registry.configs[2].get());
    EXPECT_EQ (registry.byHash.size(), 2u);
}

TEST (ConfigRegistryTest, MoveAssignmentDeletesTheTargetsOwnAndEmptiesTheSource)
{
    int targetDeaths = 0;
    int sourceDeaths = 0;

    ConfigRegistry target;
    target.addConfig (std::make_unique<CountedConfig> ("old1", targetDeaths));
    target.addConfig (std::make_unique<CountedConfig> ("old2", targetDeaths));

    {
        ConfigRegistry source;
        source.addConfig (std::make_unique<CountedConfig> ("new", sourceDeaths));
        const auto* moved = source.findControl ("new");

        // Assignment deletes the target's two own entries at once, but deletes nothing the source
        // held.
        target = std::move (source);

        EXPECT_EQ (targetDeaths, 2);
        EXPECT_EQ (sourceDeaths, 0);
        expectEmpty (source);

        EXPECT_EQ (idsOf (target), (std::vector<std::string>{ "new" }));
        // A pointer taken before the move still finds the same object, so the entries themselves
        // change owner rather than being copied.
        EXPECT_EQ (target.findControl ("new"), moved);
        EXPECT_EQ (target.findControl ("old1"), nullptr);
        EXPECT_EQ (target.byHash.size(), 1u);

        // The emptied source is still usable.
        source.addConfig (makeControl ("again", "Again", "", "", "0"));
        EXPECT_NE (source.findControl ("again"), nullptr);
    }

    // Leaving the scope destroyed the source, which held only the plain "again" control, so "new"
    // is still alive in the target.
    EXPECT_EQ (sourceDeaths, 0);
    // Assigning an empty registry deletes "new", which raises sourceDeaths from 0 to 1 and clears
    // every index.
    target = ConfigRegistry();
    EXPECT_EQ (sourceDeaths, 1);
    expectEmpty (target);
}

TEST (ConfigRegistryTest, MoveConstructionEmptiesTheSourceAndDestructionDeletesAll)
{
    int deaths = 0;

    {
        ConfigRegistry source;
        source.addConfig (std::make_unique<CountedConfig> ("a", deaths));
        source.addConfig (std::make_unique<CountedConfig> ("b", deaths));
        const auto* b = source.findControl ("b");

        // Moving into a const target still empties the source's vector and indexes.
        const ConfigRegistry target (std::move (source));

        expectEmpty (source);
        EXPECT_EQ (target.findControl ("b"), b);
        EXPECT_EQ (deaths, 0);
    }

    // Both entries are deleted exactly once, when the target leaves the scope; the emptied source
    // deletes nothing.
    EXPECT_EQ (deaths, 2);
}

TEST (ApplyToComponent, SetsNameTitleDescriptionAndHelpText)
{
    const auto control =
        makeControl ("psco_delete_preset", "Delete " + nonAsciiId, "Presets", "Deletes the selected preset.", "0");
    juce::Component component;

    // The id becomes the name, the formal name becomes the title, and the description becomes both
    // the description and the help text.
    applyToComponent (component, control.get());

    EXPECT_EQ (component.getName(), "psco_delete_preset");
    EXPECT_EQ (component.getTitle(), "Delete " + juce::String (juce::CharPointer_UTF8 (nonAsciiId.c_str())));
    // "Delete " is 7 bytes and the id adds its own byte count. Reading the id byte by byte would
    // re-encode each of its high bytes as two bytes and make the title longer.
    EXPECT_EQ (component.getTitle().getNumBytesAsUTF8(), 7u + nonAsciiId.size());
    EXPECT_EQ (component.getDescription(), "Deletes the selected preset.");
    EXPECT_EQ (component.getHelpText(), "Deletes the selected preset.");
}

TEST (ApplyToComponent, NullDescriptionChangesNothing)
{
    juce::Component component ("kept");
    component.setTitle ("title");
    component.setDescription ("description");
    component.setHelpText ("help");

    // Null is accepted and leaves all four texts as they were.
    applyToComponent (component, nullptr);

    EXPECT_EQ (component.getName(), "kept");
    EXPECT_EQ (component.getTitle(), "title");
    EXPECT_EQ (component.getDescription(), "description");
    EXPECT_EQ (component.getHelpText(), "help");
}

TEST (GetFormalName, GivesTheFormalNameOrAPlaceholder)
{
    const auto control = makeControl ("psco_preset_list", "Preset List", "Presets", "Lists the presets.", "0");

    EXPECT_EQ (getFormalName (control.get()), "Preset List");
    // Null gets a fixed placeholder instead of failing.
    EXPECT_EQ (getFormalName (nullptr), "No Formal Name");
}
