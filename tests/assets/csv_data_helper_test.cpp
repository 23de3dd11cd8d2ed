/*
 * Runs the CSV helper against real inputs: files on disk, packaged resources, a scrambled archive
 * and an addressable catalog. A test usually writes its input below the fixture's folder, loads it
 * through the shared helper, then checks the returned table and the captured log. A load that
 * fails mostly shows as an empty table plus a log line, so the two are checked together; saves are
 * checked by reading the file back. The size budget and the addressable catalog are static state,
 * which the tests that use them set before they load.
 */
#include "assets/csv_data_helper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "assets/asset_manager.h"
#include "assets/asset_settings.h"
#include "assets/path_tools.h"
#include "assets_fixture.h"
#include "platform/addressables/addressables.h"

namespace {

using QXGameFramework::AssetHelper::Bytes;
using QXGameFramework::AssetHelper::PathTools;
using QXGameFrameworkHelper::AssetHelper::AssetManager;
using QXGameFrameworkHelper::AssetHelper::PlayMode;
using QXGameFrameworkHelper::CSV::CSVDataHelper;
namespace fs = std::filesystem;

// Line one holds column names, line two their types, and the data starts at line three. The quoted
// cell in row 2 contains a comma: splitting on bare commas would give that row three cells instead
// of two.
const std::string kTable = "ID,Name\nint,string\n1,héllo\n2,\"a, b\"\n";

class CSVDataHelperTest : public qxassets::AssetsTest {
  protected:
    CSVDataHelper& Helper() { return *CSVDataHelper::GetInstance(); }
    // Creates the folder on the way, and create_directories accepts one that already exists, so
    // tests can call this repeatedly inside path expressions.
    fs::path Cfg() {
        auto d = dir.path() / "cfg";
        fs::create_directories(d);
        return d;
    }
};

}  // namespace

TEST_F(CSVDataHelperTest, FileLoadsAreNamedByTheirFullPath) {
    qxtest::WriteFile(Cfg() / "items.csv", kTable);
    // Here the extension is passed in. Other tests leave it out and still reach a .csv file, so
    // that is the default.
    auto table = Helper().Load("items", Cfg().string(), false, ".csv");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Name(), (Cfg() / "items.csv").string());
    EXPECT_TRUE(table->ContainsKey("2"));
    EXPECT_EQ(table->GetDataObject("1")->GetValue("Name"), "héllo");
    // The form without a folder takes a complete path, extension included. The flag says whether
    // the bytes have to be descrambled first.
    auto byPath = Helper().Load((Cfg() / "items.csv").string(), false);
    ASSERT_TRUE(byPath);
    EXPECT_EQ(byPath->GetContent(), table->GetContent());
}

TEST_F(CSVDataHelperTest, MissingFilesAndRefusedNames) {
    EXPECT_FALSE(Helper().Load("nothing", Cfg().string(), false));
    // The message runs straight into the path with no separator, so the expected text is a plain
    // concatenation.
    EXPECT_TRUE(log.Contains("Load err" + (Cfg() / "nothing.csv").string()));
    // Names that leave the folder: absolute, or with a ".." component. The
    // files exist, so only the name keeps them from loading.
    qxtest::WriteFile(dir.path() / "items.csv", kTable);
    // Also creates the folder cfg/sub, through which "sub/../../items" climbs: from cfg it goes
    // down one level and up two, ending at items.csv beside cfg.
    qxtest::WriteFile(Cfg() / "sub" / "x.csv", kTable);
    // Has no extension because the load by folder and name appends it; with it, the path is that
    // of the file written above.
    const std::string absolute = (dir.path() / "items").string();
    for (const std::string& name :
         {std::string("../items"), std::string("sub/../../items"), std::string("..\\items"),
          std::string("sub\\..\\..\\items"), absolute}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Helper().Load(name, Cfg().string(), false));
    }
    // Five names give five lines. The merely missing "nothing" above adds none, as it is looked
    // for and not refused.
    EXPECT_EQ(log.Count("refused table name"), 5u);
    // Too few lines: the parser refuses the text, and the full-path form
    // adds nothing to the parser's own line.
    qxtest::WriteFile(Cfg() / "short.csv", "ID,Name\n1,a\n");
    // A table needs at least three lines, and this text has two.
    EXPECT_FALSE(Helper().Load((Cfg() / "short.csv").string(), false));
}

