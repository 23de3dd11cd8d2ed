/*
 * Checks the CSV table from text to records and back: splitting lines into cells, building
 * records, typed reads, the rules for adding and setting, and writing. CreateTable takes the first
 * line as column names and turns later non-blank lines into records keyed by their first cell, so
 * the line of types becomes a record too, with the key "int". Tests look at both the returned
 * objects and the captured log, because a refusal shows up as false or null plus a message; a line
 * wider than the header throws instead.
 */
#include "core/csv_table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/qxgf_helper.h"
#include "platform/engine/log.h"
#include "support/log_capture.h"

namespace {

using QXGameFramework::Core::QXGFHelper;
using QXGameFramework::CSV::CSVDataObject;
using QXGameFramework::CSV::CSVTable;

using Cells = std::vector<std::string>;
using Columns = std::vector<std::pair<std::string, std::string>>;

class CsvTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        QXGFHelper::ShowLog = true;  // the record's messages go through DebugLog
    }
    // The switch is static and would otherwise stay on for other suites in the same program.
    void TearDown() override { QXGFHelper::ShowLog = false; }
};

struct Record {
    std::string key;
    Columns columns;
};

struct TableCase {
    const char* name;
    std::string content;
    // False when CreateTable is expected to return null; records is then not looked at.
    bool created;
    std::vector<Record> records;
    std::vector<std::string> logFragments;  // each expected in some line
    bool noErrors = false;                  // no error line at all
};

const std::vector<TableCase>& TableCases() {
    // A short line keeps the cells it has: 2,, gives ID and an empty A but no B, as the comma at
    // the end opens no further cell. Where a quote is faulty, as in 1,"abc,def, the cell becomes
    // empty, the rest of the line is dropped and the record still goes into the table.
    static const std::vector<TableCase> cases = {
        {"quoted comma",
         "ID,Name,Count\nint,string,int\n1,\"a,b\",3",
         true,
         {{"int", {{"ID", "int"}, {"Name", "string"}, {"Count", "int"}}},
          {"1", {{"ID", "1"}, {"Name", "a,b"}, {"Count", "3"}}}},
         {},
         true},
        {"doubled quotes",
         "ID,Text\nint,string\n1,\"say \"\"hi\"\"\"",
         true,
         {{"int", {{"ID", "int"}, {"Text", "string"}}},
          {"1", {{"ID", "1"}, {"Text", "say \"hi\""}}}},
         {},
         true},
        {"duplicate keys: the first stays",
         "ID,V\nint,int\n1,a\n1,b",
         true,
         {{"int", {{"ID", "int"}, {"V", "int"}}}, {"1", {{"ID", "1"}, {"V", "a"}}}},
         {"t AddDataObject 表中已经存在主键为 '1' 的对象！设置失败！"}},
        {"two lines are too few",
         "ID,V\nint,int\n",
         false,
         {},
         {"CreateTable err lines.Length < 3 t"}},
        {"carriage returns and empty lines do not count",
         "ID,V\r\n\r\n\n\rint,int\r\n\r\n",
         false,
         {},
         {"CreateTable err lines.Length < 3 t"}},
        {"duplicate header: first value stays",
         "ID,V,V\nint,a,b\n1,x,y",
         true,
         {{"int", {{"ID", "int"}, {"V", "a"}}}, {"1", {{"ID", "1"}, {"V", "x"}}}},
         {"CreateTable t Add key V"}},
        {"empty quoted cell is an empty cell and the line goes on",
         "ID,A,B\nint,s,s\n1,\"\",x\n2,y,\"\"",
         true,
         {{"int", {{"ID", "int"}, {"A", "s"}, {"B", "s"}}},
          {"1", {{"ID", "1"}, {"A", ""}, {"B", "x"}}},
          {"2", {{"ID", "2"}, {"A", "y"}, {"B", ""}}}},
         {},
         true},
        {"short line keeps only its cells",
         "ID,A,B\nint,s,s\n2,,",
         true,
         {{"int", {{"ID", "int"}, {"A", "s"}, {"B", "s"}}}, {"2", {{"ID", "2"}, {"A", ""}}}},
         {},
         true},
        {"blank lines are skipped, values and names trimmed",
         " ID , V \nint,int\n  ,  \n 1 ,\t x \xE3\x80\x80\n",
         true,
         {{"int", {{"ID", "int"}, {"V", "int"}}}, {"1", {{"ID", "1"}, {"V", "x"}}}},
         {},
         true},
        {"a line of tabs, commas and other white space is blank",
         "ID,V\nint,int\n\t,\t,\n\xE3\x80\x80,\r\v\n,\n1,x",
         true,
         {{"int", {{"ID", "int"}, {"V", "int"}}}, {"1", {{"ID", "1"}, {"V", "x"}}}},
         {},
         true},
        {"unterminated quote empties the cell and ends the line",
         "ID,A,B\nint,s,s\n1,\"abc,def",
         true,
         {{"int", {{"ID", "int"}, {"A", "s"}, {"B", "s"}}}, {"1", {{"ID", "1"}, {"A", ""}}}},
         {"FindOddQuotation csv 字符串没有引号结束", "FindOddQuotation Error"}},
        {"even closing run",
         "ID,A\nint,s\n1,\"abc\"\"",
         true,
         {{"int", {{"ID", "int"}, {"A", "s"}}}, {"1", {{"ID", "1"}, {"A", ""}}}},
         {"FindOddQuotation csv字符串结束引号不为奇数", "FindOddQuotation Error"}},
        {"even opening run before text",
         "ID,A\nint,s\n1,\"\"ab",
         true,
         {{"int", {{"ID", "int"}, {"A", "s"}}}, {"1", {{"ID", "1"}, {"A", ""}}}},
         {"csv字符串开始引号不为奇数"}},
    };
    return cases;
}

