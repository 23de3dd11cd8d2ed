// The desktop player: runs the client shell the way the phone's engine would.
// It builds the first scene (the launcher, its UIRoot and the loading screen),
// installs the desktop stand-in of the Android SDK and runs frames in real
// time until the game module asks to quit.

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/asset_settings.h"
#include "hotupdate/hot_update_call_back.h"
#include "hotupdate/hot_update_info.h"
#include "hotupdate/hot_update_launcher.h"
#include "hotupdate/hot_update_loading.h"
#include "net/download_file_mac.h"
#include "core/game_def.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/scene.h"
#include "platform/engine/screen.h"
#include "platform/engine/time.h"
#include "platform/engine/url_opener.h"
#include "platform/http/http_shutdown.h"
#include "platform/http/web_request.h"
#include "platform/java/desktop_java_host.h"
#include "platform/java/java_bridge.h"
#include "platform/mmkv/desktop_mmkv_helper.h"
#include "platform/java/sdk_callback_script.h"
#include "platform/mvvm/localization.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/input_script.h"
#include "platform/ui/render_sink.h"
#include "player/json_error_locator.h"
#include "sdk/crypto_rf.h"
#include "resupdate/res_download_manager.h"
#include "sdk/sdk_settings.h"
#include "storage/net_utils.h"
#include "storage/user_file_data.h"

namespace fs = std::filesystem;
using TOLVANE::HotUpdate::HotUpdateCallBack;
using TOLVANE::HotUpdate::HotUpdateInfo;

namespace {

struct Options {
    fs::path data;
    fs::path writable = "qxplayer-data";
    fs::path internal;
    fs::path settings;
    fs::path inputScript;
    fs::path sdkScript;
    std::string cdn;
    std::string culture = "en";
    int fps = 60;
    int screenW = 1080;
    int screenH = 1920;
    double maxSeconds = 120;
    bool android = true;
    bool verbose = false;
};

void PrintHelp() {
    std::cout
        << "usage: qxplayer --data DIR [options]\n"
           "  --data DIR         packaged read-only data folder (modules, metadata, "
           "settings.json)\n"
           "  --writable DIR     the app's writable data folder (default ./qxplayer-data)\n"
           "  --internal DIR     internal storage folder of the SDK (default WRITABLE/internal)\n"
           "  --settings FILE    settings file (default DATA/settings.json when present)\n"
           "  --cdn URL          base address of the content-delivery endpoint\n"
           "  --fps N            target frame rate (default 60)\n"
           "  --screen WxH       the device screen in pixels, portrait (default 1080x1920)\n"
           "  --culture NAME     the device culture, as en or fr-CA (default en)\n"
           "  --input-script F   pointer events to feed, one a line: FRAME KIND PATH [DX DY]\n"
           "  --max-seconds S    give up after S seconds without a quit request (default 120)\n"
           "  --platform NAME    android (default: the SDK stand-in answers) or desktop\n"
           "  --sdk-script FILE  SDK callbacks to fire into the game, one a line:\n"
           "                       FRAME METHOD [TEXT]          send METHOD(TEXT) at frame FRAME\n"
           "                       on JAVAMETHOD METHOD [TEXT]  send it whenever the game calls\n"
           "                                                    JAVAMETHOD of the SDK\n"
           "                     METHOD is a message method of QXSDKCallBackHelper (or\n"
           "                     OBJECT/METHOD); TEXT is the rest of the line; '#' starts a\n"
           "                     comment line. A malformed script is refused with its line.\n"
           "                     Example: 300 OnRewardedVideoFinishCallBack reward_tag\n"
           "  --verbose          also print analytics events\n"
           "  --help             this text\n";
}

// "WxH" with both sides positive.
bool ParseScreen(const char* text, Options& o) {
    int w = 0, h = 0;
    char tail = 0;
    if (std::sscanf(text, "%dx%d%c", &w, &h, &tail) != 2 || w <= 0 || h <= 0) return false;
    o.screenW = w;
    o.screenH = h;
    return true;
}

// A culture name: letters, digits and "-", at most 16 characters.
bool ParseCulture(const char* text, Options& o) {
    std::string name = text;
    if (name.empty() || name.size() > 16) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '-') return false;
    o.culture = name;
    return true;
}