// A name is joined to the folder: sub-folders and dots inside a name are
// part of it, and a save goes where the load of the same name reads.
TEST_F(CSVDataHelperTest, NamesMayHoldSubFoldersAndDots) {
    qxtest::WriteFile(Cfg() / "sub" / "items.csv", kTable);
    qxtest::WriteFile(Cfg() / "items..v2.csv", kTable);
    qxtest::WriteFile(Cfg() / "sub" / "deeper" / "a..b.csv", kTable);
    // The names with ".." inside a longer component, such as "items..v2", must pass: what is
    // refused is a component that is exactly "..".
    for (const char* name : {"sub/items", "items..v2", "sub/deeper/a..b", "sub/./items"}) {
        SCOPED_TRACE(name);
        auto table = Helper().Load(name, Cfg().string(), false);
        ASSERT_TRUE(table);
        // The expected name is the plain join, not normalised, so "sub/./items" keeps its "./" in
        // the table's name.
        EXPECT_EQ(table->Name(), (Cfg() / (std::string(name) + ".csv")).string());
        EXPECT_EQ(table->GetDataObject("1")->GetValue("Name"), "héllo");
    }
    EXPECT_FALSE(log.Contains("refused table name"));

    auto table = Helper().Load("items..v2", Cfg().string(), false);
    ASSERT_TRUE(table);
    // The extension is appended and does not replace what follows the last dot: "saved..v3"
    // becomes "saved..v3.csv". The folder cfg/sub exists already from the files written above.
    Helper().Save(table.get(), "sub/saved..v3", Cfg().string());
    EXPECT_EQ(qxtest::ReadFile(Cfg() / "sub" / "saved..v3.csv"), table->GetContent());
    Helper().Save(table.get(), "sub/../../escaped", Cfg().string());
    EXPECT_FALSE(fs::exists(dir.path() / "escaped.csv"));
    // The log held no such line before the save, so the single one comes from "sub/../../escaped".
    // A refused save logs and returns without throwing.
    EXPECT_EQ(log.Count("refused table name"), 1u);
}

// A file past the table budget is not read: nothing, with a "Load err" line,
// by either form; at the budget it loads.
TEST_F(CSVDataHelperTest, AFilePastTheTableBudgetGivesNothing) {
    qxtest::WriteFile(Cfg() / "items.csv", kTable);
    const fs::path path = Cfg() / "items.csv";
    // With é as two UTF-8 bytes the table takes 8 + 11 + 9 + 9 = 37 bytes. A limit of 36 refuses
    // it and 37 lets it in, so the limit itself is still allowed.
    QXGameFramework::AssetHelper::AssetSettings::maxTableBytes = kTable.size() - 1;
    EXPECT_FALSE(Helper().Load("items", Cfg().string(), false));
    // Passing true for the scramble flag changes nothing here: the size is refused with the same
    // line.
    EXPECT_FALSE(Helper().Load(path.string(), true));
    EXPECT_EQ(log.Count("Load err" + path.string() + " is larger than the table limit of " +
                        std::to_string(kTable.size() - 1) + " bytes"),
              2u);
    QXGameFramework::AssetHelper::AssetSettings::maxTableBytes = kTable.size();
    auto table = Helper().Load("items", Cfg().string(), false);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetDataObject("2")->GetValue("Name"), "a, b");
}

TEST_F(CSVDataHelperTest, AByteOrderMarkReachesTheParser) {
    // Three bytes that make up the UTF-8 byte order mark, put in front of an otherwise ordinary
    // table.
    qxtest::WriteFile(Cfg() / "bom.csv", "\xEF\xBB\xBF" + kTable);
    auto table = Helper().Load("bom", Cfg().string(), false);
    ASSERT_TRUE(table);
    // The mark stays attached to the first column name, so a lookup of plain "ID" would not match
    // this key. The hex escape ends after BF because "I" is not a hex digit.
    EXPECT_EQ(table->AtrributeKeys().front(), "\xEF\xBB\xBFID");
}

