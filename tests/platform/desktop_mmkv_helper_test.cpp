// The desktop MMKV helper's stores on real LMDB files under damage: a file cut
// short or with damaged pages is kept aside and an empty store opens in its
// place (the damaged open runs in a child process, since LMDB kills the
// process that maps such a file), while a whole store, however changed,
// opens without a word; a kill in the middle of the writes loses nothing
// acknowledged; a store this process may not write is read.

#include "platform/mmkv/desktop_mmkv_helper.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/java/java_exception.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::DesktopMmkvHelper;
using platform::JavaArg;
using platform::JavaResult;

constexpr const char* kKey = "qxudkey";
constexpr std::size_t kPage = 4096;

// One start of the player: a fresh helper whose default store is in `folder`.
class Start {
  public:
    explicit Start(const fs::path& folder) : helper_(folder / "fallback") {
        helper_.Call("Init", {folder.string(), std::string(kKey)});
    }
    JavaResult Call(const std::string& method, std::vector<JavaArg> args = {}) {
        return helper_.Call(method, args);
    }
    int GetInt(const std::string& key, int def, bool extra = false) {
        return std::get<int>(Call(extra ? "GetIntExtra" : "GetInt", {key, def}));
    }
    void SetInt(const std::string& key, int value, bool extra = false) {
        Call(extra ? "SetIntExtra" : "SetInt", {key, value});
    }
    std::vector<std::string> Keys() {
        return std::get<std::vector<std::string>>(Call("GetAllKeys"));
    }

  private:
    DesktopMmkvHelper helper_;
};

// How a child process ended, and what it wrote down its pipe.
struct ChildRun {
    bool exited = false;
    int code = -1;
    int signal = 0;
    std::string out;
};

// Runs fn in a child process, so that a fault that kills the process opening
// a store ends the child only. fn's text (or the exception's) comes back.
ChildRun InChild(const std::function<std::string()>& fn) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        close(fds[0]);
        std::string out;
        int code = 0;
        try {
            out = fn();
        } catch (const std::exception& e) {
            out = std::string("exception: ") + e.what();
            code = 1;
        }
        for (std::size_t done = 0; done < out.size();) {
            const ssize_t n = write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        _exit(code);
    }
    close(fds[1]);
    ChildRun run;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) run.out.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exited = WIFEXITED(status);
    run.code = run.exited ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

std::string ErrorLines(const qxtest::LogCapture& log) {
    std::string text;
    for (const auto& line : log.Lines())
        if (line.level == platform::LogLevel::Error) text += line.text + "\n";
    return text;
}

class MmkvStoreDamageTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::Log::SetConsole(false); }
    void TearDown() override { platform::Log::SetConsole(true); }

    // Both stores of one run, each over a good many pages.
    void FillStores() {
        Start start(Folder());
        for (int i = 0; i < 60; ++i) {
            start.SetInt("k" + std::to_string(i), i);
            start.Call("SetString", {"s" + std::to_string(i), std::string(700, 's')});
            start.SetInt("x" + std::to_string(i), i, true);
            start.Call("SetStringExtra", {"t" + std::to_string(i), std::string(700, 't')});
        }
    }
    fs::path Folder() const { return dir_.path() / "QXUserFileData"; }
    fs::path File(const char* name) const { return Folder() / name; }

    // Opens the damaged store in a child: the start must go on with an empty
    // store that keeps what is written, after one error line.
    void ExpectKeptAsideAndReplaced(const char* name, const std::string& damaged,
                                    const std::string& why) {
        const bool extra = std::string(name) == DesktopMmkvHelper::kExtraStoreFile;
        const auto run = InChild([&] {
            qxtest::LogCapture log;
            Start start(Folder());
            std::string out = "k=" + std::to_string(start.GetInt(extra ? "x1" : "k1", -1, extra));
            start.SetInt("after", 7, extra);
            out += " after=" + std::to_string(start.GetInt("after", 0, extra));
            return out + "\n" + ErrorLines(log);
        });
        ASSERT_TRUE(run.exited) << why << ": killed by signal " << run.signal;
        ASSERT_EQ(run.code, 0) << why << ": " << run.out;
        const auto nl = run.out.find('\n');
        EXPECT_EQ(run.out.substr(0, nl), "k=-1 after=7") << why;
        const std::string errors = run.out.substr(nl + 1);
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << why << ": " << errors;
        EXPECT_NE(errors.find("MMKVHelper: the store " + File(name).string() + " is damaged"),
                  std::string::npos)
            << why << ": " << errors;
        EXPECT_NE(errors.find("kept as " + File(name).string() + ".damaged"), std::string::npos)
            << why << ": " << errors;
        fs::path aside = File(name);
        aside += ".damaged";
        EXPECT_EQ(qxtest::ReadFile(aside), damaged) << why;

        // The next start finds the fresh store whole, and nothing to move.
        qxtest::LogCapture log;
        Start next(Folder());
        EXPECT_EQ(next.GetInt("after", 0, extra), 7) << why;
        EXPECT_EQ(next.GetInt(extra ? "k1" : "x1", -1, !extra), 1) << why << ": the other store";
        EXPECT_EQ(ErrorLines(log), "") << why;
    }

    // Runs each damage on a fresh copy of the filled stores.
    void ForEachDamage(
        const std::vector<std::pair<std::string, std::function<void(std::string&)>>>& damages) {
        FillStores();
        const auto main = qxtest::ReadFile(File(DesktopMmkvHelper::kDefaultStoreFile));
        const auto extra = qxtest::ReadFile(File(DesktopMmkvHelper::kExtraStoreFile));
        for (const auto& bytes : {main, extra}) {
            ASSERT_GT(bytes.size(), 10 * kPage);
            ASSERT_EQ(bytes.size() % kPage, 0u);
        }
        for (const char* name :
             {DesktopMmkvHelper::kDefaultStoreFile, DesktopMmkvHelper::kExtraStoreFile}) {
            for (const auto& [why, damage] : damages) {
                fs::remove_all(Folder());
                qxtest::WriteFile(File(DesktopMmkvHelper::kDefaultStoreFile), main);
                qxtest::WriteFile(File(DesktopMmkvHelper::kExtraStoreFile), extra);
                std::string bytes = qxtest::ReadFile(File(name));
                damage(bytes);
                qxtest::WriteFile(File(name), bytes);
                ExpectKeptAsideAndReplaced(name, bytes, std::string(name) + ", " + why);
                if (HasFailure()) return;
            }
        }
    }

    qxtest::TempDir dir_;
};

TEST_F(MmkvStoreDamageTest, AStoreCutShortIsKeptAsideAndTheStartGoesOnWithAnEmptyOne) {
    auto cutTo = [](std::size_t length) {
        return [length](std::string& bytes) { bytes.resize(length); };
    };
    auto cutBy = [](std::size_t length) {
        return [length](std::string& bytes) { bytes.resize(bytes.size() - length); };
    };
    ForEachDamage({
        {"cut to 8192", cutTo(2 * kPage)},
        {"cut to 12288", cutTo(3 * kPage)},
        {"cut to 4096", cutTo(kPage)},
        {"cut to 100", cutTo(100)},
        {"cut inside the second meta page", cutTo(kPage + 100)},
        {"the last page cut off", cutBy(kPage)},
        {"one byte cut off", cutBy(1)},
    });
}

