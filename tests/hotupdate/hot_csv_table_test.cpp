#include "hotupdate/hot_csv_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/qxgf_helper.h"
#include "platform/engine/log.h"
#include "support/log_capture.h"

namespace {

using TOLVANE::HotUpdate::HotCSVDataObject;
using TOLVANE::HotUpdate::HotCSVTable;
using Columns = std::vector<std::pair<std::string, std::string>>;

const char* kConfig =
    "ID,Url,SHA,Percent,NextUse,Country\n"
    "GameMain_25,https://cdn.example/GameMain_25.zip,abc,30,1,US#CA\n"
    "GameMain_25_QXWL,\"https://cdn.example/a,b.zip\",def,100,0,ALL\n";

class HotCsvTableTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::Log::SetConsole(false); }
};

TEST_F(HotCsvTableTest, AcceptsAnyNumberOfLines) {
    qxtest::LogCapture log;
    auto headerOnly = HotCSVTable::CreateTable("hotConfig", "ID,Url\n");
    ASSERT_TRUE(headerOnly);
    EXPECT_EQ(headerOnly->Count(), 0u);
    EXPECT_EQ(headerOnly->AtrributeKeys(), (std::vector<std::string>{"ID", "Url"}));

    auto oneRow = HotCSVTable::CreateTable("hotConfig", "ID,Url\nGameMain_25,u");
    ASSERT_TRUE(oneRow);
    EXPECT_EQ(oneRow->GetDataObject("GameMain_25")->GetValue("Url"), "u");

    auto empty = HotCSVTable::CreateTable("hotConfig", "");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Count(), 0u);
    for (const auto& line : log.Lines()) EXPECT_NE(line.level, platform::LogLevel::Error);
}

TEST_F(HotCsvTableTest, ReadsTheConfigurationRows) {
    auto table = HotCSVTable::CreateTable("hotConfig", kConfig);
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->ContainsKey("GameMain_25"));
    EXPECT_TRUE(table->ContainsKey("GameMain_25_QXWL"));
    auto row = table->GetDataObject("GameMain_25_QXWL");
    EXPECT_EQ(row->GetValue("Url"), "https://cdn.example/a,b.zip");
    EXPECT_EQ(row->GetIntForKey("Percent", -1), 100);
    EXPECT_EQ(table->GetDataObject("GameMain_25")->GetValue("Country"), "US#CA");
}

TEST_F(HotCsvTableTest, RefusesADuplicateHeaderAndAnOverlongLine) {
    qxtest::LogCapture log;
    EXPECT_EQ(HotCSVTable::CreateTable("hotConfig", "ID,SHA, SHA\nk,a,b"), nullptr);
    EXPECT_TRUE(log.Contains("CreateTable hotConfig the header names the column 'SHA' twice"));
    EXPECT_EQ(HotCSVTable::CreateTable("hotConfig", "ID,SHA\nk,a,b"), nullptr);
    EXPECT_TRUE(log.Contains("CreateTable hotConfig line 2 has 3 cells, more than the header's 2"));
}

