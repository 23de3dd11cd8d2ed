// The real player's command line and folders: values that would make it
// crawl, run without end or start without its data are refused with the usage
// text; folders where nothing can be kept stop it before the start; a
// malformed settings file is reported by its place, never quoted.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/player_run.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBuild = QX_BUILD_DIR;

using qxtest::PlayerRun;

class PlayerCommandLine : public ::testing::Test {
  protected:
    // The demo's packaged data, no CDN (the packaged module is handed over at
    // once); options given in extra come later and so win.
    PlayerRun Player(const std::string& extra) const {
        return qxtest::RunPlayer("--data " + (kBuild / "demo/packaged").string() + " --writable " +
                                 (dir.path() / "writable").string() +
                                 " --cdn http://127.0.0.1:1 --fps 120 --max-seconds 20 " + extra);
    }
    qxtest::TempDir dir;
};

}  // namespace

TEST_F(PlayerCommandLine, ValuesThatCannotServeAreRefusedWithTheUsageText) {
    const fs::path folder = dir.path() / "a folder";
    fs::create_directories(folder);
    const fs::path missing = dir.path() / "no-such-data";
    const fs::path file = dir.path() / "plain-file";
    qxtest::WriteFile(file, "{}");
    const std::string quotedFolder = "'" + folder.string() + "'";
    struct Case {
        std::string options;
        std::string says;
    } cases[] = {
        {"--fps 0", "--fps 0: not a valid value"},
        {"--fps -30", "--fps -30: not a valid value"},
        {"--fps 1e3", "--fps 1e3: not a valid value"},  // not 1 frame a second
        {"--fps 60x", "--fps 60x: not a valid value"},
        {"--max-seconds -1", "--max-seconds -1: not a valid value"},
        {"--max-seconds nan", "--max-seconds nan: not a valid value"},
        {"--max-seconds inf", "--max-seconds inf: not a valid value"},
        {"--max-seconds 0", "--max-seconds 0: not a valid value"},
        {"--max-seconds 10s", "--max-seconds 10s: not a valid value"},
        {"--input-script " + quotedFolder, "--input-script " + folder.string() + ": not a file"},
        {"--sdk-script " + quotedFolder, "--sdk-script " + folder.string() + ": not a file"},
        {"--input-script " + missing.string(),
         "--input-script " + missing.string() + ": no such file"},
        {"--data " + missing.string(), "--data " + missing.string() + ": no such folder"},
        {"--data " + file.string(), "--data " + file.string() + ": not a folder"},
        {"--screen 10x", "--screen 10x: not a valid value"},
        {"--platform ios", "--platform ios: not a valid value"},
        {"--fps", "--fps needs a value"},
        {"--frames 10", "unknown option --frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const auto run = Player(c.options);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_TRUE(run.Says("qxplayer: " + c.says + "\n")) << run.output;
        EXPECT_TRUE(run.Says("usage: qxplayer --data DIR [options]")) << run.output;
        EXPECT_FALSE(run.Started()) << run.output;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "writable")) << "refused before any folder is made";

    // Whole, finite, positive values are taken.
    const auto run = Player("--fps 90 --max-seconds 25.5");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Started()) << run.output;
}

// Preferences, stores, module backups and events would all be lost without a
// word: the player says so once, naming the folder, and does not start.
TEST_F(PlayerCommandLine, FoldersWhereNothingCanBeKeptStopThePlayerBeforeTheStart) {
    const fs::path file = dir.path() / "a-file";
    qxtest::WriteFile(file, "kept as it was");
    const fs::path good = dir.path() / "good";
    struct Case {
        std::string options;
        fs::path named;
        std::string folder;
        std::string why;
    } cases[] = {
        {"--writable " + file.string(), file, "writable data", " (not a folder)"},
        {"--writable " + (file / "below").string(), file / "below", "writable data", ""},
        {"--writable " + good.string() + " --internal " + file.string(), file, "internal storage",
         " (not a folder)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const auto run = Player(c.options);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_TRUE(run.Says("qxplayer: the " + c.folder + " folder " + c.named.string() +
                             " cannot be written" + c.why))
            << run.output;
        EXPECT_EQ(run.Count("cannot be written"), 1u) << run.output;
        EXPECT_TRUE(run.Says("preferences, stores, module backups and events would not be kept"))
            << run.output;
        EXPECT_FALSE(run.Started()) << run.output;
        EXPECT_EQ(qxtest::ReadFile(file), "kept as it was");
    }
}

