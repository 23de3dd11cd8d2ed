#include "core/game_def.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/extensions.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/screen.h"

namespace QXGameFrameworkHelper::Core {
namespace {

// "(1080.00, 2340.00)": two decimals, whatever the process's locale.
std::string Pair(platform::ui::Vector2 v) {
    auto two = [](float f) {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(f),
                               std::chars_format::fixed, 2);
        return std::string(buf, r.ptr);
    };
    return "(" + two(v.x) + ", " + two(v.y) + ")";
}

// A float as its shortest round-trip text ("1", "0.99938").
std::string Number(float f) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

bool IsPortraitOrientation(int o) { return o == 1 || o == 2; }

}  // namespace

const char* GameDef::ScreenTypeName(ScreenType type) {
    switch (type) {
        case ScreenType::Normal: return "Normal";
        case ScreenType::FullScreen: return "FullScreen";
        case ScreenType::PAD: return "PAD";
    }
    return "Normal";
}

void GameDef::DebugLog(std::string_view tag, std::string_view str) {
    if (!ShowLog) return;
    std::string line =
        QXGameFramework::Core::Extensions::DateTimeNowToString("yyyy-MM-dd HH:mm:ss ");
    line.append(tag);
    line.append(" : ");
    line.append(str);
    platform::Log::Info(line);
}

void GameDef::Init() {
    auto root = platform::FindObject("UIRoot");
    if (!root) {
        platform::Log::Error("GameDef: no active scene object \"UIRoot\"; the screen is not set up");
        return;
    }
    scaler = root->GetComponent<platform::ui::CanvasScaler>();
    CheckScreenType();
    ScreenSize = {static_cast<float>(platform::Screen::width()),
                  static_cast<float>(platform::Screen::height())};
    defScreenW = platform::Screen::width();
    defScreenH = platform::Screen::height();
    SetResolution(platform::Screen::orientation(), defResolutionScreen, 1);
}

void GameDef::CheckScreenType() {
    int w = platform::Screen::width();
    int h = platform::Screen::height();
    int o = platform::Screen::orientation();
    if (o == 3 || o == 4) std::swap(w, h);
    float tall = static_cast<float>(h) / static_cast<float>(w);
    float wide = static_cast<float>(w) / static_cast<float>(h);
    if (tall >= 1.9f) {
        IsFullScreen = true;
        DeviceScreen = ScreenType::FullScreen;
    } else if (wide >= 0.65f) {
        DeviceScreen = ScreenType::PAD;
    }
    DebugLog(logTag, std::string("CheckScreenType DeviceScreen: ") + ScreenTypeName(DeviceScreen));
}

void GameDef::SetResolution(int orientation, platform::ui::Vector2 rs, float matchWidthOrHeight) {
    DebugLog(logTag, "SetResolution ScreenOrientation " + platform::ScreenOrientationName(orientation));
    DebugLog(logTag, "SetResolution ScreenSize " + Pair(ScreenSize));
    DebugLog(logTag, "SetResolution ResolutionScreen " + Pair(rs));
    GameOrientation = orientation;
    ResolutionScreen = rs;
    VisibleWidth = ScreenSize.x / (ScreenSize.y / rs.y);
    ScreenScale = VisibleWidth / rs.x;

    auto* s = scaler.get();
    if (!s) {
        platform::Log::Error("GameDef: \"UIRoot\" has no canvas scaler; the canvas size is not set");
        return;
    }
    s->referenceResolution = rs;
    s->matchWidthOrHeight = matchWidthOrHeight;

    float qx = ScreenSize.x / rs.x;
    float qy = ScreenSize.y / rs.y;
    float lx = static_cast<float>(std::log2(static_cast<double>(qx)));
    float ly = static_cast<float>(std::log2(static_cast<double>(qy)));
    float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    float factor = std::pow(2.0f, lx + (ly - lx) * t);
    CanvasSize = {ScreenSize.x / factor, ScreenSize.y / factor};
    DebugLog(logTag, "SetResolution : matchWidthOrHeight " + Number(matchWidthOrHeight) +
                         " CanvasSize " + Pair(CanvasSize) + " ScreenScale " + Number(ScreenScale));
}

void GameDef::ChangeScreenOrientation(int orientation, bool ifSetSysOrientation) {
    DebugLog(logTag, "ChangeScreenOrientation  " + platform::ScreenOrientationName(orientation));
    if (ifSetSysOrientation) platform::Screen::SetOrientation(orientation);
    GameOrientation = orientation;
    bool targetPortrait = IsPortraitOrientation(orientation);
    bool swap = targetPortrait != IsPortrait;
    platform::ui::Vector2 reference = defResolutionScreen;
    if (swap) {
        ScreenSize = {static_cast<float>(defScreenH), static_cast<float>(defScreenW)};
        reference = {defResolutionScreen.y, defResolutionScreen.x};
    } else {
        ScreenSize = {static_cast<float>(defScreenW), static_cast<float>(defScreenH)};
    }
    SetResolution(orientation, reference, targetPortrait ? 1.0f : 0.0f);
}

bool GameDef::IsScreenPortrait() const { return IsPortraitOrientation(GameOrientation); }

}  // namespace QXGameFrameworkHelper::Core
