/*
 * Renames a file to the first unused name beside it, trying at most 100 names.
 */
#include "platform/engine/file_aside.h"

#include <string>
#include <system_error>

namespace platform {

std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (int n = 1; n <= 100; ++n) {
        fs::path aside = file;
        aside += n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n);
        // symlink_status does not follow links, so a dangling link also counts as a taken name.
        if (fs::symlink_status(aside, ec).type() != fs::file_type::not_found) continue;
        fs::rename(file, aside, ec);
        if (ec) return std::nullopt;
        return aside;
    }
    return std::nullopt;
}

}  // namespace platform
