// The configuration chain of ResDownloadManager against a local server:
// group table with the storage service's MD5 header, the player's group,
// total table and the queue of sub-tables; versions accepted and refused;
// unreadable tables keeping the cached ones; rows that name paths outside
// the storage folder; a refused submission ending the queue.

#include <gtest/gtest.h>

#include "core/csv_table.h"
#include "res_update_fixture.h"

namespace {

using namespace restest;
using Fault = qxtest::HttpTestServer::Fault;

class ResConfigChainTest : public ResUpdateTest {
  protected:
    // Serves a group table (with the MD5 header), a total table for group B
    // and the given sub-tables.
    void ServeChain(int groupVersion, const std::string& groupValue, int totalVersion,
                    const std::vector<std::pair<std::string, int>>& subs) {
        std::vector<SubRow> rows;
        int key = 1;
        for (const auto& [name, version] : subs) {
            const std::string path = "/tables/" + name + ".csv";
            const std::string bytes = Serve(path, SubTable(version));
            rows.push_back({std::to_string(key++), name, version, server_.Url(path),
                            "LocalResConfig", "", nettest::Md5Hex(bytes), ""});
        }
        const std::string total =
            Serve("/prod/config/android/B/TotalConfig.csv", TotalCsv(totalVersion, rows));
        // The group row names the development folder; the chain asks the release one.
        const std::string group =
            GroupCsv(groupVersion, groupValue,
                     {{"A", server_.Url("/prod/config_dev/android/A/TotalConfig.csv"), ""},
                      {"B", server_.Url("/prod/config_dev/android/B/TotalConfig.csv"),
                       nettest::Md5Hex(total)}});
        const std::string bytes =
            Serve("/prod/config/android/ResDownloadManager/GroupConfig.csv", group);
        Fault md5;
        md5.extra_headers = {{"x-amz-meta-qxmd5", nettest::Md5Hex(bytes)}};
        server_.SetFault("/prod/config/android/ResDownloadManager/GroupConfig.csv", md5);
    }
    static std::string SubTable(int version) {
        return ResourceCsv(version, "http://127.0.0.1:1/FileRoot/",
                           {{"1", "hero", 1, "hero.bin", "res", "hero.bin", ""}});
    }
    void LoadCaches() {
        manager_->ReadLocalBackupsConfig("GroupConfigBackups");
        manager_->ReadLocalResConfig("LocalResConfig");
    }
    int Version(const std::string& table, const std::string& row, const std::string& column) {
        auto it = manager_->ResCsvTable.find(table);
        if (it == manager_->ResCsvTable.end() || !it->second) return -1;
        return std::stoi(it->second->GetDataObject(row)->GetValue(column));
    }
};

TEST_F(ResConfigChainTest, TheChainFetchesEveryTableAndOpensTheAssetDownloads) {
    ServeChain(1, "A^0#B^5", 1, {{"Items", 2}, {"Shop", 3}});
    EXPECT_EQ(manager_->GroupConfigUrl, GroupUrl());
    LoadCaches();
    manager_->StartDownloadGroupConfig();
    ASSERT_TRUE(TickUntil([&] { return over_ > 0; }));
    EXPECT_EQ(PlayerGroup(), "B");
    EXPECT_TRUE(ResDownloadManager::CanDownloadAsset);
    EXPECT_EQ((std::vector<std::string>{"group ok GroupConfig", "total ok TotalConfig",
                                        "child ok Items", "child ok Shop"}),
              events_);
    EXPECT_EQ(Version("Items", "Version", "Version"), 2);
    EXPECT_EQ(Version("Shop", "Version", "Version"), 3);
    EXPECT_TRUE(fs::exists(Internal() / "GroupConfigBackups" / "GroupConfig.csv"));
    EXPECT_TRUE(fs::exists(Internal() / "GroupConfigBackups" / "TotalConfig.csv"));
    EXPECT_TRUE(fs::exists(Internal() / "LocalResConfig" / "Shop.csv"));
    EXPECT_EQ(server_.RequestsFor("/prod/config/android/B/TotalConfig.csv").size(), 1u);
    for (const char* line :
         {"GroupConfig 下载完成", "SetPlayerResGroup B", "TotalConfig  下载完成",
          "configQueue 队列下载，count：2", "分表更新 Items", "所有下载配置分表 下载完成"}) {
        EXPECT_TRUE(logs_.Contains(line)) << line;
    }

    // A second start in a new player finds every cached table current:
    // nothing is queued and the asset downloads open at once.
    events_.clear();
    over_ = 0;
    ResDownloadManager::CanDownloadAsset = false;
    manager_->ResCsvTable.clear();
    LoadCaches();
    manager_->StartDownloadGroupConfig();
    ASSERT_TRUE(TickUntilSeen("total ok TotalConfig"));
    EXPECT_EQ(over_, 1);
    EXPECT_EQ(server_.RequestsFor("/tables/Items.csv").size(), 1u);
}

// A second start while the chain runs does nothing; once it has ended, a
// new start fetches the group table again.
TEST_F(ResConfigChainTest, ASecondStartWaitsForTheChainToEnd) {
    ServeChain(1, "A^0#B^5", 1, {{"Items", 1}});
    const std::string path = "/prod/config/android/ResDownloadManager/GroupConfig.csv";
    manager_->StartDownloadGroupConfig();
    manager_->StartDownloadGroupConfig();
    EXPECT_TRUE(logs_.Contains("GroupConfig is downloading already"));
    ASSERT_TRUE(TickUntil([&] { return over_ > 0; }));
    auto gets = [&] {
        size_t n = 0;
        for (const auto& r : server_.RequestsFor(path)) n += r.method == "GET" ? 1 : 0;
        return n;
    };
    EXPECT_EQ(gets(), 1u);
    manager_->StartDownloadGroupConfig();
    ASSERT_TRUE(TickUntil([&] { return over_ > 1; }));
    EXPECT_EQ(gets(), 2u);
}

TEST_F(ResConfigChainTest, AWrongMd5HeaderFailsTheGroupStep) {
    ServeChain(1, "A^0#B^5", 1, {{"Items", 1}});
    Fault md5;
    md5.extra_headers = {{"x-amz-meta-qxmd5", std::string(32, '0')}};
    server_.SetFault("/prod/config/android/ResDownloadManager/GroupConfig.csv", md5);
    manager_->StartDownloadGroupConfig();
    ASSERT_TRUE(TickUntilSeen("group error GroupConfig"));
    EXPECT_NE(errors_.back().find("CheckMd5 false"), std::string::npos) << errors_.back();
    EXPECT_FALSE(fs::exists(Internal() / "GroupConfigBackups" / "GroupConfig.csv"));
}

// Group weights with an injected random source: every draw it could make.
TEST_F(ResConfigChainTest, TheGroupIsDrawnByWeight) {
    const struct {
        const char* value;
        long long draw;
        const char* group;
        long long sum;  // what the draw is asked for; 0: no draw
    } cases[] = {
        {"A^0#B^5", 0, "B", 5},     {"A^0#B^5", 4, "B", 5}, {"A^0#B^0", 0, "A", 0},
        {"A^1#B^1", 0, "A", 2},     {"A^1#B^1", 1, "B", 2}, {"A^-4#B^2", 0, "B", 2},
        {"A^x#B^3#C^1", 3, "C", 4}, {"A#B^2", 1, "B", 2},
    };
    for (const auto& c : cases) {
        long long asked = 0;
        manager_->SetRandomSource([&](long long n) {
            asked = n;
            return c.draw;
        });
        manager_->SetPlayerResGroup(c.value);
        EXPECT_EQ(PlayerGroup(), c.group) << c.value << " draw " << c.draw;
        EXPECT_EQ(asked, c.sum) << c.value;
    }
}

TEST_F(ResConfigChainTest, AStoredGroupStaysOnlyWhenItIsAGroupByItsExactName) {
    ServeChain(1, "A^1#BB^0#B^1", 1, {{"Items", 1}});
    UserFileData::GetInstance()->SetStringForKeyExtra("PlayerResGroup", "B");
    int draws = 0;
    manager_->SetRandomSource([&](long long) {
        ++draws;
        return 0LL;
    });
    manager_->StartDownloadGroupConfig();
    ASSERT_TRUE(TickUntilSeen("total ok TotalConfig"));
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(PlayerGroup(), "B");

    // "B" is only a part of "BB" here: the player is drawn again.
    TearDown();
    SetUp();
    ServeChain(2, "A^1#BB^1", 1, {{"Items", 1}});
    UserFileData::GetInstance()->SetStringForKeyExtra("PlayerResGroup", "B");
    manager_->SetRandomSource([](long long) { return 0LL; });
    manager_->StartDownloadGroupConfig();
    ASSERT_TRUE(TickUntilSeen("group ok GroupConfig"));
    EXPECT_EQ(PlayerGroup(), "A");
}

TEST_F(ResConfigChainTest, APlayerGroupWithoutARowFailsTheGroupStep) {
    ServeChain(1, "A^0#C^1", 1, {{"Items", 1}});
    manager_->StartDownloadGroupConfig();
    ASSERT_TRUE(TickUntilSeen("group error GroupConfig"));
    EXPECT_NE(errors_.back().find("player's group C"), std::string::npos) << errors_.back();
    EXPECT_FALSE(Saw("group ok GroupConfig"));
}

// Versions of the two top tables: newer replaces the backup, equal or older
// keeps it and the chain goes on.
TEST_F(ResConfigChainTest, OnlyNewerTopTablesReplaceTheBackups) {
    const struct {
        int cachedGroup, servedGroup, cachedTotal, servedTotal;
        bool groupSaved, totalSaved;
    } cases[] = {{1, 2, 1, 2, true, true}, {2, 2, 3, 3, false, false}, {3, 2, 4, 1, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cachedGroup) + "/" + std::to_string(c.servedGroup));
        TearDown();
        SetUp();
        manager_->ResCsvTable.clear();
        fs::remove_all(Internal() / "GroupConfigBackups");
        ServeChain(c.servedGroup, "A^0#B^1", c.servedTotal, {{"Items", 1}});
        Cache("GroupConfigBackups", "GroupConfig",
              GroupCsv(c.cachedGroup, "A^0#B^1",
                       {{"B", server_.Url("/prod/config_dev/android/B/TotalConfig.csv"), ""}}));
        Cache("GroupConfigBackups", "TotalConfig", TotalCsv(c.cachedTotal, {}));
        LoadCaches();
        manager_->StartDownloadGroupConfig();
        ASSERT_TRUE(TickUntilSeen("total ok TotalConfig"));
        EXPECT_EQ(Version("GroupConfig", "RemoteVersion", "Value"),
                  c.groupSaved ? c.servedGroup : c.cachedGroup);
        EXPECT_EQ(Version("TotalConfig", "Version", "Version"),
                  c.totalSaved ? c.servedTotal : c.cachedTotal);
        auto onDisk = ResDownloadManager::LoadCSV("TotalConfig",
                                                  (Internal() / "GroupConfigBackups").string());
        ASSERT_TRUE(onDisk);
        EXPECT_EQ(onDisk->GetDataObject("Version")->GetValue("Version"),
                  std::to_string(c.totalSaved ? c.servedTotal : c.cachedTotal));
        EXPECT_TRUE(logs_.Contains("GroupConfig版本 newVersion:" + std::to_string(c.servedGroup) +
                                   " oldVersion:" + std::to_string(c.cachedGroup)));
    }
}