TEST_F(MmkvStoreDamageTest, AStoreWithDamagedPagesIsKeptAsideAndTheStartGoesOnWithAnEmptyOne) {
    // Overwrites the pages from `first` to the end with what `byte` gives.
    auto pages = [](std::size_t first, std::function<char(std::size_t)> byte) {
        return [first, byte](std::string& bytes) {
            for (std::size_t i = first * kPage; i < bytes.size(); ++i) bytes[i] = byte(i);
        };
    };
    auto garbage = [](unsigned seed) {
        return [seed](std::size_t i) {
            std::minstd_rand rng(seed * 1000003u + static_cast<unsigned>(i));
            return static_cast<char>(rng());
        };
    };
    // Writes a word of the newer meta page (page 1 after the first write).
    auto metaWord = [](std::size_t offset, std::uint64_t value) {
        return [offset, value](std::string& bytes) {
            for (std::size_t page : {0u, 1u})
                std::memcpy(bytes.data() + page * kPage + offset, &value, sizeof value);
        };
    };
    ForEachDamage({
        {"zeroed data pages", pages(2, [](std::size_t) { return '\0'; })},
        {"garbage data pages", pages(2, garbage(1))},
        {"other garbage data pages", pages(2, garbage(2))},
        {"zeroed meta pages", [](std::string& b) { std::fill_n(b.begin(), 2 * kPage, '\0'); }},
        {"garbage everywhere", pages(0, garbage(3))},
        {"a last page far past the end", metaWord(136, std::uint64_t{1} << 40)},
    });
}

TEST_F(MmkvStoreDamageTest, GarbageOverAnyOnePageEndsInTheWholeStoreOrAnEmptyOne) {
    // Garbage over a page in use is damage; over a free page it is none, and
    // the store reads whole. Either way the start goes on.
    FillStores();
    const auto main = qxtest::ReadFile(File(DesktopMmkvHelper::kDefaultStoreFile));
    int keptAside = 0;
    for (std::size_t page = 2; page < main.size() / kPage; ++page) {
        fs::remove_all(Folder());
        std::string bytes = main;
        std::minstd_rand rng(static_cast<unsigned>(page));
        for (std::size_t i = page * kPage; i < (page + 1) * kPage; ++i)
            bytes[i] = static_cast<char>(rng());
        qxtest::WriteFile(File(DesktopMmkvHelper::kDefaultStoreFile), bytes);
        const auto run = InChild([this] {
            Start start(Folder());
            if (fs::exists(File("qxuserdata.damaged")))
                return start.Keys().empty() ? std::string("aside") : "aside, with keys";
            for (int i = 0; i < 60; ++i) {
                const std::string s = "s" + std::to_string(i);
                if (start.GetInt("k" + std::to_string(i), -1) != i ||
                    start.Call("GetString", {s, std::string()}) !=
                        JavaResult(std::string(700, 's')))
                    return "a wrong value at " + std::to_string(i);
            }
            return std::string("whole");
        });
        ASSERT_TRUE(run.exited) << "page " << page << ": killed by signal " << run.signal;
        EXPECT_TRUE(run.out == "aside" || run.out == "whole") << "page " << page << ": " << run.out;
        keptAside += run.out == "aside";
    }
    EXPECT_GT(keptAside, 0);
}

TEST_F(MmkvStoreDamageTest, AWholeStoreAfterManyChangesOpensWithoutAWord) {
    // Values inline and on pages of their own, removed, replaced and cleared:
    // deep trees, overflow pages and a long free list, all of them as LMDB
    // writes them, and none of them damage.
    auto value = [](int i) {
        return std::string(static_cast<std::size_t>(i % 7) * 3001 + 5, 'a' + i % 26);
    };
    {
        Start start(Folder());
        for (int i = 0; i < 800; ++i) {
            start.Call("SetString", {"s" + std::to_string(i), value(i)});
            start.SetInt("x" + std::to_string(i), i, true);
            if (i % 3 == 0) start.Call("RemoveValueForKey", {"s" + std::to_string(i / 2)});
        }
        start.Call("ClearAllExtra");
        for (int i = 0; i < 300; ++i) start.SetInt("y" + std::to_string(i), i, true);
    }
    qxtest::LogCapture log;
    Start start(Folder());
    EXPECT_EQ(ErrorLines(log), "");
    EXPECT_EQ(start.Call("GetString", {std::string("s799"), std::string()}),
              JavaResult(value(799)));
    EXPECT_EQ(start.GetInt("y299", -1, true), 299);
    EXPECT_EQ(start.GetInt("x1", -1, true), -1);
    EXPECT_FALSE(fs::exists(File("qxuserdata.damaged")));
    EXPECT_FALSE(fs::exists(File("qxuserdata_extra.damaged")));
}

