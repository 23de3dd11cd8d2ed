// Demo step: the hot-update bootstrap as the game sees it after the
// hand-over. It prints which copy of each module the chain chose (the stored
// module or the one packaged with the app) with the start of its digest, the
// assemblies published to the game, and whether the configuration address
// passes the trust rule (HTTPS, or plain HTTP on loopback).

#include <cstdio>

#include "demo/GameMain/demo_step.h"
#include "hotupdate/hot_update_helper.h"
#include "hotupdate/hot_update_info.h"
#include "hotupdate/hot_update_manager.h"

QX_DEMO_STEP("05-hotupdate", [](platform::Behaviour&) {
    using namespace TOLVANE::HotUpdate;
    for (const auto& dll : HotUpdateManager::Instance().hotUpdateDlls) {
        std::printf("GameMain hot update: %s %d from the %s, digest %.16s...\n",
                    dll->dllName.c_str(), dll->dllVersion,
                    dll->chooseState == 1 ? "stored module" : "packaged module",
                    dll->useSHA.c_str());
    }
    for (const auto& [name, assembly] : HotUpdateHelper::HotAssembly())
        std::printf("GameMain hot update: assembly %s published%s\n", name.c_str(),
                    assembly ? "" : " (none loaded)");
    auto url = HotUpdateManager::GetNormalDownloadConfigUrl();
    std::printf("GameMain hot update: configuration %s is %s\n", url.c_str(),
                HotUpdateInfo::IsAllowedConfigAddress(url) ? "allowed" : "refused");
    std::fflush(stdout);
});
