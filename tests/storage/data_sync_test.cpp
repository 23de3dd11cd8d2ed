// The cloud-save synchroniser against the local game server (real HTTP on
// 127.0.0.1, real SQLite files in temporary folders): writes and reads,
// login outcomes, uploads and their op versions, writes and resets while an
// upload is in flight, address rotation, merges and deletion, the send
// routine's timing in unscaled time, and the events.
//
// Frames are ticked with dt 0 while a test steers uploads by hand, so that
// the send routine's waits (unscaled time) never run out; the timing test
// ticks real frame lengths.

#include "storage/data_sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/time.h"
#include "storage/base_user.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "tools/game_server.h"

namespace {

using namespace Qx::Utils::DataSync;
using Qx::Utils::Bytes;
using Qx::Utils::DataValue;
using Qx::Utils::ValueMap;
using Json = qxtools::GameServer::Json;

// A game's record: the base members and two of its own.
struct Hero : BaseUser {
    std::int64_t coins = 10;
    std::string name = "新人";
};
void to_json(nlohmann::json& j, const Hero& h) {
    to_json(j, static_cast<const BaseUser&>(h));
    j["coins"] = h.coins;
    j["name"] = h.name;
}

using Sync = DataSync<Hero>;

// A port nothing listens on.
std::string DeadUrl() {
    qxtest::TempDir dir;
    qxtools::GameServer gone({.database = dir.path() / "gone.db", .token = "x"});
    return gone.Url();
}

class DataSyncTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::Log::SetConsole(false); }
    void TearDown() override {
        platform::Time::SetTimeScale(1);
        NetUtils::SetSettings({});
    }

    // Ticks frames of dt until the condition holds (at most 30 s of real time).
    bool TickUntil(const std::function<bool()>& done, float dt = 0) {
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > give_up) return false;
            player_.Tick(dt);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }
    template <class R>
    R& Await(const NetUtilsTaskPtr<R>& task) {
        if (!TickUntil([&] { return task->IsDone(); })) throw std::runtime_error("task hangs");
        return task->Get();
    }
    template <class R>
    std::string AwaitError(const NetUtilsTaskPtr<R>& task) {
        try {
            Await(task);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    std::shared_ptr<Sync> MakeSync(std::vector<std::string> urls, int interval = 1000000) {
        auto sync = std::make_shared<Sync>();
        Await(sync->Init(1, std::move(urls),
                         (dir_.path() / ("s" + std::to_string(++n_) + ".db")).string(), interval));
        // What the events saw.
        sync->OnLoginSuccess.Add([this](const Response<JsonValue>& r) { loginOk_.push_back(r); });
        sync->OnLoginFail.Add([this](const Response<JsonValue>& r) { loginFail_.push_back(r); });
        sync->OnLoginCrash.Add([this](const JsonMap& a, const JsonMap& b) -> DataSyncTaskPtr {
            crash_ = {a, b};
            return nullptr;
        });
        sync->OnUpdateSuccess.Add([this](const Response<JsonMap>& r) { updateOk_.push_back(r); });
        sync->OnUpdateFail.Add([this](const Response<JsonMap>& r) { updateFail_.push_back(r); });
        return sync;
    }
    std::string Token() const { return NetUtilsSettings{}.accessToken; }
    void Login(Sync& sync, ValueMap user = {{"deviceId", "dev-1"}}) {
        Await(sync.LoginAsync(user));
    }

    qxtest::TempDir dir_;
    qxtools::GameServer server_{{.database = dir_.path() / "game.db", .token = Token()}};
    platform::Player player_;
    int n_ = 0;
    std::vector<Response<JsonValue>> loginOk_, loginFail_;
    std::vector<JsonMap> crash_;
    std::vector<Response<JsonMap>> updateOk_, updateFail_;
};

TEST_F(DataSyncTest, WritesReadersAndSave) {
    // One synchroniser per record type.
    EXPECT_EQ(Sync::GetInstance(), Sync::GetInstance());
    EXPECT_NE(static_cast<void*>(Sync::GetInstance().get()),
              static_cast<void*>(DataSync<BaseUser>::GetInstance().get()));

    auto early = std::make_shared<Sync>();
    EXPECT_THROW(early->Update("coins", std::int64_t{1}), std::logic_error);

    auto sync = MakeSync({server_.Url()});
    // T's defaults are not loaded by Init; Reset loads them.
    EXPECT_EQ(sync->GetLong("coins", -1), -1);
    sync->Reset();
    EXPECT_EQ(sync->GetLong("coins"), 10);
    EXPECT_EQ(sync->GetString("name"), "新人");
    EXPECT_TRUE(sync->Storage()->GetUpdate().empty());

    sync->Update("text", "ünï");
    sync->Update("long", std::int64_t{1} << 40);
    sync->Update("int", 7);
    sync->Update("float", 0.1f);
    sync->Update("double", 0.1);
    sync->Update("bool", true);
    sync->Update("any", DataValue(std::int32_t{-3}));
    sync->Update("raw", "local", UpdateMode::Raw);
    sync->Update(ValueMap{{"m1", "a"}, {"m2", std::int64_t{2}}}, UpdateMode::Raw);
    EXPECT_THROW(sync->Update("bytes", DataValue(Bytes{1, 2})), std::invalid_argument);
    EXPECT_THROW(sync->Update("null", static_cast<const char*>(nullptr)), std::invalid_argument);

    EXPECT_EQ(sync->GetString("text"), "ünï");
    EXPECT_EQ(sync->GetLong("long"), std::int64_t{1} << 40);
    EXPECT_EQ(sync->GetLong("int"), 7);
    EXPECT_EQ(sync->GetFloat("float"), 0.1f);
    EXPECT_EQ(sync->GetDouble("double"), 0.1);
    EXPECT_TRUE(sync->GetBool("bool"));
    EXPECT_EQ(sync->GetLong("any"), -3);
    EXPECT_EQ(sync->GetString("missing", "d"), "d");
    auto tagged = sync->Storage()->GetUpdate();
    EXPECT_EQ(tagged.size(), 7u);
    EXPECT_FALSE(tagged.count("raw") || tagged.count("m1") || tagged.count("bytes"));
    EXPECT_TRUE(tagged.at("double").Is<double>());
    EXPECT_TRUE(tagged.at("int").Is<std::int64_t>());

    sync->Save(ValueMap{{"coins", std::int64_t{5}}, {"extra", "x"}});
    auto all = sync->GetAll();
    EXPECT_EQ(all.at("coins"), DataValue(std::int64_t{5}));
    EXPECT_EQ(all.at("name"), DataValue("新人"));
    EXPECT_EQ(all.at("extra"), DataValue("x"));
    EXPECT_FALSE(all.count("text"));
    EXPECT_TRUE(sync->Storage()->GetUpdate().empty());

    // A negative interval is refused.
    auto bad = std::make_shared<Sync>();
    EXPECT_NE(AwaitError(bad->Init(1, {server_.Url()}, (dir_.path() / "b.db").string(), -1)), "");
}

// One table of login outcomes: what the events saw, what is stored, and
// whether uploads started.
TEST_F(DataSyncTest, LoginTable) {
    Json serverData = {{"coins", 99}, {"name", "服务器"}, {"when", "2024-01-02T03:04:05.1230000Z"}};
    struct Case {
        std::string name;
        std::function<void(qxtools::GameServer&)> seed;
        bool dead = false;
        ValueMap user;
        int okCode = 0;    // 0: no success event
        int failCode = 0;  // 0: no failure event
        bool crash = false;
        std::int64_t coins;  // afterwards
        bool coinsTagged;
    };
    const std::vector<Case> cases = {
        {"new user",
         [](qxtools::GameServer&) {},
         false,
         {{"deviceId", "dev-1"}},
         2001,
         0,
         false,
         42,
         true},
        {"server newer",
         [&](qxtools::GameServer& g) { g.PutPlayer("u-1", "100007", "dev-1", "", 5, serverData); },
         false,
         {{"deviceId", "dev-1"}},
         3010,
         0,
         false,
         99,
         false},
        {"server not newer",
         [&](qxtools::GameServer& g) { g.PutPlayer("u-1", "100007", "", "idfv-1", 3, serverData); },
         false,
         {{"idfv", "idfv-1"}},
         2000,
         0,
         false,
         42,
         true},
        {"account crash",
         [](qxtools::GameServer& g) {
             g.PutPlayer("u-a", "1", "dev-1", "", 0);
             g.PutPlayer("u-b", "2", "", "idfv-1", 0);
         },
         false,
         {{"deviceId", "dev-1"}, {"idfv", "idfv-1"}},
         0,
         0,
         true,
         42,
         true},
        {"unreachable",
         [](qxtools::GameServer&) {},
         true,
         {{"deviceId", "dev-1"}},
         0,
         1,
         false,
         42,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qxtest::TempDir gameDir;
        qxtools::GameServer game({.database = gameDir.path() / "g.db", .token = Token()});
        c.seed(game);
        loginOk_.clear(), loginFail_.clear(), crash_.clear();
        auto sync = MakeSync({c.dead ? DeadUrl() : game.Url()});
        sync->Reset();
        sync->Update("coins", std::int64_t{42});
        sync->Update("opVersion", std::int64_t{3}, UpdateMode::Raw);
        ValueMap user = c.user;
        user["lang"] = "zh";
        Await(sync->LoginAsync(user));
        // The caller's map got the data version, and all of it is stored.
        EXPECT_EQ(user.at("dataVersion"), DataValue(std::int32_t{1}));
        if (c.okCode != 3010) {
            EXPECT_EQ(sync->GetString("lang"), "zh");
        }
        if (!c.dead) {
            auto sent = game.RequestsFor("POST", "/login");
            ASSERT_EQ(sent.size(), 1u);
            auto body = Json::parse(sent[0].body);
            EXPECT_EQ(body.at("dataVersion"), 1);
            EXPECT_EQ(body.at("lang"), "zh");
        }
        ASSERT_EQ(loginOk_.size(), c.okCode ? 1u : 0u);
        ASSERT_EQ(loginFail_.size(), c.failCode ? 1u : 0u);
        EXPECT_EQ(crash_.size(), c.crash ? 2u : 0u);
        EXPECT_EQ(sync->IsStarted(), c.okCode != 0);
        EXPECT_EQ(sync->GetLong("coins"), c.coins);
        EXPECT_EQ(sync->Storage()->GetUpdate().count("coins"), c.coinsTagged ? 1u : 0u);
        if (c.okCode) {
            EXPECT_EQ(loginOk_[0].Code, c.okCode);
            EXPECT_EQ(sync->GetString("uuid"), loginOk_[0].Result.at("uuid").get<std::string>());
            EXPECT_EQ(sync->GetString("playerId"),
                      loginOk_[0].Result.at("playerId").get<std::string>());
        }
        if (c.okCode == 3010) {
            // T's defaults overlaid with the server's record, untagged; the
            // date-like text stays the text the server sent.
            EXPECT_EQ(sync->GetString("name"), "服务器");
            EXPECT_EQ(sync->GetString("when"), "2024-01-02T03:04:05.1230000Z");
            EXPECT_EQ(sync->GetLong("opVersion"), 5);
            EXPECT_FALSE(sync->GetAll().count("lang"));
            EXPECT_TRUE(sync->Storage()->GetUpdate().empty());
        }
        if (c.failCode) {
            EXPECT_EQ(loginFail_[0].Code, Code::CLIENT_ERROR);
            EXPECT_FALSE(loginFail_[0].Message.value_or("").empty());
        }
        if (c.crash) {
            EXPECT_EQ(crash_[0].at("uuid"), "u-a");
            EXPECT_EQ(crash_[1].at("uuid"), "u-b");
        }
        sync->Dispose();
    }
}

// Logins that must not change local data, and failure replies of every shape.
TEST_F(DataSyncTest, LoginRefusalsAndOddReplies) {
    auto sync = MakeSync({server_.Url()});
    sync->Reset();
    sync->Update("coins", std::int64_t{42});
    auto before = sync->GetAll();

    ValueMap noDevice = {{"fbId", "f"}};
    EXPECT_EQ(AwaitError(sync->LoginAsync(noDevice)), "登录必须要device id");
    EXPECT_EQ(sync->GetAll(), before);
    EXPECT_FALSE(noDevice.count("dataVersion"));
    EXPECT_TRUE(server_.Requests().empty());

    struct Case {
        std::string name;
        std::string reply;
        bool fails;     // the login task ends with an error
        int failEvent;  // code OnLoginFail saw, 0: none
    };
    const std::vector<Case> cases = {
        {"uuid not a text",
         R"({"Code":2000,"Result":{"uuid":5,"playerId":"p","opVersion":9,"coins":1}})", true, 0},
        {"opVersion a text",
         R"({"Code":2000,"Result":{"uuid":"u","playerId":"p","opVersion":"9","coins":1}})", true,
         0},
        {"opVersion missing", R"({"Code":2000,"Result":{"uuid":"u","playerId":"p","coins":1}})",
         true, 0},
        {"opVersion that cannot be raised",
         R"({"Code":2000,"Result":{"uuid":"u","playerId":"p","opVersion":9223372036854775807,"coins":1}})",
         true, 0},
        {"success without record", R"({"Code":2000})", true, 0},
        {"new user without playerId", R"({"Code":2001,"Result":{"uuid":"u"}})", true, 0},
        {"crash not an array", R"({"Code":3030,"Result":{"uuid":"u"}})", true, 0},
        {"crash with one record", R"({"Code":3030,"Result":[{"uuid":"u"}]})", true, 0},
        {"failure with a text result", R"({"Code":5000,"Result":"boom"})", false, 5000},
        {"failure with an array result", R"({"Code":4041,"Result":[1]})", false, 4041},
        {"failure with a record", R"({"Code":3011,"Result":{"a":1}})", false, 3011},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loginOk_.clear(), loginFail_.clear();
        server_.SetFault("/login", {.status = 200, .body = c.reply});
        ValueMap user = {{"deviceId", "dev-1"}};
        auto error = AwaitError(sync->LoginAsync(user));
        EXPECT_EQ(!error.empty(), c.fails) << error;
        EXPECT_TRUE(loginOk_.empty());
        ASSERT_EQ(loginFail_.size(), c.failEvent ? 1u : 0u);
        if (c.failEvent) {
            EXPECT_EQ(loginFail_[0].Code, c.failEvent);
        }
        // Nothing of the server's record reached the local data.
        EXPECT_EQ(sync->GetLong("coins"), 42);
        EXPECT_EQ(sync->Storage()->GetUpdate().count("coins"), 1u);
        EXPECT_FALSE(sync->GetAll().count("uuid"));
        EXPECT_FALSE(sync->IsStarted());
    }
}

// A login reply past the reply budget is a failed request: OnLoginFail
// sees CLIENT_ERROR with the transport's text, and nothing of it is kept.
TEST_F(DataSyncTest, ALoginReplyPastTheBudgetIsAClientError) {
    auto sync = MakeSync({server_.Url()});
    sync->Reset();
    sync->Update("coins", std::int64_t{42});
    NetUtils::SetSettings({.maxReplyBytes = 4096});
    Json record = {
        {"uuid", "u"}, {"playerId", "p"}, {"opVersion", 9}, {"name", std::string(8192, 'n')}};
    server_.SetFault("/login",
                     {.status = 200, .body = Json{{"Code", 2000}, {"Result", record}}.dump()});
    Login(*sync);
    EXPECT_TRUE(loginOk_.empty());
    ASSERT_EQ(loginFail_.size(), 1u);
    EXPECT_EQ(loginFail_[0].Code, Code::CLIENT_ERROR);
    EXPECT_NE(loginFail_[0].Message.value_or("").find("limit of 4096 bytes"), std::string::npos)
        << loginFail_[0].Message.value_or("");
    EXPECT_EQ(sync->GetLong("coins"), 42);
    EXPECT_FALSE(sync->GetAll().count("uuid"));
    EXPECT_FALSE(sync->IsStarted());
}

// Upload success, failure and a newer server, with the op version counted
// on every attempt (the value sent is the one before the increase).
TEST_F(DataSyncTest, UploadOutcomesAndOpVersion) {
    auto sync = MakeSync({server_.Url()});
    sync->Reset();
    Login(*sync);
    ASSERT_EQ(loginOk_.size(), 1u);
    std::string uuid = sync->GetString("uuid");

    // Nothing tagged: nothing sent, op version unchanged.
    Await(sync->FlushAsync());
    EXPECT_TRUE(server_.RequestsFor("PUT", "/user").empty());
    EXPECT_EQ(sync->GetLong("opVersion"), 0);

    sync->Update("coins", std::int64_t{42});
    sync->Update("ratio", 0.1f);
    Await(sync->FlushAsync());
    auto puts = server_.RequestsFor("PUT", "/user");
    ASSERT_EQ(puts.size(), 1u);
    auto body = Json::parse(puts[0].body);
    EXPECT_EQ(body.at("coins"), 42);
    EXPECT_EQ(body.at("ratio").dump(), "0.1");
    EXPECT_EQ(body.at("uuid"), uuid);
    EXPECT_EQ(body.at("opVersion"), 0);
    ASSERT_EQ(updateOk_.size(), 1u);
    EXPECT_EQ(updateOk_[0].Result.at("coins"), 42);
    EXPECT_TRUE(sync->Storage()->GetUpdate().empty());
    EXPECT_EQ(sync->GetLong("opVersion"), 1);
    EXPECT_EQ(server_.Player(uuid).at("coins"), 42);
    EXPECT_EQ(server_.Player(uuid).at("opVersion"), 1);

    // A failed attempt still counts; the keys stay tagged and go again.
    server_.SetFault("/user", {.status = 500, .body = "{}"});
    sync->Update("coins", std::int64_t{43});
    Await(sync->FlushAsync());
    ASSERT_EQ(updateFail_.size(), 1u);
    EXPECT_EQ(updateFail_[0].Code, Code::CLIENT_ERROR);
    EXPECT_EQ(updateFail_[0].Result.at("coins"), 43);
    EXPECT_EQ(updateFail_[0].Result.at("opVersion"), 1);
    EXPECT_EQ(sync->GetLong("opVersion"), 2);
    EXPECT_EQ(sync->Storage()->GetUpdate().count("coins"), 1u);
    Await(sync->FlushAsync());
    EXPECT_EQ(Json::parse(server_.RequestsFor("PUT", "/user").back().body).at("opVersion"), 2);
    EXPECT_EQ(updateOk_.size(), 2u);
    EXPECT_EQ(server_.Player(uuid).at("coins"), 43);

    // The server's data is newer: uploads stop, the crash handlers get the
    // server's record and every local entry, the sent keys stay tagged, and
    // the upload waits for the last handler's task only.
    server_.PutPlayer(uuid, "p", "dev-1", "", 100, Json{{"coins", 7}});
    std::vector<std::string> order;
    JsonMap serverRecord, local;
    auto never = std::make_shared<DataSyncTaskPtr::element_type>();
    auto last = std::make_shared<DataSyncTaskPtr::element_type>();
    sync->OnUpdateCrash.Add([&](const JsonMap&, const JsonMap&) {
        order.push_back("first");
        return never;
    });
    auto removed = sync->OnUpdateCrash.Add([&](const JsonMap&, const JsonMap&) -> DataSyncTaskPtr {
        order.push_back("removed");
        return nullptr;
    });
    sync->OnUpdateCrash.Add([&](const JsonMap& s, const JsonMap& l) {
        order.push_back("last");
        serverRecord = s, local = l;
        return last;
    });
    EXPECT_TRUE(sync->OnUpdateCrash.Remove(removed));
    EXPECT_FALSE(sync->OnUpdateCrash.Remove(removed));
    sync->Update("coins", std::int64_t{44});
    auto flush = sync->FlushAsync();
    ASSERT_TRUE(TickUntil([&] { return !order.empty(); }));
    for (int i = 0; i < 20; ++i) player_.Tick(0);
    EXPECT_FALSE(flush->IsDone());
    EXPECT_TRUE(sync->IsUpdating());
    last->SetResult({});
    Await(flush);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "last"}));
    EXPECT_EQ(serverRecord.at("opVersion"), 100);
    EXPECT_EQ(serverRecord.at("coins"), 7);
    EXPECT_EQ(local.at("coins"), 44);
    EXPECT_EQ(local.at("uuid"), uuid);
    EXPECT_FALSE(sync->IsStarted());
    EXPECT_FALSE(sync->IsUpdating());
    EXPECT_EQ(sync->Storage()->GetUpdate().count("coins"), 1u);
    // Uploads are off: a flush sends nothing.
    auto count = server_.RequestsFor("PUT", "/user").size();
    Await(sync->FlushAsync());
    EXPECT_EQ(server_.RequestsFor("PUT", "/user").size(), count);
}

