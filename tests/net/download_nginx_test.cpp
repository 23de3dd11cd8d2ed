// End to end with nginx as the content-delivery endpoint: a 64 MB file with an
// MD5 through the manager's DownloadRoutineHandlerFile, cut once by stopping
// nginx mid-transfer, resumed from the end of the temporary file after nginx
// is back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/qxgf_helper.h"
#include "net/download_manager.h"
#include "net/net_test_util.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "support/http_test_server.h"
#include "support/log_capture.h"
#include "support/nginx_server.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using QXGameFramework::Core::QXGFHelper;
using QXGameFramework::Download::DownloadManager;
using QXGameFramework::Download::DownloadUnit;
using QXGameFramework::Download::DownloadUnitPtr;

// Drives one manager download through a cut and a resume, with both server steps taken from the
// tick predicate. The unit's callbacks store progress, error and completion in locals that the
// predicate reads. It first stops nginx, then waits for the routine's failure line, measures the
// temporary file and starts nginx again. ShowLog has to be on before the job starts, because the
// restart hangs on that log line. The measured size later identifies the resumed request in
// nginx's access log.
TEST(DownloadNginxTest, LargeFileSurvivesAServerRestartAndMatchesItsMd5) {
    if (!qxtest::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
    platform::Log::SetConsole(false);
    QXGFHelper::ShowLog = true;
    platform::Player player;
    qxtest::LogCapture logs;
    qxtest::TempDir dir;
    // Slow enough that the transfer is still running when nginx goes.
    qxtest::NginxServer nginx({.serverDirectives = "limit_rate 48m;"});

    const size_t size = 64u << 20;
    const std::string content = qxtest::HttpTestServer::MakeContent(size, 64);
    qxtest::WriteFile(nginx.root() / "cdn" / "big.bin", content);
    const std::string md5 = nettest::Md5Hex(content);

    auto unit = std::make_shared<DownloadUnit>();
    unit->name = "big";
    unit->downUrl = nginx.Url("/cdn/big.bin");
    unit->savePath = (dir.path() / "dl" / "big.bin").string();
    unit->md5 = md5;
    bool complete = false;
    std::string error;
    long long lastProgress = -1;
    unit->completeFunc = [&](const DownloadUnitPtr&) { complete = true; };
    unit->errorFunc = [&](const DownloadUnitPtr&, const std::string& msg) { error = msg; };
    unit->progressFunc = [&](const DownloadUnitPtr&, long long cur, long long) {
        lastProgress = cur;
    };

    auto* manager = DownloadManager::GetInstance();
    manager->RemoveAllList(unit->name);
    manager->DownloadRoutineHandlerFile(unit);

    bool stopped = false;
    bool restarted = false;
    int64_t cutAt = -1;
    ASSERT_TRUE(nettest::TickUntil(
        player,
        [&] {
            // A quarter of the file is 16777216 of 67108864 bytes, so the stop waits until there
            // is something to resume from.
            if (!stopped && lastProgress > static_cast<long long>(size / 4)) {
                nginx.Stop();
                stopped = true;
            }
            // The failure line marks the end of the first attempt. The size is taken before Start
            // because a retry that gets through would lengthen the file, and cutAt would no longer
            // be the offset it asked from.
            if (stopped && !restarted &&
                logs.Contains("DownloadRoutineHandlerFile 2 downloadRequest 1")) {
                // With an error code, a missing file yields the largest unsigned value instead of
                // an exception. The cast turns that into -1, which the later check that cutAt is
                // above 0 catches.
                std::error_code ec;
                cutAt = static_cast<int64_t>(fs::file_size(unit->savePath + ".temp", ec));
                nginx.Start();
                restarted = true;
            }
            return complete || !error.empty();
        },
        0.1f, std::chrono::seconds(120)));
    EXPECT_TRUE(complete) << error;
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(restarted);
    ASSERT_GT(cutAt, 0);
    EXPECT_LT(cutAt, static_cast<int64_t>(size));
    EXPECT_EQ(fs::file_size(unit->savePath), size);
    EXPECT_EQ(nettest::Md5Hex(qxtest::ReadFile(unit->savePath)), md5);
    EXPECT_FALSE(fs::exists(unit->savePath + ".temp"));
    // The resumed request asked from the end of the temporary file.
    bool resumed = false;
    for (const auto& line : nginx.AccessLog()) {
        // The whole line must match: for a cut at 20000000 it has to hold bytes=20000000- and
        // status 206, so a retry from byte 0 does not count as a resume.
        if (line == "GET /cdn/big.bin \"bytes=" + std::to_string(cutAt) + "-\" 206") resumed = true;
    }
    EXPECT_TRUE(resumed);
    QXGFHelper::ShowLog = false;
}

}  // namespace
