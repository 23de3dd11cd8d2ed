#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/store_utils_t.h"
#include "storage_test_util.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

using Qx::Utils::Bytes;
using Qx::Utils::DataValue;
using Qx::Utils::ValueMap;
using Qx::Utils::DataSync::StoreUtils;
using storagetest::Db;
using storagetest::WaitCycles;

namespace {

// A player record: numbers, a bool, texts that are null in a new record, and
// a list (a nested node, which no column holds).
struct Player {
    int level = 3;
    long long gold = 1LL << 40;
    float speed = 0.1f;
    double ratio = 0.25;
    bool vip = true;
    std::optional<std::string> name;
    std::optional<std::string> nick;
    std::vector<int> items = {1, 2};
};

void to_json(nlohmann::json& j, const Player& p) {
    j = {{"level", p.level}, {"gold", p.gold}, {"speed", p.speed},
         {"ratio", p.ratio}, {"vip", p.vip},   {"items", p.items}};
    j["name"] = p.name ? nlohmann::json(*p.name) : nlohmann::json(nullptr);
    j["nick"] = p.nick ? nlohmann::json(*p.nick) : nlohmann::json(nullptr);
}

class StoreUtilsTypedTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::Log::SetConsole(false); }
    void Init(StoreUtils<Player>& store) { storagetest::InitStore(store, file); }

    qxtest::TempDir dir;
    std::filesystem::path file = dir.path() / "typed.db";
    qxtest::LogCapture log;
};

std::string FailureOf(StoreUtils<Player>& store, const std::string& key, const DataValue& v) {
    try {
        store.Set(key, v, true);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "(stored)";
}

}  // namespace

TEST_F(StoreUtilsTypedTest, UntypedSetDispatchesByKindAndRefusesTheOthers) {
    StoreUtils<Player> store;
    Init(store);
    // The six kinds go to their typed Set, and so into their own column.
    const std::vector<std::pair<DataValue, std::int64_t>> accepted = {{std::string("ü"), 6},
                                                                      {std::int32_t{-1}, 2},
                                                                      {std::int64_t{1} << 33, 3},
                                                                      {0.1f, 4},
                                                                      {0.1, 5},
                                                                      {false, 1}};
    for (size_t i = 0; i < accepted.size(); ++i) {
        const std::string key = "ok" + std::to_string(i);
        store.Set(key, accepted[i].first, i % 2 == 0);
        EXPECT_EQ(store.GetDataAll().at(key), accepted[i].first) << key;
    }
    EXPECT_EQ(store.GetUpdate().size(), 3u);

    // Other kinds and null reach the caller; nothing is stored.
    EXPECT_EQ(FailureOf(store, "k", std::int16_t{3}), "set不支持类型, key: k value:3");
    EXPECT_EQ(FailureOf(store, "k", std::uint32_t{4000000000u}),
              "set不支持类型, key: k value:4000000000");
    EXPECT_EQ(FailureOf(store, "k", Bytes{1, 2}).rfind("set不支持类型, key: k value:", 0), 0u);
    EXPECT_EQ(FailureOf(store, "k", nlohmann::json::object({{"a", 1}})),
              "set不支持类型, key: k value:{\"a\":1}");
    EXPECT_NE(FailureOf(store, "k", DataValue()).find("value"), std::string::npos);
    EXPECT_THROW(store.Set("k", static_cast<const char*>(nullptr), false), std::invalid_argument);
    EXPECT_EQ(store.GetDataAll().count("k"), 0u);

    store.Dispose();
    auto rows = Db(file).Rows();
    ASSERT_EQ(rows.size(), accepted.size());
    for (size_t i = 0; i < accepted.size(); ++i)
        EXPECT_EQ(rows.at("ok" + std::to_string(i)).type, accepted[i].second) << i;
}

