#include "hotupdate/dll_version.h"

#include "hotupdate/hot_update_manager.h"
#include "hotupdate/module_files.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"

namespace TOLVANE::HotUpdate {

DllVersion::DllVersion(std::string _dllName, int _dllVersion, std::string _assetPath)
    : dllName(std::move(_dllName)), dllVersion(_dllVersion), AssetPath(std::move(_assetPath)) {}

std::string DllVersion::GetFullFileName() const {
    return "Release_" + dllName + ".dll.bytes";
}
std::string DllVersion::GetFullFileBackUpName() const {
    return "Release_BackUp_" + dllName + ".dll.bytes";
}
std::string DllVersion::GetLocalSaveKey() const {
    return "QXHOT_Release_" + dllName;
}
std::string DllVersion::GetLocalSaveBackUpKey() const {
    return "QXHOT_Back_Release_" + dllName;
}
std::string DllVersion::GetPackagedFileName() const {
    return dllName + "_" + std::to_string(dllVersion) + ".dll.bytes";
}

void DllVersion::TransformBackUpDll() {
    auto recordFile = ModuleFiles::InternalFile(GetLocalSaveBackUpKey());
    auto backup = ModuleFiles::InternalFile(GetFullFileBackUpName());
    // A directory where the backup should be holds no backup, and would stop
    // every later backup from being stored: clear it.
    if (ModuleFiles::IsDirectory(backup)) ModuleFiles::Delete(backup);
    if (!ModuleFiles::Present(recordFile)) return;
    auto text = ModuleFiles::ReadRecord(recordFile);
    if (!text) {
        // A record that cannot be read does not validate.
        ModuleFiles::Delete(recordFile);
        return;
    }
    if (text->empty()) return;  // an empty record stays on disk
    auto record = ModuleFiles::ParseRecord(*text);
    if (record && record->version == dllVersion) {
        auto stored = ModuleFiles::ReadStoredDigested(backup);
        if (stored && stored->sha == record->digest) {
            // The module and its record are both written whole before either
            // replaces the one in use.
            ModuleFiles::PendingWrite module(ModuleFiles::InternalFile(GetFullFileName()));
            if (module.Append(stored->bytes) &&
                ModuleFiles::StoreWithRecord(module, ModuleFiles::InternalFile(GetLocalSaveKey()),
                                             *text)) {
                ModuleFiles::Delete(recordFile);
                platform::Log::Info("Hotupdate转移NextUse成功:" + dllName);
            }
            // Otherwise (no room on a full disk) what was written is removed
            // as the pending writes end, the module in use stays as it was,
            // and the backup keeps its record: the next start tries again.
            return;
        }
    }
    ModuleFiles::Delete(recordFile);
}

void DllVersion::LoadPackageDll() {
    auto path = HotUpdateManager::GetStreammingAssetPath() + GetPackagedFileName();
    auto bytes = ModuleFiles::ReadStored(path);
    dllBytes = std::make_shared<Bytes>(bytes ? std::move(*bytes) : Bytes{});
}

}  // namespace TOLVANE::HotUpdate
