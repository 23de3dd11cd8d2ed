#pragma once
// ResPathGuard: the checks a downloaded configuration row passes before the
// resource update acts on it - a path it names stays inside a given folder
// (no absolute path elsewhere, no ".." climbing out, not the folder itself),
// a name is one plain path part, and an address is http or https. Stateless;
// any thread.

#include <filesystem>
#include <optional>
#include <string_view>

namespace QXGameFrameworkHelper::Download {

class ResPathGuard {
  public:
    // folder/relative made normal, when it stays strictly inside folder; an
    // absolute `relative` must itself lie inside folder. Empty: none.
    static std::optional<std::filesystem::path> Inside(const std::filesystem::path& folder,
                                                       std::string_view relative);
    // Not empty, not "." or "..", and without '/', '\\' or NUL.
    static bool IsPlainName(std::string_view name);
    // Starts with "http://" or "https://" (any letter case) and has a host.
    static bool IsWebAddress(std::string_view url);
};

}  // namespace QXGameFrameworkHelper::Download
