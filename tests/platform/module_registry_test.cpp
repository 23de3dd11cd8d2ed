#include <gtest/gtest.h>

#include "platform/modules/assembly_registry.h"
#include "platform/modules/module_load_error.h"

namespace {

using platform::Assembly;
using platform::AssemblyRegistry;
using platform::ModuleComponentType;
using platform::ModuleDescriptor;

int gMade = 0;
std::shared_ptr<platform::Component> Make() {
    ++gMade;
    return nullptr;
}

const ModuleComponentType kMainTypes[] = {{"GameMain.Launcher", &Make}};
const ModuleComponentType kOtherTypes[] = {{"GameHotUpdate.HotUpdateTest", &Make}};

class ModuleRegistryTest : public ::testing::Test {
  protected:
    void SetUp() override { AssemblyRegistry::Reset(); }
    void TearDown() override { AssemblyRegistry::Reset(); }
};

TEST_F(ModuleRegistryTest, InProcessAssembliesAreListedInOrderAndFoundByName) {
    auto main = Assembly::FromDescriptor(QX_MODULE_DESCRIPTOR("GameMain", "25", kMainTypes));
    auto other = Assembly::FromDescriptor(QX_MODULE_DESCRIPTOR("GameHotUpdate", "1", kOtherTypes));
    auto shadow = Assembly::FromDescriptor(QX_MODULE_DESCRIPTOR("GameMain", "26", kMainTypes));
    AssemblyRegistry::RegisterInProcess(main);
    AssemblyRegistry::RegisterInProcess(other);
    AssemblyRegistry::RegisterInProcess(shadow);

    EXPECT_EQ(AssemblyRegistry::GetAssemblies(),
              (std::vector<std::shared_ptr<Assembly>>{main, other, shadow}));
    EXPECT_EQ(AssemblyRegistry::Find("GameMain"), main) << "the first of a name wins";
    EXPECT_EQ(AssemblyRegistry::Find("GameHotUpdate"), other);
    EXPECT_EQ(AssemblyRegistry::Find("Missing"), nullptr);
    EXPECT_EQ(main->Location(), "in-process");

    auto launcher = AssemblyRegistry::Find("GameMain")->GetType("GameMain.Launcher");
    ASSERT_TRUE(launcher.has_value());
    gMade = 0;
    launcher->factory();
    EXPECT_EQ(gMade, 1);
}

TEST_F(ModuleRegistryTest, MalformedDescriptorsAreRefused) {
    const ModuleComponentType noFactory[] = {{"A.B", nullptr}};
    const ModuleComponentType noName[] = {{"", &Make}};
    const ModuleComponentType twice[] = {{"A.B", &Make}, {"A.B", &Make}};
    const struct {
        const char* name;
        ModuleDescriptor descriptor;
        const char* fragment;
    } cases[] = {
        {"wrong ABI", {2, "M", "b", kMainTypes, 1}, "module ABI version 2"},
        {"no name", {1, nullptr, "b", kMainTypes, 1}, "has no name"},
        {"empty name", {1, "", "b", kMainTypes, 1}, "has no name"},
        {"types missing", {1, "M", "b", nullptr, 3}, "gives none"},
        {"type without factory", {1, "M", "b", noFactory, 1}, "no name or no factory"},
        {"type without name", {1, "M", "b", noName, 1}, "no name or no factory"},
        {"type twice", {1, "M", "b", twice, 2}, "A.B twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Assembly::FromDescriptor(c.descriptor);
            ADD_FAILURE() << "expected ModuleLoadError";
        } catch (const platform::ModuleLoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
    auto noBuild = Assembly::FromDescriptor({1, "M", nullptr, nullptr, 0});
    EXPECT_EQ(noBuild->Build(), "");
    EXPECT_TRUE(noBuild->Types().empty());
}

}  // namespace
