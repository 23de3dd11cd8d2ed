#pragma once
// The bootstrap's entry component in the first scene. Its start hook begins
// the start-up chain; every routine of the chain runs on it, and its
// per-frame hook counts down the configuration and module download time-outs.
// Main thread.

#include <string>

#include "platform/engine/component.h"

class HotUpdateLauncher : public platform::Behaviour {
  public:
    // How long the configuration and a module download may take.
    static constexpr float kConfigTimeOutSeconds = 5.0f;
    static constexpr float kDllTimeOutSeconds = 60.0f;

    bool isTiming = false;
    float curTiming = 0;  // seconds left
    std::string timingDllName;
    bool isTimingForConfig = false;
    float curTimingForConfig = 0;  // seconds left

    // Starts the chain; a second call while one runs is ignored.
    void InitHotUpdate();
    void StartTimimgForDownloadDll(std::string dllName);
    void StopTimingForDownloadDll();
    void StartTimimgForDownloadConfig();
    void StopTimingForDownloadConfig();

  protected:
    void Start() override;
    void Update() override;

  private:
    platform::Routine Init();
    void TimingUpdate();
    void TimingUpdateForConfig();
};