TEST_F(CsvTableTest, CreateTableReadsTheFixtures) {
    for (const auto& c : TableCases()) {
        SCOPED_TRACE(c.name);
        // A fresh capture per case, so a message from one fixture can neither satisfy nor spoil
        // the checks of the next.
        qxtest::LogCapture log;
        auto table = CSVTable::CreateTable("t", c.content);
        ASSERT_EQ(table != nullptr, c.created);
        for (const auto& fragment : c.logFragments)
            EXPECT_TRUE(log.Contains(fragment)) << "missing log: " << fragment;
        if (c.noErrors) {
            for (const auto& line : log.Lines())
                EXPECT_NE(line.level, platform::LogLevel::Error) << line.text;
        }
        // Comes after the log checks, so cases that create no table still have their message
        // verified.
        if (!table) continue;
        ASSERT_EQ(table->Count(), c.records.size());
        // Records and expectations are walked side by side, which also pins the order: the table
        // iterates in the order of the lines, with "int" before "1", not sorted by key.
        size_t i = 0;
        for (const auto& [key, record] : *table) {
            EXPECT_EQ(key, c.records[i].key);
            EXPECT_EQ(record->ID(), c.records[i].key);
            EXPECT_EQ(record->Attributes(), c.records[i].columns);
            ++i;
        }
    }
}

// A line with more cells than the header has no column for its extra cells:
// the parse ends with an error that CreateTable lets through, whatever came
// before it; a trailing comma or blank lines add no cell.
TEST_F(CsvTableTest, ALineWithMoreCellsThanTheHeaderRaises) {
    struct Case {
        std::string content;
        std::string message;
    };
    // The line numbers in the messages count non-blank lines: in the third case the bad line is
    // the fourth of the text but is reported as 3. In the second case the extra cell is a single
    // space, which counts, while a comma at the very end would not.
    const Case cases[] = {
        {"ID,V\nint,int\n1,2\n3,4,5",
         "CreateTable t line 4 has 3 cells, more than the header's 2; no table is created"},
        {"ID,V\nint,int\n3,4, \n1,2\n",
         "CreateTable t line 3 has 3 cells, more than the header's 2; no table is created"},
        {"ID,V\r\n\r\nint,int\n1,\"a,b\",\"\"\n",
         "CreateTable t line 3 has 3 cells, more than the header's 2; no table is created"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        qxtest::LogCapture log;
        try {
            CSVTable::CreateTable("t", c.content);
            // Records the failure and goes on, so the remaining cases still run.
            ADD_FAILURE() << "no error raised";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), c.message);
        }
        EXPECT_FALSE(log.Contains("more than the header")) << "raised, not logged";
    }
    // At the header's width, or shorter, the lines are records.
    auto table = CSVTable::CreateTable("t", "ID,V\nint,int\n1,2,\n3\n");
    ASSERT_TRUE(table);
    // The records are int, 1 and 3: the comma after 1,2 adds no cell, and the lone 3 makes a short
    // record.
    EXPECT_EQ(table->Count(), 3u);
}

