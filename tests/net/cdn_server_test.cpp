// The demo's CDN program (qx-cdn-server) as the download code meets it: the
// real binary in a child process on 127.0.0.1, serving a temporary folder.
// A range answer names the bytes it sends, also for a range whose end lies
// past the last byte, and a download resumed from a kept temporary file
// completes against it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "net/download_file_mac.h"
#include "net/net_test_util.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using QXGameFramework::Download::DownloadFileMac;
using QXGameFramework::Download::DownloadMacState;

class Host : public platform::Behaviour {};

// qx-cdn-server serving `root`, started at construction and stopped (SIGTERM,
// then waited for) at destruction; its output goes to a file in `dir`.
class CdnServerProcess {
  public:
    CdnServerProcess(const fs::path& root, const fs::path& dir) {
        const std::string binary = std::string(QX_BUILD_DIR) + "/bin/qx-cdn-server";
        const fs::path portFile = dir / "cdn.port";
        log_ = dir / "cdn.log";
        const std::string log = log_.string();
        std::vector<std::string> args = {binary, "--root", root.string(), "--port-file",
                                         portFile.string()};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        int rc = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) throw std::runtime_error("cannot start " + binary);
        // The port file is written once the server listens.
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (port_ <= 0) {
            if (std::chrono::steady_clock::now() > giveUp)
                throw std::runtime_error("qx-cdn-server did not start: " + qxtest::ReadFile(log));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::ifstream in(portFile);
            in >> port_;
        }
    }
    ~CdnServerProcess() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    CdnServerProcess(const CdnServerProcess&) = delete;
    CdnServerProcess& operator=(const CdnServerProcess&) = delete;

    int port() const { return port_; }
    // What the server printed: a line per request with its status.
    std::string Log() const { return qxtest::ReadFile(log_); }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    fs::path log_;
    pid_t pid_ = -1;
    int port_ = 0;
};

class CdnServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        qxtest::WriteFile(root_ / "cdn" / "f.bin", content_);
    }

    static constexpr size_t kSize = 300000;
    qxtest::TempDir dir_;
    const fs::path root_ = dir_.path() / "root";
    const std::string content_ = qxtest::HttpTestServer::MakeContent(kSize, 31);
};

TEST_F(CdnServerTest, RangeAnswersNameTheBytesTheySend) {
    CdnServerProcess cdn(root_, dir_.path());
    httplib::Client client("127.0.0.1", cdn.port());
    struct Case {
        std::string range;
        size_t first, last;  // the bytes answered
    };
    const std::vector<Case> cases = {
        {"bytes=299990-999999", 299990, 299999},  // the end far past the last byte
        {"bytes=299990-300000", 299990, 299999},  // the end one past it
        {"bytes=0-299999", 0, 299999},
        {"bytes=100-199", 100, 199},
        {"bytes=299990-", 299990, 299999},
        {"bytes=-10", 299990, 299999},
        {"bytes=-400000", 0, 299999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        auto answer = client.Get("/cdn/f.bin", {{"Range", c.range}});
        ASSERT_TRUE(answer) << httplib::to_string(answer.error());
        EXPECT_EQ(answer->status, 206);
        EXPECT_EQ(answer->get_header_value("Content-Range"), "bytes " + std::to_string(c.first) +
                                                                 "-" + std::to_string(c.last) +
                                                                 "/" + std::to_string(kSize));
        EXPECT_EQ(answer->get_header_value("Content-Length"), std::to_string(c.last - c.first + 1));
        EXPECT_TRUE(answer->body == content_.substr(c.first, c.last - c.first + 1));
    }
    // Each part of a multi-range answer names its own bytes.
    auto parts = client.Get("/cdn/f.bin", {{"Range", "bytes=0-9,299995-999999"}});
    ASSERT_TRUE(parts) << httplib::to_string(parts.error());
    EXPECT_EQ(parts->status, 206);
    EXPECT_NE(parts->body.find("Content-Range: bytes 0-9/300000\r\n"), std::string::npos);
    EXPECT_NE(parts->body.find("Content-Range: bytes 299995-299999/300000\r\n\r\n" +
                               content_.substr(299995)),
              std::string::npos);
    // A range that starts past the last byte cannot be answered.
    auto past = client.Get("/cdn/f.bin", {{"Range", "bytes=300000-999999"}});
    ASSERT_TRUE(past) << httplib::to_string(past.error());
    EXPECT_EQ(past->status, 416);
}

// The download code asks for the rest up to the announced length; both the
// blocking transfer and the routine complete from the kept temporary file.
TEST_F(CdnServerTest, ADownloadResumesFromItsTemporaryFile) {
    CdnServerProcess cdn(root_, dir_.path());
    platform::Player player;
    auto host = platform::SceneObject::Create("host")->AddComponent<Host>();
    for (bool routine : {false, true}) {
        SCOPED_TRACE(routine ? "DownloadRoutine" : "Run");
        auto save = dir_.path() / "save" / "f.bin";
        fs::remove_all(save.parent_path());
        auto unit = nettest::MakeUnit(cdn.Url("/cdn/f.bin"), save);
        unit->clearTempFile = false;
        unit->downErrorCount = 1;
        unit->md5 = nettest::Md5Hex(content_);
        const size_t kept = 123457;
        qxtest::WriteFile(unit->savePath + ".temp", content_.substr(0, kept));
        auto mac = std::make_shared<DownloadFileMac>(unit);
        if (routine) {
            host->StartCoroutine(mac->DownloadRoutine());
            ASSERT_TRUE(
                nettest::TickUntil(player, [&] { return player.RunningRoutineCount() == 0; }));
        } else {
            mac->Run();
        }
        EXPECT_EQ(mac->GetState(), DownloadMacState::Complete) << mac->GetError();
        EXPECT_TRUE(qxtest::ReadFile(save) == content_);
    }
    // The rest came as range answers.
    EXPECT_NE(cdn.Log().find("GET /cdn/f.bin -> 206"), std::string::npos) << cdn.Log();
}

}  // namespace
