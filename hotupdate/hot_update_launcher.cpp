#include "hotupdate/hot_update_launcher.h"

#include "hotupdate/hot_update_manager.h"
#include "platform/engine/time.h"

using TOLVANE::HotUpdate::HotUpdateManager;

void HotUpdateLauncher::Start() {
    InitHotUpdate();
}

// The manager ignores (and logs) a second start while a chain runs.
void HotUpdateLauncher::InitHotUpdate() {
    StartCoroutine(Init());
}

platform::Routine HotUpdateLauncher::Init() {
    HotUpdateManager::Instance().Init(SelfRef<HotUpdateLauncher>());
    co_yield nullptr;
}

void HotUpdateLauncher::Update() {
    TimingUpdate();
    TimingUpdateForConfig();
}

void HotUpdateLauncher::StartTimimgForDownloadDll(std::string dllName) {
    timingDllName = std::move(dllName);
    curTiming = kDllTimeOutSeconds;
    isTiming = true;
}

void HotUpdateLauncher::StopTimingForDownloadDll() {
    isTiming = false;
}

void HotUpdateLauncher::StartTimimgForDownloadConfig() {
    curTimingForConfig = kConfigTimeOutSeconds;
    isTimingForConfig = true;
}

void HotUpdateLauncher::StopTimingForDownloadConfig() {
    isTimingForConfig = false;
}

// The module download's count-down: on expiry it disarms itself and the
// download counts as timed out.
void HotUpdateLauncher::TimingUpdate() {
    if (!isTiming) return;
    curTiming -= platform::Time::deltaTime();
    if (curTiming <= 0) {
        isTiming = false;
        HotUpdateManager::Instance().NetDownloadDllTimeOut(timingDllName);
    }
}

// The configuration download's count-down.
void HotUpdateLauncher::TimingUpdateForConfig() {
    if (!isTimingForConfig) return;
    curTimingForConfig -= platform::Time::deltaTime();
    if (curTimingForConfig <= 0) {
        isTimingForConfig = false;
        HotUpdateManager::Instance().NormalModeDownloadOutTime();
    }
}
