/*
 * Builds and starts HTTP requests and decodes the JSON envelope of their replies. StartRequest
 * joins the query to the URL, applies the limits from the settings, adds headers and body, and
 * sends. ExchangeError then tells whether the exchange itself failed, and ReadEnvelope checks the
 * reply text field by field. The settings are one process-wide slot behind a mutex, read and
 * replaced as whole copies, so callers work on their own copy without holding the lock.
 */
#include "storage/net_utils.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/engine/log.h"

namespace Qx::Utils::DataSync {

namespace {

std::mutex& SettingsMutex() {
    static std::mutex mutex;
    return mutex;
}
// Hands out a bare reference without locking; hold SettingsMutex for as long as it is used.
NetUtilsSettings& SettingsSlot() {
    static NetUtilsSettings settings;
    return settings;
}

// The match is exact, so "post" in lower case raises like any unknown name.
platform::HttpMethod MethodOf(std::string_view method) {
    if (method == NetMethod::POST) return platform::HttpMethod::Post;
    if (method == NetMethod::PUT) return platform::HttpMethod::Put;
    if (method == NetMethod::DELETE) return platform::HttpMethod::Delete;
    if (method == NetMethod::GET) return platform::HttpMethod::Get;
    throw std::invalid_argument("unknown method " + std::string(method));
}

// RFC 3986: unreserved characters stay, every other byte is %XX.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Bytes are taken as unsigned because isalnum is undefined for negative values. A space
    // becomes %20, and a two-byte UTF-8 character becomes two escapes, such as %C3%A9.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            // Room for the percent sign, two hex digits and the closing zero.
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02X", c);
            out += buffer;
        }
    }
    return out;
}

// A value's text as the query writes it: texts as they are, bools as
// "True"/"False", numbers in the invariant form, null as nothing.
std::string ValueText(const JsonValue& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    // Numbers arrive here, and so do arrays and objects, which go into the query as their JSON
    // text.
    return value.dump();
}

