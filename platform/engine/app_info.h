#pragma once
// Facts about the application the engine runs: the platform and its folders.

#include <filesystem>

namespace platform {

enum class RuntimePlatform { Desktop, Android, IPhone };

struct AppInfo {
    RuntimePlatform platform = RuntimePlatform::Desktop;
    std::filesystem::path packagedDataPath;  // read-only data shipped with the app
    std::filesystem::path writableDataPath;  // the app's own writable folder
    bool isPlaying = true;

    bool IsAndroid() const { return platform == RuntimePlatform::Android; }
};

}  // namespace platform
