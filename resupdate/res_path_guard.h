#pragma once
// ResPathGuard: the checks a downloaded configuration row or a folder the
// game names passes before the resource update acts on it - a path stays
// inside a given folder (no absolute path elsewhere, no ".." climbing out,
// no symbolic link leading out, not the folder itself), a name is one plain
// path part, and an address is http or https. Stateless; any thread.

#include <filesystem>
#include <optional>
#include <string_view>

namespace QXGameFrameworkHelper::Download {

class ResPathGuard {
  public:
    // folder/relative made normal, when it stays strictly inside folder, by
    // its text and where its existing part resolves to (symbolic links
    // followed); an absolute `relative` must itself lie inside folder.
    // Empty: none.
    static std::optional<std::filesystem::path> Inside(const std::filesystem::path& folder,
                                                       std::string_view relative);
    // Not empty, relative (no root), without NUL and without any ".." part.
    static bool IsPlainRelativePath(std::string_view path);
    // Not empty, not "." or "..", and without '/', '\\' or NUL.
    static bool IsPlainName(std::string_view name);
    // Starts with "http://" or "https://" (any letter case) and has a host.
    static bool IsWebAddress(std::string_view url);
};

}  // namespace QXGameFrameworkHelper::Download
