// The preferences file under damage: an entry that cannot be read is skipped
// and the others kept; a file that cannot be read at all, or is past the size
// budget or the nesting limit, is kept aside before the next save writes a
// fresh one.

#include "platform/engine/prefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::Prefs;
using platform::PrefsSettings;

// Limits set for one test, the defaults given back at its end.
class PrefsLimits {
  public:
    explicit PrefsLimits(PrefsSettings settings) { Prefs::SetSettings(settings); }
    ~PrefsLimits() { Prefs::SetSettings(PrefsSettings{}); }
    PrefsLimits(const PrefsLimits&) = delete;
    PrefsLimits& operator=(const PrefsLimits&) = delete;
};

class PrefsFileTest : public ::testing::Test {
  protected:
    fs::path File() const { return dir_.path() / "prefs.json"; }
    fs::path Aside(const char* suffix = ".damaged") const {
        return dir_.path() / (std::string("prefs.json") + suffix);
    }
    // The file is moved aside with what it held, the preferences start empty,
    // and the next save writes a fresh file that reads back.
    void ExpectKeptAsideAndReplaced(const std::string& held, const std::string& why) {
        EXPECT_EQ(qxtest::ReadFile(Aside()), held) << why;
        EXPECT_FALSE(fs::exists(File())) << why;
        Prefs p(File());
        EXPECT_FALSE(p.HasKey("good")) << why;
        p.SetInt("after", 1);
        p.Save();
        EXPECT_EQ(Prefs(File()).GetInt("after"), 1) << why;
        EXPECT_EQ(qxtest::ReadFile(Aside()), held) << why;
    }
    qxtest::TempDir dir_;
};

TEST_F(PrefsFileTest, AnEntryThatCannotBeReadIsSkippedAndTheOthersKept) {
    const std::vector<std::pair<std::string, std::string>> badEntries = {
        {"a value of the wrong type", R"({"type": "int", "value": "many"})"},
        {"a text that is a number", R"({"type": "string", "value": 5})"},
        {"a float that is an object", R"({"type": "float", "value": {"x": 1}})"},
        {"not an object", "42"},
        {"an array", R"([{"type": "int", "value": 1}])"},
        {"no type", R"({"value": 3})"},
        {"a type that is no text", R"({"type": 7, "value": 3})"},
        {"an unknown type", R"({"type": "bool", "value": true})"},
        {"no value", R"({"type": "int"})"},
    };
    for (const auto& [why, bad] : badEntries) {
        fs::remove_all(dir_.path() / "prefs.json");
        qxtest::WriteFile(File(), R"({"good": {"type": "int", "value": 42}, "bad": )" + bad +
                                      R"(, "name": {"type": "string", "value": "Grüß ✓"}})");
        qxtest::LogCapture log;
        {
            Prefs p(File());
            EXPECT_EQ(p.GetInt("good"), 42) << why;
            EXPECT_EQ(p.GetString("name"), "Grüß ✓") << why;
            EXPECT_FALSE(p.HasKey("bad")) << why;
            EXPECT_EQ(log.Count("Prefs: skipped the entry \"bad\" of " + File().string()), 1u)
                << why;
            EXPECT_EQ(log.Lines().size(), 1u) << why;
            p.SetInt("other", 1);
            p.Save();
        }
        // The save kept what could be read.
        Prefs q(File());
        EXPECT_EQ(q.GetInt("good"), 42) << why;
        EXPECT_EQ(q.GetString("name"), "Grüß ✓") << why;
        EXPECT_EQ(q.GetInt("other"), 1) << why;
        EXPECT_FALSE(fs::exists(Aside())) << why;
    }
}

TEST_F(PrefsFileTest, AFileThatCannotBeReadIsKeptAsideBeforeTheNextSave) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"garbage", std::string("\x00\xFFnot json\x01", 12)},
        {"cut short", R"({"good": {"type": "int", "value": 42}, "name": {"type": "str)"},
        {"an array", R"([{"good": {"type": "int", "value": 42}}])"},
        {"a number", "42"},
        {"nothing", ""},
        {"nothing but brackets", "{{{{[[[[,,,,]]]]}}}}"},
    };
    for (const auto& [why, held] : files) {
        fs::remove_all(dir_.path());
        qxtest::WriteFile(File(), held);
        qxtest::LogCapture log;
        {
            Prefs p(File());
            EXPECT_FALSE(p.HasKey("good")) << why;
            EXPECT_EQ(log.Count("Prefs: cannot read " + File().string()), 1u) << why;
            EXPECT_TRUE(log.Contains("kept as " + Aside().string())) << why;
        }
        ExpectKeptAsideAndReplaced(held, why);
    }
}

