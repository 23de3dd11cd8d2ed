/*
 * Turns a platform and its data path into the places archives are read from, and XORs archive
 * bytes in place with the repeating key. The archive location is built on the root lookup, while a
 * given path gets at most a prefix. The decrypt functions differ in how many bytes they hand to
 * the one XOR loop.
 */
#include "assets/path_tools.h"

#include <algorithm>

#include "assets/asset_settings.h"
#include "platform/archives/app_package.h"
#include "platform/engine/player.h"

namespace QXGameFramework::AssetHelper {

namespace {
// Archives must have been scrambled over this same length; after a change, older ones would come
// out wrong between the old and the new limit.
constexpr size_t kScrambledBytes = 50;
}  // namespace

std::string PathTools::GetBuildABName() {
    return "ab_local";
}

std::string PathTools::GetStreamingAssetsPath() {
    return GetStreamingAssetsPath(CurrentPlatform(), platform::AppPackage::DataPath());
}

std::string PathTools::GetStreamingAssetsPath(ArchivePlatform platform,
                                              const std::string& dataPath) {
    switch (platform) {
        case ArchivePlatform::OSXEditor:
        case ArchivePlatform::OSXPlayer:
        case ArchivePlatform::WindowsPlayer:
        case ArchivePlatform::WindowsEditor:
        case ArchivePlatform::LinuxPlayer:
            return dataPath + "/StreamingAssets/" + GetBuildABName();
        case ArchivePlatform::IPhonePlayer:
            return dataPath + "/Raw/" + GetBuildABName();
        case ArchivePlatform::Android:
            return dataPath + "!assets/" + GetBuildABName();
        case ArchivePlatform::Other:
            break;
    }
    return GetBuildABName();
}

ArchivePlatform PathTools::CurrentPlatform() {
    auto* player = platform::Player::CurrentOrNull();
    if (!player) return ArchivePlatform::Other;
    switch (player->app().platform) {
        case platform::RuntimePlatform::Desktop:
            return ArchivePlatform::LinuxPlayer;
        case platform::RuntimePlatform::Android:
            return ArchivePlatform::Android;
        case platform::RuntimePlatform::IPhone:
            return ArchivePlatform::IPhonePlayer;
    }
    return ArchivePlatform::Other;
}

// On the Linux player with data path /opt/game, ui/main.ab gives
// /opt/game/StreamingAssets/ab_local/ui/main.ab behind the file prefix; the Windows values get the
// bare path.
std::string PathTools::ArchiveLocation(const std::string& abName, ArchivePlatform platform,
                                       const std::string& dataPath) {
    std::string path = GetStreamingAssetsPath(platform, dataPath) + "/" + abName;
    switch (platform) {
        case ArchivePlatform::OSXEditor:
        case ArchivePlatform::OSXPlayer:
        case ArchivePlatform::IPhonePlayer:
        case ArchivePlatform::LinuxPlayer:
            return "file://" + path;
        case ArchivePlatform::Android:
            return "jar:file://" + path;
        default:
            return path;
    }
}

std::string PathTools::InternalLocation(const std::string& internalPath, bool ifLoadAsync,
                                        ArchivePlatform platform) {
    if (!ifLoadAsync) return internalPath;
    switch (platform) {
        case ArchivePlatform::OSXEditor:
        case ArchivePlatform::OSXPlayer:
        case ArchivePlatform::IPhonePlayer:
        case ArchivePlatform::Android:
        case ArchivePlatform::LinuxPlayer:
            return "file://" + internalPath;
        default:
            return internalPath;
    }
}

void PathTools::Scramble(std::uint8_t* data, size_t count, const std::string& key) {
    // Without this return an empty key would never meet the wrap test (1 against 0), and k would
    // run past its end.
    if (key.empty()) return;
    size_t k = 0;
    // The key restarts on every call, so pass a buffer from its start: with 27 characters, byte 27
    // takes character 0 again and byte 49 takes character 22.
    for (size_t i = 0; i < count; ++i) {
        data[i] ^= static_cast<std::uint8_t>(static_cast<unsigned char>(key[k]) & 0xFF);
        if (++k == key.size()) k = 0;
    }
}

Bytes& PathTools::DecryptAB(Bytes& bytes) {
    if (bytes.empty()) return bytes;
    // Short input is clamped: all of 20 bytes are processed, but only 50 of 4096.
    Scramble(bytes.data(), std::min(bytes.size(), kScrambledBytes), AssetSettings::archiveKey);
    return bytes;
}

Bytes& PathTools::DecryptFull(Bytes& bytes) {
    // The explicit span selects the overload below; passing bytes itself would call this function
    // again without end.
    DecryptFull(std::span<std::uint8_t>(bytes));
    return bytes;
}

std::span<std::uint8_t> PathTools::DecryptFull(std::span<std::uint8_t> bytes) {
    Scramble(bytes.data(), bytes.size(), AssetSettings::archiveKey);
    return bytes;
}

}  // namespace QXGameFramework::AssetHelper
