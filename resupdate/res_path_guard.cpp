#include "resupdate/res_path_guard.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace QXGameFrameworkHelper::Download {

namespace fs = std::filesystem;

namespace {

// Whether the normal path `full` lies strictly below the normal path `base`.
bool StrictlyBelow(const fs::path& base, const fs::path& full) {
    const fs::path rest = full.lexically_relative(base);
    if (rest.empty() || rest == ".") return false;
    for (const auto& part : rest) {
        if (part == "..") return false;
    }
    return true;
}

}  // namespace

std::optional<fs::path> ResPathGuard::Inside(const fs::path& folder, std::string_view relative) {
    if (relative.empty() || relative.find('\0') != std::string_view::npos) return std::nullopt;
    const fs::path base = folder.lexically_normal();
    const fs::path given{std::string(relative)};
    const fs::path full = (given.is_absolute() ? given : base / given).lexically_normal();
    if (!StrictlyBelow(base, full)) return std::nullopt;
    // The text stays inside; a symbolic link on the way may still lead out.
    std::error_code ec;
    const fs::path realBase = fs::weakly_canonical(base, ec);
    if (ec) return std::nullopt;
    const fs::path realFull = fs::weakly_canonical(full, ec);
    if (ec || !StrictlyBelow(realBase, realFull)) return std::nullopt;
    return full;
}

bool ResPathGuard::IsPlainRelativePath(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return false;
    const fs::path given{std::string(path)};
    if (given.is_absolute() || given.has_root_directory()) return false;
    for (const auto& part : given) {
        if (part == "..") return false;
    }
    return true;
}

bool ResPathGuard::IsPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool ResPathGuard::IsWebAddress(std::string_view url) {
    std::string lower(url.substr(0, std::min<size_t>(url.size(), 8)));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    size_t scheme = 0;
    if (lower.starts_with("https://"))
        scheme = 8;
    else if (lower.starts_with("http://"))
        scheme = 7;
    else
        return false;
    return url.size() > scheme && url[scheme] != '/';
}

}  // namespace QXGameFrameworkHelper::Download
