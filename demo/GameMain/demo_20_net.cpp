// Demo step of the downloads: the module fetches the hot-update configuration
// table from the demo's CDN through the download manager's handler-file
// routine, with its MD5 checked while the body is written, and prints what
// arrived. A second job for the same table with a size limit of 16 bytes
// shows a file past its limit refused, with nothing left on the disk.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "demo/GameMain/demo_step.h"
#include "hotupdate/hot_update_info.h"
#include "hotupdate/hot_update_manager.h"
#include "net/download_file_mac.h"
#include "net/download_manager.h"
#include "net/md5_stream.h"
#include "platform/engine/player.h"

namespace {

namespace fs = std::filesystem;
using namespace QXGameFramework::Download;

void Say(const std::string& text) {
    std::printf("GameMain net: %s\n", text.c_str());
    std::fflush(stdout);
}

// A job for the configuration table saved as `file` in the writable folder.
DownloadUnitPtr ConfigJob(const std::string& name, const std::string& file) {
    auto unit = std::make_shared<DownloadUnit>();
    unit->name = name;
    unit->downUrl = TOLVANE::HotUpdate::HotUpdateManager::GetNormalDownloadConfigUrl();
    // The configuration's address rule judges every redirect hop too.
    unit->redirectCheck = TOLVANE::HotUpdate::HotUpdateInfo::AddressRule();
    unit->savePath =
        (platform::Player::Current().app().writableDataPath / "demo_net" / file).string();
    unit->downErrorCount = 1;
    return unit;
}

void Submit(const DownloadUnitPtr& unit) {
    auto* manager = DownloadManager::GetInstance();
    manager->RemoveAllList(unit->name);
    manager->DownloadRoutineHandlerFile(unit);
}

}  // namespace

QX_DEMO_STEP("20-net", [](platform::Behaviour&) {
    // The first job learns the table's MD5 from a plain fetch; the second
    // fetches it again with that MD5 to check, and the third with a limit.
    auto plain = ConfigJob("DemoNetConfig", "config.csv");
    plain->completeFunc = [](const DownloadUnitPtr& u) {
        std::string md5 = Md5Stream::OfFile(u->savePath);
        Say("downloaded " + u->downUrl + " (" + std::to_string(fs::file_size(u->savePath)) +
            " bytes, MD5 " + md5 + ")");
        auto checked = ConfigJob("DemoNetChecked", "checked.csv");
        checked->md5 = md5;
        checked->completeFunc = [](const DownloadUnitPtr& c) {
            Say("downloaded it again with its MD5 checked: " + c->md5);
        };
        checked->errorFunc = [](const DownloadUnitPtr&, const std::string& msg) {
            Say("the checked download failed: " + msg);
        };
        Submit(checked);

        auto limited = ConfigJob("DemoNetLimited", "limited.csv");
        limited->maxBytes = 16;
        limited->errorFunc = [](const DownloadUnitPtr& l, const std::string& msg) {
            Say("a 16-byte limit refused it: " + msg +
                (fs::exists(l->savePath + ".temp") ? " (a temporary file is left)"
                                                   : " (nothing left on the disk)"));
        };
        limited->completeFunc = [](const DownloadUnitPtr&) {
            Say("the 16-byte limit did not hold");
        };
        Submit(limited);
    };
    plain->errorFunc = [](const DownloadUnitPtr& u, const std::string& msg) {
        Say("no configuration from " + u->downUrl + ": " + msg);
    };
    Submit(plain);
});
