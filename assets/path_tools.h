#pragma once
// PathTools: where the packed archives lie on each platform, and the
// scramble of their leading bytes. The scramble XORs bytes with the archive
// key (AssetSettings::archiveKey, repeating every key length, 27 characters
// by default); it is its own inverse, so the archive builder scrambles with
// the same routine. DecryptAB touches the first 50 bytes only; DecryptFull
// every byte (CSV files).
//
// Threading: stateless; the platform queries read the current player (main
// thread), the scramble runs on any thread.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace QXGameFramework::AssetHelper {

using Bytes = std::vector<std::uint8_t>;

// The platforms the archive paths tell apart.
enum class ArchivePlatform {
    OSXEditor,
    OSXPlayer,
    WindowsPlayer,
    WindowsEditor,
    LinuxPlayer,
    IPhonePlayer,
    Android,
    Other,
};

class PathTools {
  public:
    // "ab_local": the archive root's folder name and the manifest's file name.
    static std::string GetBuildABName();
    // The archive root of the running platform, without a trailing separator.
    static std::string GetStreamingAssetsPath();
    static std::string GetStreamingAssetsPath(ArchivePlatform platform,
                                              const std::string& dataPath);

    // The running platform: the desktop player is the Linux player; no
    // player at all is Other.
    static ArchivePlatform CurrentPlatform();

    // The read locations of SingleABLoader's two constructors: an archive
    // under the root (prefixed "file://" or "jar:file://" as the platform
    // reads it), and an archive at a given path (prefixed "file://" only
    // when read asynchronously, on the platforms that need it).
    static std::string ArchiveLocation(const std::string& abName, ArchivePlatform platform,
                                       const std::string& dataPath);
    static std::string InternalLocation(const std::string& internalPath, bool ifLoadAsync,
                                        ArchivePlatform platform);

    // Descramble in place; the same array is returned.
    static Bytes& DecryptAB(Bytes& bytes);
    static Bytes& DecryptFull(Bytes& bytes);
    // DecryptFull over bytes held elsewhere (a file read into text).
    static std::span<std::uint8_t> DecryptFull(std::span<std::uint8_t> bytes);
    // The scramble over the first `count` bytes with a given key.
    static void Scramble(std::uint8_t* data, size_t count, const std::string& key);
};

}  // namespace QXGameFramework::AssetHelper