TEST_F(CsvTableTest, SplitLineFollowsTheQuotingRules) {
    struct Case {
        const char* line;
        Cells cells;
    };
    // After a closing quote one character is skipped, whatever it is. In "a"x,b that is the x, so
    // the comma behind it ends a new, empty cell and the result is a, an empty cell and b. Inside
    // quotes a doubled quote stands for one: of the four in """" the outer two delimit the cell
    // and the inner pair gives a single quote.
    const Case cases[] = {
        {"a,b", {"a", "b"}},
        {"a,b,", {"a", "b"}},
        {"2,,", {"2", ""}},
        {",a", {"", "a"}},
        {"a, ", {"a", " "}},
        {"\"a,b\",c", {"a,b", "c"}},
        {"\"a\"x,b", {"a", "", "b"}},  // the character after the closing quote is skipped
        {"x\"y\",z", {"y", "z"}},      // text before a quote in the same cell is dropped
        {"\"\"", {""}},
        {"\"\",\"\"", {"", ""}},
        {"\"\"\"\"", {"\""}},
        {"\"\"\"a\"", {"\"a"}},
        {"\"a\"\"\",b", {"a\"", "b"}},
        // Several unescaped cells on one line, and stops on both sides of
        // every eight-byte boundary.
        {"\"say \"\"hi\"\"\",\"a \"\"b\"\" c\",plain text longer than 8,x,\"\"\"q\"\"\"",
         {"say \"hi\"", "a \"b\" c", "plain text longer than 8", "x", "\"q\""}},
        {"1234567,12345678,123456789,\"1234567\"", {"1234567", "12345678", "123456789", "1234567"}},
    };
    qxtest::LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // SplitLine keeps white space, so "a, " ends in a cell holding one space; the trimming
        // seen in the fixtures happens later, in CreateTable.
        EXPECT_EQ(CSVTable::SplitLine(c.line), c.cells);
    }
    EXPECT_TRUE(log.Lines().empty());
}

// Row 2 holds the awkward values: a quoted number with a thousands comma, text in a number column
// and a whole number written as 12.0.
const char* kGameTable =
    "ID,Name,Count,Rate,Big\nint,string,int,float,long\n"
    "1,\"a,b\",3,0.5,9000000000\n"
    "2,x,\"1,000\",abc,12.0\n";

TEST_F(CsvTableTest, TypedGettersReadAnyInvariantStyleAndFallBack) {
    auto table = CSVTable::CreateTable("game", kGameTable);
    ASSERT_TRUE(table);
    auto r1 = table->GetDataObject("1");
    auto r2 = (*table)["2"];
    ASSERT_TRUE(r1 && r2);
    EXPECT_EQ(r1->GetIntForKey("Count", 0), 3);
    EXPECT_FLOAT_EQ(r1->GetFloatForKey("Rate", 0), 0.5f);
    // 9000000000 is beyond a 32-bit int, whose largest value is 2147483647, so this fails if the
    // value passes through one.
    EXPECT_EQ(r1->GetLongForKey("Big", 0), 9000000000LL);
    // The comma in 1,000 is read as a thousands separator, and 12.0 below as the whole number 12.
    EXPECT_EQ(r2->GetIntForKey("Count", 0), 1000);
    EXPECT_EQ(r2->GetLongForKey("Big", 0), 12);

    qxtest::LogCapture log;
    // The cell holds abc, which is no number, so the caller's default comes back and the log names
    // the column and the text.
    EXPECT_DOUBLE_EQ(r2->GetDoubleForKey("Rate", 7.5), 7.5);
    EXPECT_TRUE(log.Contains("CSVDataObject : DoubleTryParse Rate abc"));
    log.Clear();
    EXPECT_EQ(r2->GetIntForKey("Missing", 9), 9);
    auto texts = log.Texts();
    ASSERT_EQ(texts.size(), 2u);  // the missing-key line, then the parse line
    EXPECT_TRUE(
        texts[0].ends_with("CSVDataObject : 2 The data not include value of this key Missing"));
    EXPECT_TRUE(texts[1].ends_with("CSVDataObject : GetIntForKey Missing "));
}

