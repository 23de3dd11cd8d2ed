#pragma once
// HttpReqInfo: one JSON request of WebRequestHelper and its answer. The helper
// reads Url, Method, JsonContent, Timeout and RespCallBack and writes
// StatusCode and Response; the other members travel with the record for the
// game's own network layer and are not read here. A plain record shared by
// reference (std::shared_ptr); main thread only, like the helper.

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace QXGameFramework::NetHelper {

// HTTP methods of the request helpers; 0 is no method.
enum class HttpMethodType : std::uint8_t { GET = 1, PUT = 2, POST = 3, DELETE = 4 };

class HttpReqInfo;
using HttpReqCallBack = std::function<void(HttpReqInfo& info)>;

class HttpReqInfo {
  public:
    std::optional<std::string> Url;
    HttpMethodType Method = static_cast<HttpMethodType>(0);
    // Sent as the body only when not empty.
    std::string JsonContent;
    // The body of a successful answer.
    std::string Response;
    // The answer's status; 0 when no answer arrived.
    std::int32_t StatusCode = 0;
    HttpReqCallBack RespCallBack;
    std::int32_t OperationIndex = 0;
    std::int32_t MsgTypeIndex = 0;
    std::any Callback;
    std::optional<std::vector<std::any>> Parms;
    bool IfQueue = true;
    bool IfSwallowNetErr = false;
    bool IfSwallowLogicErr = false;
    bool IfSwallowFilterMsgErr = false;
    // Seconds; cut to a whole number when sent, 0 means none.
    float Timeout = 5;
    std::int32_t RetryCount = 3;
    bool IfSwallowMsgClearErr = true;
    std::int32_t CurRetryCount = 0;
    float CurTimeout = 0;
    bool IfExecute = false;
};

}  // namespace QXGameFramework::NetHelper
