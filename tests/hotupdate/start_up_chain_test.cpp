/*
 * Runs the hot update start-up chain from a built scene to its hand-over and checks the log lines,
 * modules and failure reports it leaves behind. A test first puts files, records or in-process
 * modules in place, then calls BuildScene, then RunToHandOver; when that returns false,
 * chainFailure holds the reason. The fixture adds its own log sink, so order is judged by a line's
 * position and timing by the frame it came in. The last test uses no fixture and checks two small
 * functions of HotUpdateTest.
 */
#include <gtest/gtest.h>

#include <map>

#include "hotupdate/hot_update_call_back.h"
#include "hotupdate/hot_update_helper.h"
#include "hotupdate/hot_update_info.h"
#include "hotupdate/hot_update_manager.h"
#include "hotupdate/hot_update_test.h"
#include "platform/engine/time.h"
#include "platform/modules/assembly.h"
#include "platform/modules/assembly_registry.h"
#include "platform/modules/metadata_loader.h"
#include "platform/modules/module_abi.h"
#include "support/bootstrap_fixture.h"

using namespace TOLVANE::HotUpdate;
namespace fs = std::filesystem;

namespace {

class StartUpChain : public qxtest::BootstrapFixture {
  protected:
    // The frame in which each line was first logged.
    std::map<std::string, long long> frames;
    // Handle of the sink below; TearDown needs it to remove the right one.
    int sink = 0;
    void SetUp() override {
        BootstrapFixture::SetUp();
        sink = platform::Log::AddSink([this](platform::LogLevel, std::string_view text) {
            // emplace leaves an existing key alone, so a line logged in frames 3 and 7 stays at 3.
            frames.emplace(std::string(text), platform::Time::frameCount());
        });
    }
    void TearDown() override {
        // The sink's lambda holds this. It has to be removed before the fixture is destroyed, or a
        // later log line would write into a dead map.
        platform::Log::RemoveSink(sink);
        BootstrapFixture::TearDown();
    }
    // Finds the first line equal to the whole text. The npos given for a missing line is the
    // largest size_t and would pass a "not before" check, so callers must rule it out first.
    size_t Position(const std::string& line) const {
        auto texts = log->Texts();
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == line) return i;
        return std::string::npos;
    }
};

}  // namespace

TEST_F(StartUpChain, StagesRunInOrderAndLoadingStartsWithTheConfigurationStage) {
    auto launcher = BuildScene();
    ASSERT_TRUE(RunToHandOver()) << chainFailure;
    // No CDN answers: the configuration stage is still trying at the hand-over.
    const char* order[] = {"HotUpdate:OnCompleteAotMetadataPreLoad", "HotUpdate:OnCompleteCheckDll",
                           "HotUpdate:Skip Donwload Config 下次启动生效",
                           "HotUpdate:OnLoadDllFinish"};
    size_t last = 0;
    for (auto line : order) {
        auto at = Position(line);
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_GE(at, last) << line;
        last = at;
    }
    // The module load starts in the frame the configuration stage starts.
    EXPECT_EQ(frames.at("HotUpdate:OnCompleteCheckDll"),
              frames.at("HotUpdate:Skip Donwload Config 下次启动生效"));
    // Every metadata image was handed to the loader.
    EXPECT_EQ(platform::MetadataLoader::LoadedMetadata(), HotUpdateInfo::aotMetadataAssemblies);

    // The game's launcher sits on UIRoot, not on the launcher's own object.
    EXPECT_FALSE(launcher->gameObject()->GetComponents<platform::Component>().size() > 1);
    auto& hot = HotUpdateHelper::HotAssembly();
    ASSERT_TRUE(hot.count("GameHotUpdate"));
    // The name is entered but no module object stands behind it; with modules in the process,
    // tested further down, the same entry is filled.
    EXPECT_EQ(hot.at("GameHotUpdate"), nullptr);
    EXPECT_EQ(HotUpdateManager::Instance().GetAssembly("GameMain")->Build(), "25");
}

TEST_F(StartUpChain, SecondInitWhileTheChainRunsIsIgnored) {
    auto launcher = BuildScene();
    // One tick gets the chain going, so that the call after it is a second start and not the
    // first.
    player->Tick(0.1f);
    launcher->InitHotUpdate();
    ASSERT_TRUE(RunToHandOver());
    EXPECT_TRUE(log->Contains("already running"));
    // One stage line and one component on UIRoot show that the stages ran once and the launcher
    // was attached once.
    EXPECT_EQ(log->Count("HotUpdate:OnCompleteAotMetadataPreLoad"), 1u);
    EXPECT_EQ(uiRoot->Components().size(), 1u);
}

