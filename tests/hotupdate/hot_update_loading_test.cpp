#include "hotupdate/hot_update_loading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_ui/progress_style1.h"
#include "platform/addressables/addressables.h"
#include "platform/engine/player.h"
#include "platform/resources/resources.h"
#include "platform/ui/placement.h"
#include "platform/ui/rect.h"
#include "platform/ui/render_sink.h"
#include "support/log_capture.h"

using namespace platform;

namespace {

class HotUpdateLoadingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetConsole(false);
        Addressables::ResetCounters();
        Resources::ResetCounters();
    }
    void TearDown() override { ui::SetRenderSink({}); }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) player.Tick(0.1f);
    }
    float LogoScale(const Ref<HotUpdateLoading>& l) {
        return ui::Placement::Of(l->Logo)->localScale().x;
    }

    Player player;
};

TEST_F(HotUpdateLoadingTest, StartGrowsLogoOverOneSecondThenShowsBgAndInitialisesAddressables) {
    auto loading = HotUpdateLoading::CreateDefault();
    EXPECT_FALSE(loading->bg->activeSelf());
    EXPECT_FLOAT_EQ(LogoScale(loading), 0);

    Ticks(1);  // Start runs in this frame
    EXPECT_EQ(Addressables::InitializeCallCount(), 1);
    Ticks(9);  // 0.9 s after the start
    EXPECT_GT(LogoScale(loading), 0.9f);
    EXPECT_LT(LogoScale(loading), 1.0f);
    EXPECT_FALSE(loading->bg->activeSelf());
    Ticks(1);  // 1.0 s after the start
    EXPECT_EQ(ui::Placement::Of(loading->Logo)->localScale(), ui::Vector3::One());
    EXPECT_TRUE(loading->bg->activeSelf());
    EXPECT_EQ(Addressables::InitializeCallCount(), 1);
}

TEST_F(HotUpdateLoadingTest, RefreshDllProgressShowsBarAndTextWithPercentage) {
    std::vector<std::string> lines;
    ui::SetRenderSink([&](const std::string& line) { lines.push_back(line); });
    auto loading = HotUpdateLoading::CreateDefault();
    Ticks(1);
    auto* bar = loading->UpdateProgress.get();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->gameObject()->activeInHierarchy());  // hidden until the first report
    lines.clear();

    loading->RefreshDllProgress(37, "GameMain");
    EXPECT_TRUE(bar->gameObject()->activeInHierarchy());
    EXPECT_TRUE(loading->UpdateProgressText->gameObject()->activeInHierarchy());
    EXPECT_FLOAT_EQ(bar->Value(), 0.37f);
    EXPECT_EQ(bar->Text(), "37%");
    EXPECT_FLOAT_EQ(bar->ProgressFg->width(), 800 * 0.37f);
    EXPECT_EQ(loading->UpdateProgressText->text(), "Updating");  // shown, never written
    EXPECT_EQ(lines, (std::vector<std::string>{"HotUpdateLoading/UpdateProgress/Fill size 296x20",
                                               "HotUpdateLoading/UpdateProgress/Text text 37%"}));

    loading->RefreshDllProgress(100, "GameMain");
    EXPECT_EQ(bar->Text(), "100%");
    EXPECT_FLOAT_EQ(bar->ProgressFg->width(), 800);
}

TEST_F(HotUpdateLoadingTest, ScreenIsStillThereAt4Point9SecondsAndGoneAt5) {
    auto loading = HotUpdateLoading::CreateDefault();
    Ticks(3);
    auto object = loading->gameObject();
    auto logo = loading->Logo;
    loading->RemoveHotUpdateLoading();
    EXPECT_TRUE(loading);  // not at once

    Ticks(49);  // 4.9 s
    EXPECT_TRUE(loading);
    EXPECT_TRUE(FindObjectOfType<HotUpdateLoading>());
    EXPECT_EQ(Resources::UnloadUnusedAssetsCallCount(), 0);

    Ticks(1);  // 5.0 s
    EXPECT_FALSE(loading);
    EXPECT_FALSE(object);
    EXPECT_FALSE(logo);  // the whole tree goes
    EXPECT_FALSE(FindObjectOfType<HotUpdateLoading>());
    EXPECT_EQ(Resources::UnloadUnusedAssetsCallCount(), 1);
    Ticks(5);
    EXPECT_EQ(Resources::UnloadUnusedAssetsCallCount(), 1);
}

TEST_F(HotUpdateLoadingTest, FoundByTypeAsTheBootstrapDoes) {
    auto root = SceneObject::Create("Launcher");
    HotUpdateLoading::CreateDefault(root);
    auto found = FindObjectOfType<HotUpdateLoading>();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->gameObject()->Path(), "Launcher/HotUpdateLoading");
    found->RefreshDllProgress(5, "GameMain");
    EXPECT_EQ(found->UpdateProgress->Text(), "5%");
}

TEST_F(HotUpdateLoadingTest, MissingFieldsDoNotCrashAndAreReported) {
    qxtest::LogCapture log;
    auto loading = SceneObject::Create("Bare")->AddComponent<HotUpdateLoading>();
    Ticks(1);
    EXPECT_TRUE(log.Contains("no Logo"));
    EXPECT_EQ(Addressables::InitializeCallCount(), 1);

    loading->RefreshDllProgress(50, "GameMain");
    loading->RefreshDllProgress(60, "GameMain");
    EXPECT_EQ(log.Count("no UpdateProgress"), 1u);

    loading->RemoveHotUpdateLoading();
    Ticks(50);
    EXPECT_FALSE(loading);
    EXPECT_EQ(Resources::UnloadUnusedAssetsCallCount(), 1);
}

TEST_F(HotUpdateLoadingTest, NoLogoShowsBgAtOnce) {
    auto loading = HotUpdateLoading::CreateDefault();
    DestroyNow(loading->Logo);
    Ticks(1);
    EXPECT_TRUE(loading->bg->activeSelf());
}

}  // namespace
