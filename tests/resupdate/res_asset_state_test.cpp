// Resource states and downloads of ResDownloadManager: the state table over
// (record, version, files present), requests answered at once, forced and
// waiting files, resumed and restarted transfers from a local server, and
// taking waiting files into use.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "res_update_fixture.h"

namespace {

using namespace restest;
using QXGameFrameworkHelper::Download::AssetState;

class ResAssetTest : public ResUpdateTest {
  protected:
    void SetUp() override {
        ResUpdateTest::SetUp();
        content_ = qxtest::HttpTestServer::MakeContent(70000, 5);
        server_.AddFile("/res/hero.bin", content_);
        const std::string csv = ResourceCsv(
            1, server_.Url("/FileRoot/"),
            {{"101", "hero", 3, "hero.bin", "res", "hero.bin", nettest::Md5Hex(content_)},
             {"102", "map", 0, "map.bin", "res", "map.bin", ""}});
        manager_->ResCsvTable["Heroes"] = CSVTable::CreateTable("Heroes", csv);
        manager_->CreateTwinDir("Heroes");
        ResDownloadManager::CanDownloadAsset = true;
    }
    using CSVTable = QXGameFramework::CSV::CSVTable;

    fs::path Use(const std::string& file = "hero.bin") { return Internal() / "Use_Heroes" / file; }
    fs::path Waiting(const std::string& file = "hero.bin") {
        return Internal() / "Update_Heroes" / file;
    }
    void SetRecord(const std::string& value) { Extra().SetStringForKeyExtra("Heroes_hero", value); }
    std::string Record() { return Extra().GetStringForKeyExtra("Heroes_hero"); }
    UserFileData& Extra() { return *UserFileData::GetInstance(); }

    // A request whose callbacks note what happened.
    void Request(bool force, const std::string& table = "Heroes", const std::string& res = "hero") {
        manager_->DownloadAsset(
            table, res,
            [this](const DownloadUnitPtr& u, const std::string& msg) {
                events_.push_back("error " + u->name);
                errors_.push_back(msg);
            },
            [this](const DownloadUnitPtr&, long long, long long) { ++progress_; },
            [this](const DownloadUnitPtr& u) { events_.push_back("complete " + u->name); }, force);
    }