TEST_F(StartUpChain, ModuleThatFailsToLoadFallsBackToThePackagedOne) {
    // A stored module whose record is right but whose image is no library.
    Bytes junk(4096, 0x5a);
    auto stored = Scrambled(junk);
    WriteInternal("Release_GameMain.dll.bytes", stored);
    // The hash is taken over the scrambled bytes, just as they are stored. The record therefore
    // matches, and the failure comes from loading the image.
    WriteInternal("QXHOT_Release_GameMain", "25|" + HotUpdateManager::GetSHA(stored));
    BuildScene();
    ASSERT_TRUE(RunToHandOver()) << chainFailure;
    auto named = [&](const char* method) {
        std::vector<platform::RecordingJavaHost::Call> out;
        // Both hosts' calls carry the event name as first argument and the properties as second;
        // at and get throw if a call has another shape.
        for (auto& c : host->CallsTo(method))
            if (std::get<std::string>(c.args.at(0)) == "kvt_load_dll_error") out.push_back(c);
        return out;
    };
    auto events = named("TGE");
    ASSERT_EQ(events.size(), 1u);
    auto properties = std::get<std::string>(events[0].args.at(1));
    EXPECT_NE(properties.find("\"file\": \"GameMain\""), std::string::npos) << properties;
    EXPECT_NE(properties.find("\"error\": "), std::string::npos);
    auto amazon = named("AoDE");
    ASSERT_EQ(amazon.size(), 1u);
    EXPECT_EQ(amazon[0].args, events[0].args);
    // The junk bytes were replaced by the packaged image, so the entry describes the module that
    // was really loaded.
    EXPECT_EQ(*HotUpdateManager::Instance().hotUpdateDlls[0]->dllBytes, ModuleImage());
}

TEST_F(StartUpChain, PackagedModuleThatFailsToLoadEndsTheChainWithoutHandOver) {
    // Here the packaged file itself is the bad one, which leaves nothing to fall back to.
    WritePackaged("GameMain_25.dll.bytes", Scrambled(Bytes(1000, 7)));
    BuildScene();
    EXPECT_FALSE(RunToHandOver());
    EXPECT_NE(chainFailure.find("GameMain"), std::string::npos) << chainFailure;
    EXPECT_FALSE(log->Contains("HotUpdate:OnLoadDllFinish"));
}

TEST_F(StartUpChain, MissingUiRootIsReportedNotACrash) {
    BuildScene(/*withUiRoot=*/false);
    // The module's files are read off the main thread: the run goes on, in
    // real time, until the chain ends.
    EXPECT_FALSE(RunToHandOver());
    EXPECT_NE(chainFailure.find("UIRoot"), std::string::npos) << chainFailure;
}

namespace {

// Has no behaviour of its own: its type is enough to prove that the launcher on UIRoot came from
// the table below.
class InProcessLauncher : public platform::Behaviour {};
std::shared_ptr<platform::Component> MakeInProcessLauncher() {
    return std::make_shared<InProcessLauncher>();
}
const platform::ModuleComponentType kTypes[] = {{"GameMain.Launcher", &MakeInProcessLauncher}};
const platform::ModuleDescriptor kInProcessGameMain =
    QX_MODULE_DESCRIPTOR("GameMain", "in-process", kTypes);

}  // namespace

TEST_F(StartUpChain, WithModulesInTheProcessNoFileNetworkOrSdkCallIsMade) {
    // The registry is shared by the whole process, so it is emptied at both ends of this test.
    platform::AssemblyRegistry::Reset();  // forget modules earlier tests loaded
    platform::AssemblyRegistry::RegisterInProcess(
        platform::Assembly::FromDescriptor(kInProcessGameMain));
    // Set before the scene is built, so the chain sees it from its first stage.
    HotUpdateInfo::isRemoveHotupdate = true;
    fs::remove_all(packaged);  // nothing on disk to read
    BuildScene();
    ASSERT_TRUE(RunToHandOver(20)) << chainFailure;
    EXPECT_TRUE(uiRoot->GetComponent<InProcessLauncher>());
    EXPECT_TRUE(host->Calls().empty());
    EXPECT_TRUE(platform::MetadataLoader::LoadedMetadata().empty());
    EXPECT_TRUE(fs::is_empty(internal));
    ASSERT_TRUE(HotUpdateHelper::HotAssembly().at("GameHotUpdate"));
    EXPECT_EQ(HotUpdateHelper::HotAssembly().at("GameHotUpdate")->GetName(), "GameHotUpdate");
    platform::AssemblyRegistry::Reset();
}

TEST(HotUpdateStub, AddsAndWritesItsTestLines) {
    qxtest::LogCapture log;
    platform::Log::SetConsole(false);
    EXPECT_EQ(HotUpdateTest::AddFunc(2, 3), 5);
    HotUpdateTest::TestFunc(4, 5);
    // Comparing the whole list also fails on an extra line or on a changed order.
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"TestFunc 4 5", "TestFunc2 4 5"}));
}
