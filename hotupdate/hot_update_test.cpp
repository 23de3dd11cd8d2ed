#include "hotupdate/hot_update_test.h"

#include "platform/engine/log.h"
#include "platform/modules/assembly_registry.h"
#include "platform/modules/module_abi.h"

namespace {

std::shared_ptr<platform::Component> MakeTest() {
    return std::make_shared<HotUpdateTest>();
}

const platform::ModuleComponentType kTypes[] = {{"HotUpdateTest", &MakeTest}};
const platform::ModuleDescriptor kStub = QX_MODULE_DESCRIPTOR("GameHotUpdate", "stub", kTypes);

}  // namespace

void HotUpdateTest::TestFunc(int a, int b) {
    platform::Log::Error("TestFunc " + std::to_string(a) + " " + std::to_string(b));
    platform::Log::Error("TestFunc2 " + std::to_string(a) + " " + std::to_string(b));
}

int HotUpdateTest::AddFunc(int a, int b) {
    return a + b;
}

std::shared_ptr<platform::Assembly> HotUpdateTest::RegisterAssembly() {
    static const std::shared_ptr<platform::Assembly> assembly =
        platform::Assembly::FromDescriptor(kStub);
    if (platform::AssemblyRegistry::Find(assembly->GetName()) != assembly)
        platform::AssemblyRegistry::RegisterInProcess(assembly);
    return assembly;
}