TEST_F(CsvTableTest, RecordAccessAndMessages) {
    auto table = CSVTable::CreateTable("game", kGameTable);
    ASSERT_TRUE(table);
    auto r1 = table->GetDataObject("1");
    EXPECT_EQ(r1->GetValue(" Name "), "a,b");  // lookup names are trimmed
    // The column names, each followed by a dash. Record and table have to agree on this string for
    // AddDataObject and SetDataObject to accept the record.
    EXPECT_EQ(r1->GetFormat(), "ID-Name-Count-Rate-Big-");
    EXPECT_EQ(table->GetFormat(), "ID-Name-Count-Rate-Big-");
    EXPECT_EQ(r1->ToString(), "ID:1Name:a,bCount:3Rate:0.5Big:9000000000");

    qxtest::LogCapture log;
    // SetKey changes a column the record has and refuses an unknown name, so it cannot be used to
    // add a column.
    EXPECT_TRUE(r1->SetKey("Name", "z"));
    EXPECT_EQ((*r1)["Name"], "z");
    EXPECT_FALSE(r1->SetKey("Nope", "z"));
    EXPECT_TRUE(log.Contains("CSVDataObject : 1 The data not include the key Nope"));

    EXPECT_EQ(table->GetDataObject("9"), nullptr);
    EXPECT_TRUE(log.Contains("GetDataObject The table game not include the key: 9"));
    EXPECT_FALSE(table->DeleteDataObject("9"));
    EXPECT_TRUE(log.Contains("DeleteDataObject The table game not include the key: 9"));

    QXGFHelper::ShowLog = false;
    log.Clear();
    EXPECT_EQ(r1->GetValue("Nope"), "");
    EXPECT_TRUE(log.Lines().empty());  // record messages follow the framework switch
}

TEST_F(CsvTableTest, AddAndSetCheckKeyAndSignature) {
    CSVTable table("cfg", {"ID", "Name"});
    qxtest::LogCapture log;
    // Its own key is "a" and its columns match the table, so offering it under "b" is refused
    // because of the key alone.
    auto rec = std::make_shared<CSVDataObject>("a", Columns{{"ID", "a"}, {"Name", "x"}},
                                               std::vector<std::string>{"ID", "Name"});
    EXPECT_FALSE(table.AddDataObject("b", rec));
    EXPECT_TRUE(log.Contains("cfg AddDataObject 所设对象的主键值与给定主键值不同！设置失败！b a"));
    EXPECT_FALSE(table.SetDataObject("b", rec));
    EXPECT_TRUE(log.Contains("SetDataObject cfg 所设对象的主键值与给定主键值不同！设置失败！b"));

    // The key is right this time, but without Name the signature is ID- against the table's
    // ID-Name-.
    auto other =
        std::make_shared<CSVDataObject>("a", Columns{{"ID", "a"}}, std::vector<std::string>{"ID"});
    EXPECT_FALSE(table.AddDataObject("a", other));
    EXPECT_TRUE(
        log.Contains("cfg AddDataObject 所设对象的的签名与表的签名不同！设置失败！a ID- ID-Name-"));
    EXPECT_FALSE(table.SetDataObject("a", other));
    EXPECT_TRUE(
        log.Contains("SetDataObject cfg 所设对象的的签名与表的签名不同！设置失败！a ID- ID-Name-"));

    EXPECT_TRUE(table.AddDataObject("a", rec));
    auto replacement = std::make_shared<CSVDataObject>("a", Columns{{"ID", "a"}, {"Name", "y"}},
                                                       std::vector<std::string>{"ID", "Name"});
    EXPECT_FALSE(table.AddDataObject("a", replacement));  // add never replaces
    EXPECT_TRUE(table.SetDataObject("a", replacement));   // set does
    EXPECT_EQ(table.GetDataObject("a")->GetValue("Name"), "y");

    CSVTable copy(table);  // same record objects, own map
    EXPECT_EQ(copy.GetDataObject("a"), table.GetDataObject("a"));
    copy.DeleteAllDataObject();
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_TRUE(table.DeleteDataObject("a"));
    EXPECT_EQ(table.Count(), 0u);
}

TEST_F(CsvTableTest, GetContentGivesPlainLinesBack) {
    const std::string text = "ID,Name,Count\nint,string,int\n1,abc,3\n2,,";
    auto table = CSVTable::CreateTable("t", text);
    ASSERT_TRUE(table);
    // Record 2 has no Count and is written as its two cells plus one comma. With 2, alone the
    // reader would see a single cell and lose the empty Name.
    EXPECT_EQ(table->GetContent(), text);
    // ToString lists the columns a record holds, so record 2 shows its empty Name but no Count.
    EXPECT_EQ(table->ToString(), "ID:intName:stringCount:int\nID:1Name:abcCount:3\nID:2Name:\n");

    qxtest::LogCapture log;
    CSVTable empty("e", {"ID", "Name"});
    // With no records the header alone comes back, without a line break, and the log gets a
    // warning rather than an error.
    EXPECT_EQ(empty.GetContent(), "ID,Name");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, platform::LogLevel::Warning);
    EXPECT_EQ(log.Lines()[0].text, " GetContent The table e is empty, retrun key's list.");
}

