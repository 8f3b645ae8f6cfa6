// The builder's contract, on the library: provider calls, the result, fresh trees.

#include <gtest/gtest.h>

#include "courtkit/layout.h"

namespace layout = courtkit::layout;
namespace scene = courtkit::scene;

namespace {

// Tests of the layout builder, run against one real module: most tests build a fresh tree with
// layout::create and compare it with literal expectations. They cover the calls made to the
// handler provider, lookup by name and by path, empty objects made by default, independence of two
// builds, text sizing and the animation's timelines. The paths, counts and sizes are those of this
// module's layout, so editing that layout means updating the expectations here.
constexpr const char* kLibrary = "stu/chat/library";

// What the provider saw during one call, copied at that moment. The parent and layout flags must
// be taken then, since the control has joined the tree by the time create returns. The node
// pointer is kept for identity and stays usable while the result lives.
struct Call {
  std::string file, callback;
  scene::Node* node;
  bool had_parent, had_layout;
  scene::Size size;
};

// The index in calls ties everything together: call i must match expected[i], and the handler
// returned from call i records i when clicked.
TEST(Provider, AskedNineTimesInBuildOrderBeforeTheControlJoinsItsParent) {
  std::vector<Call> calls;
  std::vector<std::string> clicked;
  auto r = layout::create(
      kLibrary,
      [&](std::string_view file, scene::Node& n, std::string_view cb) -> scene::ClickHandler {
        // The views are copied into strings because nothing here promises that their text outlives
        // the call.
        calls.push_back({std::string(file), std::string(cb), &n, n.parent() != nullptr,
                         n.layout().has_value(), n.size()});
        // Taken after the push, so the first call gets 0. It is captured by value, which gives
        // each handler its own number.
        const std::size_t i = calls.size() - 1;
        return [&clicked, i](scene::Node&) { clicked.push_back(std::to_string(i)); };
      });
  // Order matters as well as content. An index in brackets picks among siblings of the same name,
  // counting from zero: UI/top is the first and UI/top[1] the second.
  const std::pair<const char*, const char*> expected[] = {
      {"buttons/btnBg/btn", "prerank"},     {"panels/bg_0/btnClose", "close"},
      {"panels/Panel_2/btnClose", "close"}, {"panels/Panel_3/bg/btnClose", "close"},
      {"panels/bg[2]/btnClose", "close"},   {"UI/top/btnClose", "close"},
      {"UI/top[1]/btnClose", "close"},      {"UI/blackBtn", "blackEvent"},
      {"UI/chatPanel", "chatEvent"},
  };
  // Must stop the test on a mismatch, because the loop indexes expected by the size of calls.
  ASSERT_EQ(calls.size(), std::size(expected));
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const auto& [path, cb] = expected[i];
    SCOPED_TRACE(path);
    EXPECT_EQ(calls[i].file, "library.layout");
    EXPECT_EQ(calls[i].callback, cb);
    EXPECT_FALSE(calls[i].had_parent);
    EXPECT_FALSE(calls[i].had_layout);
    // The control is in the tree under its enclosing node by the time create returns.
    auto& node = r.get_path(path);
    EXPECT_EQ(calls[i].node, &node);
    EXPECT_NE(node.parent(), nullptr);
    // The size seen during the call equals the final one, so a provider may already rely on it.
    EXPECT_EQ(calls[i].size, node.size());
    auto& w = dynamic_cast<scene::Widget&>(node);
    EXPECT_EQ(w.callback_name(), cb);
    // Clicking runs the handler, which appends to clicked; the assertion stops the test before
    // back() could be called on an empty vector.
    ASSERT_TRUE(w.click());
    EXPECT_EQ(clicked.back(), std::to_string(i));
  }
  // The result's btnClose is only the last close button; each keeps its own handler.
  EXPECT_EQ(&r.get("btnClose"), calls[6].node);
  EXPECT_EQ(r.get("chatPanel").kind(), scene::Kind::panel);
}

