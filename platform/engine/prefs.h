#pragma once
// Persistent preferences: int, float and text keys kept in one JSON file. Set
// changes memory; Save writes the whole file to a temporary file and renames
// it over the old one, so a crash leaves the old or the new file, never half
// of one. Any text is stored exactly, invalid UTF-8 included; Save never
// throws (a failure is logged and the values stay to be saved again). The
// player saves when it ends. Thread-safe.

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

class Prefs {
  public:
    Prefs() = default;  // in memory only
    explicit Prefs(std::filesystem::path file);

    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();
    // Writes the file if anything changed since the last save; never throws.
    void Save();

  private:
    using Value = std::variant<int, float, std::string>;
    void Load();
    bool Write() const;  // under mutex_

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
};

}  // namespace platform
