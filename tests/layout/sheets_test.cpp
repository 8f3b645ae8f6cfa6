// What every resource sheet promises, on each registered sheet, and the parent and name rules on
// a small sheet of their own.

#include <gtest/gtest.h>

#include <set>

#include "courtkit/layout.h"
#include "fixture.h"

namespace layout = courtkit::layout;
namespace scene = courtkit::scene;

namespace {

std::vector<std::string> sheets() {
  std::vector<std::string> out;
  for (auto m : layout::module_names()) {
    if (m.starts_with("stu/res/")) out.emplace_back(m);
  }
  return out;
}

void walk(const scene::NodeRef& n, std::vector<scene::NodeRef>& out) {
  out.push_back(n);
  for (const auto& c : n->children()) walk(c, out);
}

class Sheet : public testing::TestWithParam<std::string> {};

TEST_P(Sheet, TwoBuildsShareNoNode) {
  auto a = layout::create(GetParam()), b = layout::create(GetParam());
  std::vector<scene::NodeRef> na, nb;
  walk(a.root(), na), walk(b.root(), nb);
  ASSERT_EQ(na.size(), nb.size());
  std::set<const scene::Node*> seen;
  for (const auto& n : na) seen.insert(n.get());
  for (const auto& n : nb) EXPECT_FALSE(seen.count(n.get())) << n->name();
  EXPECT_NE(a.animation(), b.animation());
  // Changing the first tree leaves the second as it was built.
  const std::string before = layout::to_json(b);
  a.root()->children().front()->set_tag(-1);
  a.root()->children().back()->remove_from_parent();
  EXPECT_EQ(layout::to_json(b), before);
}

TEST_P(Sheet, RootTailAndProvider) {
  int calls = 0;
  auto r = layout::create(GetParam(), [&](std::string_view, scene::Node&, std::string_view) {
    ++calls;
    return scene::ClickHandler{};
  });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(layout::to_json(r), layout::to_json(layout::create(GetParam())));

  const auto& root = r.root();
  EXPECT_EQ(r.find("root"), root);
  EXPECT_EQ(r.find(root->name()), root);
  EXPECT_EQ(root->parent(), nullptr);
  EXPECT_FALSE(root->tag() || root->layout() || root->cascade_color() || root->cascade_opacity());

  const auto& anim = *r.animation();
  EXPECT_EQ(anim.duration(), 0);
  EXPECT_EQ(anim.time_speed(), 1.0);
  EXPECT_TRUE(anim.timelines().empty());
  EXPECT_FALSE(anim.playing());
  for (const char* key : {"PositionTimeline", "ScaleTimeline", "RotationSkewTimeline"}) {
    EXPECT_EQ(r.timeline(key), nullptr);
  }
}

// Every node but the root: tagged, cascading, with a bound component; only plain nodes and
// sprites; each name holds the last node that bears it, and every node is reached once.
TEST_P(Sheet, NodesFollowTheSheetSteps) {
  auto r = layout::create(GetParam());
  std::vector<scene::NodeRef> all;
  walk(r.root(), all);
  std::set<const scene::Node*> once;
  for (const auto& n : all) EXPECT_TRUE(once.insert(n.get()).second) << n->name();
  for (std::size_t i = 1; i < all.size(); ++i) {
    const auto& n = *all[i];
    EXPECT_TRUE(n.kind() == scene::Kind::node || n.kind() == scene::Kind::sprite) << n.name();
    EXPECT_TRUE(n.tag() && n.cascade_color() && n.cascade_opacity() && n.layout()) << n.name();
    EXPECT_EQ(n.anchor(), n.kind() == scene::Kind::sprite ? (scene::Vec2{0.5, 0.5}) : scene::Vec2{});
    EXPECT_TRUE(n.visible() && !n.flip_x() && n.scale() == (scene::Vec2{1, 1}));
    if (n.kind() == scene::Kind::node) {
      EXPECT_FALSE(n.layout()->size) << n.name();
    }
  }
  for (const auto& [name, node] : r.entries()) {
    EXPECT_EQ(node->name(), name);
    EXPECT_EQ(node, r.find_all(name).back()) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Sheets, Sheet, testing::ValuesIn(sheets()),
                         [](const auto& info) {
                           return info.param.substr(info.param.rfind('/') + 1);
                         });

// A group that bears its parent's name goes under the enclosing group, and the name then holds
// the inner one; a name borne twice holds the later node, and the earlier keeps its place and
// its children.
TEST(SheetNames, SameNameGroupsAndRepeatedNames) {
  auto r = fixture::compile(R"(layout stu/res/test recipe=sheet
node Node
  node plat tag=1
    node plat tag=2
      sprite a tag=3 img="a.jpg" size=10,10
      node extra tag=4
        sprite b tag=5 img="b.png" size=10,10
  node extra tag=6
)")
               .create();
  const auto& outer = r.root()->children()[0];
  ASSERT_EQ(outer->children().size(), 1u);
  const auto& inner = outer->children()[0];
  EXPECT_EQ(r.find("plat"), inner);
  EXPECT_EQ(inner->tag(), 2);
  EXPECT_EQ(inner->children()[0], r.find("a"));
  EXPECT_EQ(r.find_all("plat"), (std::vector<scene::NodeRef>{outer, inner}));

  EXPECT_EQ(r.find("extra")->tag(), 6);
  EXPECT_EQ(r.find("extra")->parent(), r.root().get());
  const auto& first_extra = inner->children()[1];
  EXPECT_EQ(first_extra->name(), "extra");
  EXPECT_EQ(first_extra->children()[0], r.find("b"));
  EXPECT_EQ(r.entries().size(), 5u);  // Node, plat, a, extra, b
}

}  // namespace