TEST_F(StoreUtilsTypedTest, ResetLeavesTheNewRecordsNonNullMembersUntagged) {
    StoreUtils<Player> store;
    Init(store);
    store.Set("old", std::string("gone"), true);
    store.Set("level", 99, true);
    WaitCycles(store.Core());
    ASSERT_EQ(Db(file).Rows().size(), 2u);

    store.Reset();
    const ValueMap expected = {
        {"gold", std::int64_t{1} << 40},      {"items", nlohmann::json::array({1, 2})},
        {"level", std::int64_t{3}},           {"ratio", 0.25},
        {"speed", static_cast<double>(0.1f)}, {"vip", true}};
    EXPECT_EQ(store.GetDataAll(), expected);
    EXPECT_TRUE(store.GetUpdate().empty());
    EXPECT_EQ(store.Get("speed", 0.0f), 0.1f);
    EXPECT_EQ(store.Get("name", std::string("none")), "none");

    WaitCycles(store.Core());
    auto rows = Db(file).Rows();
    // The list lives in the cache only; the rest is in the table, untagged.
    ASSERT_EQ(rows.size(), 5u);
    for (const auto& [key, row] : rows) EXPECT_EQ(row.isUpdate, 0) << key;
    EXPECT_EQ(rows.at("vip").type, 1);
    EXPECT_EQ(rows.at("level").type, 3);
    EXPECT_EQ(rows.at("speed").type, 5);
    EXPECT_EQ(rows.at("level").value, DataValue(std::int64_t{3}));
}

TEST_F(StoreUtilsTypedTest, DisposeStopsTheOwnedStoreOnce) {
    auto store = std::make_unique<StoreUtils<Player>>();
    Init(*store);
    store->Set("a", 1, true);
    store->Set(ValueMap{{"b", 2.5}, {"c", std::string("x")}}, false);
    store->Dispose();
    const auto cycles = store->Core().CompletedCycles();
    store->Dispose();
    EXPECT_EQ(store->Core().CompletedCycles(), cycles);
    auto rows = Db(file).Rows();
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.at("a").isUpdate, 1);
    // Reads still answer from the cache.
    EXPECT_EQ(store->Get("b", 0.0), 2.5);
    store.reset();

    StoreUtils<Player> reopened;
    Init(reopened);
    EXPECT_EQ(reopened.GetUpdate(), (ValueMap{{"a", std::int64_t{1}}}));
    reopened.RemoveUpdateKey({"a"});
    EXPECT_TRUE(reopened.GetUpdate().empty());
    reopened.Clear();
    EXPECT_TRUE(reopened.GetDataAll().empty());
}

// The setter of many values takes any kind: one the table cannot hold, over a
// stored text, must not leave that text to come back after a restart.
TEST_F(StoreUtilsTypedTest, ValuesOfOtherKindsSetOverStoredTextsAreGoneAfterARestart) {
    auto store = std::make_unique<StoreUtils<Player>>();
    Init(*store);
    for (const char* key : {"name", "items", "nick", "level"})
        store->Set(key, std::string("older text"), true);
    store->Dispose();
    ASSERT_EQ(Db(file).Rows().size(), 4u);

    store = std::make_unique<StoreUtils<Player>>();
    Init(*store);
    store->Set(ValueMap{{"name", std::int16_t{3}},
                        {"items", nlohmann::json::array({1, 2})},
                        {"nick", DataValue()},
                        {"level", std::int64_t{4}}},
               true);
    EXPECT_EQ(store->GetDataAll().at("items"), DataValue(nlohmann::json::array({1, 2})));
    store->Dispose();

    store = std::make_unique<StoreUtils<Player>>();
    Init(*store);
    EXPECT_EQ(store->GetDataAll(), (ValueMap{{"level", std::int64_t{4}}}));
    EXPECT_EQ(store->Get("name", std::string("none")), "none");
    EXPECT_EQ(Db(file).Rows().size(), 1u);
    store->Dispose();
}