// Letters and digits only, of the token's length: nothing that could end a
// header line.
bool IsValidToken(const std::string& token) {
    // The required length is that of the default token, so changing the default's length changes
    // what is accepted.
    return token.size() == NetUtilsSettings{}.accessToken.size() &&
           std::all_of(token.begin(), token.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

void Ignored(const char* name, const char* why) {
    platform::Log::Error(std::string("NetUtils: setting ") + name + " ignored: " + why);
}

// Replaces `into` with the named whole number when it lies in [0, max].
template <class T>
void TakeWhole(const nlohmann::json& settings, const char* name, T& into) {
    auto it = settings.find(name);
    if (it == settings.end()) return;
    // The sign is tested first, since the unsigned read would turn -1 into a huge number. For an
    // int field 30 is taken, while 3000000000 is above 2147483647 and 30.0 is a float, so both are
    // ignored and the old value stays.
    if (!it->is_number_integer() || it->get<std::int64_t>() < 0 ||
        it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        Ignored(name, "not a whole number of 0 or more");
        return;
    }
    into = it->get<T>();
}

// Only `name` is folded, so `lower` must already be in lower case: "Code" and "CODE" both match
// "code".
bool NameIs(const std::string& name, std::string_view lower) {
    if (name.size() != lower.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != lower[i]) return false;
    return true;
}

}  // namespace

NetUtilsSettings NetUtils::Settings() {
    std::lock_guard lock(SettingsMutex());
    return SettingsSlot();
}

void NetUtils::SetSettings(NetUtilsSettings settings) {
    std::lock_guard lock(SettingsMutex());
    SettingsSlot() = std::move(settings);
}

void NetUtils::ApplySettings(const nlohmann::json& settings) {
    if (!settings.is_object()) return;
    // Works on a copy that is stored at the end. A rejected field keeps its current value and does
    // not stop the others from being applied.
    auto next = Settings();
    if (auto it = settings.find("token"); it != settings.end()) {
        // The value itself never reaches the log.
        if (it->is_string() && IsValidToken(it->get<std::string>()))
            next.accessToken = it->get<std::string>();
        else
            Ignored("token", "not 21 letters and digits");
    }
    TakeWhole(settings, "timeoutSeconds", next.requestTimeoutSeconds);
    TakeWhole(settings, "maxReplyBytes", next.maxReplyBytes);
    TakeWhole(settings, "lowSpeedBytesPerSecond", next.lowSpeedBytesPerSecond);
    TakeWhole(settings, "lowSpeedSeconds", next.lowSpeedSeconds);
    SetSettings(std::move(next));
}

void NetUtils::AddHeader(platform::WebRequest& request) {
    request.SetRequestHeader(TOKEN_KEY, TOKEN_VALUE());
    request.SetRequestHeader(AGENT_KEY, AGENT_VALUE);
    request.SetRequestHeader(CONTENT_TYPE_KEY, CONTENT_TYPE_VALUE);
}

void NetUtils::AddBody(platform::WebRequest& request, const JsonValue& body) {
    // dump() writes nulls and raises on text that is not UTF-8.
    request.SetBody(body.dump());
}

std::string NetUtils::GetQueryString(const JsonValue& param) {
    std::string query;
    // Anything but an object gives an empty query.
    if (!param.is_object()) return query;
    for (const auto& [key, value] : param.items()) {
        query += Escape(key);
        query += '=';
        query += Escape(ValueText(value));
        // Every pair ends with '&', the last one too: {"a b": true} gives "a%20b=True&".
        query += '&';
    }
    return query;
}

platform::WebRequestPtr NetUtils::StartRequest(const std::string& url, std::string_view method,
                                               const std::optional<JsonValue>& body,
                                               const std::optional<JsonValue>& param) {
    std::string target = url;
    // The '?' is added only when there is at least one pair to follow it.
    if (param && param->is_object() && !param->empty()) target += "?" + GetQueryString(*param);
    // An unknown method raises here, before anything is sent.
    auto request = std::make_shared<platform::WebRequest>(target, MethodOf(method));
    // One copy serves all the limits below, so they belong together even if another thread
    // replaces the settings meanwhile.
    const auto settings = Settings();
    // Settings stored through SetSettings are not range-checked, so negative numbers are raised to
    // 0 here.
    request->SetTimeout(std::max(0, settings.requestTimeoutSeconds));
    request->SetLowSpeedLimit(std::max(0, settings.lowSpeedBytesPerSecond),
                              std::max(0, settings.lowSpeedSeconds));
    request->SetMaxBodyBytes(settings.maxReplyBytes);
    AddHeader(*request);
    if (body) AddBody(*request, *body);
    request->Send();
    return request;
}

std::optional<std::string> NetUtils::ExchangeError(const platform::WebRequest& request) {
    if (request.result() == platform::WebRequest::Result::Success) return std::nullopt;
    std::string error = request.Error();
    // A failure without a text of its own is reported by the name of its result; nullopt is kept
    // for success.
    if (error.empty()) error = std::string(request.ResultName());
    return error;
}

Response<JsonValue> NetUtils::ReadEnvelope(const std::string& text) {
    // Raises nlohmann's parse error for empty or malformed text.
    auto doc = JsonValue::parse(text);
    if (doc.is_null()) throw std::runtime_error("The reply is JSON null: no envelope");
    if (!doc.is_object()) throw std::runtime_error("The reply is not a JSON object");
    Response<JsonValue> out;
    for (auto& [name, value] : doc.items()) {
        // A null field counts as absent, so the envelope keeps its default for it.
        if (value.is_null()) continue;
        if (NameIs(name, "code")) {
            if (value.is_number_integer()) {
                // Read as 64 bits first so that 2147483648 is reported as out of range instead of
                // being cut to 32 bits.
                auto n = value.get<std::int64_t>();
                if (n < INT32_MIN || n > INT32_MAX)
                    throw std::runtime_error("Code is out of range: " + value.dump());
                out.Code = static_cast<std::int32_t>(n);
            } else {
                throw std::runtime_error("Code is not an integer: " + value.dump());
            }
        } else if (NameIs(name, "message")) {
            if (!value.is_string())
                throw std::runtime_error("Message is not a text: " + value.dump());
            out.Message = value.get<std::string>();
        } else if (NameIs(name, "result")) {
            // Kept as raw JSON of whatever kind; fields with other names are skipped without an
            // error.
            out.Result = value;
        }
    }
    return out;
}

}  // namespace Qx::Utils::DataSync
