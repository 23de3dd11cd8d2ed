/*
 * Checks the helper that finds nodes in a scene tree by name or path, replaces components on a
 * found node, and attaches one node to another. Trees are built by passing the parent to Create,
 * and results are compared by object identity, since two nodes may share a name. Component
 * replacement is complete after a frame, so that test ticks the player before it counts.
 */
#include <gtest/gtest.h>

#include "assets/scene_object_helper.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/placement.h"

using QXGameFrameworkHelper::Tool::SceneObjectHelper;
using platform::SceneObject;

namespace {

// The number tells a component added by the test from the one the helper puts in its place.
struct Marker : platform::Component {
    int generation = 0;
};

class SceneObjectHelperTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::Log::SetConsole(false); }
    // GoogleTest builds a new fixture object for each test, so each one gets its own player.
    platform::Player player;
};

}  // namespace

TEST_F(SceneObjectHelperTest, DirectChildrenWinOverDeeperMatchesUnderEarlierSiblings) {
    // root
    //   a
    //     target   (deep, under the first sibling)
    //     b
    //       c
    //   target     (direct child: wins)
    //   d
    //     e
    //       only
    auto root = SceneObject::Create("root");
    auto a = SceneObject::Create("a", root);
    auto deep = SceneObject::Create("target", a);
    auto b = SceneObject::Create("b", a);
    auto c = SceneObject::Create("c", b);
    auto direct = SceneObject::Create("target", root);
    auto d = SceneObject::Create("d", root);
    auto e = SceneObject::Create("e", d);
    auto only = SceneObject::Create("only", e);

    EXPECT_EQ(SceneObjectHelper::FindTheChildNode(root, "target").get(), direct.get());
    // Starting from "a", the deep node is itself a direct child and is therefore the match.
    EXPECT_EQ(SceneObjectHelper::FindTheChildNode(a, "target").get(), deep.get());
    EXPECT_EQ(SceneObjectHelper::FindTheChildNode(root, "only").get(), only.get());
    EXPECT_EQ(SceneObjectHelper::FindTheChildNode(root, "b/c").get(), c.get());  // a path
    // "e" is not a child of root but of "d", so a path may begin at a deeper node and need not
    // start at the search root.
    EXPECT_EQ(SceneObjectHelper::FindTheChildNode(root, "e/only").get(), only.get());
    EXPECT_FALSE(SceneObjectHelper::FindTheChildNode(root, "missing"));
    EXPECT_FALSE(SceneObjectHelper::FindTheChildNode(root, "root"));  // not itself
    EXPECT_FALSE(SceneObjectHelper::FindTheChildNode({}, "a"));
}

TEST_F(SceneObjectHelperTest, ComponentReplacementLeavesOneNewComponentAfterTheFrame) {
    auto root = SceneObject::Create("root");
    auto node = SceneObject::Create("node", SceneObject::Create("mid", root));
    node->AddComponent<Marker>()->generation = 1;
    // A second old component shows that the replacement removes both of them and not just the
    // first.
    node->AddComponent<Marker>()->generation = 1;
    EXPECT_EQ(SceneObjectHelper::GetTheChildNodeComponetScripts<Marker>(root, "node")->generation, 1);

    auto fresh = SceneObjectHelper::AddChildNodeCompnent<Marker>(root, "node");
    ASSERT_TRUE(fresh);
    fresh->generation = 2;
    // The old components are counted after this frame. Checking before the tick could still find
    // them on the node.
    player.Tick(0.016f);
    auto left = node->GetComponents<Marker>();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->generation, 2);
    EXPECT_FALSE(SceneObjectHelper::AddChildNodeCompnent<Marker>(root, "missing"));
    // The node "mid" exists but carries no Marker; the result is empty, as it is for a missing
    // node.
    EXPECT_FALSE(SceneObjectHelper::GetTheChildNodeComponetScripts<Marker>(root, "mid"));
}

TEST_F(SceneObjectHelperTest, AttachedChildGetsAResetLocalPlacement) {
    auto parent = SceneObject::Create("parent");
    platform::ui::Placement::Of(parent)->SetLocalPosition({100, 50, 0});
    platform::ui::Placement::Of(parent)->SetLocalScale({2, 2, 2});
    auto child = SceneObject::Create("child");
    auto p = platform::ui::Placement::Of(child);
    // Position, scale and rotation all start away from their defaults, so a value left out of the
    // reset would show.
    p->SetLocalPosition({0.1f, 0.2f, 0.3f});
    p->SetLocalScale({3, 3, 3});
    p->SetLocalRotationZ(45);

    SceneObjectHelper::AddChildNodeToParentNode(parent, child);
    EXPECT_EQ(child->parent().get(), parent.get());
    EXPECT_EQ(p->localPosition(), (platform::ui::Vector3{0, 0, 0}));
    EXPECT_EQ(p->localScale(), platform::ui::Vector3::One());
    EXPECT_EQ(p->localRotationZ(), 0);
    // With a zero local offset the child sits on its parent: the scale of 2 multiplies zero,
    // leaving 100, 50, 0.
    EXPECT_EQ(p->position(), (platform::ui::Vector3{100, 50, 0}));
}