TEST(Provider, WithoutOneNoControlHasAHandlerAndTheTreeIsTheSame) {
  auto plain = layout::create(kLibrary);
  // Returns a handler that does nothing for every control asked about, so both trees can differ
  // only in having handlers.
  auto with = layout::create(kLibrary, [](std::string_view, scene::Node&, std::string_view) {
    return scene::ClickHandler([](scene::Node&) {});
  });
  std::size_t handlers = 0;
  // The lambda takes itself as a parameter in order to recurse, and needs the written return type
  // because it calls itself before one could be deduced.
  auto walk = [&](auto& self, const scene::Node& n) -> void {
    if (auto w = dynamic_cast<const scene::Widget*>(&n); w && w->click_handler()) ++handlers;
    for (const auto& c : n.children()) self(self, *c);
  };
  walk(walk, *plain.root());
  EXPECT_EQ(handlers, 0u);
  // The counter is not reset: it still stands at 0 from the first walk, so 9 is the count of this
  // tree alone.
  walk(walk, *with.root());
  EXPECT_EQ(handlers, 9u);
  // The dump tells handlers apart, nothing else.
  std::string a = layout::to_json(plain), b = layout::to_json(with);
  // Shows that the dump does mention handlers; otherwise the erasing below would have nothing to
  // prove.
  EXPECT_NE(a, b);
  const std::string handler = ",\"click_handler\":true";
  for (auto p = b.find(handler); p != std::string::npos; p = b.find(handler)) {
    b.erase(p, handler.size());
  }
  EXPECT_EQ(a, b);
}

TEST(Result, RootIsTheNodeNamedNode) {
  auto r = layout::create(kLibrary);
  // The root answers to its own name and to the alias "root".
  EXPECT_EQ(r.root(), r.find("Node"));
  EXPECT_EQ(r.root(), r.find("root"));
  EXPECT_EQ(r.root()->parent(), nullptr);
  EXPECT_FALSE(r.root()->tag());
  EXPECT_FALSE(r.root()->layout());
  EXPECT_FALSE(r.root()->cascade_color() || r.root()->cascade_opacity());
  std::vector<std::string> groups;
  for (const auto& c : r.root()->children()) groups.push_back(c->name());
  EXPECT_EQ(groups, (std::vector<std::string>{"buttons", "items", "panels", "UI"}));
}