// A whole number above 0, the whole text read ("60", not "60x" or "1e3").
bool ParsePositiveWhole(const char* text, int& into) {
    int value = 0;
    const char* end = text + std::strlen(text);
    auto [at, ec] = std::from_chars(text, end, value);
    if (ec != std::errc() || at != end || value <= 0) return false;
    into = value;
    return true;
}

// A finite number of seconds above 0, the whole text read: 0, a negative
// value, "nan" or "inf" would switch the time limit off.
bool ParsePositiveSeconds(const char* text, double& into) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(value) || value <= 0)
        return false;
    into = value;
    return true;
}

// Why a path the command line names cannot serve, or "" when it can.
std::string CheckNamed(const fs::path& path, bool folder) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (!fs::exists(status)) return "no such " + std::string(folder ? "folder" : "file");
    if (folder ? !fs::is_directory(status) : !fs::is_regular_file(status))
        return std::string("not a ") + (folder ? "folder" : "file");
    return "";
}

// Reads the command line into o. On a refusal, why says what was refused.
bool ParseOptions(int argc, char** argv, Options& o, std::string& why) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            std::exit(0);
        } else if (arg == "--verbose") {
            o.verbose = true;
        } else if (arg == "--data" || arg == "--writable" || arg == "--internal" ||
                   arg == "--settings" || arg == "--cdn" || arg == "--fps" ||
                   arg == "--max-seconds" || arg == "--platform" || arg == "--screen" ||
                   arg == "--input-script" || arg == "--sdk-script" || arg == "--culture") {
            if (!(v = next())) {
                why = arg + " needs a value";
                return false;
            }
            bool taken = true;
            if (arg == "--data")
                o.data = v;
            else if (arg == "--writable")
                o.writable = v;
            else if (arg == "--internal")
                o.internal = v;
            else if (arg == "--settings")
                o.settings = v;
            else if (arg == "--sdk-script")
                o.sdkScript = v;
            else if (arg == "--cdn")
                o.cdn = v;
            else if (arg == "--fps")
                taken = ParsePositiveWhole(v, o.fps);
            else if (arg == "--max-seconds")
                taken = ParsePositiveSeconds(v, o.maxSeconds);
            else if (arg == "--input-script")
                o.inputScript = v;
            else if (arg == "--culture")
                taken = ParseCulture(v, o);
            else if (arg == "--screen")
                taken = ParseScreen(v, o);
            else if (arg == "--platform" && std::strcmp(v, "android") == 0)
                o.android = true;
            else if (arg == "--platform" && std::strcmp(v, "desktop") == 0)
                o.android = false;
            else
                taken = false;
            if (!taken) {
                why = arg + " " + v + ": not a valid value";
                return false;
            }
        } else {
            why = "unknown option " + arg;
            return false;
        }
    }
    if (o.data.empty()) {
        why = "--data is missing";
        return false;
    }
    // The packaged data and the scripts are read at the start: a name that
    // does not lead to them is refused here, with the name.
    const std::pair<const char*, const fs::path*> named[] = {
        {"--data", &o.data}, {"--input-script", &o.inputScript}, {"--sdk-script", &o.sdkScript}};
    for (const auto& [option, path] : named) {
        if (path->empty()) continue;
        if (auto problem = CheckNamed(*path, path == &o.data); !problem.empty()) {
            why = std::string(option) + " " + path->string() + ": " + problem;
            return false;
        }
    }
    return true;
}

