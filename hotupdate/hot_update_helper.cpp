#include "hotupdate/hot_update_helper.h"

std::map<std::string, std::shared_ptr<platform::Assembly>>& HotUpdateHelper::HotAssembly() {
    static std::map<std::string, std::shared_ptr<platform::Assembly>> assemblies;
    return assemblies;
}
