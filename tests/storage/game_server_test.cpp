// The local game server's door: the token is checked on the headers before
// a body is read, only accepted requests are recorded, and a body past the
// server's budget is refused. Real HTTP on 127.0.0.1, a real SQLite file.

#include "tools/game_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

constexpr const char* kToken = "Right0123456789Token0";

TEST(GameServerTest, RefusedAndOversizedRequestsAreNotKept) {
    qxtest::TempDir dir;
    qxtools::GameServer server(
        {.database = dir.path() / "game.db", .token = kToken, .maxBodyBytes = 64 << 10});
    httplib::Client client("127.0.0.1", server.port());
    const std::string big(20 << 20, 'x');  // 20 MB

    struct Case {
        std::string name;
        std::string method;
        std::string path;
        std::string token;
        std::string body;
        int status;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"wrong token, 20 MB post", "POST", "/login", "wrong", big, 401, false},
        {"no token, 20 MB upload", "PUT", "/user", "", big, 401, false},
        {"wrong token, unknown path", "POST", "/nothing", "wrong", "{}", 401, false},
        {"right token, body past the budget", "PUT", "/user", kToken,
         std::string((64 << 10) + 1, ' '), 413, false},
        {"right token, login", "POST", "/login", kToken, R"({"deviceId":"d-1"})", 200, true},
        {"right token, unknown path", "POST", "/nothing", kToken, "{}", 404, true},
    };
    size_t kept = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Headers headers;
        if (!c.token.empty()) headers.emplace("Token", c.token);
        auto answer = c.method == "POST"
                          ? client.Post(c.path.c_str(), headers, c.body, "application/json")
                          : client.Put(c.path.c_str(), headers, c.body, "application/json");
        // A refused upload may see its connection closed while it still sends.
        if (answer)
            EXPECT_EQ(answer->status, c.status);
        else
            EXPECT_FALSE(c.kept) << httplib::to_string(answer.error());
        if (c.kept) ++kept;
        auto requests = server.Requests();
        ASSERT_EQ(requests.size(), kept);
        if (c.kept) {
            EXPECT_EQ(requests.back().path, c.path);
            EXPECT_EQ(requests.back().body, c.body);
        }
    }
    EXPECT_EQ(server.PlayerCount(), 1u);
}

}  // namespace