TEST_F(ResConfigChainTest, AnUnreadableDownloadKeepsTheCachedTable) {
    const std::string cached = GroupCsv(1, "A^0#B^1", {{"B", server_.Url("/nowhere"), ""}});
    Cache("GroupConfigBackups", "GroupConfig", cached);
    const std::string backup =
        qxtest::ReadFile(Internal() / "GroupConfigBackups" / "GroupConfig.csv");
    LoadCaches();
    // Not enciphered with the system's key: the download cannot be read.
    server_.AddFile("/prod/config/android/ResDownloadManager/GroupConfig.csv",
                    std::string(64, 'x'));
    manager_->StartDownloadGroupConfig();
    ASSERT_TRUE(TickUntilSeen("group error GroupConfig"));
    EXPECT_NE(errors_.back().find("GroupConfig cannot be read"), std::string::npos);
    EXPECT_EQ(qxtest::ReadFile(Internal() / "GroupConfigBackups" / "GroupConfig.csv"), backup);
    EXPECT_EQ(Version("GroupConfig", "RemoteVersion", "Value"), 1);
    EXPECT_TRUE(server_.RequestsFor("/nowhere").empty());

    // The same for the total table.
    events_.clear();
    ServeChain(2, "A^0#B^1", 1, {});
    Cache("GroupConfigBackups", "TotalConfig", TotalCsv(5, {}));
    manager_->ResCsvTable.clear();
    LoadCaches();
    server_.AddFile("/prod/config/android/B/TotalConfig.csv", Encipher("only one line"));
    Serve("/prod/config/android/ResDownloadManager/GroupConfig.csv",
          GroupCsv(3, "A^0#B^1",
                   {{"B", server_.Url("/prod/config_dev/android/B/TotalConfig.csv"), ""}}));
    server_.ClearFault("/prod/config/android/ResDownloadManager/GroupConfig.csv");
    manager_->StartDownloadGroupConfig();
    ASSERT_TRUE(TickUntilSeen("total error TotalConfig"));
    EXPECT_EQ(Version("TotalConfig", "Version", "Version"), 5);
    EXPECT_EQ(
        ResDownloadManager::LoadCSV("TotalConfig", (Internal() / "GroupConfigBackups").string())
            ->GetDataObject("Version")
            ->GetValue("Version"),
        "5");
}

}  // namespace

