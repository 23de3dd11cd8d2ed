#pragma once
// The asset tests' fixture: a player whose packaged data folder is a fresh
// temporary "StreamingAssets" folder (so the desktop archive root is
// <folder>/ab_local), helpers that write scrambled archives and the
// unscrambled manifest there, frame helpers that also wait for the network
// thread, and a behaviour to run routines on. Every singleton of the asset
// system is forgotten between tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/archives/archive_manifest.h"
#include "platform/archives/archive_writer.h"
#include "platform/engine/player.h"
#include "platform/engine/scene.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace qxassets {

// A manifest entry with its full dependency list (dependencies first).
platform::ManifestEntry Entry(std::string name, std::vector<std::string> dependencies = {});

class AssetsTest : public ::testing::Test {
  protected:
    explicit AssetsTest(platform::RuntimePlatform platform = platform::RuntimePlatform::Desktop);
    ~AssetsTest() override;

    std::filesystem::path Packaged() const { return dir.path() / "StreamingAssets"; }
    std::filesystem::path Root() const { return Packaged() / "ab_local"; }

    // Writes the archive to Root()/name, its first bytes scrambled unless
    // scramble is false; returns the file.
    std::filesystem::path WriteArchive(const std::string& name, const platform::ArchiveWriter& w,
                                       bool scramble = true);
    // A text-only archive: each pair is an entry name and its text.
    std::filesystem::path WriteTextArchive(const std::string& name,
                                           std::vector<std::pair<std::string, std::string>> texts);
    // The manifest archive ab_local/ab_local, unscrambled.
    void WriteManifest(const std::vector<platform::ManifestEntry>& entries);

    void Tick(int frames = 1);
    // Ticks until cond holds (sleeping a little between frames, so that
    // requests on the network thread can end); false once at least minFrames
    // and 60 seconds of real time have passed.
    bool TickUntil(const std::function<bool()>& cond, int minFrames = 2000);
    long long Frame() const;
    platform::Behaviour& Runner() { return *runner; }

    qxtest::LogCapture log;
    qxtest::TempDir dir;
    std::unique_ptr<platform::Player> player;
    platform::Ref<platform::Behaviour> runner;
};

}  // namespace qxassets
