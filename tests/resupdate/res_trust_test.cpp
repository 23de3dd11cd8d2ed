// What ResDownloadManager trusts: the addresses it fetches tables and
// resources from (HTTPS, plain HTTP only on loopback or when allowed), the
// storage folder it writes to (none when creation found no internal storage
// folder) and paths through symbolic links inside it.

#include <gtest/gtest.h>

#include "core/csv_table.h"
#include "hotupdate/hot_update_info.h"
#include "res_update_fixture.h"
#include "resupdate/res_path_guard.h"

namespace {

using namespace restest;
using QXGameFrameworkHelper::Download::ResPathGuard;
using TOLVANE::HotUpdate::HotUpdateInfo;
using CSVTable = QXGameFramework::CSV::CSVTable;

class ResTrustTest : public ResUpdateTest {
  protected:
    void SetUp() override {
        allowPlain_ = HotUpdateInfo::allowPlainHttpCdn;
        HotUpdateInfo::allowPlainHttpCdn = false;
        ResUpdateTest::SetUp();
    }
    void TearDown() override {
        HotUpdateInfo::allowPlainHttpCdn = allowPlain_;
        ResUpdateTest::TearDown();
    }
    // The test server under a host that is no loopback address by name, yet
    // reaches this machine: 0.0.0.0 connects to the local host, so a request
    // that should have been refused still stays here.
    std::string Remote(const std::string& path) const {
        return "http://0.0.0.0:" + std::to_string(server_.port()) + path;
    }
    // Group B's total table lists the sub-tables Good and Evil.
    void ServeChain(bool remoteGroupRow, bool remoteSubRow) {
        Serve("/t/Good.csv", ResourceCsv(1, "http://127.0.0.1:1/FileRoot/", {}));
        Serve("/t/Evil.csv", ResourceCsv(1, "http://127.0.0.1:1/FileRoot/", {}));
        const std::string evil = remoteSubRow ? Remote("/t/Evil.csv") : server_.Url("/t/Evil.csv");
        Serve("/prod/config/android/B/TotalConfig.csv",
              TotalCsv(1, {{"1", "Good", 1, server_.Url("/t/Good.csv")}, {"2", "Evil", 1, evil}}));
        const std::string total = "/prod/config/android/B/TotalConfig.csv";
        Serve("/prod/config/android/ResDownloadManager/GroupConfig.csv",
              GroupCsv(1, "B^1", {{"B", remoteGroupRow ? Remote(total) : server_.Url(total), ""}}));
    }

    // Asks for the asset "hero" of the table Heroes; its callbacks note
    // "error hero" (with the message) or "complete hero".
    void DownloadHero() {
        manager_->DownloadAsset(
            "Heroes", "hero",
            [this](const DownloadUnitPtr& u, const std::string& msg) {
                events_.push_back("error " + u->name);
                errors_.push_back(msg);
            },
            nullptr, [this](const DownloadUnitPtr& u) { events_.push_back("complete " + u->name); },
            false);
    }

