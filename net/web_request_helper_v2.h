#pragma once
// WebRequestHelperV2: a component singleton (WebRequestHelperV2::GetInstance())
// that sends a JSON request and retries it while its answer is missing, not
// 200 or empty, one second apart, up to the record's RetryCount, then calls
// its RespCallBack exactly once with the status and body of the last attempt.
//
// The retry wait counts unscaled time, so a paused game (time scale 0) still
// retries. Once per frame the component adds the frame's unscaled time to
// CurTimeout of every pending record; a record whose CurTimeout passes its
// TimeoutAll is delivered at once with StatusCode 408 (the deadline is final:
// no retry starts after it). An attempt still in flight then writes its status
// and body into the record when it ends but calls nothing.
//
// Default headers as WebRequestHelper's; SetHeader adds more. Log lines go
// through QXGFHelper::DebugLog with the tag "WebRequestHelperV2: ".
//
// Threading: main thread only (Request, SetHeader, routines, callbacks).

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/mono_singleton.h"
#include "net/web_request_helper.h"
#include "net/web_request_info_v2.h"

namespace QXGameFramework::NetHelper {

class WebRequestHelperV2 : public Core::MonoSingleton<WebRequestHelperV2> {
  public:
    // Sets TimeoutAll, registers the record as pending and starts its first
    // attempt. A record that is already pending raises std::invalid_argument
    // and nothing is started.
    void Request(std::shared_ptr<WebRequestInfoV2> reqInfo);
    // Adds a default header; a name already present raises
    // std::invalid_argument and leaves the headers unchanged.
    void SetHeader(const std::string& k, const std::string& v);

    const HeaderList& defaultHeaders() const { return defaultHeaders_; }
    bool IsPending(const std::shared_ptr<WebRequestInfoV2>& info) const {
        return pendingRequests_.count(info) != 0;
    }
    size_t PendingCount() const { return pendingRequests_.size(); }

  protected:
    void Init() override;
    // The deadline scan of the pending records.
    void Update() override;

  private:
    platform::Routine RequestRoutine(std::shared_ptr<WebRequestInfoV2> info);
    platform::Routine RetryRequest(std::shared_ptr<WebRequestInfoV2> info);
    void OnRequestFinished(const std::shared_ptr<WebRequestInfoV2>& info);
    void Deliver(const std::shared_ptr<WebRequestInfoV2>& info);

    HeaderList defaultHeaders_;
    std::map<std::shared_ptr<WebRequestInfoV2>, std::int32_t> pendingRequests_;
    std::int32_t requestSeq_ = 0;
};

}  // namespace QXGameFramework::NetHelper
