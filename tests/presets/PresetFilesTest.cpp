/*
 * Tests where preset folders lie and how PresetManager scans them, all under the temporary HOME
 * that the test main sets. PresetBench from the fixture writes factory and user files, then starts
 * a manager. The manager's getPresetList tree is rendered to indented text and compared with
 * strings built by the entry and folder helpers, or read back into a name-to-id map. The scans are
 * checked for which files get listed, the three-level depth limit, id numbering, the file size cap
 * and skipping a FIFO. The validity tests cover the name, product and version rules, strict and
 * not, together with the debug lines they print.
 */
#include "PresetFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quillop::test;

namespace
{
juce::String home()
{
    // HOME is read again on each call, so every path built here follows the test main's temporary
    // home.
    return juce::String (std::getenv ("HOME"));
}

trelm::ProductInfo productInfo (const char* company, const char* name)
{
    trelm::ProductInfo info;
    info.name = name;
    info.version = "0.2.0";
    info.company = company;
    return info;
}

// Builds one rendered preset_data line, with two spaces per depth as in the expected trees, the
// full path of the file and its id.
std::string entry (int depth, const juce::String& name, const juce::File& file, int id)
{
    return std::string (static_cast<size_t> (depth * 2), ' ') + "preset_data preset_name=\"" + name.toStdString()
           + "\" preset_file_path=\"" + file.getFullPathName().toStdString() + "\" preset_id=" + std::to_string (id)
           + "\n";
}

// Builds one rendered folder line; type is either factory_folder or user_folder.
std::string folder (int depth, const char* type, const juce::String& name)
{
    return std::string (static_cast<size_t> (depth * 2), ' ') + type + " preset_folder_name=\"" + name.toStdString()
           + "\"\n";
}

// Every listed preset by name, with its id.
std::map<juce::String, int> idsByName (const juce::ValueTree& list)
{
    // Recurses into every child. map::merge keeps a key that is already present, so each preset
    // name must be unique across the tree for the map to be exact.
    std::map<juce::String, int> ids;

    for (const auto& child : list)
    {
        if (child.hasType ("preset_data"))
            ids[child.getProperty ("preset_name").toString()] = child.getProperty ("preset_id");

        ids.merge (idsByName (child));
    }

    return ids;
}

// Restores the user's folder settings file when it goes.
struct UserDirsFile
{
    // Writes the settings file into the temporary home's .config; the destructor deletes it, so
    // later lookups fall back to the default folders.
    explicit UserDirsFile (const juce::String& text) { writeFile (file, text); }
    ~UserDirsFile() { file.deleteFile(); }

    const juce::File file{ home() + "/.config/user-dirs.dirs" };
};
}  // namespace