// The find family returns null on a miss or a wrong kind, while the get family throws
// courtkit::error with a message naming the module.
TEST(Result, LookupsQuietAndLoud) {
  auto r = layout::create(kLibrary);
  EXPECT_EQ(r.find("nothing"), nullptr);
  EXPECT_EQ(r.find_path("buttons/nothing"), nullptr);
  // Both an index past the last sibling and one that is not a number count as a miss, not an
  // error.
  EXPECT_EQ(r.find_path("panels/bg[3]"), nullptr);
  EXPECT_EQ(r.find_path("panels/bg[x]"), nullptr);
  // An empty path has no step to take, so it stays at the root.
  EXPECT_EQ(r.find_path(""), r.root());
  EXPECT_EQ(r.find_as<scene::Text>("btnClose"), nullptr);
  EXPECT_NE(r.find_as<scene::Button>("btnClose"), nullptr);
  // Returns the text of the error thrown, or an empty string if none was, so a call that fails to
  // throw also fails the comparison.
  auto message = [](auto f) {
    try {
      f();
    } catch (const courtkit::error& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(message([&] { r.get("nothing"); }), "layout stu/chat/library: no node named 'nothing'");
  EXPECT_EQ(message([&] { r.get_as<scene::Text>("btnClose"); }),
            "layout stu/chat/library: the node 'btnClose' is a button, not of the kind asked for");
  EXPECT_EQ(message([&] { r.get_path("UI/top[2]"); }),
            "layout stu/chat/library: no node at 'UI/top[2]'");
  EXPECT_EQ(message([] { layout::create("stu/res/none"); }),
            "no layout module 'stu/res/none'");
  EXPECT_EQ(r.timeline("animation"), nullptr);
}

// A Module or Result made by default holds nothing, and says so instead of crashing.
TEST(Result, MadeByDefaultIsEmptyAndSafe) {
  const layout::Module m;
  EXPECT_EQ(m.name(), "");
  EXPECT_EQ(m.file_name(), "");
  EXPECT_EQ(m.node_count(), 0u);
  EXPECT_THROW(m.create(), courtkit::error);
  const layout::Result r;
  EXPECT_EQ(r.module(), "");
  EXPECT_EQ(r.find("title"), nullptr);
  EXPECT_EQ(r.find("root"), nullptr);
  EXPECT_EQ(r.find_path("a/b"), nullptr);
  EXPECT_TRUE(r.entries().empty());
  EXPECT_THROW(r.get("title"), courtkit::error);
}

TEST(Result, TwoCallsBuildIndependentTrees) {
  auto a = layout::create(kLibrary), b = layout::create(kLibrary);
  EXPECT_NE(a.root(), b.root());
  // The animation must be separate too, or playing one tree would move the other.
  EXPECT_NE(a.animation(), b.animation());
  for (const auto& [name, node] : a.entries()) EXPECT_NE(node, b.find(name)) << name;
  a.get("title").set_visible(false);
  a.get_as<scene::Text>("cntText").set_string("5/40");
  a.get("box_0").remove_from_parent();
  EXPECT_TRUE(b.get("title").visible());
  EXPECT_EQ(b.get_as<scene::Text>("cntText").string(), "0/40");
  EXPECT_EQ(b.get("box_0").parent(), &b.get("items"));
  // A node taken out of its group stays valid through the result.
  EXPECT_EQ(a.get("box_0").parent(), nullptr);
  // Removal detaches only box_0 itself: its children stay under it, and lookup by name still
  // reaches them.
  EXPECT_EQ(a.get("rankText").parent(), &a.get("box_0"));
}

TEST(Result, AutoSizeTextFollowsANewStringAndABoxKeepsIts) {
  auto r = layout::create(kLibrary);
  auto& cnt = r.get_as<scene::Text>("cntText");
  EXPECT_EQ(cnt.size(), (scene::Size{51, 24}));  // the editor's measure of "0/40"
  cnt.set_string("12/40");
  EXPECT_EQ(cnt.size(), scene::measure_text("12/40", 24));
  auto& content = r.get_as<scene::Text>("content");  // empty ticker text: no size
  EXPECT_EQ(content.size(), (scene::Size{0, 0}));
  content.set_string("abc");
  // Three characters at 15 each give the width of 45.
  EXPECT_EQ(content.size(), (scene::Size{45, 30}));
  auto& mes = r.get_as<scene::Text>("mesText");
  mes.set_string(std::string(500, 'x'));
  // This text has a fixed box, so 500 characters leave its size unchanged.
  EXPECT_EQ(mes.size(), (scene::Size{490, 52}));
  EXPECT_EQ(mes.area(), (scene::Size{490, 52}));
}

// Nine timelines are three targets times three kinds, grouped by target: i / 3 picks the target
// and i % 3 the kind. For i = 5 that is targets[1], img3, and kinds[2], rotation_skew.
TEST(Result, TimelinesHoldTheMedalAsBuilt) {
  auto r = layout::create(kLibrary);
  const auto& tl = r.animation()->timelines();
  EXPECT_EQ(r.animation()->duration(), 0);
  EXPECT_EQ(r.animation()->time_speed(), 1.0);
  EXPECT_FALSE(r.animation()->playing());
  ASSERT_EQ(tl.size(), 9u);
  // The order is that of the timelines, with img3 before img2.
  const char* targets[] = {"img1", "img3", "img2"};
  const scene::FrameKind kinds[] = {scene::FrameKind::position, scene::FrameKind::scale,
                                    scene::FrameKind::rotation_skew};
  const scene::Vec2 positions[] = {{40.9999, 33.0001}, {39.9999, 30.0002}, {35.9999, 31.0002}};
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    auto& target = r.get_path(std::string("items/box_0/rankImg/") + targets[i / 3]);
    EXPECT_EQ(tl[i]->target().get(), &target);
    EXPECT_EQ(tl[i]->kind(), kinds[i % 3]);
    ASSERT_EQ(tl[i]->frames().size(), 1u);
    const auto& f = tl[i]->frames()[0];
    EXPECT_EQ(f.index, 0);
    EXPECT_TRUE(f.tween);
    EXPECT_EQ(f.tween_type, 0);
    // The frame is checked twice: against the node's current state here, and against literal
    // numbers below, so both being wrong in the same way would still be noticed.
    const scene::Vec2 own[] = {target.position(), target.scale(), target.rotation_skew()};
    EXPECT_EQ(f.value, own[i % 3]);
    const scene::Vec2 want[] = {positions[i / 3], {1, 1}, {0, 0}};
    EXPECT_EQ(f.value, want[i % 3]);
  }
  // Each kind occurs three times under one name and the last one wins, so the names lead to the
  // timelines of img2, at 6, 7 and 8.
  EXPECT_EQ(r.timeline("PositionTimeline"), tl[6]);
  EXPECT_EQ(r.timeline("ScaleTimeline"), tl[7]);
  EXPECT_EQ(r.timeline("RotationSkewTimeline"), tl[8]);
  // The result's img1 and img2 are later nodes, never targets.
  EXPECT_EQ(&r.get("img1"), &r.get_path("UI/middle1/img1"));
  EXPECT_EQ(&r.get("img2"), &r.get_path("UI/top[1]/img2"));

  // Playing frame 0 leaves every node as built.
  const std::string before = layout::to_json(r);
  r.animation()->goto_frame(0);
  EXPECT_EQ(layout::to_json(r), before);
}

}  // namespace
