#include "platform/engine/prefs.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "platform/engine/file_aside.h"
#include "platform/engine/log.h"

namespace platform {
namespace {

// Whether the JSON writer takes the text as it is (well-formed UTF-8).
bool WellFormed(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

// The text with each ill-formed UTF-8 sequence replaced by U+FFFD.
std::string Replaced(const std::string& text) {
    auto quoted =
        nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

std::string ToHex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

// The bytes of a hex text, or nothing when it is not one.
std::optional<std::string> FromHex(const std::string& hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

// JSON has no NaN or infinity: such a float is written as its name, and a
// null (what an earlier writer made of it) reads as NaN.
nlohmann::json FloatEntry(float x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    return x;
}

float FloatOf(const nlohmann::json& value) {
    if (value.is_null()) return std::numeric_limits<float>::quiet_NaN();
    if (value.is_string()) {
        const auto& name = value.get_ref<const std::string&>();
        if (name == "nan") return std::numeric_limits<float>::quiet_NaN();
        if (name == "inf") return std::numeric_limits<float>::infinity();
        if (name == "-inf") return -std::numeric_limits<float>::infinity();
    }
    return value.get<float>();
}

std::mutex& SettingsMutex() {
    static std::mutex mutex;
    return mutex;
}

PrefsSettings& CurrentSettings() {
    static PrefsSettings settings;
    return settings;
}

// The whole file as text, or the reason it cannot be read.
struct FileText {
    std::string text;
    std::string error;
};

FileText ReadWhole(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) return {{}, "a directory is in its place"};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {{}, "it cannot be opened"};
    // The reading stops as soon as the text passes the budget: a huge file
    // is never held whole.
    std::string text;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer), in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > maxBytes)
            return {{}, "it is larger than " + std::to_string(maxBytes) + " bytes"};
    }
    if (in.bad()) return {{}, "it cannot be read"};
    return {std::move(text), {}};
}

}  // namespace

Prefs::Prefs(std::filesystem::path file) : file_(std::move(file)) {
    Load();
}

PrefsSettings Prefs::Settings() {
    std::lock_guard lock(SettingsMutex());
    return CurrentSettings();
}

void Prefs::SetSettings(const PrefsSettings& settings) {
    std::lock_guard lock(SettingsMutex());
    CurrentSettings() = settings;
}

void Prefs::ApplySettings(const nlohmann::json& settings) {
    if (!settings.is_object()) return;
    auto next = Settings();
    auto read = [&](const char* name, auto& field) {
        auto it = settings.find(name);
        if (it == settings.end()) return;
        using Field = std::decay_t<decltype(field)>;
        const bool positive = it->is_number_unsigned()
                                  ? it->get<std::uintmax_t>() > 0
                                  : it->is_number_integer() && it->get<std::int64_t>() > 0;
        if (positive && it->get<std::uintmax_t>() <= std::numeric_limits<Field>::max()) {
            field = it->get<Field>();
        } else {
            Log::Error(std::string("Prefs: setting ") + name + " ignored: not a positive integer");
        }
    };
    read("maxFileBytes", next.maxFileBytes);
    read("maxDepth", next.maxDepth);
    SetSettings(next);
}