    std::string content_;
    int progress_ = 0;
};

TEST_F(ResAssetTest, TheStateFollowsTheRecordTheVersionAndTheFiles) {
    const struct {
        std::optional<std::string> record;
        bool inUse, waiting;
        std::optional<AssetState> state;  // none: no entry
    } cases[] = {
        {std::nullopt, true, true, AssetState::None},
        {"none_3", true, true, AssetState::None},
        {"downloading_3", true, false, AssetState::NeedUpdate},
        {"downloading_3", false, true, AssetState::None},
        {"update_3", false, true, AssetState::CanUseInUpdate},
        {"update_3", true, false, AssetState::NeedUpdate},
        {"update_2", false, true, AssetState::None},
        {"update_x", true, true, AssetState::NeedUpdate},
        {"use_3", true, false, AssetState::CanUse},
        {"use_3", false, true, AssetState::None},
        {"use_2", true, false, AssetState::NeedUpdate},
        {"use_4", false, false, AssetState::None},
        {"gone_3", true, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.value_or("(no record)") + (c.inUse ? " use" : "") +
                     (c.waiting ? " waiting" : ""));
        if (c.record)
            SetRecord(*c.record);
        else
            Extra().RemoveValuesWithTypesExtra({"Heroes_hero"}, {"string"});
        fs::remove(Use());
        fs::remove(Waiting());
        if (c.inUse) qxtest::WriteFile(Use(), "u");
        if (c.waiting) qxtest::WriteFile(Waiting(), "p");
        auto states = manager_->GetAssetState("Heroes");
        ASSERT_TRUE(states);
        EXPECT_EQ(states->count("map"), 1u);
        if (c.state) {
            ASSERT_EQ(states->count("hero"), 1u);
            EXPECT_EQ(states->at("hero"), *c.state);
        } else {
            EXPECT_EQ(states->count("hero"), 0u);
        }
    }
}

TEST_F(ResAssetTest, NoStatesBeforeTheTablesAreCurrentOrForAMalformedRecord) {
    EXPECT_FALSE(manager_->GetAssetState("Unknown"));
    SetRecord("broken");
    EXPECT_FALSE(manager_->GetAssetState("Heroes"));
    EXPECT_TRUE(logs_.Contains("this config is not res config or other error! "));
    SetRecord("use_3");
    ResDownloadManager::CanDownloadAsset = false;
    EXPECT_FALSE(manager_->GetAssetState("Heroes"));
}

TEST_F(ResAssetTest, ACurrentFileInUseCompletesAtOnceWithoutATransfer) {
    SetRecord("use_3");
    qxtest::WriteFile(Use(), "in use");
    Request(false);
    EXPECT_EQ(events_, (std::vector<std::string>{"complete hero"}));
    EXPECT_TRUE(manager_->assetQueue.empty());
    EXPECT_TRUE(manager_->assetCallbackDic.empty());
    for (int i = 0; i < 5; ++i) player_.Tick(0.1f);
    EXPECT_TRUE(server_.RequestsFor("/res/hero.bin").empty());
}

TEST_F(ResAssetTest, AWaitingFileReplacesTheFileInUseOnlyWhenForced) {
    SetRecord("update_3");
    qxtest::WriteFile(Use(), "old");
    qxtest::WriteFile(Waiting(), "new");
    Request(false);
    EXPECT_EQ(events_, (std::vector<std::string>{"complete hero"}));
    EXPECT_EQ(qxtest::ReadFile(Use()), "old");
    EXPECT_EQ(Record(), "update_3");
    Request(true);
    EXPECT_EQ(qxtest::ReadFile(Use()), "new");
    EXPECT_FALSE(fs::exists(Waiting()));
    EXPECT_EQ(Record(), "use_3");
    EXPECT_TRUE(server_.RequestsFor("/res/hero.bin").empty());
}

TEST_F(ResAssetTest, AnOlderPartialDownloadIsDeletedBeforeTheTransfer) {
    SetRecord("downloading_2");
    qxtest::WriteFile(Waiting(), "stale");
    qxtest::WriteFile(Waiting().string() + ".temp", content_.substr(0, 1000));
    Request(false);
    EXPECT_FALSE(fs::exists(Waiting()));
    EXPECT_FALSE(fs::exists(Waiting().string() + ".temp"));
    ASSERT_TRUE(TickUntilSeen("complete hero"));
    EXPECT_EQ(qxtest::ReadFile(Use()), content_);
    EXPECT_EQ(Record(), "use_3");
    EXPECT_EQ(manager_->AssetUrlDic["hero.bin"], Use().string());
    EXPECT_GT(progress_, 0);
    auto gets = server_.RequestsFor("/res/hero.bin");
    ASSERT_FALSE(gets.empty());
    EXPECT_EQ(gets.back().Header("Range").value_or(""), "bytes=0-");
}

TEST_F(ResAssetTest, ADownloadWaitsBesideAnOlderFileUntilItIsTakenIntoUse) {
    qxtest::WriteFile(Use(), "old");
    Request(false);
    EXPECT_EQ(manager_->assetQueue.size(), 1u);
    player_.Tick(0.1f);
    EXPECT_EQ(Record(), "downloading_3");
    ASSERT_TRUE(TickUntilSeen("complete hero"));
    EXPECT_EQ(qxtest::ReadFile(Use()), "old");
    EXPECT_EQ(qxtest::ReadFile(Waiting()), content_);
    EXPECT_EQ(Record(), "update_3");
    EXPECT_EQ(manager_->GetAssetState("Heroes")->at("hero"), AssetState::CanUseInUpdate);

    qxtest::WriteFile(Waiting("left.temp"), "partial");
    manager_->ReplaceUseAsset("Heroes");
    EXPECT_EQ(qxtest::ReadFile(Use()), content_);
    EXPECT_TRUE(fs::exists(Waiting("left.temp")));
    EXPECT_EQ(Record(), "use_3");
    EXPECT_EQ(manager_->GetAssetState("Heroes")->at("hero"), AssetState::CanUse);

    qxtest::WriteFile(Use("other.bin.temp"), "partial");
    auto urls = manager_->GetLocalAssetUrl("Heroes", true);
    EXPECT_EQ(urls, (std::map<std::string, std::string>{{"hero.bin", Use().string()}}));
    EXPECT_TRUE(manager_->GetLocalAssetUrl("Nothing", true).empty());
}

TEST_F(ResAssetTest, BadNamesAreReportedThroughTheErrorCallback) {
    const struct {
        const char* table;
        const char* res;
    } cases[] = {{"", "hero"}, {"Heroes", ""}, {"Unknown", "hero"}, {"Heroes", "nobody"}};
    for (const auto& c : cases) {
        events_.clear();
        Request(false, c.table, c.res);
        EXPECT_EQ(events_, (std::vector<std::string>{"error input correct name and config name"}))
            << c.table << "/" << c.res;
        EXPECT_EQ(errors_.back(), "please input correct name and config name");
    }
    EXPECT_TRUE(manager_->assetCallbackDic.empty());
}

TEST_F(ResAssetTest, ResourceRowsNamingOtherFoldersAreRefused) {
    const std::string csv = ResourceCsv(1, server_.Url("/FileRoot/"),
                                        {{"1", "up", 1, "hero.bin", "res", "../hero.bin", ""},
                                         {"2", "local", 1, "hero.bin", "res", "a.bin", ""},
                                         {"x", "key", 1, "hero.bin", "res", "b.bin", ""}});
    manager_->ResCsvTable["Bad"] = CSVTable::CreateTable("Bad", csv);
    // The address "file" scheme comes from the base address.
    manager_->ResCsvTable["Local"] = CSVTable::CreateTable(
        "Local", ResourceCsv(1, "file:///FileRoot/", {{"1", "hero", 1, "x", "etc", "c.bin", ""}}));
    for (auto [table, res] : {std::pair{"Bad", "up"}, {"Bad", "key"}, {"Local", "hero"}}) {
        events_.clear();
        Request(false, table, res);
        EXPECT_EQ(events_, (std::vector<std::string>{"error input correct name and config name"}))
            << table << "/" << res;
    }
    EXPECT_EQ(manager_->GetAssetState("Bad")->count("up"), 0u);
    EXPECT_TRUE(manager_->assetQueue.empty());
}

// A download that cannot be moved into use (the use folder is a file, or a
// non-empty folder stands where the file goes) ends the request with the
// error callback; the record and the downloaded file stay, so a later request
// takes it into use once the way is clear.
TEST_F(ResAssetTest, AFailedMoveIntoUseIsAnErrorAndStaysRetryable) {
    const struct {
        const char* what;
        bool force;
        bool blockFolder;  // else a non-empty folder in place of the file
    } cases[] = {{"use folder is a file", false, true}, {"forced over a folder", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        events_.clear();
        manager_->AssetUrlDic.clear();
        Extra().RemoveValuesWithTypesExtra({"Heroes_hero"}, {"string"});
        fs::remove_all(Internal() / "Use_Heroes");
        fs::remove_all(Internal() / "Update_Heroes");
        manager_->CreateTwinDir("Heroes");
        if (c.blockFolder) {
            fs::remove_all(Internal() / "Use_Heroes");
            qxtest::WriteFile(Internal() / "Use_Heroes", "not a folder");
        } else {
            qxtest::WriteFile(Use() / "keep.txt", "in the way");
        }
        Request(c.force);
        ASSERT_TRUE(TickUntil([&] { return !events_.empty(); }));
        EXPECT_EQ(events_, (std::vector<std::string>{"error hero"}));
        EXPECT_EQ(Record(), "downloading_3");
        EXPECT_EQ(qxtest::ReadFile(Waiting()), content_);
        EXPECT_EQ(manager_->assetCallbackDic.count({"Heroes", "hero"}), 1u);
        EXPECT_EQ(manager_->AssetUrlDic.count("hero.bin"), 0u);

        fs::remove_all(c.blockFolder ? Internal() / "Use_Heroes" : Use());
        manager_->CreateTwinDir("Heroes");
        events_.clear();
        Request(c.force);
        ASSERT_TRUE(TickUntilSeen("complete hero"));
        EXPECT_EQ(qxtest::ReadFile(Use()), content_);
        EXPECT_EQ(Record(), "use_3");
        EXPECT_TRUE(manager_->assetCallbackDic.empty());
    }
}

// A waiting file that cannot replace the one in use is no completed request.
TEST_F(ResAssetTest, AWaitingFileThatCannotBeTakenIntoUseIsAnError) {
    SetRecord("update_3");
    qxtest::WriteFile(Waiting(), "new");
    qxtest::WriteFile(Use() / "keep.txt", "in the way");
    Request(true);
    EXPECT_EQ(events_, (std::vector<std::string>{"error hero"}));
    EXPECT_EQ(Record(), "update_3");
    EXPECT_EQ(qxtest::ReadFile(Waiting()), "new");

    fs::remove_all(Use());
    events_.clear();
    Request(true);
    EXPECT_EQ(events_, (std::vector<std::string>{"complete hero"}));
    EXPECT_EQ(qxtest::ReadFile(Use()), "new");
    EXPECT_EQ(Record(), "use_3");
    EXPECT_TRUE(server_.RequestsFor("/res/hero.bin").empty());
}

TEST_F(ResAssetTest, LocalAssetUrlsAreListedForAnyFolderBelowTheRoot) {
    const fs::path heroes = Internal() / "Unzip" / "Heroes";
    qxtest::WriteFile(heroes / "a.png", "a");
    qxtest::WriteFile(heroes / "b.png.temp", "partial");
    qxtest::WriteFile(heroes / "deeper" / "c.png", "c");
    qxtest::WriteFile(Use("sub") / "s.png", "s");
    qxtest::WriteFile(dir_.path() / "outside" / "o.png", "o");

    EXPECT_EQ(manager_->GetLocalAssetUrl("Unzip/Heroes", false),
              (std::map<std::string, std::string>{{"a.png", (heroes / "a.png").string()}}));
    EXPECT_EQ(manager_->AssetUrlDic["a.png"], (heroes / "a.png").string());
    EXPECT_EQ(manager_->GetLocalAssetUrl("Heroes/sub", true),
              (std::map<std::string, std::string>{{"s.png", (Use("sub") / "s.png").string()}}));

    for (const std::string& refused :
         {std::string("../outside"), std::string("Unzip/../../outside"),
          std::string("Unzip/../Unzip/Heroes"), std::string("Unzip/Heroes/.."), heroes.string(),
          (dir_.path() / "outside").string(), std::string("/"), std::string("")}) {
        EXPECT_TRUE(manager_->GetLocalAssetUrl(refused, false).empty()) << refused;
        EXPECT_TRUE(manager_->GetLocalAssetUrl(refused, true).empty()) << refused;
    }
    EXPECT_EQ(manager_->AssetUrlDic.count("o.png"), 0u);
}

// Two tables with a resource of the same name: each request is its own.
TEST_F(ResAssetTest, PendingRequestsAreKeptPerTableAndResource) {
    const std::string csv =
        ResourceCsv(1, server_.Url("/FileRoot/"),
                    {{"201", "hero", 1, "hero.bin", "res", "hero.bin", nettest::Md5Hex(content_)}});
    manager_->ResCsvTable["Villains"] = CSVTable::CreateTable("Villains", csv);
    manager_->CreateTwinDir("Villains");
    Request(false, "Heroes", "hero");
    Request(false, "Villains", "hero");
    ASSERT_TRUE(TickUntil(
        [&] { return std::count(events_.begin(), events_.end(), "complete hero") == 2; }));
    EXPECT_EQ(qxtest::ReadFile(Internal() / "Use_Villains" / "hero.bin"), content_);
    EXPECT_EQ(Extra().GetStringForKeyExtra("Villains_hero"), "use_1");
    EXPECT_EQ(Record(), "use_3");
}

}  // namespace