namespace {

using namespace restest;

class ResConfigRowsTest : public ResUpdateTest {
  protected:
    // Serves a group table without MD5s that points group B at `total`.
    void ServeTop(const std::string& total) {
        Serve("/prod/config/android/B/TotalConfig.csv", total);
        Serve(
            "/prod/config/android/ResDownloadManager/GroupConfig.csv",
            GroupCsv(1, "B^1", {{"B", server_.Url("/prod/config/android/B/TotalConfig.csv"), ""}}));
    }
    std::string Table(const std::string& path, int version) {
        return Serve(path, ResourceCsv(version, "http://127.0.0.1:1/FileRoot/", {}));
    }
};

TEST_F(ResConfigRowsTest, RowsNamingPathsOutsideTheStorageFolderAreSkipped) {
    Table("/t/Good.csv", 1);
    Table("/t/Evil.csv", 1);
    const std::string evil = server_.Url("/t/Evil.csv");
    ServeTop(TotalCsv(1, {
                             {"1", "Good", 1, server_.Url("/t/Good.csv")},
                             {"2", "Up", 1, evil, "../outside"},
                             {"3", "Deep", 1, evil, "LocalResConfig/../../x"},
                             {"4", "File", 1, evil, "LocalResConfig", "../Evil.csv"},
                             {"5", "../Name", 1, evil},
                             {"6", "Abs", 1, evil, "/tmp"},
                             {"7", "Unzip", 1, evil, "LocalResConfig", "", "", "../../unzip"},
                             {"8", "Local", 1, "file:///etc/passwd"},
                             {"9", "Root", 1, evil, "."},
                         }));
    manager_->StartDownloadGroupConfig();
    ASSERT_TRUE(TickUntil([&] { return over_ > 0; }));
    EXPECT_TRUE(ResDownloadManager::CanDownloadAsset);
    EXPECT_TRUE(server_.RequestsFor("/t/Evil.csv").empty());
    EXPECT_EQ(server_.RequestsFor("/t/Good.csv").size(), 1u);
    EXPECT_FALSE(fs::exists(dir_.path() / "outside"));
    EXPECT_FALSE(fs::exists(dir_.path() / "x"));
    for (const char* key : {"2", "3", "4", "5", "6", "7", "8", "9"}) {
        EXPECT_TRUE(logs_.Contains(std::string("ResDownloadManager row ") + key + " skipped"))
            << key;
    }
}

// Two rows that write one file: the second job is refused by the download
// manager, which ends the queue with the child error callback instead of
// leaving it downloading for ever.
TEST_F(ResConfigRowsTest, ARefusedSubmissionEndsTheQueue) {
    Table("/t/One.csv", 1);
    ServeTop(TotalCsv(1, {{"1", "One", 1, server_.Url("/t/One.csv"), "LocalResConfig", "One.csv"},
                          {"2", "Two", 1, server_.Url("/t/One.csv"), "LocalResConfig", "One.csv"},
                          {"3", "Three", 1, server_.Url("/t/One.csv")}}));
    manager_->StartDownloadGroupConfig();
    ASSERT_TRUE(TickUntilSeen("child error Two"));
    EXPECT_TRUE(Saw("child ok One"));
    EXPECT_FALSE(manager_->configIsDownloading);
    EXPECT_TRUE(manager_->configQueue.empty());
    EXPECT_FALSE(ResDownloadManager::CanDownloadAsset);
}

TEST_F(ResConfigRowsTest, ASubTableThatCannotBeReadKeepsTheOldOneAndIsReported) {
    Cache("LocalResConfig", "Items", ResourceCsv(1, "http://127.0.0.1:1/FileRoot/", {}));
    manager_->ReadLocalResConfig("LocalResConfig");
    server_.AddFile("/t/Items.csv", "not a table");
    ServeTop(TotalCsv(1, {{"1", "Items", 2, server_.Url("/t/Items.csv")}}));
    manager_->StartDownloadGroupConfig();
    ASSERT_TRUE(TickUntilSeen("child error Items"));
    EXPECT_FALSE(Saw("child ok Items"));
    EXPECT_EQ(manager_->ResCsvTable["Items"]->GetDataObject("Version")->GetValue("Version"), "1");
    EXPECT_FALSE(ResDownloadManager::CanDownloadAsset);
}

TEST_F(ResConfigRowsTest, SavingWithoutADownloadKeepsTheBackup) {
    const fs::path backup = Internal() / "GroupConfigBackups" / "TotalConfig.csv";
    Cache("GroupConfigBackups", "TotalConfig", TotalCsv(4, {}));
    const std::string before = qxtest::ReadFile(backup);
    manager_->SaveBigVersionConfig("RemoteTempDir", "GroupConfigBackups", "TotalConfig");
    EXPECT_EQ(qxtest::ReadFile(backup), before);
    EXPECT_TRUE(logs_.Contains("SaveBigVersionConfig TotalConfig"));

    // A waiting download replaces it in one step and is loaded.
    const fs::path temp = Internal() / "RemoteTempDir" / "TotalConfig.csv";
    qxtest::WriteFile(temp, Encipher(TotalCsv(5, {})));
    manager_->SaveBigVersionConfig("RemoteTempDir", "GroupConfigBackups", "TotalConfig");
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_NE(qxtest::ReadFile(backup), before);
    EXPECT_EQ(manager_->ResCsvTable["TotalConfig"]->GetDataObject("Version")->GetValue("Version"),
              "5");
}

TEST_F(ResConfigRowsTest, TheGroupAddressIsAppendedToTheBaseAddress) {
    auto settings = ResDownloadManager::Settings();
    // Words of the base address are not rewritten.
    settings.cdnBaseUrl = "https://dev.example.com/Platform/config_dev/";
    ResDownloadManager::SetSettings(settings);
    ResDownloadManager::DestroyInstance();
    player_.Tick(0.1f);
    auto* fresh = ResDownloadManager::GetInstance();
    EXPECT_EQ(fresh->GroupConfigUrl,
              "https://dev.example.com/Platform/config_dev/prod/config/android/"
              "ResDownloadManager/GroupConfig.csv");
    EXPECT_TRUE(fs::is_directory(Internal() / "GroupConfigBackups"));
    EXPECT_TRUE(fs::is_directory(Internal() / "LocalResConfig"));
}

}  // namespace
