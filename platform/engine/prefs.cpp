#include "platform/engine/prefs.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/log.h"

namespace platform {

Prefs::Prefs(std::filesystem::path file) : file_(std::move(file)) {
    Load();
}

void Prefs::Load() {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;
    try {
        auto doc = nlohmann::json::parse(in);
        for (auto& [key, v] : doc.items()) {
            const auto& type = v.at("type").get_ref<const std::string&>();
            if (type == "int")
                values_[key] = v.at("value").get<int>();
            else if (type == "float")
                values_[key] = v.at("value").get<float>();
            else if (type == "string")
                values_[key] = v.at("value").get<std::string>();
        }
    } catch (const std::exception& e) {
        // A damaged file loses the preferences, as a fresh install would.
        Log::Error("Prefs: cannot read " + file_.string() + ": " + e.what());
        values_.clear();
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
    std::lock_guard lock(mutex_);
    if (!dirty_ || file_.empty()) return;
    nlohmann::json doc = nlohmann::json::object();
    for (auto& [key, v] : values_) {
        std::visit(
            [&](auto& x) {
                using X = std::decay_t<decltype(x)>;
                const char* type = std::is_same_v<X, int>     ? "int"
                                   : std::is_same_v<X, float> ? "float"
                                                              : "string";
                doc[key] = {{"type", type}, {"value", x}};
            },
            v);
    }
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    auto temp = file_;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << doc.dump(1);
        if (!out.flush()) {
            Log::Error("Prefs: cannot write " + temp.string());
            return;
        }
    }
    std::filesystem::rename(temp, file_, ec);
    if (ec) {
        Log::Error("Prefs: cannot replace " + file_.string() + ": " + ec.message());
        return;
    }
    dirty_ = false;
}

}  // namespace platform