TEST_F(CsvTableTest, WrittenTableReadsBackEqual) {
    CSVTable table("rt", {"ID", "Text", "Note"});
    // The key 5,5 has to be quoted like any other cell. The empty Note of row 2 must be written as
    // a quoted empty cell, since a bare comma at the end adds none, while row 4 must stay a record
    // of two columns and not gain an empty Note.
    const std::vector<std::vector<std::string>> rows = {
        {"int", "string", "string"},
        {"1", "a,b", "say \"hi\""},
        {"2", "\"", ""},  // a lone quote; an empty last cell
        {"3", "x", "\"quoted\",and"},
        {"4", ""},  // short record
        {"5,5", "plain", "end\""},
    };
    for (const auto& row : rows) {
        Columns columns;
        const char* names[] = {"ID", "Text", "Note"};
        // A row shorter than the names yields a record that lacks the missing columns, not one
        // that holds them empty.
        for (size_t k = 0; k < row.size(); ++k) columns.emplace_back(names[k], row[k]);
        ASSERT_TRUE(table.AddDataObject(
            row[0], std::make_shared<CSVDataObject>(row[0], columns, table.SharedKeys())));
    }
    qxtest::LogCapture log;
    std::string content = table.GetContent();
    auto back = CSVTable::CreateTable("rt", content);
    ASSERT_TRUE(back) << content;
    // A quote written wrongly would make the reader log an error, so this fails before the cells
    // are compared.
    EXPECT_TRUE(log.Lines().empty()) << content;
    ASSERT_EQ(back->Count(), table.Count());
    auto it = back->begin();
    for (const auto& [key, record] : table) {
        EXPECT_EQ(it->first, key);
        EXPECT_EQ(it->second->Attributes(), record->Attributes()) << content;
        ++it;
    }
    // Writing what was read gives the same text, so repeated cycles of writing and reading do not
    // drift.
    EXPECT_EQ(back->GetContent(), content);

    // A header that names a column twice: each column is written with its
    // own value (the repeated one kept none), so nothing shifts left.
    const std::string repeated = "ID,V,V,W\nint,a,b,c\n1,x,y,z\n2,p";
    auto twice = CSVTable::CreateTable("twice", repeated);
    ASSERT_TRUE(twice);
    const std::string written = twice->GetContent();
    // If the repeated V were left out, record 1 would be written as 1,x,z. On reading, z would
    // fall into the second V, be dropped as a repeat, and W would be lost.
    EXPECT_EQ(written, "ID,V,V,W\nint,a,,c\n1,x,,z\n2,p,");
    auto reread = CSVTable::CreateTable("twice", written);
    ASSERT_TRUE(reread);
    ASSERT_EQ(reread->Count(), twice->Count());
    for (const auto& [key, record] : *twice) {
        // Checked first because GetDataObject returns null for a missing key, and the next line
        // dereferences its result.
        ASSERT_TRUE(reread->ContainsKey(key));
        EXPECT_EQ(reread->GetDataObject(key)->Attributes(), record->Attributes()) << key;
    }
    EXPECT_EQ(twice->GetDataObject("1")->GetValue("W"), "z");

    // A record built with its columns in another order is written by name.
    CSVTable reordered("o", {"ID", "A", "B"});
    reordered.AddDataObject(
        "1", std::make_shared<CSVDataObject>("1", Columns{{"B", "b"}, {"ID", "1"}, {"A", "a"}},
                                             reordered.SharedKeys()));
    EXPECT_EQ(reordered.GetContent(), "ID,A,B\n1,a,b");

    // A line break cannot live in a cell (lines are split first), but the
    // writer still quotes it rather than emit a bare line feed in the cell.
    CSVTable withBreak("b", {"ID", "V"});
    withBreak.AddDataObject(
        "1", std::make_shared<CSVDataObject>("1", Columns{{"ID", "1"}, {"V", "x\ny"}},
                                             withBreak.SharedKeys()));
    EXPECT_EQ(withBreak.GetContent(), "ID,V\n1,\"x\ny\"");
}

}  // namespace