// The op version near the largest 64-bit value: a server's INT64_MAX - 1 is
// taken over and counted up to INT64_MAX by the next attempt, and there the
// count stops: an upload whose attempt cannot be counted is not sent, its
// keys stay tagged, and a later login with an older server record keeps the
// local data.
TEST_F(DataSyncTest, TheOpVersionStopsAtTheLargestValue) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    server_.PutPlayer("u-1", "100007", "dev-1", "", kMax - 1, Json{{"coins", 9}});
    auto sync = MakeSync({server_.Url()});
    Login(*sync);
    ASSERT_EQ(loginOk_.size(), 1u);
    EXPECT_EQ(loginOk_[0].Code, Code::VERSION_LOW);
    EXPECT_EQ(sync->GetLong("opVersion"), kMax - 1);

    server_.SetFault("/user", {.status = 500, .body = "{}", .count = -1});
    sync->Update("coins", std::int64_t{42});
    Await(sync->FlushAsync());
    ASSERT_EQ(updateFail_.size(), 1u);
    EXPECT_EQ(updateFail_[0].Result.at("opVersion"), kMax - 1);
    EXPECT_EQ(sync->GetLong("opVersion"), kMax);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        auto error = AwaitError(sync->FlushAsync());
        EXPECT_NE(error.find("opVersion"), std::string::npos) << error;
        EXPECT_EQ(sync->GetLong("opVersion"), kMax);
        EXPECT_FALSE(sync->IsUpdating());
    }
    EXPECT_EQ(server_.RequestsFor("PUT", "/user").size(), 1u);
    EXPECT_EQ(updateFail_.size(), 1u);
    EXPECT_EQ(sync->Storage()->GetUpdate().count("coins"), 1u);

    // No server record is newer than the local count now.
    server_.PutPlayer("u-1", "100007", "dev-1", "", 5, Json{{"coins", 7}});
    loginOk_.clear();
    Login(*sync);
    ASSERT_EQ(loginOk_.size(), 1u);
    EXPECT_EQ(loginOk_[0].Code, Code::SUCCESS);
    EXPECT_EQ(sync->GetLong("coins"), 42);
    EXPECT_EQ(sync->GetLong("opVersion"), kMax);
}

