#include "hotupdate/hot_update_launcher.h"

#include "hotupdate/hot_update_manager.h"

using TOLVANE::HotUpdate::HotUpdateManager;

void HotUpdateLauncher::Start() { InitHotUpdate(); }

// The manager ignores (and logs) a second start while a chain runs.
void HotUpdateLauncher::InitHotUpdate() { StartCoroutine(Init()); }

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
    isTiming = true;
}

void HotUpdateLauncher::StopTimingForDownloadDll() { isTiming = false; }

void HotUpdateLauncher::StartTimimgForDownloadConfig() { isTimingForConfig = true; }

void HotUpdateLauncher::StopTimingForDownloadConfig() { isTimingForConfig = false; }

void HotUpdateLauncher::TimingUpdate() {}

void HotUpdateLauncher::TimingUpdateForConfig() {}
