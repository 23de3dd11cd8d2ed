#pragma once
// SingleABLoader: opens one packed archive (descrambling its leading bytes)
// and, once open, loads assets from it through its AssetLoader. The archive
// name is the group folder, "/" and the file name ("ui/main.ab"); the read
// location comes from the archive root of the platform or is given. Texts
// are logged at error level after the full type name, except the request's
// own error line.
//
// The asynchronous open reads the location through the engine's web request
// (local files and package URLs); the synchronous open reads it as a file,
// after taking off a "file://" or "jar:file://" prefix. While the
// asynchronous open runs, IsOpening() reads true. Both read the file under
// AssetSettings::maxArchiveBytes and open it under the expansion budget
// AssetSettings::maxExpandedBytes; an archive past either does not open,
// with the open's error line.
//
// Loaders are shared (std::shared_ptr): a group and the registry hold them,
// and a running open keeps its loader alive.
//
// Threading: main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_loader.h"
#include "platform/archives/asset.h"
#include "platform/engine/routine.h"

namespace QXGameFramework::AssetHelper {

// Called with the name of an archive that has just opened.
using DelegateLoadComplete = std::function<void(const std::string&)>;

class SingleABLoader : public std::enable_shared_from_this<SingleABLoader> {
  public:
    // Location: archive root + "/" + abName, as a URL where the platform
    // reads archives through one.
    SingleABLoader(std::string abName, DelegateLoadComplete loadComplete);
    // Location: internalPath, prefixed "file://" on the platforms that need
    // it only when ifLoadAsync is set.
    SingleABLoader(std::string abName, std::string internalPath, DelegateLoadComplete loadComplete,
                   bool ifLoadAsync);
    ~SingleABLoader();
    SingleABLoader(const SingleABLoader&) = delete;
    SingleABLoader& operator=(const SingleABLoader&) = delete;

    platform::Routine LoadAssetBundleLocalAsync();
    // A missing or unreadable file raises its std::filesystem error.
    void LoadAssetBundleLocalSync();

    template <class T>
    std::shared_ptr<T> LoadResource(const std::string& assetName, bool isCache) {
        return platform::AssetAs<T>(LoadResource(assetName, isCache, &platform::IsAssetOf<T>));
    }
    platform::AssetPtr LoadResource(const std::string& assetName, bool isCache,
                                    platform::AssetTypeTest test);

    // On a closed archive: logs, and the routine returned has already ended.
    template <class T>
    platform::Routine LoadResourceAsync(std::string assetName, bool isCache,
                                        std::function<void(std::shared_ptr<T>)> completeFunc) {
        return LoadResourceAsync(std::move(assetName), isCache, &platform::IsAssetOf<T>,
                                 AssetLoader::Adapt<T>(std::move(completeFunc)));
    }
    platform::Routine LoadResourceAsync(std::string assetName, bool isCache,
                                        platform::AssetTypeTest test,
                                        AssetLoader::AssetCallback completeFunc);

    template <class T>
    std::shared_ptr<T> LoadResourceFromAssetBundleSubAsset(const std::string& assetName,
                                                           const std::string& objectName,
                                                           bool isCache) {
        return platform::AssetAs<T>(LoadResourceFromAssetBundleSubAsset(
            assetName, objectName, isCache, &platform::IsExactlyAssetOf<T>));
    }
    platform::AssetPtr LoadResourceFromAssetBundleSubAsset(const std::string& assetName,
                                                           const std::string& objectName,
                                                           bool isCache,
                                                           platform::AssetTypeTest exactTest);

    template <class T>
    platform::Routine LoadResourceFromAssetBundleSubAssetAsync(
        std::string assetName, std::string objectName, bool isCache,
        std::function<void(std::shared_ptr<T>)> completeFunc) {
        return LoadResourceFromAssetBundleSubAssetAsync(
            std::move(assetName), std::move(objectName), isCache, &platform::IsExactlyAssetOf<T>,
            AssetLoader::Adapt<T>(std::move(completeFunc)));
    }
    platform::Routine LoadResourceFromAssetBundleSubAssetAsync(
        std::string assetName, std::string objectName, bool isCache,
        platform::AssetTypeTest exactTest, AssetLoader::AssetCallback completeFunc);

    bool UnLoadAsset(const platform::AssetPtr& asset);
    bool Contains(const std::string& name);
    std::vector<std::string> RetrivalAllAssetName();
    std::vector<platform::AssetPtr> LoadAllAssets();
    const std::string& GetDownLoadPath() const { return _ABPath; }

    // Closes the archive, keeping the assets loaded from it.
    void Dispose();
    // Closes the archive and destroys every asset loaded from it.
    void DisposeALL();

    const std::string& ABName() const { return _ABName; }
    bool IsOpen() const { return _AssetLoader != nullptr; }
    bool IsOpening() const { return _Opening > 0; }
    AssetLoader* GetAssetLoader() const { return _AssetLoader.get(); }

  private:
    // Makes the loader over an opened archive and calls the handler.
    void Opened(platform::PackedArchivePtr archive);
    bool Closed(const char* text, const std::string& argument = {});
    // Removes this loader's entry from the registry.
    void Unregister();
    // Dispose and DisposeALL.
    void Release(bool unloadAllLoadedObjects, const char* closedText);

    std::shared_ptr<AssetLoader> _AssetLoader;
    DelegateLoadComplete _LoadCompleteHandle;
    std::string _ABName;
    std::string _ABPath;
    int _Opening = 0;
};

}  // namespace QXGameFramework::AssetHelper