// Writes while an upload is in flight (the reply is only read at the next
// frame, so everything done before the tick happens during the upload).
TEST_F(DataSyncTest, WritesAndResetsDuringAnUpload) {
    struct Case {
        std::string name;
        std::function<void(Sync&)> during;
        bool coinsTagged;       // after the success reply
        std::int64_t nextSent;  // coins in the next upload, 0: none
    };
    const std::vector<Case> cases = {
        {"untouched", [](Sync&) {}, false, 0},
        {"rewritten", [](Sync& s) { s.Update("coins", std::int64_t{7}); }, true, 7},
        {"rewritten with the same value", [](Sync& s) { s.Update("coins", std::int64_t{42}); },
         false, 0},
        {"reset, then the same value",
         [](Sync& s) {
             s.Reset();
             s.Update("coins", std::int64_t{42});
         },
         true, 42},
        {"cleared, then the same value",
         [](Sync& s) {
             s.Clear();
             s.Update("coins", std::int64_t{42});
         },
         true, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sync = MakeSync({server_.Url()});
        Login(*sync);
        sync->Update("coins", std::int64_t{42});
        updateOk_.clear();
        auto flush = sync->FlushAsync();
        ASSERT_TRUE(sync->IsUpdating());
        c.during(*sync);
        Await(flush);
        ASSERT_EQ(updateOk_.size(), 1u);
        EXPECT_FALSE(sync->IsUpdating());
        EXPECT_EQ(sync->Storage()->GetUpdate().count("coins"), c.coinsTagged ? 1u : 0u);
        auto before = server_.RequestsFor("PUT", "/user").size();
        Await(sync->FlushAsync());
        auto puts = server_.RequestsFor("PUT", "/user");
        if (c.nextSent) {
            ASSERT_EQ(puts.size(), before + 1);
            EXPECT_EQ(Json::parse(puts.back().body).at("coins"), c.nextSent);
        } else {
            EXPECT_EQ(puts.size(), before);
        }
        sync->Dispose();
    }
}

TEST_F(DataSyncTest, AddressRotationAndNoAddress) {
    qxtest::TempDir other;
    qxtools::GameServer second({.database = other.path() / "b.db", .token = Token()});
    auto sync = MakeSync({server_.Url(), second.Url()});
    Login(*sync);  // first address
    ASSERT_EQ(loginOk_.size(), 1u);
    sync->Update("coins", std::int64_t{1});
    Await(sync->FlushAsync());  // second address: it does not know the player
    ASSERT_EQ(updateFail_.size(), 1u);
    EXPECT_EQ(updateFail_[0].Code, Code::USER_DEL);
    Await(sync->FlushAsync());  // first again
    EXPECT_EQ(updateOk_.size(), 1u);
    EXPECT_EQ(server_.RequestsFor("POST", "/login").size(), 1u);
    EXPECT_EQ(server_.RequestsFor("PUT", "/user").size(), 1u);
    EXPECT_EQ(second.RequestsFor("PUT", "/user").size(), 1u);
    EXPECT_TRUE(second.RequestsFor("POST", "/login").empty());
    sync->Dispose();

    // No address at all: every request is a CLIENT_ERROR reply.
    loginFail_.clear();
    auto none = MakeSync({});
    Login(*none);
    ASSERT_EQ(loginFail_.size(), 1u);
    EXPECT_EQ(loginFail_[0].Code, Code::CLIENT_ERROR);
    EXPECT_EQ(Await(none->MergeVersionAsync(JsonMap{})).Code, Code::CLIENT_ERROR);
    auto deleted = Await(none->DeleteUser());
    EXPECT_EQ(deleted.Code, Code::CLIENT_ERROR);
    EXPECT_FALSE(deleted.Message.value_or("").empty());
}

TEST_F(DataSyncTest, MergeAndDelete) {
    server_.PutPlayer("u-a", "1", "dev-1", "", 4, Json{{"coins", 5}});
    server_.PutPlayer("u-b", "2", "", "idfv-1", 2, Json{{"coins", 6}});
    auto sync = MakeSync({server_.Url()});
    sync->Reset();
    Login(*sync, {{"deviceId", "dev-1"}, {"idfv", "idfv-1"}});
    ASSERT_EQ(crash_.size(), 2u);
    EXPECT_FALSE(sync->IsStarted());

    auto merged = Await(sync->MergeAccountAsync(crash_[0], crash_[1]));
    EXPECT_EQ(merged.Code, Code::SUCCESS);
    EXPECT_TRUE(sync->IsStarted());
    EXPECT_EQ(sync->GetLong("coins"), 10);  // the local data is not changed
    EXPECT_EQ(server_.PlayerCount(), 1u);
    auto body = Json::parse(server_.RequestsFor("PUT", "/merge").at(0).body);
    EXPECT_EQ(body.at("use").at("uuid"), "u-a");
    EXPECT_EQ(body.at("deprecated").at("uuid"), "u-b");

    // The kept player logs in again; a version merge sends no deprecated record.
    loginOk_.clear();
    Login(*sync, {{"idfv", "idfv-1"}});
    ASSERT_EQ(loginOk_.size(), 1u);
    sync->Start(false);
    JsonMap use = crash_[0];
    use["coins"] = 77;
    EXPECT_EQ(Await(sync->MergeVersionAsync(use)).Code, Code::SUCCESS);
    EXPECT_TRUE(sync->IsStarted());
    body = Json::parse(server_.RequestsFor("PUT", "/merge").at(1).body);
    EXPECT_TRUE(body.at("deprecated").is_null());
    EXPECT_EQ(server_.Player("u-a").at("coins"), 77);

    sync->Update("coins", std::int64_t{3});
    auto deleted = Await(sync->DeleteUser());
    EXPECT_EQ(deleted.Code, Code::SUCCESS);
    EXPECT_FALSE(sync->IsStarted());
    EXPECT_EQ(Json::parse(server_.RequestsFor("DELETE", "/user").at(0).body),
              Json({{"uuid", "u-a"}}));
    EXPECT_EQ(server_.PlayerCount(), 0u);
    EXPECT_EQ(sync->GetLong("coins"), 10);
    EXPECT_FALSE(sync->GetAll().count("uuid"));

    // A second delete: the server no longer knows the player; uploads stay off.
    sync->Update("coins", std::int64_t{4});
    EXPECT_EQ(Await(sync->DeleteUser()).Code, Code::USER_DEL);
    EXPECT_EQ(sync->GetLong("coins"), 4);
    EXPECT_TRUE(
        Json::parse(server_.RequestsFor("DELETE", "/user").at(1).body).at("uuid").is_null());
}

// The send routine with the game paused (time scale 0): waits count unscaled
// time, tested once per frame; uploads are updateInterval apart, measured
// from the end of one to the start of the next; an error in one upload is
// logged and the routine goes on; Dispose ends it.
TEST_F(DataSyncTest, SendRoutineTimingErrorsAndDispose) {
    qxtest::LogCapture log;
    auto sync = MakeSync({server_.Url()}, 2000);
    Login(*sync);
    ASSERT_TRUE(sync->IsStarted());
    platform::Time::SetTimeScale(0);
    int n = 0;
    bool thrown = false;
    sync->OnUpdateSuccess.Add([&](const Response<JsonMap>&) {
        sync->Update("coins", std::int64_t{++n});  // always something to send
        if (!thrown) {
            thrown = true;
            throw std::runtime_error("handler fault");
        }
    });
    sync->Update("coins", std::int64_t{0});
    const float dt = 0.1f;
    double startedAt = platform::Time::unscaledTime();
    std::vector<double> starts, ends;
    bool was = false;
    ASSERT_TRUE(TickUntil(
        [&] {
            bool now = sync->IsUpdating();
            if (now && !was) starts.push_back(platform::Time::unscaledTime());
            if (!now && was) ends.push_back(platform::Time::unscaledTime());
            was = now;
            return ends.size() >= 3;
        },
        dt));
    ASSERT_GE(starts.size(), 3u);
    // The first upload within the 1000 ms check interval (and a frame).
    EXPECT_LE(starts[0] - startedAt, 1.0 + dt + 1e-6);
    for (size_t i = 1; i < 3; ++i) {
        double gap = starts[i] - ends[i - 1];
        EXPECT_GE(gap, 2.0 - 1e-6);
        EXPECT_LE(gap, 2.0 + dt + 1e-6);
    }
    EXPECT_TRUE(log.Contains("handler fault"));
    EXPECT_EQ(updateOk_.size(), 3u);

    sync->Dispose();
    auto sent = server_.RequestsFor("PUT", "/user").size();
    for (int i = 0; i < 60; ++i) player_.Tick(dt);
    EXPECT_EQ(server_.RequestsFor("PUT", "/user").size(), sent);
    EXPECT_EQ(player_.RunningRoutineCount(), 0u);
}

// What a restart finds: an accepted upload's keys are stored untagged, a
// failed one's still tagged, so only the latter goes out again.
TEST_F(DataSyncTest, TagsAfterARestart) {
    auto file = (dir_.path() / "restart.db").string();
    auto open = [&] {
        auto sync = std::make_shared<Sync>();
        Await(sync->Init(1, {server_.Url()}, file, 1000000));
        return sync;
    };
    auto first = open();
    Login(*first);
    first->Update("sent", std::int64_t{1});
    Await(first->FlushAsync());
    server_.SetFault("/user", {.status = 503, .body = "{}"});
    first->Update("failed", std::int64_t{2});
    Await(first->FlushAsync());
    first->Dispose();  // the last write happens here

    auto second = open();
    auto tagged = second->Storage()->GetUpdate();
    EXPECT_FALSE(tagged.count("sent"));
    EXPECT_TRUE(tagged.count("failed"));
    EXPECT_EQ(second->GetLong("opVersion"), 2);
    EXPECT_EQ(second->GetString("uuid"), first->GetString("uuid"));
}

// A login handler's error ends the login task with it; uploads stay off.
TEST_F(DataSyncTest, LoginHandlerErrorEndsTheLogin) {
    auto sync = MakeSync({server_.Url()});
    sync->OnLoginSuccess.Add(
        [](const Response<JsonValue>&) { throw std::runtime_error("ui gone"); });
    ValueMap user = {{"deviceId", "dev-9"}};
    EXPECT_EQ(AwaitError(sync->LoginAsync(user)), "ui gone");
    EXPECT_EQ(loginOk_.size(), 1u);  // the handler added first still ran
    EXPECT_FALSE(sync->IsStarted());
    EXPECT_FALSE(sync->GetString("uuid").empty());
}

// Handlers added and removed from several threads at once: the lists are
// swapped whole, so no change is lost.
TEST(DataSyncEventTest, ConcurrentAddAndRemove) {
    DataSyncEvent<void(int&)> event;
    constexpr int kThreads = 4, kEach = 60;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            std::vector<DataSyncEvent<void(int&)>::Id> ids;
            for (int i = 0; i < kEach; ++i) ids.push_back(event.Add([](int& n) { ++n; }));
            for (int i = 0; i < kEach; i += 2) EXPECT_TRUE(event.Remove(ids[i]));
        });
    }
    int raisedDuring = 0;
    for (int i = 0; i < 50; ++i) event.Raise(raisedDuring);
    for (auto& t : threads) t.join();
    EXPECT_EQ(event.Count(), static_cast<size_t>(kThreads * kEach / 2));
    int calls = 0;
    event.Raise(calls);
    EXPECT_EQ(calls, kThreads * kEach / 2);
}

// The values sent: a float as its shortest text whatever the C locale says
// of decimal points, bytes as standard Base64.
TEST(DataSyncCommonTest, ValuesGoOutAsTheirShortestTextAndBase64) {
    EXPECT_EQ(DataSyncCommon::ToJson(DataValue(Bytes{0, 1, 2, 255})).get<std::string>(),
              "AAEC/w==");
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
    const std::string sent = DataSyncCommon::ToJson(DataValue(0.1f)).dump();
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(sent, "0.1");
}

}  // namespace
