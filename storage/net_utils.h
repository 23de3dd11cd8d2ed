#pragma once
// NetUtils: the transport of the cloud-save protocol. Sends one JSON request
// to the game server and reads the reply into Response<T>, as a task
// (NetUtilsTask) that the caller's routine yields.
//
// Every request carries three headers, in order: "Token" with the access
// token of NetUtilsSettings (never logged), the desktop browser
// "User-Agent" and "Content-Type: application/json;charset=utf-8". A body is
// a JSON object written with its nulls, as UTF-8; a GET's parameters become a
// query string of percent-encoded pairs, each followed by "&". The reply's
// members Code, Message and Result are matched regardless of letter case;
// absent or null members keep their defaults.
//
// The task fails (its error is the HTTP client's or the JSON reader's text)
// when the exchange fails (no connection, the total deadline or the low-speed
// limit of the settings, a status of 400 or above: the body of such an answer
// is not read, a reply body past the settings' budget: nothing past it is
// read) or the reply is empty, not JSON, JSON null, not an object, or has a
// member of the wrong kind. Nothing is retried here.
//
// Threading: calls start on the main thread and their tasks are polled
// there; they share only the read-only constants and the settings (which
// may be replaced from any thread).

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/http/web_request.h"
#include "storage/net_utils_task.h"
#include "storage/response.h"

namespace Qx::Utils::DataSync {

// The player's settings file sets these from its "cloudsave" object
// (NetUtils::ApplySettings).
struct NetUtilsSettings {
    // The value of the "Token" header: 21 letters and digits.
    std::string accessToken = "QXGameToken2024abcdef";
    // The total deadline of one request in whole seconds, connecting and the
    // whole reply included; 0 means no limit.
    int requestTimeoutSeconds = 30;
    // The most bytes one reply body may hold. A reply is JSON of a player's
    // record, a few KiB; a longer one fails once it passes the budget, and
    // the rest of it is not read (0: no budget).
    std::uint64_t maxReplyBytes = std::uint64_t{16} << 20;
    // A request whose transfer stays below lowSpeedBytesPerSecond on average
    // for lowSpeedSeconds fails (either 0 turns the limit off): a server that
    // drips its reply cannot hold the request up to the deadline and beyond.
    int lowSpeedBytesPerSecond = 1024;
    int lowSpeedSeconds = 10;
};

struct NetMethod {
    static constexpr std::string_view POST = "POST";
    static constexpr std::string_view PUT = "PUT";
    static constexpr std::string_view GET = "GET";
    static constexpr std::string_view DELETE = "DELETE";
};

class NetUtils {
  public:
    static constexpr std::string_view TOKEN_KEY = "Token";
    static constexpr std::string_view AGENT_KEY = "User-Agent";
    static constexpr std::string_view AGENT_VALUE =
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/100.0.4896.127 Safari/537.36";
    static constexpr std::string_view CONTENT_TYPE_KEY = "Content-Type";
    static constexpr std::string_view CONTENT_TYPE_VALUE = "application/json;charset=utf-8";

    static NetUtilsSettings Settings();
    static void SetSettings(NetUtilsSettings settings);
    // Overrides the settings named in a settings object ("token",
    // "timeoutSeconds", "maxReplyBytes", "lowSpeedBytesPerSecond",
    // "lowSpeedSeconds"); unknown names are ignored, a value of the wrong
    // kind or range is logged by its name only and ignored.
    static void ApplySettings(const nlohmann::json& settings);
    // TOKEN_VALUE: the access token of the settings.
    static std::string TOKEN_VALUE() { return Settings().accessToken; }

    template <class T>
    static NetUtilsTaskPtr<Response<T>> PostAsync(const std::string& url,
                                                  const std::optional<JsonValue>& body) {
        return SendAsync<T>(url, NetMethod::POST, body, std::nullopt);
    }
    template <class T>
    static NetUtilsTaskPtr<Response<T>> PutAsync(const std::string& url,
                                                 const std::optional<JsonValue>& body) {
        return SendAsync<T>(url, NetMethod::PUT, body, std::nullopt);
    }
    // The DELETE request carries the JSON body.
    template <class T>
    static NetUtilsTaskPtr<Response<T>> DeleteAsync(const std::string& url,
                                                    const std::optional<JsonValue>& body) {
        return SendAsync<T>(url, NetMethod::DELETE, body, std::nullopt);
    }
    template <class T>
    static NetUtilsTaskPtr<Response<T>> GetAsync(const std::string& url,
                                                 const std::optional<JsonValue>& param) {
        return SendAsync<T>(url, NetMethod::GET, std::nullopt, param);
    }

    // body and param are JSON objects (either may be absent).
    template <class T>
    static NetUtilsTaskPtr<Response<T>> SendAsync(const std::string& url, std::string_view method,
                                                  const std::optional<JsonValue>& body,
                                                  const std::optional<JsonValue>& param) {
        platform::WebRequestPtr request;
        try {
            request = StartRequest(url, method, body, param);
        } catch (...) {
            return NetUtilsTask<Response<T>>::FromError(std::current_exception());
        }
        return SetHeaderAndRequest<T>(std::move(request));
    }

    // The three headers, in order.
    static void AddHeader(platform::WebRequest& request);
    // The body as UTF-8 JSON text, nulls written.
    static void AddBody(platform::WebRequest& request, const JsonValue& body);
    // "k=v&" for every member in order, both percent-encoded (RFC 3986).
    static std::string GetQueryString(const JsonValue& param);

    // The reply text as an envelope whose Result is still a free value;
    // raises the JSON reader's error.
    static Response<JsonValue> ReadEnvelope(const std::string& text);
    // The envelope's Result as T: any value for JsonValue; an object (null
    // gives the empty map) for JsonMap; raises otherwise.
    template <class T>
    static Response<T> ReadResponse(const std::string& text) {
        auto raw = ReadEnvelope(text);
        Response<T> out;
        out.Code = raw.Code;
        out.Message = std::move(raw.Message);
        if constexpr (std::is_same_v<T, JsonValue>) {
            out.Result = std::move(raw.Result);
        } else {
            static_assert(std::is_same_v<T, JsonMap>, "Result is a JsonValue or a JsonMap");
            if (!raw.Result.is_null()) {
                if (!raw.Result.is_object())
                    throw std::runtime_error("Error converting value of Result to a map");
                for (auto& [key, value] : raw.Result.items()) out.Result[key] = value;
            }
        }
        return out;
    }

  private:
    // Steps 1 to 4 of a send: url with query, request, headers, body; sent.
    static platform::WebRequestPtr StartRequest(const std::string& url, std::string_view method,
                                                const std::optional<JsonValue>& body,
                                                const std::optional<JsonValue>& param);
    // Empty when the exchange succeeded, else the HTTP client's error text.
    static std::optional<std::string> ExchangeError(const platform::WebRequest& request);

    // Waits for the request and reads the envelope; the request is released
    // when the task ends, whichever way.
    template <class T>
    static NetUtilsTaskPtr<Response<T>> SetHeaderAndRequest(platform::WebRequestPtr request) {
        return std::make_shared<NetUtilsTask<Response<T>>>(
            [request](NetUtilsTask<Response<T>>& task) mutable {
                if (!request || !request->IsDone()) return;
                auto held = std::move(request);
                try {
                    if (auto error = ExchangeError(*held)) throw std::runtime_error(*error);
                    task.SetResult(ReadResponse<T>(held->Text()));
                } catch (...) {
                    task.SetError(std::current_exception());
                }
            });
    }
};

}  // namespace Qx::Utils::DataSync