// Creates the folder and proves that files can be created in it (permission
// bits alone do not tell: a read-only file system, or root, who passes them).
// Returns why it cannot be used, or "".
std::string PrepareWritableFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (fs::exists(folder) && !fs::is_directory(folder)) return "not a folder";
    if (!fs::is_directory(folder)) return ec ? ec.message() : "not a folder";
    const fs::path probe = folder / (".qxplayer-probe-" + std::to_string(::getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::string("no file can be created in it: ") + std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return "";
}

void LoadSettings(const Options& o) {
    fs::path file = o.settings.empty() ? o.data / "settings.json" : o.settings;
    if (!fs::exists(file)) {
        if (!o.settings.empty())
            platform::Log::Error("qxplayer: settings file " + file.string() + " not found");
        return;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        platform::Log::Error("qxplayer: cannot read settings " + file.string());
        return;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The reader's own message quotes what it last read, which may be a key
    // or a token: only the place is logged.
    auto doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        platform::Log::Error("qxplayer: cannot read settings " + file.string() +
                             ": malformed JSON at " + JsonErrorLocator::Describe(text));
        return;
    }
    try {
        if (doc.contains("hotupdate")) HotUpdateInfo::Apply(doc["hotupdate"]);
        if (doc.contains("download")) {
            using QXGameFramework::Download::DownloadFileMac;
            using QXGameFramework::Download::DownloadSettings;
            DownloadFileMac::SetSettings(
                DownloadSettings::FromJson(doc["download"], DownloadFileMac::Settings()));
        }
        if (doc.contains("assets")) QXGameFramework::AssetHelper::AssetSettings::Apply(doc["assets"]);
        if (doc.contains("sdk")) TOLVANE::QXSDKFramework::SdkSettings::Apply(doc["sdk"]);
        if (doc.contains("storage"))
            QXGameFrameworkHelper::Tool::UserFileData::ApplySettings(doc["storage"]);
        if (doc.contains("cloudsave"))
            Qx::Utils::DataSync::NetUtils::ApplySettings(doc["cloudsave"]);
        if (doc.contains("resupdate"))
            QXGameFrameworkHelper::Download::ResDownloadManager::ApplySettings(doc["resupdate"]);
        if (doc.contains("prefs")) platform::Prefs::ApplySettings(doc["prefs"]);
    } catch (const std::exception& e) {
        platform::Log::Error("qxplayer: cannot read settings " + file.string() + ": " + e.what());
    }
}

// Fires the script's timed SDK callbacks once their frame has come.
class SdkScriptRunner : public platform::Behaviour {
  public:
    std::vector<platform::SdkCallbackScript::Timed> timed;

  protected:
    void Update() override {
        const long long frame = platform::Time::frameCount();
        while (next_ < timed.size() && timed[next_].frame <= frame) {
            const auto& m = timed[next_++].message;
            std::printf("[sdk-script] frame %lld: %s.%s(%s)\n", frame, m.object.c_str(),
                        m.method.c_str(), m.text.c_str());
            std::fflush(stdout);
            platform::JavaBridge::SendMessage(m.object, m.method, m.text);
        }
    }

  private:
    std::size_t next_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (std::string why; !ParseOptions(argc, argv, o, why)) {
        std::fprintf(stderr, "qxplayer: %s\n", why.c_str());
        PrintHelp();
        return 2;
    }
    o.writable = fs::absolute(o.writable);
    o.data = fs::absolute(o.data);
    if (o.internal.empty()) o.internal = o.writable / "internal";
    // Preferences, stores, module backups and events live in these folders:
    // without them nothing of the run would be kept, so the player does not start.
    for (const auto& [name, folder] :
         {std::pair{"writable data", &o.writable}, std::pair{"internal storage", &o.internal}}) {
        if (auto why = PrepareWritableFolder(*folder); !why.empty()) {
            std::fprintf(stderr,
                         "qxplayer: the %s folder %s cannot be written (%s): preferences, "
                         "stores, module backups and events would not be kept\n",
                         name, folder->c_str(), why.c_str());
            return 1;
        }
    }

    LoadSettings(o);
    std::optional<platform::SdkCallbackScript> sdkScript;
    if (!o.sdkScript.empty()) {
        try {
            sdkScript = platform::SdkCallbackScript::Load(o.sdkScript.string());
        } catch (const platform::SdkCallbackScript::Error& e) {
            std::fprintf(stderr, "qxplayer: --sdk-script %s: %s\n", o.sdkScript.c_str(), e.what());
            return 2;
        }
    }
    if (!o.cdn.empty()) {
        HotUpdateInfo::CdnBaseUrl = o.cdn;
        auto resSettings = QXGameFrameworkHelper::Download::ResDownloadManager::Settings();
        resSettings.cdnBaseUrl = o.cdn;
        QXGameFrameworkHelper::Download::ResDownloadManager::SetSettings(resSettings);
    }

    platform::PlayerOptions options;
    options.app.platform =
        o.android ? platform::RuntimePlatform::Android : platform::RuntimePlatform::Desktop;
    options.app.packagedDataPath = o.data;
    options.app.writableDataPath = o.writable;
    options.prefsFile = o.writable / "prefs.json";
    platform::Player player(options);
    // No data provider is registered yet: this only sets the culture.
    platform::mvvm::Localization::Current().SetCultureInfo(platform::mvvm::CultureInfo(o.culture));

    // Local paths may only be read from the packaged data folder.
    platform::WebRequest::SetLocalFileRoots({o.data});
    platform::JavaBridge::SetAndroid(o.android);
    auto host = std::make_shared<platform::DesktopJavaHost>(o.internal, o.writable,
                                                            o.writable / "events.jsonl", o.verbose);
    // The reward token of the last rewarded video, enciphered as the SDK does
    // under the shared key, stamped with the moment it is asked for.
    host->SetProvider(platform::DesktopJavaHost::kSdkClass, "gEtDeTeSFRV",
                      [](const std::vector<platform::JavaArg>&) -> platform::JavaResult {
                          const long long now = std::time(nullptr);
                          return TOLVANE::QXSDKFramework::CryptoRf().Encrypt(
                              "rv_" + std::to_string(now) + "_desktop");
                      });
    // The MMKV helper class, its stores kept in LMDB files under internal storage.
    platform::DesktopMmkvHelper::Register(
        *host, std::make_shared<platform::DesktopMmkvHelper>(o.internal / "mmkv"));
    if (sdkScript) sdkScript->Install(*host);
    platform::JavaBridge::InstallHost(host);
    platform::UrlOpener::SetHandler([](const std::string& url) {
        std::printf("[open] %s\n", url.c_str());
        std::fflush(stdout);
    });
    platform::JavaBridge::SetMessageSink(
        [&player](std::string object, std::string method, std::string text) {
            player.PostMessage(std::move(object), std::move(method), std::move(text));
        });
    platform::ui::SetRenderSink([](const std::string& line) {
        std::printf("[screen] %s\n", line.c_str());
        std::fflush(stdout);
    });
    // Module downloads: one readable line per module and percentage, the same
    // progress the loading screen shows.
    HotUpdateCallBack::dllProgressObserver = [last = std::map<std::string, int>()](
                                                 int percent, const std::string& name) mutable {
        auto [it, added] = last.try_emplace(name, percent);
        if (!added && it->second == percent) return;
        it->second = percent;
        std::printf("qxplayer: downloading module %s: %d%%\n", name.c_str(), percent);
        std::fflush(stdout);
    };
    HotUpdateCallBack::chainFailedCallBack = [&player](const std::string& why) {
        std::fprintf(stderr, "qxplayer: start-up failed: %s\n", why.c_str());
        player.RequestQuit(1);
    };

    // The first scene: the launcher with its UIRoot and the loading screen.
    auto root = platform::SceneObject::Create("HotUpdate");
    auto uiRoot = platform::SceneObject::Create("UIRoot", root);
    uiRoot->AddComponent<platform::ui::CanvasScaler>();
    // The scene's curves live under "CurveRoot"; the game's scenes add them.
    platform::SceneObject::Create("CurveRoot", root);
    HotUpdateLoading::CreateDefault(root);
    root->AddComponent<HotUpdateLauncher>();
    if (sdkScript && !sdkScript->timed.empty()) {
        auto runner = platform::SceneObject::Create("SdkScript");
        runner->MarkSurviveSceneChange();
        runner->AddComponent<SdkScriptRunner>()->timed = sdkScript->timed;
    }

    platform::Screen::SetDevice(o.screenW, o.screenH,
                                static_cast<int>(platform::ScreenOrientation::Portrait));
    using QXGameFrameworkHelper::Core::GameDef;
    if (GameDef* def = GameDef::GetInstance()) {
        std::printf("qxplayer: screen %dx%d is %s, canvas %.2fx%.2f\n", o.screenW, o.screenH,
                    GameDef::ScreenTypeName(def->DeviceScreen), def->CanvasSize.x,
                    def->CanvasSize.y);
        std::fflush(stdout);
    }

    if (!o.inputScript.empty()) {
        auto input = platform::SceneObject::Create("InputScript");
        input->MarkSurviveSceneChange();
        auto script = input->AddComponent<platform::ui::InputScript>();
        script->SetReport([](const std::string& line) {
            std::printf("[input] %s\n", line.c_str());
            std::fflush(stdout);
        });
        if (!script->Load(o.inputScript)) return 2;
    }

    int code = player.Run(o.fps, o.maxSeconds);
    // Transfers still in flight end now, so that no worker joined at exit
    // waits for a slow server.
    platform::HttpShutdown::Begin();
    platform::JavaBridge::SetMessageSink(nullptr);
    return code;
}
