#pragma once
// WebRequestInfoV2: one request of WebRequestHelperV2, its retry bookkeeping
// and its last answer. Every member starts at zero, false or empty; the
// caller fills the request part, the helper the rest. Shared by reference
// (std::shared_ptr; the helper knows pending records by identity); main
// thread only, like the helper.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace QXGameFramework::NetHelper {

// The same values as HttpMethodType; 0 is no method.
enum class HttpMethodTypeV2 : std::uint8_t { GET = 1, PUT = 2, POST = 3, DELETE = 4 };

class WebRequestInfoV2;
using HttpCallBackV2 = std::function<void(WebRequestInfoV2& info)>;

class WebRequestInfoV2 {
  public:
    std::optional<std::string> Url;
    HttpMethodTypeV2 Method = static_cast<HttpMethodTypeV2>(0);
    // Sent as the body only when not empty.
    std::string JsonContent;
    // The body of the last successful answer.
    std::string Response;
    // The status of the last answer; 0 when none arrived, 408 when the
    // overall deadline passed first.
    std::int32_t StatusCode = 0;
    // Called once, when the record is delivered.
    HttpCallBackV2 RespCallBack;
    // Seconds per attempt, cut to a whole number; 0 means none.
    float Timeout = 0;
    // The overall deadline in seconds, set by Request.
    float TimeoutAll = 0;
    // Retries allowed after the first attempt.
    std::int32_t RetryCount = 0;
    std::int32_t CurRetryCount = 0;
    // Unscaled seconds counted against TimeoutAll while pending.
    float CurTimeout = 0;
    // True once the record has been delivered.
    bool IfExecute = false;
};

}  // namespace QXGameFramework::NetHelper
