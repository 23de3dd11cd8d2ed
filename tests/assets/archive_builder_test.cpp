// The archive builder tool, run as a program on folder descriptions; what it
// writes is loaded back through the asset manager.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <any>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/ab_manifest_loader.h"
#include "assets/asset_manager.h"
#include "assets/path_tools.h"
#include "assets_fixture.h"
#include "platform/archives/audio_clip.h"
#include "platform/archives/object_template.h"
#include "platform/archives/sprite.h"
#include "platform/archives/sprite_atlas.h"
#include "platform/archives/text_asset.h"
#include "platform/archives/texture.h"
#include "platform/mvvm/localization_source_asset.h"

namespace {

namespace fs = std::filesystem;
using namespace QXGameFrameworkHelper::AssetHelper;
using QXGameFramework::AssetHelper::ABManifestLoader;
using QXGameFramework::AssetHelper::Bytes;
using QXGameFramework::AssetHelper::PathTools;
using Names = std::vector<std::string>;

// Quoted for the shell that std::system starts, so that a space in the path does not split the
// argument.
std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

// A minimal PCM WAV: 16-bit mono at 8000 Hz with `samples` samples.
std::string Wav(int samples) {
    // Writes the lowest n bytes of v, least significant first, as WAV requires: 8000 is 0x1F40, so
    // le(8000, 4) gives the bytes 40 1F 00 00.
    auto le = [](std::uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    // Two bytes per sample. The RIFF size counts what follows its own field: 4 for "WAVE", 24 for
    // the format chunk, 8 for the data header, together 36, plus the samples. 800 samples make
    // 1600 data bytes and a RIFF size of 1636. The byte rate is 8000 * 2 = 16000.
    std::string data(static_cast<size_t>(samples) * 2, '\x01');
    return "RIFF" + le(36 + static_cast<std::uint32_t>(data.size()), 4) + "WAVE" + "fmt " +
           le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2) +
           "data" + le(static_cast<std::uint32_t>(data.size()), 4) + data;
}

// Runs the built tool as a separate process on a source folder below the test's own directory and
// reads the results back through the game's loader, so writer and reader are checked against each
// other.
class ArchiveBuilderTest : public qxassets::AssetsTest {
  protected:
    fs::path Src() const { return dir.path() / "src"; }
    void Put(const std::string& file, const std::string& text) {
        qxtest::WriteFile(Src() / file, text);
    }
    // Returns the tool's exit code, or -1 if the child did not exit normally. Both output streams
    // go to out.txt, which each run overwrites, so Output shows the latest run only.
    int RunBuilder(const std::string& args) {
        std::string cmd = std::string(QX_BUILD_DIR) + "/bin/qx-archive-builder " + args + " >" +
                          Quote(dir.path() / "out.txt") + " 2>&1";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int Build() { return RunBuilder("build --in " + Quote(Src()) + " --out " + Quote(Root())); }
    std::string Output() { return qxtest::ReadFile(dir.path() / "out.txt"); }

    void WriteSource() {
        Put("common/base.ab/Font.txt", "Noto ſans");
        Put("common/base.ab/Click.wav", Wav(800));
        // The comment line and the blank line must both be skipped, leaving one dependency.
        Put("common/icons.ab/dependencies.txt", "# icons need the base\ncommon/base.ab\n\n");
        Put("common/icons.ab/icons.sheet.json",
            R"({"width": 64, "height": 32, "sprites": [{"name": "coin", "rect": [0.1, 0, 32, 32]}]})");
        Put("common/icons.ab/badges.atlas.json",
            R"({"sprites": [{"name": "star", "rect": [0, 0, 16, 16]}]})");
        // Lists icons before base although icons itself needs base, so the load order expected
        // later cannot come from simply following this list.
        Put("ui/main.ab/dependencies.txt", "common/icons.ab\ncommon/base.ab\n");
        Put("ui/main.ab/Title.txt", "héllo");
        Put("ui/main.ab/Shop.prefab", R"({"name": "Shop", "children": [{"name": "Row"}]})");
        Put("ui/main.ab/strings.source.json",
            R"({"title": "Größe", "lives": {"type": "int", "value": "3"}})");
        // The folder name lacks the ".ab" ending, so the builder must pass over it without
        // failing.
        Put("ui/not-an-archive/Ignored.txt", "x");
    }
};

TEST_F(ArchiveBuilderTest, BuildsScrambledArchivesAndAManifestDependenciesFirst) {
    WriteSource();
    ASSERT_EQ(Build(), 0) << Output();
    EXPECT_TRUE(fs::exists(Root() / "ab_local"));
    EXPECT_FALSE(fs::exists(Root() / "ui" / "not-an-archive"));

    AssetManager::CurPlayMode = PlayMode::UseExistingBuild;
    Names calls;
    AssetManager::LoadAssetBundle("ui", "main", [&](const std::string& n) { calls.push_back(n); });
    // One callback is expected per archive, the two dependencies included, hence three for a
    // single request.
    ASSERT_TRUE(TickUntil([&] { return calls.size() == 3; }));
    EXPECT_EQ(calls, (Names{"common/base.ab", "common/icons.ab", "ui/main.ab"}));
    EXPECT_EQ(ABManifestLoader::GetInstance()->RetrivalDependce("common/icons.ab"),
              Names{"common/base.ab"});

    // Assets are looked up by file name without its ending: "Title.txt" becomes "Title".
    auto title = AssetManager::LoadObject<platform::TextAsset>("ui", "main", "Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "héllo");
    auto clip = AssetManager::LoadObject<platform::AudioClip>("common", "base", "Click");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->frequency(), 8000);
    // 800 samples at 8000 Hz last 0.1 seconds.
    EXPECT_FLOAT_EQ(clip->length(), 0.1f);
    auto coin = AssetManager::LoadObjectFromAssetBundleSubAssets<platform::Sprite>(
        "common", "icons", "icons", "coin");
    ASSERT_NE(coin, nullptr);
    // An exact comparison on purpose: the fraction from the JSON text has to arrive as the same
    // float, with no rounding on the way through the archive.
    EXPECT_EQ(coin->rect().x, 0.1f);
    EXPECT_NE(AssetManager::LoadSpriteFromSpriteAtlas("common", "icons", "badges", "star"),
              nullptr);
    auto shop = AssetManager::LoadObject<platform::ObjectTemplate>("ui", "main", "Shop");
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->root().children.size(), 1u);
    auto strings =
        AssetManager::LoadObject<platform::mvvm::LocalizationSourceAsset>("ui", "main", "strings");
    ASSERT_NE(strings, nullptr);
    ASSERT_NE(strings->Source, nullptr);
    // any_cast throws unless the stored type matches exactly, so these lines check the types as
    // well: a plain JSON string stays a string, and the typed entry "3" becomes a 32-bit integer.
    EXPECT_EQ(std::any_cast<std::string>(strings->Source->GetData().at("title")), "Größe");
    EXPECT_EQ(std::any_cast<std::int32_t>(strings->Source->GetData().at("lives")), 3);
}

TEST_F(ArchiveBuilderTest, RefusesBrokenDescriptions) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        const char* message;
    };
    // Each case breaks one rule and names a fragment of the message it must cause. In the case of
    // two texts, T.txt and T.csv clash because both would be stored under the name "T".
    const std::vector<Case> cases = {
        {"unknown dependency", {{"a/x.ab/dependencies.txt", "a/none.ab\n"}}, "not in the build"},
        {"cycle",
         {{"a/x.ab/dependencies.txt", "a/y.ab\n"}, {"a/y.ab/dependencies.txt", "a/x.ab\n"}},
         "cycle"},
        {"bad template", {{"a/x.ab/W.prefab", R"({"name": 3})"}}, "not an object template"},
        {"bad wav", {{"a/x.ab/C.wav", "RIFFxxxxWAVE"}}, "no PCM"},
        {"bad sheet", {{"a/x.ab/S.sheet.json", R"({"sprites": [{"name": "s"}]})"}}, "rect"},
        {"bad localization source",
         {{"a/x.ab/L.source.json", R"({"n": {"type": "int", "value": "x"}})"}},
         "is not a valid int"},
        {"two texts of a name", {{"a/x.ab/T.txt", "1"}, {"a/x.ab/T.csv", "2"}}, "a second text"},
        {"no archives", {{"a/loose.txt", "x"}}, "no archive folders"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders are emptied so that neither files nor a manifest from an earlier case can
        // influence the next one.
        fs::remove_all(Src());
        fs::remove_all(Root());
        for (const auto& [file, text] : c.files) Put(file, text);
        EXPECT_EQ(Build(), 1);
        EXPECT_NE(Output().find(c.message), std::string::npos) << Output();
        // A refused build must leave no manifest behind, so the output cannot pass for a finished
        // one.
        EXPECT_FALSE(fs::exists(Root() / "ab_local"));
    }
    // Exit code 2 stands for a wrong command line, as opposed to 1 for a faulty source folder; a
    // malformed key falls under the first.
    EXPECT_EQ(RunBuilder("build --in " + Quote(Src())), 2) << "no --out";
    EXPECT_EQ(RunBuilder("build --in " + Quote(Src()) + " --out x --key bad-key!"), 2);
}

