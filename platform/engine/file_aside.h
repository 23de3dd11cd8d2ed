#pragma once
// MoveAside: keeps a stored file that cannot be read out of the way of the
// fresh one that replaces it, under the first free name of FILE.damaged,
// FILE.damaged-2, ..., so that nothing is written over it and it stays at
// hand for recovery. A directory in the file's place moves the same way.
// Threading: a plain function over the file system; any thread.

#include <filesystem>
#include <optional>

namespace platform {

// The new name, or nothing when the file stays where it is (no free name,
// or the rename fails).
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file);

}  // namespace platform