TEST_F(CSVDataHelperTest, ScrambledFilesAreReadButNeverWritten) {
    Bytes bytes(kTable.begin(), kTable.end());
    PathTools::DecryptFull(bytes);  // the scramble is its own inverse
    qxtest::WriteFile(Cfg() / "secret.csv", std::string(bytes.begin(), bytes.end()));
    // Without the flag the scrambled bytes go to the parser as they are and give no table.
    EXPECT_FALSE(Helper().Load("secret", Cfg().string(), false));  // unreadable as it is
    auto table = Helper().Load("secret", Cfg().string(), true);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetDataObject("2")->GetValue("Name"), "a, b");

    // Saving over the scrambled file leaves plain text under the same name, so from then on it has
    // to be loaded with the flag false.
    Helper().Save(table.get(), "secret", Cfg().string());
    EXPECT_EQ(qxtest::ReadFile(Cfg() / "secret.csv"), table->GetContent());
}

TEST_F(CSVDataHelperTest, SaveReplacesTheOldFileWhole) {
    // Much longer than the new table, so writing over it in place without truncation would leave a
    // tail of x and fail the comparison.
    qxtest::WriteFile(Cfg() / "out.csv", std::string(5000, 'x'));
    auto table = QXGameFramework::CSV::CSVTable::CreateTable("t", kTable);
    Helper().Save(table.get(), "out", Cfg().string());
    EXPECT_EQ(qxtest::ReadFile(Cfg() / "out.csv"), table->GetContent());
    // No temporary file may stay beside the target once the save has finished.
    EXPECT_FALSE(fs::exists(Cfg() / "out.csv.tmp"));
    auto back = Helper().Load("out", Cfg().string(), false);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetContent(), table->GetContent());

    // A null table is logged and the call returns normally.
    Helper().Save(nullptr, "out", Cfg().string());
    EXPECT_TRUE(log.Contains("The table is null."));
    Helper().Save(table.get(), "../escape", Cfg().string());
    EXPECT_FALSE(fs::exists(dir.path() / "escape.csv"));
    // Save does not create the target folder. A missing one surfaces as an exception, unlike a
    // null table or a refused name, which are just logged.
    EXPECT_THROW(Helper().Save(table.get(), "x", (dir.path() / "no" / "such").string()),
                 std::exception);
}

TEST_F(CSVDataHelperTest, ResourcesAndArchivesHoldPlainTables) {
    qxtest::WriteFile(Packaged() / "Resources" / "tables" / "items.csv", kTable);
    auto fromResources = Helper().LoadFromResources("tables", "items");
    ASSERT_TRUE(fromResources);
    // Resource tables are named by folder and name without an extension, whereas file loads use
    // the full path with it.
    EXPECT_EQ(fromResources->Name(), "tables/items");
    EXPECT_FALSE(Helper().LoadFromResources("tables", "missing"));

    WriteTextArchive("cfg/main.ab", {{"items", kTable}});
    WriteManifest({qxassets::Entry("cfg/main.ab")});
    AssetManager::CurPlayMode = PlayMode::UseExistingBuild;
    bool loaded = false;
    // The archive has to be loaded before a table can be taken from it: LoadFromAssetBundle
    // returns its table directly, while this load finishes over later ticks and reports through
    // the callback.
    AssetManager::LoadAssetBundle("cfg", "main", [&](const std::string&) { loaded = true; });
    ASSERT_TRUE(TickUntil([&] { return loaded; }, 400));
    auto fromArchive = Helper().LoadFromAssetBundle("cfg", "main", "items", false);
    ASSERT_TRUE(fromArchive);
    EXPECT_EQ(fromArchive->Name(), "cfg/main/items");
    EXPECT_TRUE(fromArchive->ContainsKey("2"));
    EXPECT_FALSE(Helper().LoadFromAssetBundle("cfg", "main", "missing", false));
}

