#pragma once
// Persistent preferences: int, float and text keys kept in one JSON file. Set
// changes memory; Save writes the whole file to a temporary file and renames
// it over the old one, so a crash leaves the old or the new file, never half
// of one. Any text is stored exactly, invalid UTF-8 included; Save never
// throws (a failure is logged and the values stay to be saved again). The
// player saves when it ends. Thread-safe.
//
// Reading is forgiving and loses nothing without a copy: an entry that cannot
// be read (not an object, no type, a value of the wrong type) is skipped with
// an error line and the others are kept; a file that cannot be read at all
// (not JSON, cut short, not an object, a directory, past the size budget or
// the nesting limit of PrefsSettings) is moved aside as FILE.damaged before
// anything is written in its place, and the preferences start empty.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

// The limits of reading the preferences file, far above what a game stores.
struct PrefsSettings {
    // The largest file read.
    std::uintmax_t maxFileBytes = std::uintmax_t{16} << 20;
    // The deepest nesting of objects and arrays read (the file itself needs 2).
    int maxDepth = 64;
};

class Prefs {
  public:
    // The limits every Prefs made from then on reads its file under.
    static PrefsSettings Settings();
    static void SetSettings(const PrefsSettings& settings);
    // Sets the members given ("maxFileBytes", "maxDepth"); a value that is
    // not a positive integer is logged and ignored.
    static void ApplySettings(const nlohmann::json& settings);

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
    // Reads one entry of the file into values_; throws when it cannot.
    void LoadEntry(const std::string& name, const nlohmann::json& entry);
    bool Write() const;  // under mutex_

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
};

}  // namespace platform
