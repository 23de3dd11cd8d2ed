#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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

TEST(Log, MessageHooksSeeKindsAndStacksOnTheLoggingThreadAndMayLogThemselves) {
    platform::Log::SetConsole(false);
    struct Entry {
        std::string condition, stack;
        platform::LogKind kind;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::vector<Entry> entries;
    int id = platform::Log::AddMessageHook(
        [&](std::string_view condition, std::string_view stack, platform::LogKind kind) {
            {
                std::lock_guard lock(mutex);
                entries.push_back(
                    {std::string(condition), std::string(stack), kind, std::this_thread::get_id()});
            }
            // A hook that logs is called again for its own line, and no lock is held.
            if (condition == "error ü") platform::Log::Info("hook saw it");
            if (condition == "throw") throw std::runtime_error("hook fault");
        });
    platform::Log::Info("plain");
    platform::Log::Warning("warn");
    platform::Log::Assert("assert");
    platform::Log::Exception("NullReference", "at A.B()\nat C.D()");
    platform::Log::Info("throw");
    std::thread::id worker;
    std::thread([&] {
        worker = std::this_thread::get_id();
        platform::Log::Error("error ü");
    }).join();
    platform::Log::RemoveMessageHook(id);
    platform::Log::Error("after removal");

    ASSERT_EQ(entries.size(), 7u);
    using K = platform::LogKind;
    const std::vector<std::pair<std::string, K>> expected = {
        {"plain", K::Log},      {"warn", K::Warning},
        {"assert", K::Assert},  {"NullReference", K::Exception},
        {"throw", K::Log},      {"error ü", K::Error},
        {"hook saw it", K::Log}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].condition, expected[i].first);
        EXPECT_EQ(entries[i].kind, expected[i].second);
    }
    EXPECT_EQ(entries[0].stack, "");
    EXPECT_EQ(entries[1].stack, "");
    EXPECT_FALSE(entries[2].stack.empty());
    EXPECT_EQ(entries[3].stack, "at A.B()\nat C.D()");
    EXPECT_FALSE(entries[5].stack.empty());
    EXPECT_EQ(entries[5].thread, worker);
    EXPECT_EQ(entries[6].thread, worker);
}