// A folder where no file can be created: one without write bits, or, where
// this run passes permission bits (root), a read-only file system mounted
// on it (skipped where neither can be had).
TEST_F(PlayerCommandLine, AReadOnlyWritableFolderStopsThePlayerBeforeTheStart) {
    const fs::path folder = dir.path() / "read-only";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    const fs::path probe = folder / "probe";
    bool mounted = false;
    if (std::FILE* f = std::fopen(probe.c_str(), "w")) {
        std::fclose(f);
        fs::remove(probe);
        mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV,
                          "size=64k") == 0;
        if (!mounted) {
            fs::permissions(folder, fs::perms::owner_all);
            GTEST_SKIP() << "files can be created in a read-only folder here, and no "
                            "read-only file system can be mounted";
        }
    }
    const auto run = Player("--writable " + folder.string());
    const bool empty = fs::is_empty(folder);
    if (mounted) ::umount2(folder.c_str(), MNT_DETACH);
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(run.Says("qxplayer: the writable data folder " + folder.string() +
                         " cannot be written (no file can be created in it: "))
        << run.output;
    EXPECT_FALSE(run.Started()) << run.output;
    EXPECT_TRUE(empty);
}

// The JSON reader's own message quotes what it read last: a cloud-save token
// in a malformed file would reach the log whole.
TEST_F(PlayerCommandLine, AMalformedSettingsFileIsReportedByItsPlaceNotItsText) {
    const std::string token = "Qx7tK2mZ9pL4wR8vN3bC5";
    ASSERT_EQ(token.size(), 21u);
    struct Case {
        std::string text;
        std::string place;
    } cases[] = {
        // The token's closing quote is missing: the text ends inside it.
        {"{\n  \"cloudsave\": {\n    \"token\": \"" + token + "\n",
         "line 3, column 36, member cloudsave.token"},
        // Without its quotes the token is a literal that is no JSON.
        {"{\"cloudsave\": {\"token\": " + token + "}}",
         "line 1, column 25, member cloudsave.token"},
        // The member after the token lacks its comma: the reader stops at the
        // end of the text it did not expect.
        {"{\"cloudsave\": {\"token\": \"" + token + "\"\n \"timeoutSeconds\": 5}}",
         "line 2, column 17, member cloudsave"},
        {"{\"hotupdate\": {\"aotMetadataAssemblies\": [\"a\", \"b\" \"" + token + "\"]}}",
         "line 1, column 73, member hotupdate.aotMetadataAssemblies[2]"},
        {"{\"cloudsave\": {}, " + token + "}", "line 1, column 19"},
    };
    const fs::path settings = dir.path() / "settings.json";
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        qxtest::WriteFile(settings, c.text);
        // The line comes before the first frame; one run goes on to show that
        // the player still starts, on its built-in settings.
        const auto run =
            Player("--settings " + settings.string() + (first ? "" : " --max-seconds 1"));
        EXPECT_TRUE(run.Says("qxplayer: cannot read settings " + settings.string() +
                             ": malformed JSON at " + c.place + "\n"))
            << run.output;
        EXPECT_FALSE(run.Says(token.substr(0, 6))) << run.output;
        EXPECT_FALSE(run.Says(token.substr(15))) << run.output;
        if (first) {
            EXPECT_EQ(run.exitCode, 0) << run.output;
            EXPECT_TRUE(run.Started()) << run.output;
        }
        first = false;
    }
}
