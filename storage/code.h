#pragma once
// Code: the result codes of the cloud-save protocol, as the game server
// writes them into a reply's Code member (CLIENT_ERROR is written by the
// client itself when a request failed before a reply could be read).
// Constants only; any thread.

#include <cstdint>

namespace Qx::Utils::DataSync {

struct Code {
    static constexpr std::int32_t HTTP_SUCCESS = 200;
    static constexpr std::int32_t SUCCESS = 2000;
    static constexpr std::int32_t NEW_USER = 2001;
    static constexpr std::int32_t VERSION_LOW = 3010;
    static constexpr std::int32_t VERSION_HIGH = 3011;
    static constexpr std::int32_t ACCOUNT_CRASH = 3030;
    static constexpr std::int32_t USER_DEL = 4041;
    static constexpr std::int32_t DATA_VERSION_LOW = 3020;
    static constexpr std::int32_t SERVER_ERROR = 5000;
    static constexpr std::int32_t CLIENT_ERROR = 1;
};

}  // namespace Qx::Utils::DataSync
