#include "resupdate/res_path_guard.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace QXGameFrameworkHelper::Download {

namespace fs = std::filesystem;

std::optional<fs::path> ResPathGuard::Inside(const fs::path& folder, std::string_view relative) {
    if (relative.empty() || relative.find('\0') != std::string_view::npos) return std::nullopt;
    const fs::path base = folder.lexically_normal();
    const fs::path given{std::string(relative)};
    const fs::path full = (given.is_absolute() ? given : base / given).lexically_normal();
    const fs::path rest = full.lexically_relative(base);
    if (rest.empty() || rest == ".") return std::nullopt;
    for (const auto& part : rest) {
        if (part == "..") return std::nullopt;
    }
    return full;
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