TEST_F(MmkvStoreDamageTest, AMapSizeInTheMetaPagesUnlikeTheHelpersIsNoDamage) {
    FillStores();
    std::string bytes = qxtest::ReadFile(File(DesktopMmkvHelper::kDefaultStoreFile));
    for (const std::uint64_t mapSize : {std::uint64_t{kPage}, std::uint64_t{1} << 50}) {
        for (std::size_t page : {0u, 1u})
            std::memcpy(bytes.data() + page * kPage + 32, &mapSize, sizeof mapSize);
        qxtest::WriteFile(File(DesktopMmkvHelper::kDefaultStoreFile), bytes);
        qxtest::LogCapture log;
        Start start(Folder());
        EXPECT_EQ(start.GetInt("k59", -1), 59) << mapSize;
        EXPECT_EQ(ErrorLines(log), "") << mapSize;
    }
}

TEST_F(MmkvStoreDamageTest, AKillInTheMiddleOfTheWritesLosesNothingAcknowledged) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        Start start(Folder());
        const std::string filler(3000, 'f');  // values on pages of their own
        for (int i = 0;; ++i) {
            start.SetInt("v" + std::to_string(i), i);
            start.Call("SetString", {"f" + std::to_string(i % 500), filler});
            if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
        }
    }
    close(fds[1]);
    int lastAck = -1, value = 0;
    while (lastAck < 300 && read(fds[0], &value, sizeof value) == sizeof value) lastAck = value;
    kill(pid, SIGKILL);
    while (read(fds[0], &value, sizeof value) == sizeof value) lastAck = value;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(lastAck, 300);

    qxtest::LogCapture log;
    Start start(Folder());
    for (int i = 0; i <= lastAck; ++i) ASSERT_EQ(start.GetInt("v" + std::to_string(i), -1), i) << i;
    EXPECT_EQ(ErrorLines(log), "");
    EXPECT_FALSE(fs::exists(File("qxuserdata.damaged")));
}

// A store this process may not write: the folder and files belong to another
// user. Tests run as root, whom permission bits do not stop, so the child
// that opens the store takes the unprivileged user "nobody" first; any other
// user finds the bits taken away from its own files.
class MmkvReadOnlyStoreTest : public MmkvStoreDamageTest {
  protected:
    // Runs fn as a user that may read but not write the store's folder.
    ChildRun AsReader(const std::function<std::string()>& fn) {
        const bool root = geteuid() == 0;
        if (root) {
            fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read |
                                             fs::perms::others_exec);
        } else {
            for (const auto& entry : fs::directory_iterator(Folder()))
                if (entry.path().filename() != "qxuserdata-lock")
                    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::remove);
            fs::permissions(Folder(), fs::perms::owner_write, fs::perm_options::remove);
        }
        auto run = InChild([&]() -> std::string {
            if (root && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                return "skip: cannot take the user nobody";
            if (access(Folder().c_str(), W_OK) == 0) return "skip: the folder is writable";
            return fn();
        });
        if (!root) fs::permissions(Folder(), fs::perms::owner_write, fs::perm_options::add);
        return run;
    }
};

