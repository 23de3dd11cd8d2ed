/*
 * Gives each asset test a player over fresh temporary folders, writes archives the loaders can
 * read, and runs frames until a condition holds. The constructor builds folder, player, request
 * roots and runner in that order; the destructor undoes the global state, so that one test's mode,
 * manifest or settings do not reach the next.
 */
#include "assets_fixture.h"

#include <chrono>
#include <thread>

#include "assets/ab_define.h"
#include "assets/ab_manifest_loader.h"
#include "assets/asset_manager.h"
#include "assets/asset_settings.h"
#include "assets/path_tools.h"
#include "platform/engine/log.h"
#include "platform/http/web_request.h"

namespace qxassets {

using namespace QXGameFramework::AssetHelper;

platform::ManifestEntry Entry(std::string name, std::vector<std::string> dependencies) {
    platform::ManifestEntry e;
    e.name = std::move(name);
    // The list is copied first and moved second; swapped, this field would be copied from a
    // moved-from vector. Both fields get the same list, indirect dependencies included.
    e.dependencies = dependencies;
    e.direct = std::move(dependencies);
    return e;
}

AssetsTest::AssetsTest(platform::RuntimePlatform platform) {
    platform::Log::SetConsole(false);
    std::filesystem::create_directories(Root());
    platform::PlayerOptions options;
    options.app.platform = platform;
    options.app.packagedDataPath = Packaged();
    options.app.writableDataPath = dir.path() / "writable";
    player = std::make_unique<platform::Player>(options);
    platform::WebRequest::SetLocalFileRoots({Packaged()});
    runner = platform::SceneObject::Create("Runner")->AddComponent<platform::Behaviour>();
}

AssetsTest::~AssetsTest() {
    ABManifestLoader::DestroyInstance();
    QXGameFrameworkHelper::AssetHelper::AssetManager::CurPlayMode =
        QXGameFrameworkHelper::AssetHelper::PlayMode::UseAssetDatabase;
    AssetSettings::Reset();
    player.reset();
    platform::WebRequest::SetLocalFileRoots({});
}

std::filesystem::path AssetsTest::WriteArchive(const std::string& name,
                                               const platform::ArchiveWriter& w, bool scramble) {
    auto bytes = w.Build();
    // Scrambling runs the unscrambling step on the plain bytes, in place; this relies on the step
    // undoing itself.
    if (scramble) PathTools::DecryptAB(bytes);
    auto file = Root() / name;
    qxtest::WriteFile(file,
                      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return file;
}

std::filesystem::path AssetsTest::WriteTextArchive(
    const std::string& name, std::vector<std::pair<std::string, std::string>> texts) {
    platform::ArchiveWriter w(name);
    for (auto& [entry, text] : texts) w.AddText(entry, text);
    return WriteArchive(name, w);
}

void AssetsTest::WriteManifest(const std::vector<platform::ManifestEntry>& entries) {
    platform::ArchiveWriter w(PathTools::GetBuildABName());
    w.AddManifest(std::string(ABDefine::ASSETBUNDLE_MANIFEST), entries);
    WriteArchive(PathTools::GetBuildABName(), w, false);
}

void AssetsTest::Tick(int frames) {
    for (int i = 0; i < frames; ++i) player->Tick(1.0f / 60.0f);
}

bool AssetsTest::TickUntil(const std::function<bool()>& cond, int minFrames) {
    // Requests end in real time (slowly on a busy machine or under a
    // sanitizer): a frame count alone would give up too soon.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Gives up only when both limits are passed: with 400 frames done after 2 seconds it goes on
    // to the 60th second.
    for (int i = 0; i < minFrames || std::chrono::steady_clock::now() < deadline; ++i) {
        if (cond()) return true;
        Tick();
        // cond can run twice in a frame, so it must have no side effects; the second check skips
        // the sleep once the frame has made it true.
        if (!cond()) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return cond();
}

long long AssetsTest::Frame() const {
    return player->time().frameCount;
}

}  // namespace qxassets
