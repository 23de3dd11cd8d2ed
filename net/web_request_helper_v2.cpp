/*
 * Drives each request through a chain of routines and hands the record to its callback through a
 * single exit. Request registers the record, RequestRoutine runs one attempt, and
 * OnRequestFinished either starts RetryRequest, which runs RequestRoutine again, or calls Deliver.
 * Update runs beside that chain and may reach Deliver first. The two paths meet at IfExecute:
 * Deliver sets it, and the other path tests it before going on.
 */
#include "net/web_request_helper_v2.h"

#include <stdexcept>
#include <vector>

#include "core/qxgf_helper.h"
#include "platform/engine/time.h"

namespace QXGameFramework::NetHelper {

namespace {

void DebugLog(const std::string& text) {
    Core::QXGFHelper::DebugLog("WebRequestHelperV2: ", text);
}

}  // namespace

void WebRequestHelperV2::Init() {
    defaultHeaders_ = WebRequestHelper::DefaultHeaders();
}

void WebRequestHelperV2::SetHeader(const std::string& k, const std::string& v) {
    for (const auto& header : defaultHeaders_)
        if (header.first == k)
            throw std::invalid_argument("An item with the same key has already been added. Key: " +
                                        k);
    defaultHeaders_.emplace_back(k, v);
}

void WebRequestHelperV2::Request(std::shared_ptr<WebRequestInfoV2> reqInfo) {
    if (!reqInfo) throw std::invalid_argument("reqInfo");
    if (pendingRequests_.count(reqInfo))
        throw std::invalid_argument("The request is already pending: " + reqInfo->Url.value_or(""));
    // With Timeout 10 and RetryCount 3 the deadline is 10 * 3 + 3 = 33 seconds; with RetryCount 0
    // it is 10 + 3 = 13. The one-second waits between attempts count against it too.
    reqInfo->TimeoutAll = reqInfo->RetryCount <= 0
                              ? reqInfo->Timeout + 3
                              : reqInfo->Timeout * static_cast<float>(reqInfo->RetryCount) + 3;
    pendingRequests_.emplace(reqInfo, requestSeq_);
    requestSeq_ += 1;
    StartCoroutine(RequestRoutine(std::move(reqInfo)));
}

platform::Routine WebRequestHelperV2::RequestRoutine(std::shared_ptr<WebRequestInfoV2> info) {
    auto request = WebRequestHelper::BuildRequest(
        info->Url.value_or(""), static_cast<std::uint8_t>(info->Method), info->JsonContent,
        info->Timeout, defaultHeaders_);
    request->Send();
    co_yield request;

    info->StatusCode = WebRequestHelper::StatusOf(*request);
    if (request->result() != platform::WebRequest::Result::Success)
        DebugLog(std::string(request->ResultName()) + " : " + info->Url.value_or(""));
    else
        info->Response = request->Text();
    request.reset();
    OnRequestFinished(info);
}

platform::Routine WebRequestHelperV2::RetryRequest(std::shared_ptr<WebRequestInfoV2> info) {
    // Unscaled: a paused game still retries.
    co_yield platform::WaitForSecondsRealtime{1.0f};
    // A record delivered meanwhile (by the deadline scan) is not sent again.
    if (info->IfExecute) co_return;
    co_yield RequestRoutine(std::move(info));
}

void WebRequestHelperV2::OnRequestFinished(const std::shared_ptr<WebRequestInfoV2>& info) {
    if (info->IfExecute) return;
    // With RetryCount 2, failing attempts find CurRetryCount at 0, 1 and 2: the first two start a
    // retry and the third delivers, so at most three requests are sent.
    if (info->StatusCode == 200 && !info->Response.empty()) {
        Deliver(info);
    } else if (info->CurRetryCount < info->RetryCount) {
        info->CurRetryCount += 1;
        DebugLog("RetryCount: " + std::to_string(info->CurRetryCount) + " " +
                 info->Url.value_or(""));
        StartCoroutine(RetryRequest(info));
    } else {
        Deliver(info);
    }
}

void WebRequestHelperV2::Deliver(const std::shared_ptr<WebRequestInfoV2>& info) {
    // The record leaves the map and is marked before the callback runs, so a callback that asks
    // IsPending or starts another request finds this one settled.
    pendingRequests_.erase(info);
    info->IfExecute = true;
    DebugLog("ReceiveMsgAsync " + info->Url.value_or(""));
    if (info->RespCallBack) info->RespCallBack(*info);
}

void WebRequestHelperV2::Update() {
    if (pendingRequests_.empty()) return;
    float dt = platform::Time::unscaledDeltaTime();
    // Expired records are gathered first, because Deliver erases from pendingRequests_ and a
    // callback may add to it, which must not happen under the loop over the map.
    std::vector<std::shared_ptr<WebRequestInfoV2>> expired;
    for (auto& [info, seq] : pendingRequests_) {
        (void)seq;
        info->CurTimeout += dt;
        if (info->CurTimeout > info->TimeoutAll) expired.push_back(info);
    }
    for (auto& info : expired) {
        if (info->IfExecute) continue;
        info->StatusCode = 408;
        Deliver(info);
    }
}

}  // namespace QXGameFramework::NetHelper