TEST (PresetFolders, VendorPathJoinsCompanyProductAndSubPath)
{
    struct Case
    {
        const char* company;
        const char* name;
        const char* subPath;
        bool keepBlanks;
        const char* expected;
    };

    // keepBlanks false turns every space into an underscore and true keeps the spaces. An empty
    // subPath adds no trailing segment.
    const Case cases[] = {
        { "Three Word Maker", "Quillop", "Presets", false, "Three_Word_Maker/Quillop/Presets" },
        { "Three Word Maker", "Quillop", "Presets", true, "Three Word Maker/Quillop/Presets" },
        { "Varnholt", "Quill Op", "", false, "Varnholt/Quill_Op" },
        { "Varnholt", "Quill Op", "My Presets", false, "Varnholt/Quill_Op/My_Presets" },
        { "Varnholt", "Quill Op", "My Presets", true, "Varnholt/Quill Op/My Presets" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (trelm::makeVendorPath (productInfo (c.company, c.name), c.subPath, c.keepBlanks), c.expected)
            << c.company << " / " << c.name << " / " << c.subPath << " / " << c.keepBlanks;
}

TEST (PresetFolders, LieUnderTheTemporaryHomeAsJuceMapsThemOnLinux)
{
    // The test main's own HOME: nothing here may touch a real user's folders.
    ASSERT_TRUE (home().startsWith (juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName()));
    ASSERT_TRUE (home().contains ("quillop-home-"));

    const auto info = productInfo ("Three Word Maker", "Quill Op");
    // The app data path uses the underscored form under .config, while the documents path keeps
    // the spaces.
    EXPECT_EQ (trelm::makeAppDataFolder (info, "Presets").getFullPathName(),
               home() + "/.config/Three_Word_Maker/Quill_Op/Presets");
    EXPECT_EQ (trelm::makeDocumentsFolder (info, "Presets").getFullPathName(),
               home() + "/Documents/Three Word Maker/Quill Op/Presets");

    // JUCE takes other folders from the user's folder settings, when the folders they name exist.
    ASSERT_TRUE (juce::File (home() + "/Papers").createDirectory());
    ASSERT_TRUE (juce::File (home() + "/Settings").createDirectory());
    {
        // The scope deletes the settings file before the two folders are removed below.
        const UserDirsFile settings ("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_CONFIG_HOME=\"$HOME/Settings\"\n");
        EXPECT_EQ (trelm::makeAppDataFolder (info, "Presets").getFullPathName(),
                   home() + "/Settings/Three_Word_Maker/Quill_Op/Presets");
        EXPECT_EQ (trelm::makeDocumentsFolder (info, "Presets").getFullPathName(),
                   home() + "/Papers/Three Word Maker/Quill Op/Presets");
    }
    // Removes the folders so the rest of the run sees the default mapping again.
    juce::File (home() + "/Papers").deleteRecursively();
    juce::File (home() + "/Settings").deleteRecursively();
}

TEST (PresetFolders, ANewManagerCreatesOnlyTheUserFolderAndListsInitializeAlone)
{
    PresetBench bench;
    ASSERT_FALSE (bench.userFolder().exists());

    // Starting creates the user folder but never the factory one.
    auto& manager = bench.start();

    EXPECT_TRUE (bench.userFolder().isDirectory());
    EXPECT_EQ (manager.getUserPresetFolder(), bench.userFolder());
    EXPECT_FALSE (bench.factoryFolder().exists());
    EXPECT_EQ (manager.getSelectedPresetIndex(), -1);
    // With no preset selected, which shows as -1, the manager reports the preset as dirty.
    EXPECT_TRUE (manager.isPresetDirty());
    EXPECT_EQ (manager.getFileExtension(), "tappreset");
    // Initialize is always listed, at id 0 under a Factory folder, even when no factory folder
    // exists on disk.
    EXPECT_EQ (renderTree (manager.getPresetList()), "preset_list\n"
                                                     "  factory_folder preset_folder_name=\"Factory\"\n"
                                                     "    preset_data preset_name=\"Initialize\" preset_id=0\n");
    // With nothing else listed, user presets would start right after Initialize.
    EXPECT_EQ (manager.getFirstUserPresetIndex(), 1);
    EXPECT_EQ (manager.getNumUserPresets(), 0);
}

TEST (PresetFolders, AUserFolderPathHoldingAFileLeavesNoUserPresets)
{
    PresetBench bench;
    bench.writeFactory ("one.tappreset", presetText ("One", {}));
    writeFile (bench.userFolder(), "a file where the folder should be");

    auto& manager = bench.start();

    // A file at the user folder's path yields -1 user presets. The first user index is 2, just
    // after Initialize (0) and One (1).
    EXPECT_EQ (manager.getNumUserPresets(), -1);
    EXPECT_EQ (manager.getFirstUserPresetIndex(), 2);
    EXPECT_FALSE (manager.getPresetList().getChildWithName ("user_folder").isValid());
    // Ids 0 and 1 are listed: without a user folder the sum is one less than their number.
    EXPECT_EQ (manager.getNumUserPresets() + manager.getFirstUserPresetIndex(), 1);
}

TEST (PresetScan, BuildsTheListTreeFromBothFoldersDownToThreeLevels)
{
    PresetBench bench;
    const auto factory = bench.factoryFolder();

    // One listed preset per folder, so that the listing order of the file system cannot matter.
    const auto alpha = bench.writeFactory ("alpha.tappreset", presetText ("Alpha", { { "Tap-A-X", "0.5" } }));
    // This file, the empty one, the nameless one, the blank-named one and the .xml file below are
    // all left out of the list.
    bench.writeFactory ("broken.tappreset", "this is not XML");
    bench.writeFactory ("empty.tappreset", "");
    bench.writeFactory ("nameless.tappreset",
                        "<Quillop preset_version=\"0.2.0\" product_name=\"Quillop\"><PARAM id=\"Tap-A-X\" "
                        "value=\"0.5\"/></Quillop>");
    bench.writeFactory ("blank.tappreset", presetText ("", {}));
    bench.writeFactory ("alpha.xml", presetText ("Wrong Extension", {}));
    // The only file here has no preset name, so Nothing Here holds nothing valid and is not listed
    // at all, its empty Deeper folder included.
    bench.writeFactory ("Nothing Here/junk.tappreset", "<Quillop/>");
    ASSERT_TRUE (factory.getChildFile ("Nothing Here/Deeper").createDirectory());
    // A directory whose name ends in the extension is not read as a preset.
    ASSERT_TRUE (factory.getChildFile ("folder.tappreset").createDirectory());

    // The folder Sub.One is listed as Sub: the text from its last dot on is dropped from the
    // folder name.
    const auto beta = bench.writeFactory ("Sub.One/beta.tappreset", presetText ("Beta", {}));
    // A dot-leading file name is still scanned and listed.
    const auto hidden = bench.writeFactory ("Sub.One/Level 2/.hidden.tappreset", presetText ("Hidden", {}));
    const auto gamma = bench.writeFactory ("Sub.One/Level 2/Level 3/gamma.tappreset", presetText ("Gamma", {}));
    // Level 4 lies past the depth limit, so delta is never read.
    bench.writeFactory ("Sub.One/Level 2/Level 3/Level 4/delta.tappreset", presetText ("Delta", {}));

    // Without strict validation another product's preset is listed.
    const auto foreign = bench.writeUser (
        "foreign.tappreset", "<Other preset_version=\"9\" product_name=\"Other Product\" preset_name=\"Foreign\"/>");
    // JUCE's folder listing on Linux matches the pattern without regard to case.
    const auto two = bench.writeUser ("Nested/TWO.TAPPRESET", presetText ("User Two", {}));

    auto& manager = bench.start();

    // Factory ids run 0 to 4, depth first, and user ids continue at 5.
    const auto expected = std::string ("preset_list\n") + folder (1, "factory_folder", "Factory")
                          + "    preset_data preset_name=\"Initialize\" preset_id=0\n" + entry (2, "Alpha", alpha, 1)
                          + folder (2, "factory_folder", "Sub") + entry (3, "Beta", beta, 2)
                          + folder (3, "factory_folder", "Level 2") + entry (4, "Hidden", hidden, 3)
                          + folder (4, "factory_folder", "Level 3") + entry (5, "Gamma", gamma, 4)
                          + folder (1, "user_folder", "User") + entry (2, "Foreign", foreign, 5)
                          + folder (2, "user_folder", "Nested") + entry (3, "User Two", two, 6);

    EXPECT_EQ (renderTree (manager.getPresetList()), expected);
    // The first user index is one past the last factory id.
    EXPECT_EQ (manager.getFirstUserPresetIndex(), 5);
    EXPECT_EQ (manager.getNumUserPresets(), 2);
    // Ids 0 to 6: with a user folder the sum is their number.
    EXPECT_EQ (manager.getNumUserPresets() + manager.getFirstUserPresetIndex(), 7);
}

TEST (PresetScan, NumbersAFoldersOwnPresetsBeforeItsSubFoldersAndUserPresetsAfterFactoryOnes)
{
    PresetBench bench;
    bench.writeFactory ("one.tappreset", presetText ("One", {}));
    bench.writeFactory ("two.tappreset", presetText ("Two", {}));
    bench.writeFactory ("Sub/three.tappreset", presetText ("Three", {}));
    bench.writeUser ("four.tappreset", presetText ("Four", {}));
    bench.writeUser ("five.tappreset", presetText ("Five", {}));

    auto& manager = bench.start();
    auto ids = idsByName (manager.getPresetList());

    // Files of one folder are numbered in listing order, which nothing sorts.
    EXPECT_EQ (std::min (ids["One"], ids["Two"]), 1);
    EXPECT_EQ (std::max (ids["One"], ids["Two"]), 2);
    // Sub's preset is numbered only after both of the factory folder's own presets.
    EXPECT_EQ (ids["Three"], 3);
    EXPECT_EQ (manager.getFirstUserPresetIndex(), 4);
    EXPECT_EQ (std::min (ids["Four"], ids["Five"]), 4);
    EXPECT_EQ (std::max (ids["Four"], ids["Five"]), 5);
    EXPECT_EQ (ids["Initialize"], 0);
    EXPECT_EQ (ids.size(), 6u);
}

TEST (PresetScan, OpensOnlyRegularFilesUpToTheSizeCap)
{
    PresetBench bench;
    const auto factory = bench.factoryFolder();
    ASSERT_TRUE (factory.createDirectory());

    // A FIFO would block the reader until a writer comes; if the scan opens it, the watchdog below
    // plays the writer so that the test fails instead of hanging.
    const auto fifo = factory.getChildFile ("pipe.tappreset").getFullPathName().toStdString();
    // Creates a FIFO with owner read and write permission.
    ASSERT_EQ (::mkfifo (fifo.c_str(), 0600), 0);

    const auto cap = static_cast<std::uintmax_t> (trelm::PresetManager::maxPresetFileSize);

    // Both valid presets: only their sizes differ. The larger one is sparse, so it costs no disk.
    const auto over = writeFile (factory.getChildFile ("over.tappreset"), presetText ("Over The Cap", {}));
    // Grows the file to one byte past the cap, so only the size check can keep it out.
    std::filesystem::resize_file (over.getFullPathName().toStdString(), cap + 1);

    auto atCapText = presetText ("At The Cap", {}).toStdString();
    // Pads with spaces to exactly cap bytes, so a file of exactly the cap's size must still be
    // read.
    atCapText.append (static_cast<size_t> (cap) - atCapText.size(), ' ');
    const auto atCap = factory.getChildFile ("at-cap.tappreset");
    ASSERT_TRUE (atCap.replaceWithData (atCapText.data(), atCapText.size()));
    ASSERT_EQ (static_cast<std::uintmax_t> (atCap.getSize()), cap);

    std::promise<void> scanned;
    auto done = scanned.get_future();
    bool watchdogFired = false;
    std::thread watchdog (
        [&]
        {
            // Gives the scan up to 10 seconds before acting as the FIFO's writer.
            if (done.wait_for (std::chrono::seconds (10)) == std::future_status::ready)
                return;

            watchdogFired = true;
            // A non-blocking open for writing succeeds only while a reader holds the FIFO open.
            // That releases a blocked scan; with no reader, the open just fails.
            const auto fd = ::open (fifo.c_str(), O_WRONLY | O_NONBLOCK);

            if (fd >= 0)
                ::close (fd);
        });

    auto& manager = bench.start();
    // Signals that the scan is done, so the watchdog returns without opening the FIFO.
    scanned.set_value();
    watchdog.join();

    EXPECT_FALSE (watchdogFired) << "the scan opened the FIFO";
    // Only the preset of exactly the cap's size joins Initialize; the FIFO and the larger file are
    // left out.
    EXPECT_EQ (idsByName (manager.getPresetList()),
               (std::map<juce::String, int>{ { "At The Cap", 1 }, { "Initialize", 0 } }));
}

TEST (PresetValidity, NeedsANameAndWithStrictChecksTheProductAndASupportedVersion)
{
    // Records the version it is asked about, and supports only the current one.
    struct VersionedManager final : trelm::PresetManager
    {
        using trelm::PresetManager::PresetManager;

        // Records each version it is asked about in the mutable field, since the override is
        // const.
        bool isPresetVersionSupported (const juce::String& version) const override
        {
            asked = version;
            return version == "0.2.0";
        }

        mutable juce::String asked;
    };

    struct Case
    {
        const char* xml;
        bool strict;
        // When not -1, this number is asked about instead of the file's own preset_version, as the
        // case giving 7 shows.
        int presetVersion;
        bool valid;
        const char* versionAsked;  // null: the version is not asked about
        const char* debugOutput;
    };

    // Without strict checks only a non-empty name matters. With them, the product is compared
    // case-sensitively first: a mismatch prints a FAULT line and skips the version question. A
    // missing version is asked as "0". A missing name is caught after the version is asked.
    const Case cases[] = {
        { "<P preset_name=\"A\"/>", false, -1, true, nullptr, "" },
        { "<P/>", false, -1, false, nullptr, "" },
        { "<P preset_name=\"\"/>", false, -1, false, nullptr, "" },
        { "<P product_name=\"Other\" preset_version=\"0.1.0\" preset_name=\"A\"/>", false, -1, true, nullptr, "" },
        { "<P product_name=\"Quillop\" preset_version=\"0.2.0\" preset_name=\"A\"/>", true, -1, true, "0.2.0", "" },
        { "<P product_name=\"Quillop\" preset_version=\"0.1.0\" preset_name=\"A\"/>", true, -1, false, "0.1.0", "" },
        { "<P product_name=\"Quillop\" preset_name=\"A\"/>", true, -1, false, "0", "" },
        { "<P product_name=\"Quillop\" preset_version=\"0.2.0\" preset_name=\"A\"/>", true, 7, false, "7", "" },
        { "<P product_name=\"Quillop\" preset_version=\"0.2.0\"/>", true, -1, false, "0.2.0", "" },
        { "<P product_name=\"quillop\" preset_version=\"0.2.0\" preset_name=\"A\"/>", true, -1, false, nullptr,
          "FAULT!|Product name mismatch. [quillop] should have been [Quillop]!\n" },
        { "<P product_name=\"Other Product\" preset_name=\"A\"/>", true, -1, false, nullptr,
          "FAULT!|Product name mismatch. [Other Product] should have been [Quillop]!\n" },
    };

    PresetBench bench;
    // The arguments are state, product info, file extension and an empty description registry.
    VersionedManager manager (bench.state(), bench.info, "tappreset", trelm::config::ConfigRegistry());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        manager.strictPresetValidation = c.strict;
        manager.presetVersion = c.presetVersion;
        // Resets the marker so each case's version question is seen on its own.
        manager.asked = "(not asked)";
        const auto tree = juce::ValueTree::fromXml (c.xml);
        ASSERT_TRUE (tree.isValid());

        const DebugCapture debug;
        EXPECT_EQ (manager.isPresetValid (tree), c.valid);
        EXPECT_EQ (manager.asked, c.versionAsked != nullptr ? c.versionAsked : "(not asked)");
        EXPECT_EQ (debug.text(), c.debugOutput);
    }

    // A tree that is not valid is rejected.
    EXPECT_FALSE (manager.isPresetValid (juce::ValueTree()));
}

TEST (PresetScan, StrictValidationDropsAnotherProductsPresetWithADebugLine)
{
    PresetBench bench;
    bench.writeUser ("foreign.tappreset",
                     "<Quillop preset_version=\"0.2.0\" product_name=\"Other Product\" preset_name=\"Foreign\"/>");
    auto& manager = bench.start();
    // Without strict validation, another product's preset is listed.
    ASSERT_EQ (manager.getNumUserPresets(), 1);

    manager.strictPresetValidation = true;
    const DebugCapture debug;
    // A rescan after strict checking is turned on drops the preset and prints exactly one mismatch
    // line.
    manager.updatePresetLists (juce::dontSendNotification);

    EXPECT_EQ (manager.getNumUserPresets(), 0);
    EXPECT_EQ (debug.text(), debugLine ("Product name mismatch. [Other Product] should have been [Quillop]"));
}
