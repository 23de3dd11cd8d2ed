// Demo step of the cloud save: the module keeps a start counter in the
// synchroniser's store (a SQLite file in the writable folder), logs in to the
// local game server that demo/run.sh starts (its address in
// QX_GAME_SERVER_URL), counts this start and uploads the counter. The next
// start reads the counter back from the store and sees it in the server's
// login record too.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "demo/GameMain/demo_step.h"
#include "platform/engine/player.h"
#include "storage/base_user.h"
#include "storage/data_sync.h"

namespace {

using namespace Qx::Utils::DataSync;
using Qx::Utils::ValueMap;

struct DemoPlayer : BaseUser {
    std::int64_t counter = 0;
};
void to_json(nlohmann::json& j, const DemoPlayer& p) {
    to_json(j, static_cast<const BaseUser&>(p));
    j["counter"] = p.counter;
}

void Say(const std::string& text) {
    std::printf("cloud save: %s\n", text.c_str());
    std::fflush(stdout);
}

platform::Routine CloudSave(std::string url) {
    auto sync = DataSync<DemoPlayer>::GetInstance();
    auto file = platform::Player::Current().app().writableDataPath / "cloud_save.db";
    auto init = sync->Init(1, {url}, file.string(), 500);
    co_yield init;
    if (init->Failed()) {
        Say("the store did not open: " + init->ErrorText());
        co_return;
    }
    std::int64_t counter = sync->GetLong("counter", 0);
    Say("counter read back from the store: " + std::to_string(counter));

    sync->OnLoginSuccess.Add([](const Response<JsonValue>& r) {
        auto stored = r.Result.find("counter");
        Say("logged in with code " + std::to_string(r.Code) + " as player " +
            r.Result.value("playerId", std::string("?")) + ", server's counter " +
            (stored == r.Result.end() ? std::string("none") : stored->dump()));
    });
    sync->OnLoginFail.Add([](const Response<JsonValue>& r) {
        Say("login failed with code " + std::to_string(r.Code) + ": " + r.Message.value_or(""));
    });
    sync->OnUpdateSuccess.Add([](const Response<JsonMap>& r) {
        Say("uploaded counter " + r.Result.at("counter").dump() + " (opVersion " +
            r.Result.at("opVersion").dump() + ")");
    });
    sync->OnUpdateFail.Add([](const Response<JsonMap>& r) {
        Say("upload failed with code " + std::to_string(r.Code));
    });

    ValueMap user = {{"deviceId", "demo-device-0001"}};
    auto login = sync->LoginAsync(user);
    co_yield login;
    if (login->Failed()) {
        Say("login ended with an error: " + login->ErrorText());
        co_return;
    }
    sync->Update("counter", counter + 1);
    auto flush = sync->FlushAsync();
    co_yield flush;
}

}  // namespace

QX_DEMO_STEP("75-cloud-save", [](platform::Behaviour& launcher) {
    const char* url = std::getenv("QX_GAME_SERVER_URL");
    if (url == nullptr || *url == '\0') {
        Say("no game server given (QX_GAME_SERVER_URL), skipped");
        return;
    }
    launcher.StartCoroutine(CloudSave(url));
});
