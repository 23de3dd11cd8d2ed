// A store whose process is killed while its loop writes: the database must
// come back intact, with every value whose write a whole cycle had covered.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>

#include "platform/engine/log.h"
#include "storage/store_utils.h"
#include "storage_test_util.h"
#include "support/temp_dir.h"

using Qx::Utils::DataValue;
using Qx::Utils::DataSync::StoreUtils;
using storagetest::Db;

namespace {

// The child: writes without pause and sends down the pipe the number of each
// value once a cycle that began after its Set has completed. Never returns.
[[noreturn]] void RunWriter(const std::filesystem::path& file, int ackFd) {
    platform::Log::SetConsole(false);
    StoreUtils<> store;
    storagetest::InitStore(store, file);
    const std::string filler(120, 'x');
    struct Pending {
        std::int64_t value;
        std::uint64_t cyclesAtSet;
    };
    std::deque<Pending> pending;
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (std::int64_t i = 0; std::chrono::steady_clock::now() < stop; ++i) {
        pending.push_back({i, store.CompletedCycles()});
        store.Set("v" + std::to_string(i), i, i % 2 == 0);
        store.Set("counter", i, false);
        // Filler keeps every cycle's flush long: many rows, many transactions.
        for (int j = 0; j < 8; ++j)
            store.Set("f" + std::to_string((i * 8 + j) % 20000), filler + std::to_string(i), false);
        while (!pending.empty() && store.CompletedCycles() >= pending.front().cyclesAtSet + 2) {
            std::int64_t acked = pending.front().value;
            pending.pop_front();
            if (write(ackFd, &acked, sizeof acked) != sizeof acked) _exit(3);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    _exit(0);
}

}  // namespace

TEST(StoreCrashTest, AKillMidFlushLeavesAnIntactDatabaseWithEveryAcknowledgedWrite) {
    platform::Log::SetConsole(false);
    qxtest::TempDir dir;
    const auto file = dir.path() / "store.db";
    const auto journal = dir.path() / "store.db-journal";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        RunWriter(file, fds[1]);
    }
    close(fds[1]);

    // Read acknowledgements until a good many have come, then kill the
    // writer while a write transaction is open (its journal exists).
    std::int64_t lastAck = -1;
    std::int64_t value;
    while (lastAck < 3000 && read(fds[0], &value, sizeof value) == sizeof value) lastAck = value;
    bool journalSeen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!journalSeen && std::chrono::steady_clock::now() < deadline)
        journalSeen = std::filesystem::exists(journal);
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
    // The acknowledgements still in the pipe.
    while (read(fds[0], &value, sizeof value) == sizeof value) lastAck = value;
    close(fds[0]);
    ASSERT_GE(lastAck, 3000);
    const bool hotJournal = std::filesystem::exists(journal);
    RecordProperty("hot_journal", hotJournal ? "yes" : "no");
    RecordProperty("journal_seen", journalSeen ? "yes" : "no");

    Db db(file);  // the first reader rolls a hot journal back
    EXPECT_EQ(db.Scalar("PRAGMA integrity_check"), "ok");
    auto rows = db.Rows();
    for (std::int64_t i = 0; i <= lastAck; ++i) {
        auto it = rows.find("v" + std::to_string(i));
        ASSERT_NE(it, rows.end()) << "acknowledged value " << i << " of " << lastAck << " lost";
        EXPECT_EQ(it->second.value, DataValue(i));
        EXPECT_EQ(it->second.isUpdate, i % 2 == 0 ? 1 : 0);
    }
    const auto* counter = rows.at("counter").value.As<std::int64_t>();
    ASSERT_NE(counter, nullptr);
    EXPECT_GE(*counter, lastAck);

    // The store loads the file as it was left.
    StoreUtils<> store;
    storagetest::InitStore(store, file);
    EXPECT_EQ(store.GetAll().size(), rows.size());
    EXPECT_EQ(store.Get("v" + std::to_string(lastAck), std::int64_t{-1}), lastAck);
    store.Dispose();
}
