/*
 * Checks the scene tree and its widgets through their public calls: parent links, inherited
 * opacity and colour, text measuring, input limits, defaults and timelines. Nodes are built
 * through create and held by shared handles, while a child refers to its parent by a plain pointer
 * that the tree has to keep correct. Most tests set one property and then read a derived one, such
 * as the displayed colour or the size, to see what reaches it. The default text measurer is state
 * shared by the whole program, so the test that replaces it also puts it back.
 */
#include <gtest/gtest.h>

#include "courtkit/error.h"
#include "courtkit/scene.h"

namespace scene = courtkit::scene;

namespace {

TEST(Tree, ParentsAndChildrenStayConsistent) {
  auto a = scene::Node::create(), b = scene::Node::create(), c = scene::Node::create();
  a->set_name("a"), b->set_name("b"), c->set_name("c");
  a->add_child(b);
  b->add_child(c);
  EXPECT_EQ(b->parent(), a.get());
  EXPECT_EQ(a->find_descendant("c"), c);

  // A node has one parent, and never goes below itself.
  EXPECT_THROW(a->add_child(c), courtkit::error);
  // a has no parent, so this refusal can come only from the check on ancestors: a is above b and b
  // is above c.
  EXPECT_THROW(c->add_child(a), courtkit::error);
  EXPECT_THROW(b->add_child(nullptr), courtkit::error);
  try {
    c->add_child(a);
  } catch (const courtkit::error& e) {
    EXPECT_STREQ(e.what(), "scene: node 'a' cannot be added below itself");
  }

  // Taking a node out keeps it alive and parentless; a destroyed parent lets its children go.
  auto kept = b->remove_from_parent();
  // Removal clears the parent link, which is also what lets the same node be added to a again
  // below.
  EXPECT_EQ(kept->parent(), nullptr);
  EXPECT_TRUE(a->children().empty());
  a->add_child(b);
  // Drops the last handle to a. As parent() is a plain pointer, it must be cleared in b here or it
  // would point at a destroyed node. The link between b and c is untouched.
  a.reset();
  EXPECT_EQ(b->parent(), nullptr);
  EXPECT_EQ(c->parent(), b.get());
}

TEST(Tree, FindChildCountsRepeatedNames) {
  auto p = scene::Node::create();
  for (int i = 0; i < 3; ++i) {
    auto n = scene::Node::create();
    n->set_name(i == 1 ? "x" : "bg");
    n->set_tag(i);
    p->add_child(n);
  }
  EXPECT_EQ(p->find_child("bg")->tag(), 0);
  // The number says how many matches to pass over, not a position among the children. The nodes
  // named "bg" have tags 0 and 2, so 1 gives tag 2, and 2 finds nothing.
  EXPECT_EQ(p->find_child("bg", 1)->tag(), 2);
  EXPECT_EQ(p->find_child("bg", 2), nullptr);
}

TEST(Cascade, PanelBackgroundOpacityDoesNotFadeChildren) {
  auto panel = scene::Panel::create();
  auto child = scene::ImageView::create();
  child->set_cascade_opacity(true);
  panel->add_child(child);
  panel->set_background_opacity(102);
  EXPECT_EQ(child->displayed_opacity(), 255);
  // Node opacity is what cascades.
  panel->set_opacity(102);
  EXPECT_EQ(child->displayed_opacity(), 102);
  // The child's own opacity is kept apart from the displayed one, so it returns to 255 as soon as
  // the child stops inheriting.
  child->set_cascade_opacity(false);
  EXPECT_EQ(child->displayed_opacity(), 255);
}

TEST(Cascade, TextColourIsTheLabelsOwn) {
  auto text = scene::Text::create();
  auto under = scene::ImageView::create();
  under->set_cascade_color(true);
  text->add_child(under);
  // The text colour applies to the label alone, while set_color sets the node's colour, which
  // children may inherit. The child is white itself, so it shows the inherited blue unchanged.
  text->set_text_color(scene::Color3{243, 210, 114});
  EXPECT_EQ(under->displayed_color(), (scene::Color3{255, 255, 255}));
  text->set_color({0, 0, 255});
  EXPECT_EQ(under->displayed_color(), (scene::Color3{0, 0, 255}));
  under->set_cascade_color(false);
  EXPECT_EQ(under->displayed_color(), (scene::Color3{255, 255, 255}));
}

// A byte below 0x80, or one that starts no sequence (0x80 to 0xBF, 0xF8 to 0xFF), is half the
// font size wide; a sequence is the whole font size.
TEST(Text, DefaultMeasurer) {
  // At size 24 a half-width byte takes 12: "0/40" is 4 * 12 = 48, and two characters around a
  // space are 24 + 12 + 24 = 60. With a line break the widest line counts and the heights add up:
  // at size 20, lines of 20 and 40 give 40 by 40. The empty text has no height either.
  struct Case {
    const char* text;
    double font;
    scene::Size size;
  } cases[] = {
      {"", 24, {0, 0}},           {"0/40", 24, {48, 24}},
      {"取 消", 24, {60, 24}},    {"喇叭数量：", 24, {120, 24}},
      {"ab\n活动", 20, {40, 40}}, {"\xF8xyz\xFF", 24, {60, 24}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scene::measure_text(c.text, c.font), c.size) << c.text;
  }
}

TEST(Text, AutoSizeFollowsItsStringAndABoxKeepsItsSize) {
  auto t = scene::Text::create();
  t->set_font_size(20);
  t->set_string("abcd");
  // Four letters at half of 20 make 40, and eight make 80. The size is worked out anew for each
  // string.
  EXPECT_EQ(t->size(), (scene::Size{40, 20}));
  t->set_string("abcdefgh");
  EXPECT_EQ(t->size(), (scene::Size{80, 20}));

  auto box = scene::Text::create();
  // A set area fixes the size, so the 200 letters that follow do not widen the box.
  box->set_area(scene::Size{600, 52});
  box->set_string(std::string(200, 'x'));
  EXPECT_EQ(box->size(), (scene::Size{600, 52}));
  EXPECT_TRUE(box->keep_size());
}

TEST(Text, MeasurerIsReplaceable) {
  auto fixed = [](std::string_view s, double) { return scene::Size{double(s.size()), 1}; };
  auto t = scene::Text::create();
  // The call returns the previous measurer, which has to be restored below or later tests would
  // measure with this one. The check in between is an EXPECT, so the restore runs even when it
  // fails.
  auto old = scene::set_default_text_measurer(fixed);
  t->set_string("abc");
  EXPECT_EQ(t->size(), (scene::Size{3, 1}));
  scene::set_default_text_measurer(old);
  // A measurer set on the node goes before the default one.
  t->set_measurer([](std::string_view, double) { return scene::Size{7, 7}; });
  t->set_string("abc");
  EXPECT_EQ(t->size(), (scene::Size{7, 7}));
}

TEST(TextField, MaximumLengthCountsCodePoints) {
  auto f = scene::TextField::create();
  f->set_max_length(40);
  std::string s;
  for (int i = 0; i < 45; ++i) s += "点";  // 3 bytes each
  f->set_string(s);
  // The limit counts characters, not bytes: 45 are cut to 40, and 40 * 3 bytes make 120.
  EXPECT_EQ(f->string().size(), 120u);
  f->set_string("abc");
  EXPECT_EQ(f->string(), "abc");
  // A cut never splits a code point, also in malformed text.
  f->set_max_length(1);
  // These are the first two bytes of a three-byte sequence. They count as one unit, so a limit of
  // 1 keeps both.
  f->set_string("\xE7\x82");
  EXPECT_EQ(f->string(), "\xE7\x82");
  f->set_string("点点");
  EXPECT_EQ(f->string(), "点");
}

TEST(Widgets, Defaults) {
  EXPECT_EQ(scene::Panel::create()->anchor(), (scene::Vec2{0, 0}));
  EXPECT_EQ(scene::Button::create()->anchor(), (scene::Vec2{0.5, 0.5}));
  EXPECT_TRUE(scene::Panel::create()->touch_enabled());
  EXPECT_FALSE(scene::ImageView::create()->touch_enabled());
  auto b = scene::Button::create();
  EXPECT_EQ(b->title_font_size(), 14);
  EXPECT_EQ(b->title_color(), (scene::Color3{65, 65, 70}));
  // click reports whether a handler was there to run.
  EXPECT_FALSE(b->click());
  int clicks = 0;
  // Adds 1 only when the node handed over is the button itself, so the count checks the argument
  // as well as the call.
  b->set_click_handler([&](scene::Node& n) { clicks += &n == b.get(); });
  EXPECT_TRUE(b->click());
  EXPECT_EQ(clicks, 1);

  auto s = scene::Slider::create();
  // Values outside 0 to 100 are moved to the nearer end and not refused.
  s->set_percent(140);
  EXPECT_EQ(s->percent(), 100);
  s->set_percent(-3);
  EXPECT_EQ(s->percent(), 0);

  // The blend function follows from the ending of the path, and create applies the same choice to
  // a new sprite.
  EXPECT_EQ(scene::Sprite::blend_for("a/b.jpg"), (scene::BlendFunc{770, 771}));
  EXPECT_EQ(scene::Sprite::blend_for("Default/Sprite.png"), (scene::BlendFunc{1, 771}));
  EXPECT_EQ(scene::Sprite::create("x.jpg")->blend(), (scene::BlendFunc{770, 771}));
}

TEST(Timeline, GotoFrameSetsEachTargetFromItsLatestFrame) {
  auto a = scene::Node::create(), b = scene::Node::create();
  // Sets a position that no timeline drives for b, to show at the end that a timeline changes only
  // its own property.
  b->set_position({5, 5});
  scene::LayoutTimeline tl;
  auto pos = std::make_shared<scene::KeyframeTimeline>(scene::FrameKind::position);
  pos->add_frame({0, true, 0, {1, 2}});
  pos->add_frame({10, true, 0, {3, 4}});
  pos->bind(a);
  auto skew = std::make_shared<scene::KeyframeTimeline>(scene::FrameKind::rotation_skew);
  skew->add_frame({5, true, 0, {9, 9}});
  skew->bind(b);
  tl.add(pos);
  tl.add(skew);
  // At frame 0 the skew timeline has not reached its first frame, 5, so b keeps its initial value.
  // At 12 both are past their last frame and hold its value.
  tl.goto_frame(0);
  EXPECT_EQ(a->position(), (scene::Vec2{1, 2}));
  EXPECT_EQ(b->rotation_skew(), (scene::Vec2{0, 0}));
  tl.goto_frame(12);
  EXPECT_EQ(a->position(), (scene::Vec2{3, 4}));
  EXPECT_EQ(b->rotation_skew(), (scene::Vec2{9, 9}));
  EXPECT_EQ(b->position(), (scene::Vec2{5, 5}));
}

}  // namespace
