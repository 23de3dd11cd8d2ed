#pragma once
// A first scene for start-up chain tests: temporary packaged-data and internal
// storage folders, the packaged GameMain module (the demo module, scrambled)
// and metadata images, a recording SDK host answering the storage folder, and
// a player running as on Android.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "hotupdate/dll_version.h"
#include "hotupdate/hot_update_launcher.h"
#include "platform/engine/player.h"
#include "platform/java/recording_java_host.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace qxtest {

// The files of module GameMain in the internal storage folder: the module in
// use, its record, the next-use backup and its record.
inline const std::string kModule = "Release_GameMain.dll.bytes";
inline const std::string kRecord = "QXHOT_Release_GameMain";
inline const std::string kBackup = "Release_BackUp_GameMain.dll.bytes";
inline const std::string kBackupRecord = "QXHOT_Back_Release_GameMain";

class BootstrapFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The demo module's image as built (not scrambled).
    static const TOLVANE::HotUpdate::Bytes& ModuleImage();
    static TOLVANE::HotUpdate::Bytes Scrambled(TOLVANE::HotUpdate::Bytes plain);

    std::filesystem::path Internal(const std::string& name) const { return internal / name; }
    void WriteInternal(const std::string& name, const TOLVANE::HotUpdate::Bytes& data) const;
    void WriteInternal(const std::string& name, const std::string& text) const;
    void WritePackaged(const std::string& name, const TOLVANE::HotUpdate::Bytes& data) const;

    // A new process start: a new player (an empty scene) and a new manager;
    // the folders stay.
    void Restart();

    // The scene: "HotUpdate" with the launcher and a child "UIRoot".
    platform::Ref<HotUpdateLauncher> BuildScene(bool withUiRoot = true);
    // Ticks 0.1 s frames (giving file reads time to finish) until the game's
    // launcher is on UIRoot, the chain failed, or maxFrames passed. Without a
    // frame budget it goes on for at least 300 frames and, as file reads
    // finish in real time (slowly on a busy machine or under a sanitizer),
    // until 60 seconds have passed. Returns whether the hand-over happened.
    bool RunToHandOver(int maxFrames = kUntilHandOver);
    static constexpr int kUntilHandOver = -1;
    bool HandedOver() const;

    TempDir dir;
    std::filesystem::path packaged, internal, writable;
    std::shared_ptr<platform::RecordingJavaHost> host;
    std::unique_ptr<platform::Player> player;
    std::unique_ptr<LogCapture> log;
    std::string chainFailure;
    platform::Ref<platform::SceneObject> uiRoot;
};

}  // namespace qxtest
