/*
 * Checks a small observable model: a setter stores a changed value and passes the property's name
 * to every subscriber, while an equal value is silent. Handlers are removed by the id that
 * Subscribe returned.
 */
#include "audio_ui/progress_view_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using QX4Views::Util::ProgressViewMode;

namespace {

TEST(ProgressViewModeTest, SettersStoreAndNotifyByPropertyNameOnlyOnChange) {
    ProgressViewMode model;
    std::vector<std::string> names;
    // The name arrives as a view, so it is copied into a string before being kept.
    model.Subscribe([&](std::string_view name) { names.emplace_back(name); });

    model.Enable(true);
    model.Progress(0.5f);
    model.Tip("downloading");
    EXPECT_TRUE(model.Enable());
    EXPECT_FLOAT_EQ(model.Progress(), 0.5f);
    EXPECT_EQ(model.Tip(), "downloading");
    EXPECT_EQ(names, (std::vector<std::string>{"Enable", "Progress", "Tip"}));

    // Setting the value a property already holds stores nothing new and is silent.
    model.Enable(true);
    model.Progress(0.5f);
    model.Tip("downloading");
    EXPECT_EQ(names.size(), 3u);

    model.Progress(0.75f);
    EXPECT_EQ(names.back(), "Progress");
    EXPECT_EQ(names.size(), 4u);
}

TEST(ProgressViewModeTest, UnsubscribedHandlerIsNotCalledAndOthersStillAre) {
    ProgressViewMode model;
    int first = 0, second = 0;
    int id = model.Subscribe([&](std::string_view) { ++first; });
    model.Subscribe([&](std::string_view) { ++second; });
    model.Tip("a");
    model.Unsubscribe(id);
    model.Tip("b");
    // The first handler heard only "a", the second both changes.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST(ProgressViewModeTest, HandlerMayUnsubscribeItselfWhileNotified) {
    ProgressViewMode model;
    int calls = 0;
    int id = 0;
    // The id is captured by reference because it is known only after Subscribe returns; a copy
    // would still hold 0. The handler removes itself during the notification, so the model must
    // tolerate its list changing there.
    id = model.Subscribe([&](std::string_view) {
        ++calls;
        model.Unsubscribe(id);
    });
    model.Enable(true);
    model.Enable(false);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(model.SubscriberCount(), 0u);
}

}  // namespace
