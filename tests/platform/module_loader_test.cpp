#include "platform/modules/module_loader.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/loom.h"
#include "platform/engine/player.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "platform/java/java_bridge.h"
#include "platform/modules/assembly_registry.h"
#include "platform/modules/module_load_error.h"
#include "support/log_capture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::AssemblyRegistry;
using platform::ModuleLoader;
using platform::ModuleLoadError;

Bytes ReadModule(const std::string& name) {
    const std::filesystem::path path = std::string(QX_BUILD_DIR) + "/lib/lib" + name + ".so";
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("fixture module missing: " + path.string());
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes RandomBytes(std::size_t n) {
    std::mt19937 gen(12345);
    Bytes bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(gen());
    return bytes;
}

// The first `keep` bytes of an image.
Bytes Cut(Bytes bytes, std::size_t keep) {
    if (keep < bytes.size())
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(keep), bytes.end());
    return bytes;
}

class ModuleLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        AssemblyRegistry::Reset();
    }
    void TearDown() override {
        AssemblyRegistry::Reset();
        platform::JavaBridge::Reset();
    }
};

TEST_F(ModuleLoaderTest, GoodModuleLoadsFromBytesAndListsItsTypes) {
    auto assembly = ModuleLoader::LoadFromBytes(ReadModule("qx_fixture_good"));
    ASSERT_NE(assembly, nullptr);
    EXPECT_EQ(assembly->GetName(), "FixtureGood");
    EXPECT_EQ(assembly->Build(), "fixture-1");
    EXPECT_EQ(assembly->Location().rfind("/proc/self/fd/", 0), 0u) << assembly->Location();

    std::vector<std::string> names;
    for (const auto& type : assembly->Types()) names.push_back(type.fullName);
    EXPECT_EQ(names, (std::vector<std::string>{"Fixture.Component", "Fixture.Probe", "Fixture.LoomProbe"}));
    auto type = assembly->GetType("Fixture.Component");
    ASSERT_TRUE(type.has_value());
    EXPECT_EQ(type->fullName, "Fixture.Component");
    ASSERT_TRUE(static_cast<bool>(type->factory));
    EXPECT_NE(type->factory(), nullptr) << "the module's factory makes its component";
    EXPECT_FALSE(assembly->GetType("Fixture.Missing").has_value());

    auto registered = AssemblyRegistry::GetAssemblies();
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0], assembly);
    EXPECT_EQ(AssemblyRegistry::Find("FixtureGood"), assembly);
}

TEST_F(ModuleLoaderTest, ALoadedModuleSharesTheShellsState) {
    qxtest::LogCapture capture;
    std::string received;
    platform::JavaBridge::SetMessageSink(
        [&](std::string object, std::string method, std::string text) {
            received = object + "." + method + ":" + text;
        });
    auto assembly = ModuleLoader::LoadFromBytes(ReadModule("qx_fixture_good"));
    assembly->GetType("Fixture.Probe")->factory();

    // The module's calls land in the shell's log sinks and bridge hook, not in
    // copies of their own.
    EXPECT_TRUE(capture.Contains("Fixture.Probe made in the module"));
    EXPECT_EQ(received, "FixtureReceiver.OnProbe:from the module");
}

TEST_F(ModuleLoaderTest, AModuleSeesTheShellsSingletons) {
    qxtest::LogCapture capture;
    platform::Player player;
    auto* loom = QXGameFramework::Core::Loom::GetInstance();
    ASSERT_NE(loom, nullptr);
    auto assembly = ModuleLoader::LoadFromBytes(ReadModule("qx_fixture_good"));
    assembly->GetType("Fixture.LoomProbe")->factory();
    char expected[64];
    std::snprintf(expected, sizeof expected, "module sees Loom %p", static_cast<void*>(loom));
    EXPECT_TRUE(capture.Contains(expected));
}

TEST_F(ModuleLoaderTest, EachImageIsLoadedAsItselfEvenAfterEarlierLoads) {
    // An earlier image's /proc/self/fd path must never stand for a later one.
    auto first = ModuleLoader::LoadFromBytes(ReadModule("qx_fixture_good"));
    EXPECT_THROW(ModuleLoader::LoadFromBytes(ReadModule("qx_fixture_no_entry")), ModuleLoadError);
    EXPECT_THROW(ModuleLoader::LoadFromBytes(ReadModule("qx_fixture_wrong_abi")), ModuleLoadError);
    auto second = ModuleLoader::LoadFromBytes(ReadModule("qx_fixture_good"));
    EXPECT_NE(first->Location(), second->Location());
    EXPECT_EQ(AssemblyRegistry::GetAssemblies().size(), 2u);
}

TEST_F(ModuleLoaderTest, BadImagesRaiseWithATextThatSaysWhy) {
    const struct {
        const char* name;
        std::function<Bytes()> image;
        std::vector<std::string> fragments;
    } cases[] = {
        {"empty", [] { return Bytes{}; }, {"module image is empty"}},
        {"random bytes",
         [] { return RandomBytes(4096); },
         {"module image is not a loadable library: ", "ELF"}},
        // Cut inside the loaded segments (the dynamic loader would map pages
        // past the end and crash on first touch) and inside the debug data.
        {"library cut in its code",
         [] { return Cut(ReadModule("qx_fixture_good"), 4096); },
         {"module image is truncated: segment "}},
        {"library cut in its debug data",
         [] {
             Bytes good = ReadModule("qx_fixture_good");
             return Cut(good, good.size() - 16);
         },
         {"module image is truncated: the section headers"}},
        {"only the ELF header",
         [] { return Cut(ReadModule("qx_fixture_good"), 64); },
         {"module image is truncated: the program headers"}},
        {"library without the entry",
         [] { return ReadModule("qx_fixture_no_entry"); },
         {"module has no entry qx_module_entry: ", "undefined symbol"}},
        {"wrong ABI",
         [] { return ReadModule("qx_fixture_wrong_abi"); },
         {"module ABI version 99 is not the supported version 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ModuleLoader::LoadFromBytes(c.image());
            ADD_FAILURE() << "expected ModuleLoadError";
        } catch (const ModuleLoadError& e) {
            for (const auto& fragment : c.fragments) {
                EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
            }
        }
    }
    EXPECT_TRUE(AssemblyRegistry::GetAssemblies().empty());
}

}  // namespace
