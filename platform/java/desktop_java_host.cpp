#include "platform/java/desktop_java_host.h"

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <system_error>

#include "platform/engine/log.h"
#include "platform/java/java_bridge.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A random id in the 8-4-4-4-12 form of a version-4 UUID.
std::string MakeDeviceId() {
    std::random_device device;
    std::uniform_int_distribution<int> nibble(0, 15);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
        int n = nibble(device);
        if (i == 12) n = 4;            // version 4
        if (i == 16) n = 8 | (n & 3);  // variant 10xx
        id += kHex[n];
    }
    return id;
}

bool IsDeviceId(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string ReadTrimmed(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// Reads the stored id, or stores a new one. The new id is written to a temp
// file and linked into place, which fails when another host (in this process
// or another) got there first; the id on disk then wins, so all hosts agree.
// Only a malformed file is overwritten.
std::string LoadOrCreateDeviceId(const fs::path& folder) {
    static std::mutex replaceMutex;
    std::lock_guard lock(replaceMutex);

    const fs::path file = folder / DesktopJavaHost::kDeviceIdFile;
    std::string stored = ReadTrimmed(file);
    if (IsDeviceId(stored)) return stored;

    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string id = MakeDeviceId();
    const fs::path temp = folder / (std::string(DesktopJavaHost::kDeviceIdFile) + "." +
                                    std::to_string(::getpid()) + "." + id + ".tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << id << '\n';
        if (!out.flush()) {
            Log::Warning("DesktopJavaHost: cannot write the device id file " + file.string());
            fs::remove(temp, ec);
            return id;
        }
    }
    fs::create_hard_link(temp, file, ec);
    if (!ec) {
        fs::remove(temp, ec);
        return id;
    }
    stored = ReadTrimmed(file);
    if (IsDeviceId(stored)) {
        fs::remove(temp, ec);
        return stored;
    }
    Log::Warning("DesktopJavaHost: replacing the malformed device id file " + file.string());
    fs::rename(temp, file, ec);
    if (ec) fs::remove(temp, ec);
    return id;
}

std::string TextArg(const std::vector<JavaArg>& args, std::size_t index) {
    if (index < args.size()) {
        if (auto* text = std::get_if<std::string>(&args[index])) return *text;
    }
    return {};
}

// The language and country of the desktop's locale ("de_DE.UTF-8" gives de
// and DE); en and US when LANG says nothing usable.
std::pair<std::string, std::string> LanguageAndCountry() {
    const char* lang = std::getenv("LANG");
    std::string text = lang ? lang : "";
    auto letters = [](const std::string& s, std::size_t from, std::size_t n) {
        if (s.size() < from + n) return false;
        for (std::size_t i = from; i < from + n; ++i)
            if (!std::isalpha(static_cast<unsigned char>(s[i]))) return false;
        return true;
    };
    if (letters(text, 0, 2) && text.size() >= 5 && text[2] == '_' && letters(text, 3, 2)) {
        std::string language = text.substr(0, 2), country = text.substr(3, 2);
        for (auto& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (auto& c : country) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return {language, country};
    }
    return {"en", "US"};
}

long long NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

long long AvailableMemory() {
    long pages = ::sysconf(_SC_AVPHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<long long>(pages) * size : 0;
}

}  // namespace

DesktopJavaHost::DesktopJavaHost(std::filesystem::path internalStorage,
                                 std::filesystem::path writableData,
                                 std::filesystem::path eventsFile, bool verbose)
    : internalStorage_(std::move(internalStorage)),
      writableData_(std::move(writableData)),
      eventsFile_(std::move(eventsFile)),
      verbose_(verbose) {}

void DesktopJavaHost::SetProvider(const std::string& className, const std::string& method,
                                  Provider provider) {
    std::lock_guard lock(mutex_);
    providers_[{className, method}] = std::move(provider);
}

std::optional<JavaResult> DesktopJavaHost::DeviceFact(const std::string& method) {
    static const auto [language, country] = LanguageAndCountry();
    if (method == "getSDKVersion") return std::string("v3.6.0");
    if (method == "QXgVe") return 25;
    if (method == "QXgVeN") return std::string("1.0.25");
    if (method == "gtAMy") return AvailableMemory();
    if (method == "gtADk") {
        std::error_code ec;
        auto space = fs::space(internalStorage_, ec);
        return ec ? 0LL : static_cast<long long>(space.available);
    }
    if (method == "gtLLua") return language;
    if (method == "gtALLua") return language == "en" ? language : language + ",en";
    if (method == "gCnCd" || method == "getNC" || method == "getNCMx") return country;
    if (method == "getNtUTS" || method == "getRNtUTS") return NowSeconds();
    if (method == "iNCn") return 1;  // connected
    if (method == "isPad" || method == "iIneX") return 0;
    if (method == "getBiDid" || method == "gtTGDID") return DeviceId();
    if (method == "gElBd")
        return "Device: desktop player\nSystem: Linux\nApp: 1.0.25 (25)\nLanguage: " + language +
               "_" + country + "\nDevice id: " + DeviceId();
    // Rewarded videos and banners are always loaded on the desktop.
    if (method == "iCSRVWA" || method == "iCSRVG" || method == "iCSRVSG" || method == "iSFB")
        return 1;
    return std::nullopt;
}

std::optional<JavaResult> DesktopJavaHost::Provided(const std::string& className,
                                                    const std::string& method,
                                                    const std::vector<JavaArg>& args,
                                                    JavaType resultType) {
    Provider provider;
    {
        std::lock_guard lock(mutex_);
        if (auto it = providers_.find({className, method}); it != providers_.end())
            provider = it->second;
    }
    if (!provider) return std::nullopt;
    JavaResult answer = provider(args);
    if (TypeOf(answer) != resultType) return std::nullopt;
    return answer;
}

JavaResult DesktopJavaHost::CallStatic(const std::string& className, const std::string& method,
                                       const std::vector<JavaArg>& args, JavaType resultType) {
    if (auto answer = Provided(className, method, args, resultType)) return *answer;
    if (className == kSdkClass) {
        if (method == "GInPth" && resultType == JavaType::String) return internalStorage_.string();
        if (method == "gDID" && resultType == JavaType::String) return DeviceId();
        if ((method == "TGE" || method == "AoDE") && resultType == JavaType::Void) {
            AppendEvent(method, args);
            return std::monostate{};
        }
        if (auto answer = Interaction(method, args); answer && TypeOf(*answer) == resultType)
            return *answer;
        if (auto fact = DeviceFact(method); fact && TypeOf(*fact) == resultType) return *fact;
    }
    if (className == kTcfClass && method == "getTcfString" && resultType == JavaType::String)
        return std::string(kAcceptAllConsent);
    if (className == kToolExtraClass) {
        if (method == "getInternalPath" && resultType == JavaType::String)
            return internalStorage_.string();
        if (method == "moveTaskToBack" && resultType == JavaType::Void) {
            Log::Info("DesktopJavaHost: the app moves to the background");
            return std::monostate{};
        }
    }
    return Unknown(className, method, resultType);
}

JavaObjectId DesktopJavaHost::NewObject(const std::string& className) {
    (void)className;
    std::lock_guard lock(mutex_);
    return nextObject_++;
}

JavaResult DesktopJavaHost::CallInstance(const std::string& className, JavaObjectId object,
                                         const std::string& method,
                                         const std::vector<JavaArg>& args, JavaType resultType) {
    (void)object;
    if (auto answer = Provided(className, method, args, resultType)) return *answer;
    return Unknown(className, method, resultType);
}

std::optional<JavaResult> DesktopJavaHost::Interaction(const std::string& method,
                                                       const std::vector<JavaArg>& args) {
    if (method == "sbUCBFns") {
        if (args.size() == 3 && std::holds_alternative<int>(args[0])) {
            std::lock_guard lock(mutex_);
            subscriptions_[std::get<int>(args[0])] = {TextArg(args, 1), TextArg(args, 2)};
        }
        return std::monostate{};
    }
    if (method == "QXpae" || method == "QXpaeS") {
        // Purchase id, success, custom data, order id, restore.
        int order = 0;
        {
            std::lock_guard lock(mutex_);
            order = ++orders_;
        }
        const std::string custom = method == "QXpaeS" ? TextArg(args, 2) : std::string();
        Callback(
            {kPurchaseCustomEvent, kPurchaseEvent},
            TextArg(args, 0) + "##1##" + custom + "##DESKTOP." + std::to_string(order) + "##0");
        return std::monostate{};
    }
    if (method == "QXLgFb" || method == "QXLgFbWFd") {
        {
            std::lock_guard lock(mutex_);
            facebookLoggedIn_ = true;
        }
        Callback({kFacebookLoginSuccessEvent}, "");
        return std::monostate{};
    }
    if (method == "QXLgGg") {
        {
            std::lock_guard lock(mutex_);
            googleLoggedIn_ = true;
        }
        Callback({kGoogleLoginSuccessEvent}, "");
        return std::monostate{};
    }
    if (method == "QXLtFb" || method == "QXLtGg") {
        std::lock_guard lock(mutex_);
        (method == "QXLtFb" ? facebookLoggedIn_ : googleLoggedIn_) = false;
        return std::monostate{};
    }
    if (method == "iFAlL" || method == "iGgAlL") {
        std::lock_guard lock(mutex_);
        return (method == "iFAlL" ? facebookLoggedIn_ : googleLoggedIn_) ? 1 : 0;
    }
    if (method == "gFbUId" || method == "gGgUId") {
        std::lock_guard lock(mutex_);
        bool in = method == "gFbUId" ? facebookLoggedIn_ : googleLoggedIn_;
        return in ? (method == "gFbUId" ? "fb-" : "gg-") + DeviceIdLocked() : std::string();
    }
    if (method == "gFbUNa" || method == "gGgUNa") {
        std::lock_guard lock(mutex_);
        bool in = method == "gFbUNa" ? facebookLoggedIn_ : googleLoggedIn_;
        return in ? std::string("Desktop Player") : std::string();
    }
    if (method == "ulFiEF") {
        nlohmann::json line = {
            {"method", method}, {"game", TextArg(args, 0)}, {"file", TextArg(args, 1)}};
        AppendLine(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        return std::monostate{};
    }
    return std::nullopt;
}

void DesktopJavaHost::Callback(std::initializer_list<int> events, const std::string& text) {
    std::optional<std::pair<std::string, std::string>> target;
    {
        std::lock_guard lock(mutex_);
        for (int event : events) {
            if (auto it = subscriptions_.find(event); it != subscriptions_.end()) {
                target = it->second;
                break;
            }
        }
    }
    if (!target) return;  // nobody listens for it: the SDK drops the event
    JavaBridge::SendMessage(target->first, target->second, text);
}

std::string DesktopJavaHost::DeviceId() {
    std::lock_guard lock(mutex_);
    return DeviceIdLocked();
}

std::string DesktopJavaHost::DeviceIdLocked() {
    if (!deviceId_) deviceId_ = LoadOrCreateDeviceId(writableData_);
    return *deviceId_;
}

void DesktopJavaHost::AppendEvent(const std::string& method, const std::vector<JavaArg>& args) {
    // Arguments: event name, then its properties as JSON text (empty when none).
    const std::string properties = TextArg(args, 1);
    nlohmann::json line = {{"method", method}, {"event", TextArg(args, 0)}};
    if (!properties.empty() && nlohmann::json::accept(properties)) {
        line["params"] = nlohmann::json::parse(properties);
    } else {
        line["params"] = properties;
    }
    AppendLine(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void DesktopJavaHost::AppendLine(const std::string& text) {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    if (eventsFile_.has_parent_path()) fs::create_directories(eventsFile_.parent_path(), ec);
    std::ofstream out(eventsFile_, std::ios::binary | std::ios::app);
    out << text << '\n';
    if (!out.flush()) {
        Log::Warning("DesktopJavaHost: cannot write the events file " + eventsFile_.string());
    }
    if (verbose_) {
        std::fprintf(stdout, "%s\n", text.c_str());
        std::fflush(stdout);
    }
}

JavaResult DesktopJavaHost::Unknown(const std::string& className, const std::string& method,
                                    JavaType resultType) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        first = reported_.emplace(className, method).second;
    }
    if (first) {
        Log::Info("DesktopJavaHost: no desktop answer for " + className + "." + method +
                  ", returning the default " + std::string(JavaTypeName(resultType)));
    }
    return DefaultResult(resultType);
}

}  // namespace platform
