#include "support/bootstrap_fixture.h"

#include <chrono>
#include <thread>

#include "hotupdate/hot_update_call_back.h"
#include "hotupdate/hot_update_helper.h"
#include "hotupdate/hot_update_info.h"
#include "hotupdate/hot_update_manager.h"
#include "platform/http/web_request.h"
#include "platform/java/java_bridge.h"
#include "platform/modules/metadata_loader.h"

namespace qxtest {

using namespace TOLVANE::HotUpdate;

void BootstrapFixture::SetUp() {
    platform::Log::SetConsole(false);
    log = std::make_unique<LogCapture>();
    HotUpdateInfo::Reset();
    HotUpdateInfo::CdnBaseUrl = "http://127.0.0.1:1";  // no CDN unless a test sets one
    HotUpdateManager::DestroyInstance();
    HotUpdateHelper::HotAssembly().clear();
    HotUpdateCallBack::dllProgressCallBack = nullptr;
    HotUpdateCallBack::dllProgressObserver = nullptr;
    HotUpdateCallBack::chainFailedCallBack = [this](const std::string& why) { chainFailure = why; };
    platform::MetadataLoader::ResetMetadata();

    packaged = dir.path() / "packaged";
    internal = dir.path() / "internal";
    writable = dir.path() / "writable";
    for (auto& p : {packaged, internal, writable}) std::filesystem::create_directories(p);
    WritePackaged("GameMain_25.dll.bytes", Scrambled(ModuleImage()));
    for (auto& name : HotUpdateInfo::aotMetadataAssemblies) {
        auto image = platform::MetadataLoader::MakeMetadataImage(name);
        WritePackaged(name + ".bytes", Bytes(image.begin(), image.end()));
    }

    platform::JavaBridge::Reset();
    platform::JavaBridge::SetAndroid(true);
    host = std::make_shared<platform::RecordingJavaHost>();
    host->SetAnswer("com.zarp.sdk.base.QXSDK", "GInPth", internal.string());
    platform::JavaBridge::InstallHost(host);
    platform::WebRequest::SetLocalFileRoots({packaged});

    Restart();
}

void BootstrapFixture::Restart() {
    player.reset();
    HotUpdateManager::DestroyInstance();
    chainFailure.clear();
    platform::PlayerOptions options;
    options.app.platform = platform::RuntimePlatform::Android;
    options.app.packagedDataPath = packaged;
    options.app.writableDataPath = writable;
    player = std::make_unique<platform::Player>(options);
}

void BootstrapFixture::TearDown() {
    player.reset();
    HotUpdateManager::DestroyInstance();
    HotUpdateCallBack::chainFailedCallBack = nullptr;
    HotUpdateCallBack::dllProgressCallBack = nullptr;
    HotUpdateCallBack::dllProgressObserver = nullptr;
    HotUpdateHelper::HotAssembly().clear();
    platform::JavaBridge::Reset();
    platform::WebRequest::SetLocalFileRoots({});
    HotUpdateInfo::Reset();
}

const Bytes& BootstrapFixture::ModuleImage() {
    static const Bytes image = [] {
        auto text =
            ReadFile(std::filesystem::path(QX_BUILD_DIR) / "demo/modules/25/libGameMain.so");
        return Bytes(text.begin(), text.end());
    }();
    return image;
}

Bytes BootstrapFixture::Scrambled(Bytes plain) {
    auto p = std::make_shared<Bytes>(std::move(plain));
    HotUpdateManager::Encrypt(p, false);
    return *p;
}

void BootstrapFixture::WriteInternal(const std::string& name, const Bytes& data) const {
    WriteFile(internal / name,
              std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

void BootstrapFixture::WriteInternal(const std::string& name, const std::string& text) const {
    WriteFile(internal / name, text);
}

void BootstrapFixture::WritePackaged(const std::string& name, const Bytes& data) const {
    WriteFile(packaged / name,
              std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

platform::Ref<HotUpdateLauncher> BootstrapFixture::BuildScene(bool withUiRoot) {
    auto root = platform::SceneObject::Create("HotUpdate");
    if (withUiRoot) uiRoot = platform::SceneObject::Create("UIRoot", root);
    return root->AddComponent<HotUpdateLauncher>();
}

bool BootstrapFixture::HandedOver() const {
    if (!uiRoot) return false;
    for (auto& c : uiRoot->Components())
        if (c->TypeName() == "GameMain.Launcher") return true;
    return false;
}

bool BootstrapFixture::RunToHandOver(int maxFrames) {
    const bool patient = maxFrames == kUntilHandOver;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; !HandedOver() && chainFailure.empty(); ++i) {
        if (patient ? i >= 300 && std::chrono::steady_clock::now() >= deadline : i >= maxFrames)
            break;
        player->Tick(0.1f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return HandedOver();
}

}  // namespace qxtest
