#pragma once
// WebRequestHelper: a component singleton (WebRequestHelper::GetInstance())
// that sends one JSON request over HTTP and calls back with the answer. Each
// request runs as a routine on this component; the record's StatusCode (0
// without an answer) and, on success, Response are filled before the
// callbacks run. Nothing is retried and nothing raises on a failed request.
//
// Every request carries the default headers that Init adds: the JSON content
// type, a desktop browser user agent and the access token header, whose value
// comes from WebRequestHelperSettings (never logged). The settings and the
// request building are shared with WebRequestHelperV2.
//
// An answer is read under the limits of the download settings: a body past
// maxReplyBytes ends the request as a network error (StatusCode 0, Response
// unchanged) without reading further, a transfer slower than the low-speed
// limit ends as a time-out, and a record without a time-out still ends at
// requestDeadlineSeconds.
//
// Threading: main thread only (routines, callbacks and Request); the settings
// may be replaced at start-up from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/mono_singleton.h"
#include "net/http_req_info.h"
#include "platform/http/web_request.h"

namespace QXGameFramework::NetHelper {

struct WebRequestHelperSettings {
    // The value of the "x-qx-token" header of both request helpers.
    std::string accessToken = "QXGameToken2024abcdef";
};

// Header name and value, in the order they are set.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

class WebRequestHelper : public Core::MonoSingleton<WebRequestHelper> {
  public:
    // Starts the request's routine on this component and returns at once.
    void Request(std::shared_ptr<HttpReqInfo> info, std::function<void(HttpReqInfo&)> call = {});

    const HeaderList& defaultHeaders() const { return defaultHeaders_; }

    static WebRequestHelperSettings Settings();
    static void SetSettings(WebRequestHelperSettings settings);

    // The default headers of both helpers, in order: Content-Type,
    // User-Agent, x-qx-token.
    static HeaderList DefaultHeaders();
    // The engine request for one attempt: the method's text (anything but 1
    // to 4 logs "Method null" and sends a GET), the body when json is not
    // empty, the time-out cut to whole seconds (0: the settings' request
    // deadline), the reply budget, the low-speed limit and the headers.
    static platform::WebRequestPtr BuildRequest(const std::string& url, std::uint8_t method,
                                                const std::string& json, float timeout,
                                                const HeaderList& headers);
    // The status a finished request reports to its record: the answer's
    // (also when its body was cut short), or 0 when no answer arrived or it
    // ran past the reply budget.
    static std::int32_t StatusOf(const platform::WebRequest& request);
    // Whether the request failed as a network error: no complete answer.
    static bool IsNetworkError(const platform::WebRequest& request);

  protected:
    void Init() override;

  private:
    platform::Routine RequestRoutine(std::shared_ptr<HttpReqInfo> info,
                                     std::function<void(HttpReqInfo&)> call);

    HeaderList defaultHeaders_;
};

}  // namespace QXGameFramework::NetHelper
