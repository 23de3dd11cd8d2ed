#pragma once
// AssetSettings: the asset loader's built-in settings. The archive key is a
// build setting (QX_ARCHIVE_KEY in assets/CMakeLists.txt, our own default),
// shared with the archive builder tool, which scrambles with the same
// routine; it is never written to a log. The player's settings file may
// override them (its "assets" object, see Apply). Tests may change the values
// and put them back with Reset.
//
// Threading: main thread (read by the loaders, which run there).

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace QXGameFramework::AssetHelper {

struct AssetSettings {
    // The 27 ASCII letters and digits that scramble archives and CSV files.
    static std::string archiveKey;
    // Largest archive file that a loader reads into memory.
    static std::uint64_t maxArchiveBytes;
    // Most that the payloads of one archive a loader opens may inflate to in
    // all, a payload counted once for each entry that names it.
    static std::uint64_t maxExpandedBytes;
    // Largest CSV file that CSVDataHelper reads.
    static std::uint64_t maxTableBytes;

    static void Reset();
    // Applies the overrides of a settings object ("archiveKey",
    // "maxArchiveBytes", "maxExpandedBytes", "maxTableBytes"); unknown names
    // are ignored, values of the wrong type or an invalid key are logged
    // (never the key itself) and ignored.
    static void Apply(const nlohmann::json& settings);
    // A key is 1 to 255 ASCII letters and digits.
    static bool IsValidKey(const std::string& key);
};

}  // namespace QXGameFramework::AssetHelper