// The file is one JSON object from key to {"type": ..., "value": ...}. JSON
// text holds only well-formed UTF-8, so a text (or key) that is not is
// written with each ill-formed sequence replaced by U+FFFD, which every
// reader of the file understands, and, besides, its exact bytes in hex
// ("bytes", or "key" for the key), which this reader prefers: nothing the
// game stored is lost.
void Prefs::Load() {
    std::error_code ec;
    if (std::filesystem::symlink_status(file_, ec).type() == std::filesystem::file_type::not_found)
        return;
    const auto settings = Settings();
    auto [text, error] = ReadWhole(file_, settings.maxFileBytes);
    nlohmann::json doc;
    if (error.empty()) {
        try {
            // Without a limit, a file of brackets becomes a tree as deep as
            // the file is long.
            const int maxDepth = settings.maxDepth;
            doc = nlohmann::json::parse(
                text, [maxDepth](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
                    if ((event == nlohmann::json::parse_event_t::object_start ||
                         event == nlohmann::json::parse_event_t::array_start) &&
                        depth >= maxDepth)
                        throw std::length_error("nested deeper than " + std::to_string(maxDepth));
                    return true;
                });
            if (!doc.is_object()) error = "it holds no JSON object";
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    text = {};
    if (!error.empty()) {
        // Nothing of it can be read: it is kept aside, so that the next save
        // does not write over it.
        const auto aside = MoveAside(file_);
        Log::Error("Prefs: cannot read " + file_.string() + ": " + error +
                   (aside ? "; kept as " + aside->string()
                          : "; it cannot be moved aside, and the next save replaces it"));
        return;
    }
    for (auto& [name, entry] : doc.items()) {
        try {
            LoadEntry(name, entry);
        } catch (const std::exception& e) {
            Log::Error("Prefs: skipped the entry \"" + name + "\" of " + file_.string() + ": " +
                       e.what());
        }
    }
}

void Prefs::LoadEntry(const std::string& name, const nlohmann::json& v) {
    if (!v.is_object()) throw std::invalid_argument("not an object");
    std::string key = name;
    if (auto raw = v.find("key"); raw != v.end() && raw->is_string())
        if (auto bytes = FromHex(raw->get_ref<const std::string&>())) key = *bytes;
    const auto& type = v.at("type").get_ref<const std::string&>();
    if (type == "int") {
        values_[key] = v.at("value").get<int>();
    } else if (type == "float") {
        values_[key] = FloatOf(v.at("value"));
    } else if (type == "string") {
        std::optional<std::string> bytes;
        if (auto raw = v.find("bytes"); raw != v.end() && raw->is_string())
            bytes = FromHex(raw->get_ref<const std::string&>());
        values_[key] = bytes ? std::move(*bytes) : v.at("value").get<std::string>();
    } else {
        throw std::invalid_argument("unknown type \"" + type + "\"");
    }
}

int Prefs::GetInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto v = std::get_if<int>(&it->second)) return *v;
    return defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto v = std::get_if<float>(&it->second)) return *v;
    return defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    if (auto v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(defaultValue);
}

void Prefs::SetInt(std::string_view key, int value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), value);
    dirty_ = true;
}

void Prefs::SetFloat(std::string_view key, float value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), value);
    dirty_ = true;
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::string(value));
    dirty_ = true;
}

bool Prefs::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

void Prefs::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (auto it = values_.find(key); it != values_.end()) {
        values_.erase(it);
        dirty_ = true;
    }
}

void Prefs::DeleteAll() {
    std::lock_guard lock(mutex_);
    values_.clear();
    dirty_ = true;
}

void Prefs::Save() {
    // Called from shutdown paths: whatever goes wrong is logged, never thrown.
    try {
        std::lock_guard lock(mutex_);
        if (!dirty_ || file_.empty()) return;
        if (Write()) dirty_ = false;
    } catch (const std::exception& e) {
        Log::Error("Prefs: cannot save " + file_.string() + ": " + e.what());
    } catch (...) {
        Log::Error("Prefs: cannot save " + file_.string());
    }
}

bool Prefs::Write() const {
    nlohmann::json doc = nlohmann::json::object();
    auto entryOf = [](const Value& v) {
        nlohmann::json entry = nlohmann::json::object();
        std::visit(
            [&](auto& x) {
                using X = std::decay_t<decltype(x)>;
                entry["type"] = std::is_same_v<X, int>     ? "int"
                                : std::is_same_v<X, float> ? "float"
                                                           : "string";
                if constexpr (std::is_same_v<X, float>)
                    entry["value"] = FloatEntry(x);
                else
                    entry["value"] = x;
                if constexpr (std::is_same_v<X, std::string>)
                    if (!WellFormed(x)) entry["bytes"] = ToHex(x);
            },
            v);
        return entry;
    };
    for (auto& [key, v] : values_)
        if (WellFormed(key)) doc[key] = entryOf(v);
    // A key that is not well-formed goes under its replaced form, made
    // unique, since two such keys (or a plain one) may read alike.
    for (auto& [key, v] : values_) {
        if (WellFormed(key)) continue;
        const std::string base = Replaced(key);
        std::string name = base;
        for (int n = 2; doc.contains(name); ++n) name = base + "#" + std::to_string(n);
        auto entry = entryOf(v);
        entry["key"] = ToHex(key);
        doc[name] = std::move(entry);
    }
    const std::string text = doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);

    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    auto temp = file_;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            Log::Error("Prefs: cannot write " + temp.string());
            out.close();
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, file_, ec);
    if (ec) {
        Log::Error("Prefs: cannot replace " + file_.string() + ": " + ec.message());
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace platform