TEST_F(MmkvReadOnlyStoreTest, AStoreThatCannotBeWrittenIsReadAndEachWriteIsLogged) {
    // The lock file: none (the reader cannot make one), or one the reader may use.
    for (const bool lockFile : {false, true}) {
        fs::remove_all(Folder());
        {
            Start start(Folder());
            start.SetInt("count", 7);
            start.Call("SetString", {std::string("name"), std::string("Grüß ✓")});
            start.SetInt("x", 42, true);
        }
        const fs::path lock = File("qxuserdata-lock");
        if (lockFile) {
            fs::permissions(lock, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                                     fs::perms::others_exec));
        } else {
            fs::remove(lock);
            fs::remove(File("qxuserdata_extra-lock"));
        }
        const auto run = AsReader([this] {
            qxtest::LogCapture log;
            Start start(Folder());
            std::string out = "count=" + std::to_string(start.GetInt("count", -1));
            out += " name=" + std::get<std::string>(
                                  start.Call("GetString", {std::string("name"), std::string("")}));
            out += " keys=" + std::to_string(start.Keys().size());
            out += " x=" + std::to_string(start.GetInt("x", -1, true));
            start.SetInt("count", 8);
            start.Call("RemoveValueForKey", {std::string("name")});
            start.Call("ClearAll");
            start.SetInt("x", 43, true);
            out += " then count=" + std::to_string(start.GetInt("count", -1));
            out += " keys=" + std::to_string(start.Keys().size());
            out += " x=" + std::to_string(start.GetInt("x", -1, true));
            return out + "\n" + ErrorLines(log);
        });
        if (run.out.starts_with("skip")) GTEST_SKIP() << run.out;
        ASSERT_TRUE(run.exited) << "killed by signal " << run.signal;
        ASSERT_EQ(run.code, 0) << run.out;
        const auto nl = run.out.find('\n');
        EXPECT_EQ(run.out.substr(0, nl), "count=7 name=Grüß ✓ keys=2 x=42 then count=7 keys=2 x=42")
            << "lock file " << lockFile;
        const std::string errors = run.out.substr(nl + 1);
        // One line for each store opened for reading, one for each write.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 6) << errors;
        for (const std::string& line : std::vector<std::string>{
                 "the store " + File("qxuserdata").string() + " cannot be written",
                 "the store " + File("qxuserdata_extra").string() + " cannot be written",
                 "write count not kept", "remove name not kept", "clear not kept",
                 "write x not kept"})
            EXPECT_NE(errors.find(line), std::string::npos) << line << " in " << errors;
        // Nothing changed on disk.
        Start start(Folder());
        EXPECT_EQ(start.GetInt("count", -1), 7);
    }
}

TEST_F(MmkvReadOnlyStoreTest, AStoreMissingFromAFolderThatCannotBeWrittenReadsAsEmpty) {
    fs::create_directories(Folder());
    const auto run = AsReader([this] {
        qxtest::LogCapture log;
        Start start(Folder());
        start.SetInt("count", 8);
        return "count=" + std::to_string(start.GetInt("count", -1)) +
               " keys=" + std::to_string(start.Keys().size()) + "\n" + ErrorLines(log);
    });
    if (run.out.starts_with("skip")) GTEST_SKIP() << run.out;
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_TRUE(run.out.starts_with("count=-1 keys=0\n")) << run.out;
    EXPECT_NE(run.out.find("write count not kept"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(File("qxuserdata")));
}

TEST_F(MmkvReadOnlyStoreTest, AStoreOnlyReadStillOpensOnlyUnderItsCryptKey) {
    { Start(Folder()).SetInt("count", 7); }
    const auto run = AsReader([this] {
        DesktopMmkvHelper helper("/nonexistent");
        try {
            helper.Call("Init", {Folder().string(), std::string("otherky")});
        } catch (const platform::JavaException& e) {
            return std::string("refused: ") + e.what();
        }
        return std::string("opened");
    });
    if (run.out.starts_with("skip")) GTEST_SKIP() << run.out;
    EXPECT_TRUE(run.out.starts_with("refused: MMKVHelper: the crypt key does not open")) << run.out;
}

}  // namespace
