/*
 * Builds a bar with a fill and a label and checks how the progress component drives them: a value
 * sets the fill's width as a share of the maximum length, and text goes straight to the label.
 * Changes are also observed as lines sent to the render sink.
 */
#include "audio_ui/progress_style1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/ui/label.h"
#include "platform/ui/rect.h"
#include "platform/ui/render_sink.h"

using QX4Views::Util::ProgressStyle1;

namespace {

class ProgressStyle1Test : public ::testing::Test {
  protected:
    // The fill starts at width 0 and height 24, and the references are assigned by hand. Full
    // progress is 800 wide.
    void SetUp() override {
        platform::Log::SetConsole(false);
        auto bar = platform::SceneObject::Create("Bar");
        fill = platform::SceneObject::Create("Fill", bar)->AddComponent<platform::ui::Rect>();
        fill->SetSize({0, 24});
        label = platform::SceneObject::Create("Text", bar)->AddComponent<platform::ui::Label>();
        progress = bar->AddComponent<ProgressStyle1>();
        progress->ProgressFg = fill;
        progress->ProgressText = label;
        progress->ProgressMaxLen = 800;
    }
    // The sink set by a test refers to a vector local to it, so it is removed before anything
    // could write to it again.
    void TearDown() override { platform::ui::SetRenderSink({}); }

    platform::Player player;
    platform::Ref<platform::ui::Rect> fill;
    platform::Ref<platform::ui::Label> label;
    platform::Ref<ProgressStyle1> progress;
};

TEST_F(ProgressStyle1Test, ValueStretchesFillAndZeroOrLessLeavesItButIsStored) {
    struct Step {
        float value;
        float width;  // fill width afterwards
    };
    // The steps build on each other: 0.5 * 800 gives 400, and the next two values must leave that
    // width as it is. Run alone, they would not show this.
    const Step steps[] = {{0.5f, 400}, {0, 400}, {-0.2f, 400}, {1, 800}, {0.25f, 200}};
    for (const auto& s : steps) {
        progress->Value(s.value);
        EXPECT_FLOAT_EQ(progress->Value(), s.value) << "value " << s.value;
        EXPECT_FLOAT_EQ(fill->width(), s.width) << "value " << s.value;
        EXPECT_FLOAT_EQ(fill->height(), 24) << "the height is kept";
    }
}

TEST_F(ProgressStyle1Test, TextReadsAndWritesTheLabelAndIsDescribedToTheRenderSink) {
    std::vector<std::string> lines;
    platform::ui::SetRenderSink([&](const std::string& line) { lines.push_back(line); });
    progress->Text("42%");
    // 0.42 * 800 = 336, the width expected in the sink's second line.
    progress->Value(0.42f);
    EXPECT_EQ(label->text(), "42%");
    EXPECT_EQ(progress->Text(), "42%");
    EXPECT_EQ(lines, (std::vector<std::string>{"Bar/Text text 42%", "Bar/Fill size 336x24"}));
    progress->Text("42%");  // unchanged: nothing new to show
    EXPECT_EQ(lines.size(), 2u);
}

// With both references cleared, the value is still stored but the text is lost, since it lives
// only in the label. The old fill and label keep their set-up state.
TEST_F(ProgressStyle1Test, MissingFillOrLabelIsSkipped) {
    progress->ProgressFg = nullptr;
    progress->ProgressText = nullptr;
    progress->Value(0.7f);
    progress->Text("70%");
    EXPECT_FLOAT_EQ(progress->Value(), 0.7f);
    EXPECT_EQ(progress->Text(), "");
    EXPECT_FLOAT_EQ(fill->width(), 0);
    EXPECT_EQ(label->text(), "");
}

}  // namespace