TEST_F(PrefsFileTest, ADirectoryInThePlaceOfTheFileIsMovedAsideWhole) {
    qxtest::WriteFile(File() / "inside", "kept");
    Prefs p(File());
    p.SetInt("after", 1);
    p.Save();
    EXPECT_EQ(Prefs(File()).GetInt("after"), 1);
    EXPECT_EQ(qxtest::ReadFile(Aside() / "inside"), "kept");
}

TEST_F(PrefsFileTest, AnEarlierCopyKeptAsideIsNotWrittenOver) {
    qxtest::WriteFile(Aside(), "first");
    qxtest::WriteFile(File(), "second");
    Prefs p(File());
    p.SetInt("after", 1);
    p.Save();
    EXPECT_EQ(qxtest::ReadFile(Aside()), "first");
    EXPECT_EQ(qxtest::ReadFile(Aside(".damaged-2")), "second");
}

TEST_F(PrefsFileTest, AFilePastTheSizeBudgetOrTheNestingLimitIsKeptAside) {
    // Entries of 40 bytes each: 25 of them are 1 KB.
    auto entries = [](int n) {
        std::string text = "{";
        for (int i = 0; i < n; ++i)
            text += (i ? ",\n" : "") + std::string(R"("k)") + std::to_string(1000 + i) +
                    R"(": {"type": "int", "value": 1})";
        return text + "}";
    };
    {
        PrefsLimits limits({.maxFileBytes = 1024, .maxDepth = 64});
        const std::string small = entries(20);
        ASSERT_LT(small.size(), 1024u);
        qxtest::WriteFile(File(), small);
        EXPECT_EQ(Prefs(File()).GetInt("k1019"), 1);

        const std::string large = entries(30);
        ASSERT_GT(large.size(), 1024u);
        qxtest::WriteFile(File(), large);
        qxtest::LogCapture log;
        EXPECT_FALSE(Prefs(File()).HasKey("k1000"));
        EXPECT_TRUE(log.Contains("larger than 1024 bytes")) << log.Texts().at(0);
        EXPECT_EQ(qxtest::ReadFile(Aside()), large);
    }
    fs::remove(Aside());

    // Past the default nesting limit, deep in an entry's value: the file is
    // not read whole (nor held as a tree), and is kept aside.
    const std::string deep =
        R"({"good": {"type": "int", "value": 42}, "deep": {"type": "int", "value": )" +
        std::string(100000, '[') + std::string(100000, ']') + "}}";
    qxtest::WriteFile(File(), deep);
    {
        qxtest::LogCapture log;
        EXPECT_FALSE(Prefs(File()).HasKey("good"));
        EXPECT_TRUE(log.Contains("nested deeper than 64")) << log.Texts().at(0);
    }
    ExpectKeptAsideAndReplaced(deep, "deep");

    // A small limit: the file's own two levels read, a third does not.
    fs::remove(Aside());
    PrefsLimits limits({.maxFileBytes = 1024, .maxDepth = 2});
    qxtest::WriteFile(File(), R"({"good": {"type": "int", "value": 42}})");
    EXPECT_EQ(Prefs(File()).GetInt("good"), 42);
    const std::string third =
        R"({"good": {"type": "int", "value": 42}, "x": {"type": "int", "value": [1]}})";
    qxtest::WriteFile(File(), third);
    EXPECT_FALSE(Prefs(File()).HasKey("good"));
    EXPECT_EQ(qxtest::ReadFile(Aside()), third);
}

TEST(PrefsSettings, TheLimitsAreReadFromSettingsAndBadValuesIgnored) {
    const PrefsSettings defaults;
    EXPECT_EQ(defaults.maxFileBytes, 16u << 20);
    EXPECT_EQ(defaults.maxDepth, 64);
    PrefsLimits restore(defaults);
    Prefs::ApplySettings(nlohmann::json{{"maxFileBytes", 2048}, {"maxDepth", 8}});
    EXPECT_EQ(Prefs::Settings().maxFileBytes, 2048u);
    EXPECT_EQ(Prefs::Settings().maxDepth, 8);
    for (const auto& bad : {nlohmann::json(-1), nlohmann::json(0), nlohmann::json("big"),
                            nlohmann::json(1.5), nlohmann::json(1ull << 40)}) {
        qxtest::LogCapture log;
        Prefs::ApplySettings(nlohmann::json{{"maxDepth", bad}});
        EXPECT_EQ(Prefs::Settings().maxDepth, 8) << bad;
        EXPECT_TRUE(log.Contains("Prefs: setting maxDepth ignored")) << bad;
    }
}

}  // namespace