TEST_F(HotCsvTableTest, TypedGettersUseTheStrictStylesAndDefaults) {
    auto table = HotCSVTable::CreateTable(
        "hotConfig", "ID,Percent,Rate,Big\nk,30,0.5,9000000000\nbad,\"1,000\",x,1.5\n");
    ASSERT_TRUE(table);
    auto k = table->GetDataObject("k");
    EXPECT_EQ(k->GetIntForKey("Percent", -1), 30);
    EXPECT_FLOAT_EQ(k->GetFloatForKey("Rate", -1), 0.5f);
    EXPECT_DOUBLE_EQ(k->GetDoubleForKey("Rate", -1), 0.5);
    EXPECT_EQ(k->GetLongForKey("Big", -1), 9000000000LL);
    qxtest::LogCapture log;
    auto bad = table->GetDataObject("bad");
    EXPECT_EQ(bad->GetIntForKey("Percent", -1), -1);  // integer style: no separators
    EXPECT_DOUBLE_EQ(bad->GetDoubleForKey("Rate", -2), -2);
    EXPECT_EQ(bad->GetLongForKey("Big", -3), -3);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(HotCsvTableTest, UsesTheBootstrapMessages) {
    auto table = HotCSVTable::CreateTable("hotConfig", kConfig);
    ASSERT_TRUE(table);
    auto row = table->GetDataObject("GameMain_25");
    struct Case {
        const char* name;
        std::function<void()> action;
        platform::LogLevel level;
        std::string text;
    };
    auto sameHeader = table->SharedKeys();
    const Case cases[] = {
        {"missing row", [&] { EXPECT_EQ(table->GetDataObject("X"), nullptr); },
         platform::LogLevel::Error, "The table not include data of this key.X"},
        {"missing column", [&] { EXPECT_EQ(row->GetValue("X"), ""); }, platform::LogLevel::Error,
         "The data not include value of this key."},
        {"set missing column", [&] { EXPECT_FALSE(row->SetKey("X", "v")); },
         platform::LogLevel::Error, "The data not include the key."},
        {"delete missing row", [&] { EXPECT_FALSE(table->DeleteDataObject("X")); },
         platform::LogLevel::Error, "The table not include the key."},
        {"add existing row", [&] { EXPECT_FALSE(table->AddDataObject("GameMain_25", row)); },
         platform::LogLevel::Error, "表中已经存在主键为 hotConfig GameMain_25 的对象！设置失败！"},
        {"add under another key", [&] { EXPECT_FALSE(table->AddDataObject("Other", row)); },
         platform::LogLevel::Error, "所设对象的主键值与给定主键值不同！设置失败！"},
        {"set other columns",
         [&] {
             auto other = std::make_shared<HotCSVDataObject>("n", Columns{{"ID", "n"}},
                                                             std::vector<std::string>{"ID"});
             EXPECT_FALSE(table->SetDataObject("n", other));
         },
         platform::LogLevel::Error, "所设对象的的签名与表的签名不同！设置失败！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qxtest::LogCapture log;
        c.action();
        auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, c.level);
        EXPECT_EQ(lines[0].text, c.text);
    }

    qxtest::LogCapture log;
    HotCSVTable empty("hotConfig", {"ID", "Url"});
    EXPECT_EQ(empty.GetContent(), "ID,Url");
    for (const auto& entry : empty) (void)entry;
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, platform::LogLevel::Warning);
    EXPECT_EQ(lines[0].text,
              "The table is empty, fuction named 'GetContent()' will just retrun key's list.");
    EXPECT_EQ(lines[1].level, platform::LogLevel::Warning);
    EXPECT_EQ(lines[1].text, "The table is empty.");
}

TEST_F(HotCsvTableTest, QuotingErrorsAreFollowedByTheErrorLine) {
    struct Case {
        const char* line;
        std::string message;
    };
    const Case cases[] = {
        {"k,\"abc", "csv 字符串没有引号结束"},
        {"k,\"abc\"\"", "csv字符串结束引号不为奇数"},
        {"k,\"\"ab\"", "csv字符串开始引号不为奇数"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        qxtest::LogCapture log;
        HotCSVTable::SplitLine(c.line);
        auto texts = log.Texts();
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[0], c.message);
        EXPECT_EQ(texts[1], "FindOddQuotation Error");
    }
    qxtest::LogCapture log;
    EXPECT_EQ(HotCSVTable::SplitLine("k,\"\",x"), (std::vector<std::string>{"k", "", "x"}));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(HotCsvTableTest, ContentRoundTrips) {
    auto table = HotCSVTable::CreateTable("hotConfig", kConfig);
    ASSERT_TRUE(table);
    auto back = HotCSVTable::CreateTable("hotConfig", table->GetContent());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetContent(), table->GetContent());
    EXPECT_EQ(back->GetDataObject("GameMain_25_QXWL")->GetValue("Url"),
              "https://cdn.example/a,b.zip");
}

}  // namespace
