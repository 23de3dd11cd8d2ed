#include <gtest/gtest.h>

#include <thread>

#include "support/log_capture.h"

TEST(Log, SinksSeeLinesFromEveryThreadInLevelOrder) {
    platform::Log::SetConsole(false);
    qxtest::LogCapture capture;
    platform::Log::Info("first");
    std::thread([] { platform::Log::Error("from worker"); }).join();
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "first");
    EXPECT_EQ(lines[1].level, platform::LogLevel::Error);
    EXPECT_EQ(lines[1].text, "from worker");
}