TEST_F(ArchiveBuilderTest, ScrambleFullMatchesTheLoadersRoutine) {
    std::string csv = "Id,Name\n1,Épée\n" + std::string(100, 'x');
    Put("table.csv", csv);
    ASSERT_EQ(RunBuilder("scramble-full --in " + Quote(Src() / "table.csv") + " --out " +
                         Quote(dir.path() / "table.bytes")),
              0)
        << Output();
    std::string scrambled = qxtest::ReadFile(dir.path() / "table.bytes");
    // Scrambling keeps the length, multi-byte characters included, so it works on bytes and adds
    // no header.
    ASSERT_EQ(scrambled.size(), csv.size());
    // Without this check, a tool and a loader that both left the bytes alone would pass the round
    // trip below.
    EXPECT_NE(scrambled, csv);
    Bytes bytes(scrambled.begin(), scrambled.end());
    PathTools::DecryptFull(bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), csv);
}

TEST_F(ArchiveBuilderTest, AnotherKeyMakesArchivesTheLoaderCannotOpen) {
    WriteSource();
    ASSERT_EQ(RunBuilder("build --in " + Quote(Src()) + " --out " + Quote(Root()) +
                         " --key 0123456789abcdefghijABCDEFG"),
              0)
        << Output();
    AssetManager::CurPlayMode = PlayMode::UseExistingBuild;
    Names calls;
    AssetManager::LoadAssetBundle("common", "base",
                                  [&](const std::string& n) { calls.push_back(n); });
    // Waits for the load error itself; checking the empty call list right away would prove
    // nothing, since no load could have finished yet.
    ASSERT_TRUE(TickUntil([&] { return log.Contains("/LoadAssetBundleLocal() 下载出错"); }));
    EXPECT_TRUE(calls.empty());
    // The manifest is not scrambled: it loaded all the same.
    EXPECT_TRUE(ABManifestLoader::GetInstance()->IsLoadFinish());
}

}  // namespace