    bool allowPlain_ = false;
};

TEST_F(ResTrustTest, TheBuiltInBaseAddressIsHttps) {
    EXPECT_EQ(QXGameFrameworkHelper::Download::ResUpdateSettings{}.cdnBaseUrl.rfind("https://", 0),
              0u);
}

// The base address and every row address follow the CDN rule; a refused one
// ends its step with that step's error callback before anything is asked.
TEST_F(ResTrustTest, PlainHttpAddressesOffLoopbackAreRefusedUnlessAllowed) {
    const struct {
        const char* what;
        bool base, groupRow, subRow, allow;
        const char* ends;
        const char* unasked;  // the path never requested
    } cases[] = {
        {"base", true, false, false, false, "group error GroupConfig",
         "/prod/config/android/ResDownloadManager/GroupConfig.csv"},
        {"group row", false, true, false, false, "group error GroupConfig",
         "/prod/config/android/B/TotalConfig.csv"},
        {"sub-table row", false, false, true, false, "child error Evil", "/t/Evil.csv"},
        {"all, allowed", true, true, true, true, "child ok Evil", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HotUpdateInfo::allowPlainHttpCdn = c.allow;
        auto settings = ResDownloadManager::Settings();
        settings.cdnBaseUrl = c.base ? Remote("") : server_.Url("");
        ResDownloadManager::SetSettings(settings);
        Recreate();
        events_.clear();
        errors_.clear();
        over_ = 0;
        server_.ClearRequests();
        ServeChain(c.groupRow, c.subRow);

        manager_->StartDownloadGroupConfig();
        ASSERT_TRUE(TickUntilSeen(c.ends));
        for (int i = 0; i < 5; ++i) player_.Tick(0.1f);
        if (c.unasked) {
            EXPECT_TRUE(server_.RequestsFor(c.unasked).empty());
            EXPECT_NE(errors_.back().find("refused"), std::string::npos) << errors_.back();
            EXPECT_FALSE(ResDownloadManager::CanDownloadAsset);
        } else {
            EXPECT_TRUE(errors_.empty());
            EXPECT_EQ(over_, 1);
        }
    }
    // The sub-table that could be fetched was.
    EXPECT_EQ(manager_->ResCsvTable.count("Good"), 1u);
}

TEST_F(ResTrustTest, AResourceAddressOffLoopbackIsRefusedUnlessAllowed) {
    const std::string content = qxtest::HttpTestServer::MakeContent(3000, 7);
    server_.AddFile("/res/hero.bin", content);
    manager_->ResCsvTable["Heroes"] = CSVTable::CreateTable(
        "Heroes",
        ResourceCsv(1, Remote("/FileRoot/"),
                    {{"101", "hero", 3, "hero.bin", "res", "hero.bin", nettest::Md5Hex(content)}}));
    manager_->CreateTwinDir("Heroes");
    ResDownloadManager::CanDownloadAsset = true;
    DownloadHero();
    ASSERT_TRUE(TickUntilSeen("error hero"));
    EXPECT_NE(errors_.back().find("refused"), std::string::npos) << errors_.back();
    EXPECT_TRUE(server_.RequestsFor("/res/hero.bin").empty());
    EXPECT_FALSE(fs::exists(Internal() / "Use_Heroes" / "hero.bin"));

    HotUpdateInfo::allowPlainHttpCdn = true;
    DownloadHero();
    ASSERT_TRUE(TickUntilSeen("complete hero"));
    EXPECT_EQ(qxtest::ReadFile(Internal() / "Use_Heroes" / "hero.bin"), content);
}

// The tables' and resources' addresses are on loopback, but the CDN
// redirects them to a plain-HTTP address off loopback: every hop follows the
// rule of the first address, so the download fails as a network error
// (after the manager's own re-downloads) and the target is never asked;
// with allowPlainHttpCdn the hops are followed.
TEST_F(ResTrustTest, RedirectsOffLoopbackAreRefusedUnlessAllowed) {
    const auto moveAway = [this](const std::string& from, const std::string& to) {
        server_.SetFault(from, qxtest::HttpTestServer::Fault{
                                   .status = 302, .extra_headers = {{"Location", Remote(to)}}});
    };
    const std::string group = "/prod/config/android/ResDownloadManager/GroupConfig.csv";
    const struct {
        const char* what;
        bool moveGroup, moveSub, allow;
        const char* ends;
        const char* unasked;  // the redirect's target, never requested
    } cases[] = {
        {"group table", true, false, false, "group error GroupConfig", "/far/GroupConfig.csv"},
        {"resource table", false, true, false, "child error Evil", "/far/Evil.csv"},
        {"both, allowed", true, true, true, "child ok Evil", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HotUpdateInfo::allowPlainHttpCdn = c.allow;
        Recreate();
        events_.clear();
        errors_.clear();
        over_ = 0;
        server_.ClearRequests();
        ServeChain(false, false);
        server_.ClearFault(group);
        server_.ClearFault("/t/Evil.csv");
        if (c.moveGroup) {
            Serve("/far/GroupConfig.csv",
                  GroupCsv(1, "B^1",
                           {{"B", server_.Url("/prod/config/android/B/TotalConfig.csv"), ""}}));
            moveAway(group, "/far/GroupConfig.csv");
        }
        if (c.moveSub) {
            Serve("/far/Evil.csv", ResourceCsv(1, "http://127.0.0.1:1/FileRoot/", {}));
            moveAway("/t/Evil.csv", "/far/Evil.csv");
        }

        manager_->StartDownloadGroupConfig();
        ASSERT_TRUE(TickUntilSeen(c.ends));
        for (int i = 0; i < 5; ++i) player_.Tick(0.1f);
        if (c.unasked) {
            EXPECT_TRUE(server_.RequestsFor(c.unasked).empty());
            EXPECT_NE(errors_.back().find("address rule"), std::string::npos) << errors_.back();
            EXPECT_FALSE(ResDownloadManager::CanDownloadAsset);
        } else {
            EXPECT_TRUE(errors_.empty());
            EXPECT_EQ(over_, 1);
            EXPECT_FALSE(server_.RequestsFor("/far/GroupConfig.csv").empty());
            EXPECT_FALSE(server_.RequestsFor("/far/Evil.csv").empty());
        }
    }
}

TEST_F(ResTrustTest, AResourceRedirectedOffLoopbackIsRefusedUnlessAllowed) {
    const std::string content = qxtest::HttpTestServer::MakeContent(3000, 8);
    server_.AddFile("/far/hero.bin", content);
    server_.SetFault("/res/hero.bin",
                     qxtest::HttpTestServer::Fault{
                         .status = 302, .extra_headers = {{"Location", Remote("/far/hero.bin")}}});
    manager_->ResCsvTable["Heroes"] = CSVTable::CreateTable(
        "Heroes",
        ResourceCsv(1, server_.Url("/FileRoot/"),
                    {{"101", "hero", 3, "hero.bin", "res", "hero.bin", nettest::Md5Hex(content)}}));
    manager_->CreateTwinDir("Heroes");
    ResDownloadManager::CanDownloadAsset = true;
    DownloadHero();
    ASSERT_TRUE(TickUntilSeen("error hero"));
    EXPECT_NE(errors_.back().find("address rule"), std::string::npos) << errors_.back();
    EXPECT_FALSE(server_.RequestsFor("/res/hero.bin").empty());
    EXPECT_TRUE(server_.RequestsFor("/far/hero.bin").empty());
    EXPECT_FALSE(fs::exists(Internal() / "Use_Heroes" / "hero.bin"));

    HotUpdateInfo::allowPlainHttpCdn = true;
    DownloadHero();
    ASSERT_TRUE(TickUntilSeen("complete hero"));
    EXPECT_EQ(qxtest::ReadFile(Internal() / "Use_Heroes" / "hero.bin"), content);
}

// Off Android there is no internal storage folder: the manager that was
// made all the same refuses each operation with an error line, asks nothing
// of the network and writes no file (not relative to the working folder
// either) and no record.
TEST_F(ResTrustTest, AManagerWithoutAStorageFolderRefusesEveryOperation) {
    ServeChain(false, false);
    ResDownloadManager::DestroyInstance();
    player_.Tick(0.1f);
    const fs::path work = dir_.path() / "work";
    fs::create_directories(work);
    // The working folder and the platform come back however the test ends.
    struct Restore {
        fs::path folder = fs::current_path();
        ~Restore() {
            fs::current_path(folder);
            platform::JavaBridge::SetAndroid(true);
        }
    } restore;
    fs::current_path(work);
    platform::JavaBridge::SetAndroid(false);
    logs_.Clear();
    manager_ = ResDownloadManager::GetInstance();
    ASSERT_NE(manager_, nullptr);
    Bind();

    manager_->ReadLocalBackupsConfig("GroupConfigBackups");
    manager_->ReadLocalResConfig("LocalResConfig");
    manager_->StartDownloadGroupConfig();
    manager_->SaveBigVersionConfig("RemoteTempDir", "GroupConfigBackups", "GroupConfig");
    manager_->SetPlayerResGroup("A^1");
    manager_->ResCsvTable["Heroes"] = CSVTable::CreateTable(
        "Heroes", ResourceCsv(1, server_.Url("/FileRoot/"),
                              {{"101", "hero", 3, "hero.bin", "res", "hero.bin", ""}}));
    ResDownloadManager::CanDownloadAsset = true;
    manager_->CreateTwinDir("Heroes");
    EXPECT_FALSE(manager_->GetAssetState("Heroes"));
    manager_->DownloadAsset(
        "Heroes", "hero",
        [this](const DownloadUnitPtr& u, const std::string&) {
            events_.push_back("error " + u->name);
        },
        nullptr, [this](const DownloadUnitPtr& u) { events_.push_back("complete " + u->name); },
        false);
    manager_->ReplaceUseAsset("Heroes");
    EXPECT_TRUE(manager_->GetLocalAssetUrl("Heroes", true).empty());
    for (int i = 0; i < 10; ++i) player_.Tick(0.1f);

    EXPECT_TRUE(fs::is_empty(work));
    EXPECT_TRUE(manager_->rootPath.empty());
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_EQ(events_, (std::vector<std::string>{"group error GroupConfig", "error hero"}));
    EXPECT_TRUE(manager_->assetQueue.empty());
    EXPECT_TRUE(manager_->assetCallbackDic.empty());
    for (const char* operation :
         {"ReadLocalBackupsConfig", "ReadLocalResConfig", "StartDownloadGroupConfig",
          "SaveBigVersionConfig", "SetPlayerResGroup", "CreateTwinDir", "GetAssetState",
          "DownloadAsset", "ReplaceUseAsset", "GetLocalAssetUrl"}) {
        EXPECT_TRUE(logs_.Contains(std::string("ResDownloadManager: ") + operation +
                                   " refused: no internal storage folder"))
            << operation;
    }
    platform::JavaBridge::SetAndroid(true);
    EXPECT_EQ(PlayerGroup(), "");
}

// A symbolic link inside the storage folder that points out of it is no
// folder inside it; one that points to another folder inside is.
TEST_F(ResTrustTest, PathsThroughSymbolicLinksAreJudgedWhereTheyLead) {
    const fs::path outside = dir_.path() / "outside";
    qxtest::WriteFile(outside / "o.png", "o");
    fs::create_directories(Internal() / "real");
    fs::create_directory_symlink(outside, Internal() / "away");
    fs::create_directory_symlink(Internal() / "real", Internal() / "near");

    EXPECT_FALSE(ResPathGuard::Inside(Internal(), "away"));
    EXPECT_FALSE(ResPathGuard::Inside(Internal(), "away/new/file.csv"));
    EXPECT_FALSE(ResPathGuard::Inside(Internal(), (Internal() / "away" / "x").string()));
    ASSERT_TRUE(ResPathGuard::Inside(Internal(), "near/x.csv"));
    EXPECT_EQ(*ResPathGuard::Inside(Internal(), "near/x.csv"), Internal() / "near" / "x.csv");

    EXPECT_TRUE(manager_->GetLocalAssetUrl("away", false).empty());
    qxtest::WriteFile(Internal() / "real" / "r.png", "r");
    EXPECT_EQ(manager_->GetLocalAssetUrl("near", false).count("r.png"), 1u);
    // A linked file in a listed folder that leads out is not listed.
    fs::create_symlink(outside / "o.png", Internal() / "real" / "o.png");
    EXPECT_EQ(manager_->GetLocalAssetUrl("real", false).count("o.png"), 0u);
    EXPECT_EQ(manager_->AssetUrlDic.count("o.png"), 0u);

    // A total table row whose folder is the outward link is skipped.
    Serve("/t/Linked.csv", ResourceCsv(1, "http://127.0.0.1:1/FileRoot/", {}));
    Serve("/prod/config/android/B/TotalConfig.csv",
          TotalCsv(1, {{"1", "Linked", 1, server_.Url("/t/Linked.csv"), "away"}}));
    Serve("/prod/config/android/ResDownloadManager/GroupConfig.csv",
          GroupCsv(1, "B^1", {{"B", server_.Url("/prod/config/android/B/TotalConfig.csv"), ""}}));
    manager_->StartDownloadGroupConfig();
    ASSERT_TRUE(TickUntilSeen("total ok TotalConfig"));
    for (int i = 0; i < 5; ++i) player_.Tick(0.1f);
    EXPECT_TRUE(logs_.Contains("ResDownloadManager row 1 skipped"));
    EXPECT_TRUE(server_.RequestsFor("/t/Linked.csv").empty());
    EXPECT_FALSE(fs::exists(outside / "Linked.csv"));
}

}  // namespace