TEST_F(CSVDataHelperTest, AddressableTablesCompleteOrFaultAndReleaseTheirHandles) {
    // The catalog and its handles are static, so they are cleared first and again at the end,
    // keeping the handle count below free of other tests.
    platform::Addressables::Reset();
    // In a raw string the \n stays as two characters; the JSON parser turns it into the line break
    // that the table text needs.
    platform::Addressables::LoadCatalog(R"({"entries": [
        {"address": "tables/items.csv", "type": "text", "frames": 2,
         "text": "ID,Name\nint,string\n1,héllo\n"},
        {"address": "tables/short.csv", "type": "text", "text": "ID\n1\n"}]})");
    auto good = Helper().LoadFromAddressable("tables/items.csv");
    auto missing = Helper().LoadFromAddressable("tables/none.csv");
    auto bad = Helper().LoadFromAddressable("tables/short.csv");
    // The calls return before the work is done; the frames ticked below complete it.
    EXPECT_FALSE(good.IsCompleted());
    ASSERT_TRUE(TickUntil(
        [&] { return good.IsCompleted() && missing.IsCompleted() && bad.IsCompleted(); }, 20));
    ASSERT_FALSE(good.IsFaulted());
    EXPECT_EQ(good.Result()->Name(), "tables/items.csv");
    EXPECT_EQ(good.Result()->GetDataObject("1")->GetValue("Name"), "héllo");
    // An unknown address faults the task, while a text that is too short completes with a null
    // result. Callers have to handle both.
    EXPECT_TRUE(missing.IsFaulted());
    // A text the parser refuses completes with no table: the parser's own
    // line tells why.
    ASSERT_FALSE(bad.IsFaulted());
    EXPECT_EQ(bad.Result(), nullptr);
    EXPECT_TRUE(log.Contains("CreateTable err lines.Length < 3 tables/short.csv"));
    // Success, fault and refused text must each have given back the handle they took.
    EXPECT_EQ(platform::Addressables::LiveHandleCount(), 0);
    platform::Addressables::Reset();
}

// A line with more cells than the header ends the parse with an error: the
// load by folder and name logs it and gives nothing, the load by full path
// gives nothing without a line, the resource load logs it, and the
// addressable load faults with it, while a text too short for a table still
// completes with none.
TEST_F(CSVDataHelperTest, ALineWithMoreCellsThanTheHeaderEndsEachLoadAsItsStepSays) {
    const std::string overlong = "ID,Name\nint,string\n1,a\n2,b,c\n";
    // Line and cell numbers are fixed to fit the text above, so a change to that text needs a
    // change here.
    const auto message = [](const std::string& table) {
        return "CreateTable " + table +
               " line 4 has 3 cells, more than the header's 2; no table is created";
    };
    const fs::path path = Cfg() / "wide.csv";
    qxtest::WriteFile(path, overlong);
    EXPECT_FALSE(Helper().Load("wide", Cfg().string(), false));
    EXPECT_EQ(log.Count(message(path.string())), 1u);
    EXPECT_FALSE(Helper().Load(path.string(), false));
    // Still one line after two loads, which shows that the second load added none.
    EXPECT_EQ(log.Count(message(path.string())), 1u) << "the full-path form adds no line";

    qxtest::WriteFile(Packaged() / "Resources" / "tables" / "wide.csv", overlong);
    EXPECT_FALSE(Helper().LoadFromResources("tables", "wide"));
    EXPECT_EQ(log.Count(message("tables/wide")), 1u);

    platform::Addressables::Reset();
    platform::Addressables::LoadCatalog(R"({"entries": [
        {"address": "tables/wide.csv", "type": "text", "text": "ID,Name\nint,string\n1,a\n2,b,c\n"},
        {"address": "tables/short.csv", "type": "text", "text": "ID\n1\n"}]})");
    auto wide = Helper().LoadFromAddressable("tables/wide.csv");
    auto shortText = Helper().LoadFromAddressable("tables/short.csv");
    ASSERT_TRUE(TickUntil([&] { return wide.IsCompleted() && shortText.IsCompleted(); }, 20));
    ASSERT_TRUE(wide.IsFaulted());
    try {
        // Unpacks the stored exception to read its text. An exception of another type would escape
        // the catch and fail the test.
        std::rethrow_exception(wide.Exception());
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(error.what(), message("tables/wide.csv"));
    }
    // One task's fault leaves the other alone: the short text completes normally, with no table.
    ASSERT_FALSE(shortText.IsFaulted());
    EXPECT_EQ(shortText.Result(), nullptr);
    EXPECT_EQ(platform::Addressables::LiveHandleCount(), 0);
    platform::Addressables::Reset();
}
