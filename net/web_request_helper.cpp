/*
 * Turns a request record into an HTTP request, waits for it in a routine and writes the outcome
 * back to the record. Request starts RequestRoutine, which builds the request under the current
 * download limits, yields it, fills in status and body and then runs the callbacks. The settings
 * are one process-wide value behind a mutex. Init copies the token into the instance's header
 * list, so SetSettings has to come before it to take effect there.
 */
#include "net/web_request_helper.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "net/download_file_mac.h"
#include "platform/engine/log.h"

namespace QXGameFramework::NetHelper {

namespace {

std::mutex& SettingsMutex() {
    static std::mutex mutex;
    return mutex;
}
// Hands out a reference to the shared value, so callers hold SettingsMutex() while they use it.
WebRequestHelperSettings& SettingsSlot() {
    static WebRequestHelperSettings settings;
    return settings;
}

constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/100.0.4896.127 Safari/537.36";

platform::HttpMethod MethodOf(std::uint8_t method) {
    switch (method) {
        case 1:
            return platform::HttpMethod::Get;
        case 2:
            return platform::HttpMethod::Put;
        case 3:
            return platform::HttpMethod::Post;
        case 4:
            return platform::HttpMethod::Delete;
        default:
            platform::Log::Error("Method null");
            return platform::HttpMethod::Get;
    }
}

// Whole seconds, cut towards zero; a negative or unreadable time-out is none.
int WholeSeconds(float timeout) {
    // Written as a negation so that NaN, for which every comparison is false, also gives 0. 5.9
    // becomes 5 and 0.5 becomes 0.
    if (!(timeout >= 1)) return 0;
    // Converting a float beyond the range of int is undefined, so large values are capped before
    // the cast.
    if (timeout >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(timeout));
}

}  // namespace

WebRequestHelperSettings WebRequestHelper::Settings() {
    std::lock_guard lock(SettingsMutex());
    return SettingsSlot();
}

void WebRequestHelper::SetSettings(WebRequestHelperSettings settings) {
    std::lock_guard lock(SettingsMutex());
    SettingsSlot() = std::move(settings);
}

HeaderList WebRequestHelper::DefaultHeaders() {
    return {{"Content-Type", "application/json"},
            {"User-Agent", kUserAgent},
            {"x-qx-token", Settings().accessToken}};
}

platform::WebRequestPtr WebRequestHelper::BuildRequest(const std::string& url, std::uint8_t method,
                                                       const std::string& json, float timeout,
                                                       const HeaderList& headers) {
    auto request = std::make_shared<platform::WebRequest>(url, MethodOf(method));
    if (!json.empty()) request->SetBody(json);
    const Download::DownloadSettings limits = Download::DownloadFileMac::Settings();
    const int seconds = WholeSeconds(timeout);
    // A time-out under one second counts as none: 0.5 is cut to 0 and gets the settings' deadline,
    // 60 seconds by default.
    request->SetTimeout(seconds > 0 ? seconds : limits.requestDeadlineSeconds);
    request->SetLowSpeedLimit(limits.lowSpeedBytesPerSecond, limits.lowSpeedSeconds);
    request->SetMaxBodyBytes(limits.maxReplyBytes);
    for (const auto& [name, value] : headers) request->SetRequestHeader(name, value);
    return request;
}

std::int32_t WebRequestHelper::StatusOf(const platform::WebRequest& request) {
    // The server may already have answered 200 when the body ran past the budget; reporting 0
    // keeps a cut-off answer from looking like a success.
    if (request.BodyLimitExceeded()) return 0;
    return static_cast<std::int32_t>(request.ResponseCode());
}

bool WebRequestHelper::IsNetworkError(const platform::WebRequest& request) {
    return request.IsNetworkError() || request.BodyLimitExceeded();
}

void WebRequestHelper::Init() {
    defaultHeaders_ = DefaultHeaders();
}

void WebRequestHelper::Request(std::shared_ptr<HttpReqInfo> info,
                               std::function<void(HttpReqInfo&)> call) {
    if (!info) return;
    StartCoroutine(RequestRoutine(std::move(info), std::move(call)));
}

// The parameters are taken by value so that they live in the coroutine's frame across the yield;
// references could dangle once Request has returned. The record must not be null, which Request
// checks.
platform::Routine WebRequestHelper::RequestRoutine(std::shared_ptr<HttpReqInfo> info,
                                                   std::function<void(HttpReqInfo&)> call) {
    auto request = BuildRequest(info->Url.value_or(""), static_cast<std::uint8_t>(info->Method),
                                info->JsonContent, info->Timeout, defaultHeaders_);
    request->Send();
    co_yield request;

    info->StatusCode = StatusOf(*request);
    if (info->StatusCode != 200) {
        platform::Log::Info("WebRequestHelper " + std::to_string(info->StatusCode) + " -- " +
                            std::string(request->ResultName()) + " -- " + request->Error());
    }
    // Success is wider here than in the log test above: a 204 is logged and still sets Response,
    // while a 404 is logged and leaves Response as it was.
    if (!IsNetworkError(*request) && request->ResponseCode() < 400)
        info->Response = request->Text();
    // The routine gives up its reference before the callbacks, so nothing below may use the
    // request.
    request.reset();
    // Both callbacks get the same record, so `call` sees whatever RespCallBack changed in it.
    if (info->RespCallBack) info->RespCallBack(*info);
    if (call) call(*info);
}

}  // namespace QXGameFramework::NetHelper
