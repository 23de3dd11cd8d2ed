#include "core/qxgf_helper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <locale>
#include <regex>
#include <string>

#include "core/game_def.h"
#include "platform/engine/log.h"
#include "support/log_capture.h"

namespace {

using QXGameFramework::Core::QXGFHelper;
using QXGameFrameworkHelper::Core::GameDef;

class QXGFHelperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        QXGFHelper::ShowLog = false;
    }
    void TearDown() override { QXGFHelper::ShowLog = false; }
};

const std::regex kLineForm(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} Extensions  : hello world$)");

TEST_F(QXGFHelperTest, DebugLogWritesTheTimestampedLineOnlyWhileShowLogIsOn) {
    qxtest::LogCapture log;
    QXGFHelper::DebugLog("Extensions ", "hello world");
    EXPECT_TRUE(log.Lines().empty());

    QXGFHelper::ShowLog = true;
    QXGFHelper::DebugLog("Extensions ", "hello world");
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, platform::LogLevel::Info);
    EXPECT_TRUE(std::regex_match(lines[0].text, kLineForm)) << lines[0].text;

    log.Clear();
    QXGFHelper::DebugLog({}, {});  // absent tag and text are written as empty
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(std::regex_match(log.Lines()[0].text,
                                 std::regex(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}  : $)")))
        << log.Lines()[0].text;
}

TEST_F(QXGFHelperTest, GameDefDebugLogAlwaysWrites) {
    qxtest::LogCapture log;
    GameDef::DebugLog("Extensions ", "hello world");
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0].text, kLineForm)) << lines[0].text;
}

TEST_F(QXGFHelperTest, SecondsRoundToNearestWithHalvesToEven) {
    using namespace std::chrono;
    struct Case {
        milliseconds since;
        std::int64_t seconds;
    };
    const Case cases[] = {{500ms, 0}, {1500ms, 2}, {2500ms, 2},   {499ms, 0},
                          {600ms, 1}, {-500ms, 0}, {-1500ms, -2}, {0ms, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.since.count());
        EXPECT_EQ(QXGFHelper::RoundToSeconds(duration_cast<system_clock::duration>(c.since)),
                  c.seconds);
    }
}

TEST_F(QXGFHelperTest, LocalSecondsIncludeTheZoneOffset) {
    const char* oldTz = std::getenv("TZ");
    std::string saved = oldTz ? oldTz : "";
    ::setenv("TZ", "XYZ-3", 1);  // three hours east of UTC
    ::tzset();
    std::int64_t utc = QXGFHelper::GetCurUtcSecLong();
    std::int64_t local = QXGFHelper::GetCurSecLong();
    if (oldTz) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    EXPECT_NEAR(static_cast<double>(local - utc), 3 * 3600.0, 1.0);
    EXPECT_NEAR(static_cast<double>(utc), static_cast<double>(std::time(nullptr)), 1.0);
}

TEST_F(QXGFHelperTest, InitCultureMakesTheProcessLocaleClassic) {
    bool haveComma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    if (!haveComma) GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
    std::locale::global(std::locale("de_DE.UTF-8"));
    QXGFHelper::InitCulture();
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    EXPECT_EQ(std::locale().name(), "C");
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1.5");
}

}  // namespace
