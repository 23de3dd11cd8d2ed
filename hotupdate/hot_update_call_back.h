#pragma once
// The start-up chain's stage hooks. Most only log; AddDllProgressCallBack binds
// the loading screen's progress, OnLoadDllFinish hands over to the game.
// chainFailedCallBack is told when the chain ends without a hand-over (the
// player reports it and exits). Main thread.

#include <functional>
#include <string>

#include "platform/engine/ref.h"

class HotUpdateLauncher;

namespace TOLVANE::HotUpdate {

class HotUpdateCallBack {
  public:
    static platform::Ref<HotUpdateLauncher> hotUpdateLauncher;
    // Progress of module downloads: percentage and module name.
    static std::function<void(int, std::string)> dllProgressCallBack;
    // Told the same progress as the loading screen, for a host program that
    // reports it in its own way (the desktop player prints it).
    static std::function<void(int, const std::string&)> dllProgressObserver;
    // The chain ended without handing over; the text says why.
    static std::function<void(const std::string&)> chainFailedCallBack;

    static void AddDllProgressCallBack();
    static void OnCompleteAotMetadataPreLoad();
    static void OnCompleteCheckDll();
    static void OnDownloadConfigFailed();
    static void OnDownloadConfigSuccess();
    static void OnLoadDllFinish();
    static void ChainFailed(const std::string& why);
};

}  // namespace TOLVANE::HotUpdate
