// The widget template library, node by node, against its templates' descriptions.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "courtkit/layout.h"

namespace layout = courtkit::layout;
namespace scene = courtkit::scene;
using scene::Kind;

namespace {

// Builds the library on the first call and hands every later caller the same object, so all tests
// here share one tree. It is returned const for that reason: a test that changes a node must
// create its own copy, as OddProperties does before typing into the text field.
const layout::Result& library() {
  static const layout::Result r = layout::create("stu/chat/library");
  return r;
}

// Calls f on n itself before its children, then goes down depth first in child order. Callers
// count on the starting node being included: Figures gets the root in its 226, and has to leave
// each template out by hand when it counts only what lies inside it. f must not add or remove
// children, since the loop is iterating over them.
void walk(const scene::Node& n, const std::function<void(const scene::Node&)>& f) {
  f(n);
  for (const auto& c : n.children()) walk(*c, f);
}

// ---- figures ----

TEST(Library, Figures) {
  std::map<Kind, int> kinds;
  std::map<std::string, int> names;
  // A multiset keeps repeated tags, which a set would drop without a trace. The uniqueness check
  // further down depends on that: it compares this size with the size of a set made from the same
  // values.
  std::multiset<std::int32_t> tags;
  int count = 0;
  walk(*library().root(), [&](const scene::Node& n) {
    ++count;
    ++kinds[n.kind()];
    ++names[n.name()];
    if (n.tag()) tags.insert(*n.tag());
  });
  EXPECT_EQ(count, 226);
  // The module's own count and the walk over the created tree are two separate routes to 226, so a
  // node lost between compiling and creating shows up as a difference here.
  EXPECT_EQ(layout::get_module("stu/chat/library").node_count(), 226u);
  // The whole map is compared, so a kind that is not listed fails the test just as a wrong count
  // does. The counts add up to the total above: 1 + 3 + 25 + 119 + 50 + 26 + 1 + 1 = 226.
  EXPECT_EQ(kinds, (std::map<Kind, int>{{Kind::node, 1},
                                        {Kind::sprite, 3},
                                        {Kind::panel, 25},
                                        {Kind::image_view, 119},
                                        {Kind::text, 50},
                                        {Kind::button, 26},
                                        {Kind::text_field, 1},
                                        {Kind::slider, 1}}));
  // Templates per group, and the nodes inside them.
  int templates = 0, inner = 0;
  // The number beside each group is how many direct children it has. A template added to a group
  // changes its number here, the sum of 60 below, the node totals and the rows of kRows.
  const std::pair<const char*, std::size_t> groups[] = {
      {"buttons", 18}, {"items", 6}, {"panels", 10}, {"UI", 26}};
  for (const auto& [g, n] : groups) {
    const auto& group = library().get_path(g);
    EXPECT_EQ(group.children().size(), n) << g;
    for (const auto& t : group.children()) {
      ++templates;
      // The walk starts at the template itself, so the address comparison adds 0 for it and 1 for
      // each node below it. Names could not tell them apart, because a descendant may carry the
      // same name as a template.
      walk(*t, [&](const scene::Node& x) { inner += &x != t.get(); });
    }
  }
  EXPECT_EQ(templates, 60);
  // With this figure the tree adds up: 1 root + 4 groups + 60 templates + 161 inner nodes = 226.
  EXPECT_EQ(inner, 161);
  // Tags: unique, from 301 to 1851; the root has none.
  EXPECT_EQ(tags.size(), 225u);
  // Equal sizes before and after removing duplicates mean that no tag occurs twice. The 225 is
  // every node but the root.
  EXPECT_EQ(std::set<std::int32_t>(tags.begin(), tags.end()).size(), 225u);
  // The multiset is sorted, so its first and last elements are the smallest and the largest tag.
  EXPECT_EQ(*tags.begin(), 301);
  EXPECT_EQ(*tags.rbegin(), 1851);
  // Every node but the root: cascade on, a layout component, a parent.
  walk(*library().root(), [&](const scene::Node& n) {
    // Only this callback returns early; the walk still goes on to the root's children. The root
    // has to be left out because it has no parent to satisfy the check below.
    if (&n == library().root().get()) return;
    EXPECT_TRUE(n.cascade_color() && n.cascade_opacity()) << n.name();
    EXPECT_TRUE(n.layout()) << n.name();
    // The layout's size is optional, and an unset optional never equals a value, so this demands
    // both that the size is recorded and that it agrees with the node's own.
    EXPECT_EQ(n.layout()->size, n.size()) << n.name();
    EXPECT_NE(n.parent(), nullptr);
    EXPECT_EQ(n.opacity(), 255) << n.name();
    // The cast gives null for a node that is not a widget, and the widget checks are then skipped.
    if (auto w = dynamic_cast<const scene::Widget*>(&n)) {
      EXPECT_TRUE(w->relative_layout()) << n.name();
      auto t = dynamic_cast<const scene::Text*>(w);
      // A widget that is not a text must keep its size. A text keeps it exactly when it does not
      // size itself to its string. The test for null comes first so that auto_size() is not called
      // through a null pointer.
      EXPECT_EQ(w->keep_size(), !t || !t->auto_size()) << n.name();
    }
    for (auto r : layout::kReservedNames) EXPECT_NE(n.name(), r);
  });
}

// ---- the shared names ----

TEST(Library, SharedNamesHoldTheLastNodeBuilt) {
  // How many nodes in the whole tree carry each name. It is taken from the nodes themselves and
  // not from the result's name index, so that the index can be checked against it.
  std::map<std::string, int> count;
  walk(*library().root(), [&](const scene::Node& n) { ++count[n.name()]; });
  // One shared name: how many nodes carry it, and the path of the one a lookup by bare name must
  // return. In a path, [1] picks the second of several siblings with the same name and a plain
  // name picks the first, so UI/top and UI/top[1] are different nodes.
  struct Case {
    const char* name;
    int nodes;
    const char* holder;
  } cases[] = {
      {"title", 11, "UI/title"},
      {"bg", 9, "UI/inputBox/bg"},
      {"content", 7, "UI/chatPanel/content"},
      {"img1", 7, "UI/middle1/img1"},
      {"btnClose", 6, "UI/top[1]/btnClose"},
      {"name", 5, "UI/blackBg/name"},
      {"img2", 5, "UI/top[1]/img2"},
      {"left", 5, "UI/shili/left"},
      {"right", 5, "UI/shili/right"},
      {"area", 3, "UI/blackBg/area"},
      {"btnEnter", 3, "items/box_4/btnEnter"},
      {"imgBgFlower", 3, "panels/bg[2]/imgBg/imgBgFlower"},
      {"nameText", 3, "items/box_3/nameText"},
      {"top", 3, "UI/top[1]"},
      {"underline", 3, "UI/blackBtn/underline"},
      {"vipImg", 3, "UI/blackBg/vipImg"},
      {"Image_1", 2, "panels/bg[2]/imgBg/Image_1"},
      {"imgBg", 2, "panels/bg[2]/imgBg"},
      {"titlebg", 2, "panels/bg[2]/imgBg/titlebg"},
      {"areaBg", 2, "items/box_3/areaBg"},
      {"mesText", 2, "items/box_3/mesText"},
      {"timeText", 2, "items/box_3/timeText"},
      {"bg1", 2, "panels/bg1"},
      {"blackBg", 2, "UI/blackBg"},
      {"bottom", 2, "UI/bottom"},
      {"btn", 2, "buttons/btn"},
      {"btnGet", 2, "items/box_5/btnGet"},
      {"infoText", 2, "panels/Panel_3/listTitleImage/infoText"},
      {"tip", 2, "items/box_5/tip"},
      {"title2", 2, "UI/titleBg/title2"},
      {"titleBg", 2, "UI/titleBg"},
  };
  int shared = 0, beyond = 0;
  for (const auto& [name, nodes] : count) {
    // Counts each shared name once, and in beyond the nodes that lose their name to a later one.
    // For title, with 11 nodes, shared grows by 1 and beyond by 10.
    if (nodes > 1) ++shared, beyond += nodes - 1;
  }
  // These two totals guard the table above, which has 31 rows whose node counts add up to 111, and
  // 111 - 31 = 80. A newly shared name missing from the table fails here even though no row
  // mentions it.
  EXPECT_EQ(shared, 31);
  EXPECT_EQ(beyond, 80);
  for (const auto& c : cases) {
    EXPECT_EQ(count[c.name], c.nodes) << c.name;
    // Compares addresses, not contents. Nodes of the same name can look alike, such as the two
    // Image_1 with the same image and size, and only the address shows which one was returned.
    EXPECT_EQ(&library().get(c.name), &library().get_path(c.holder)) << c.name;
    // The last node of the name in building order is the one the result holds.
    auto all = library().find_all(c.name);
    // This has to be an ASSERT: calling back() on an empty vector is undefined, so the test must
    // stop if the name is not found at all.
    ASSERT_EQ(all.size(), std::size_t(c.nodes)) << c.name;
    EXPECT_EQ(all.back(), library().find(c.name)) << c.name;
  }
  // Every other name is borne once and leads to its node.
  for (const auto& [name, node] : library().entries()) {
    // Shared names are passed over here because the table has already settled which node each of
    // them leads to. The key is turned into a string to match the key type of count.
    if (count[std::string(name)] == 1) {
      EXPECT_EQ(node->name(), name);
    }
  }
  // One entry per distinct name: the 80 nodes whose name went to a later node have none of their
  // own, which leaves 146.
  EXPECT_EQ(library().entries().size(), 226u - 80u);
  // A node inside a template that lost its name can still be found by bare name if its own name is
  // unique. Here top leads to UI/top[1], yet titleImg still leads into the first UI/top.
  EXPECT_EQ(&library().get("titleImg"), &library().get_path("UI/top/titleImg"));
  EXPECT_EQ(&library().get("img3"), &library().get_path("items/box_0/rankImg/img3"));
}

// These templates share their name with a node built later, so a lookup by bare name returns that
// other node and only a path reaches them. For example, get("title") gives UI/title and not
// buttons/title.
TEST(Library, EightTemplatesAreReachedOnlyThroughTheTree) {
  const char* paths[] = {
      "buttons/title", "buttons/btnEnter", "buttons/btnEnter[1]", "buttons/btnGet",
      "panels/bg",     "panels/bg[1]",     "panels/bg[2]",        "UI/top"};
  for (const char* p : paths) {
    const auto& n = library().get_path(p);
    EXPECT_NE(&library().get(n.name()), &n) << p;
    // Shows that each path names a template, meaning a direct child of a group, and not a node
    // deeper in the tree.
    EXPECT_TRUE(n.parent() == &library().get("buttons") || n.parent() == &library().get("panels") ||
                n.parent() == &library().get("UI"))
        << p;
  }
  // The three panels templates bg are the 2nd, 8th and 10th children of panels.
  const auto& panels = library().get("panels").children();
  // The indexes count from zero, so 1, 7 and 9 are the 2nd, 8th and 10th children. In paths they
  // are panels/bg, panels/bg[1] and panels/bg[2].
  EXPECT_EQ(panels[1]->name(), "bg");
  EXPECT_EQ(panels[7]->name(), "bg");
  EXPECT_EQ(panels[9]->name(), "bg");
  // A path without an index leads to the first sibling of that name, here the very first child of
  // UI.
  EXPECT_EQ(library().get("UI").children()[0], library().find_path("UI/top"));
}

// ---- node facts ----

std::optional<scene::Insets> S(double x, double y, double w, double h) {
  // S, A and C return optionals so that a table cell can hold either a value or {} for unset. The
  // rectangle is an origin and a size, not four margins: S(15, 11, 123, 118) on the 153 by 140
  // btnShili ends at 138 and 129, which leaves 15 and 11 on the far sides.
  return scene::Insets{x, y, w, h};
}
std::optional<scene::Vec2> A(double x, double y) { return scene::Vec2{x, y}; }
std::optional<scene::Color3> C(int r, int g, int b) {
  // The casts are needed because braces do not allow an int to be narrowed to a byte. Arguments
  // must lie within 0 to 255; a larger one would wrap without an error, 256 becoming 0.
  return scene::Color3{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
}
const auto grey = C(44, 44, 44);
const auto gold = C(243, 210, 114);
// The fill of all four group panels, checked in GroupPanels, and of three panels in the table:
// Panel_2, Panel_3 and bodyBox.
const auto blue = C(150, 200, 255);

// Short names for the kinds keep most rows of the table on one line. The test also uses P, B, F
// and L to name the kinds that take touches by default.
constexpr Kind P = Kind::panel, I = Kind::image_view, T = Kind::text, B = Kind::button,
               F = Kind::text_field, L = Kind::slider, Sp = Kind::sprite;

// What one node must look like. Which columns are compared depends on the kind: slice is read only
// for image views and buttons, font only for texts, buttons and text fields, and color for every
// kind here except sprites and sliders. A value put in a column that its kind does not read has no
// effect.
struct Row {
  // The path from the root, group first, as find_path takes it. An index such as [2] is needed
  // from the second sibling of the same name onwards.
  const char* path;
  Kind kind;
  // For a button, an empty string means that it has no normal image, as with UI/blackBtn. Text
  // fields are compared by their string too. Panels do not read this column.
  double w, h;
  // The image ("assetsRes/res/" left out), a button's normal image, a text's string, the
  // slider's bar.
  const char* res;
  // Unset is a claim as well: the node must then have no slice at all.
  std::optional<scene::Insets> slice;
  // The default is the centre for every kind but the panel, whose default is the origin. That is
  // why Panel_2, a panel anchored at its centre, has to spell out A(0.5, 0.5).
  std::optional<scene::Vec2> anchor;   // where it is not the kind's default
  // For a button, 0 stands for the default title size of 14, not for a size of zero. A text's size
  // is compared as written.
  double font;                         // a text's font size; a button's title font size
  // What {} demands depends on the kind. A panel, text or text field must have no colour set, an
  // image view must have the default Color3, and a button must have the title colour 65, 65, 70.
  std::optional<scene::Color3> color;  // text colour, image tint, title colour, panel fill
  // Words separated by one space, in any order, or "" for none. The node is checked both ways: a
  // word that is present demands the property, and one that is absent demands that the property is
  // off.
  const char* flags;                   // hidden flip clip notouch box
};

// One row for every node except the root and the four groups, 221 in all. The order is free, but
// no two rows may lead to the same node. The test ends by comparing the number of nodes reached
// with 221, so a new template node needs a row here and new totals in Figures.
const Row kRows[] = {
    // group buttons
    {"buttons/btnShili", B, 153, 140, "crossyamen/19.png", S(15, 11, 123, 118), {}, 0, {}, ""},
    {"buttons/btnShili/title", I, 102, 38, "rank/20.png", {}, {}, 0, {}, ""},
    {"buttons/btnMobai", B, 158, 56, "academy/button/4.png", S(49, 0, 60, 56), {}, 26, {}, ""},
    {"buttons/btnShili_0", B, 153, 140, "rank/13-1.png", S(15, 11, 127, 118), {}, 0, {}, ""},
    {"buttons/btnShili_0/title", I, 135, 39, "rank/13-4-.png", {}, {}, 0, {}, ""},
    {"buttons/title", I, 179, 63, "stage/unionWar/btn/6.png", {}, {}, 0, {}, ""},
    {"buttons/title/content", I, 140, 36, "crossyamen/10.png", {}, {}, 0, {}, ""},
    {"buttons/btnSend",
     B,
     163,
     58,
     "stage/unionWar/btn/20.png",
     S(15, 11, 133, 36),
     {},
     32,
     {},
     ""},
    {"buttons/btnBg", I, 112, 117, "academy/button/10.png", {}, {}, 0, {}, ""},
    {"buttons/btnBg/btn", B, 127, 120, "crossyamen/26_2.png", S(15, 11, 97, 98), {}, 0, {}, ""},
    {"buttons/btnEnter", B, 244, 244, "crossyamen/31.png", S(15, 11, 214, 222), {}, 0, {}, ""},
    {"buttons/btnEnter/title",
     B,
     244,
     244,
     "crossyamen/31-1.png",
     S(15, 11, 214, 222),
     {},
     0,
     {},
     "notouch"},
    {"buttons/btnHelp", B, 69, 68, "trade/other/2.png", S(15, 11, 39, 46), {}, 0, {}, ""},
    {"buttons/btnEnter[1]", B, 158, 56, "academy/button/3.png", S(15, 11, 128, 34), {}, 26, {}, ""},
    {"buttons/arrow", I, 57, 47, "stage/unionWar/coll2.png", {}, {}, 0, {}, ""},
    {"buttons/Button_6", B, 38, 39, "actnew/24.png", S(15, 11, 8, 17), {}, 0, {}, ""},
    {"buttons/Button_6/imgRed", I, 24, 24, "extra/extra97.png", {}, {}, 0, {}, "hidden"},
    {"buttons/tab", B, 183, 64, "activity/doubleeleven/9.png", S(15, 11, 153, 42), {}, 0, {}, ""},
    {"buttons/tab/s", I, 126, 43, "friends/7.png", {}, {}, 0, {}, ""},
    {"buttons/tab/n", I, 126, 43, "friends/7-1.png", {}, {}, 0, {}, ""},
    {"buttons/btnCancel", B, 158, 56, "academy/button/1.png", S(15, 11, 128, 34), {}, 0, {}, ""},
    {"buttons/btnCancel/name", T, 58, 24, "取 消", {}, {}, 24, {}, ""},
    {"buttons/btnAdd", B, 158, 56, "academy/button/2.png", S(15, 11, 128, 34), {}, 0, {}, ""},
    {"buttons/btnAdd/name", T, 59, 24, "习 武", {}, {}, 24, {}, ""},
    {"buttons/findBtn", B, 120, 40, "academy/button/5.png", {}, {}, 1, C(0, 0, 0), ""},
    {"buttons/findBtn/btnName", T, 53, 26, "查询", {}, A(0.5269, 0.7323), 26, {}, ""},
    {"buttons/btnGive", B, 172, 62, "btn/btn40c.png", S(15, 15, 146, 36), {}, 1, C(0, 0, 0), ""},
    {"buttons/btnGive/name", T, 78, 27, "送花榜", {}, {}, 25, {}, ""},
    {"buttons/btn", B, 151, 64, "btn/btn31c.png", {}, {}, 1, C(0, 0, 0), ""},
    {"buttons/btn/name", T, 54, 28, "查询", {}, {}, 26, {}, ""},
    {"buttons/btnGet", B, 190, 69, "btn/btn47c.png", S(15, 15, 164, 43), {}, 22, {}, ""},
    {"buttons/btnGet/lab_rwd", T, 64, 34, "确定", {}, A(0, 0.5), 30, {}, ""},
    // group items
    {"items/box_0", P, 740, 58, "", {}, {}, 0, {}, ""},
    {"items/box_0/bg", I, 740, 58, "academy/bg/12.png", S(164, 9, 170, 10), {}, 0, {}, ""},
    {"items/box_0/rankText", T, 32, 28, "99", {}, {}, 28, grey, ""},
    {"items/box_0/rankImg", I, 72, 72, "rank/6.png", {}, {}, 0, {}, ""},
    {"items/box_0/rankImg/img1", I, 33, 65, "rank/7.png", {}, {}, 0, {}, ""},
    {"items/box_0/rankImg/img3", I, 56, 54, "rank/9.png", {}, {}, 0, {}, ""},
    {"items/box_0/rankImg/img2", I, 54, 52, "rank/8.png", {}, {}, 0, {}, ""},
    {"items/box_0/guanImg", I, 155, 45, "player/headline/1.png", {}, {}, 0, {}, ""},
    {"items/box_0/guanText", T, 79, 26, "正一品", {}, {}, 26, grey, ""},
    {"items/box_0/nameText", T, 159, 26, "擦擦擦擦擦擦", {}, {}, 26, grey, ""},
    {"items/box_0/infoText", T, 100, 26, "9999999", {}, {}, 26, grey, ""},
    {"items/kuang", I, 706, 236, "user/11.png", S(30, 30, 18, 18), {}, 0, {}, ""},
    {"items/kuang/bg_0_1", I, 700, 48, "academy/bg/12.png", S(164, 9, 170, 10), {}, 0, {}, ""},
    {"items/kuang/bg_0_2", I, 700, 48, "academy/bg/12.png", S(164, 9, 170, 10), {}, 0, {}, ""},
    {"items/kuang/chImg8", I, 155, 45, "player/headline/1.png", {}, {}, 0, {}, "hidden"},
    {"items/kuang/chImg7", I, 155, 45, "player/headline/1.png", {}, {}, 0, {}, "hidden"},
    {"items/kuang/chImg6", I, 155, 45, "player/headline/1.png", {}, {}, 0, {}, "hidden"},
    {"items/kuang/chImg5", I, 155, 45, "player/headline/1.png", {}, {}, 0, {}, "hidden"},
    {"items/kuang/chImg4", I, 155, 45, "player/headline/1.png", {}, {}, 0, {}, "hidden"},
    {"items/kuang/chImg3", I, 155, 45, "player/headline/1.png", {}, {}, 0, {}, "hidden"},
    {"items/kuang/chImg2", I, 155, 45, "player/headline/1.png", {}, {}, 0, {}, "hidden"},
    {"items/kuang/chImg1", I, 155, 45, "player/headline/1.png", {}, {}, 0, {}, "hidden"},
    {"items/kuang/bhText", T, 261, 26, "帮会: 1.新官上任（一）", {}, A(0, 0.5), 26, grey, ""},
    {"items/kuang/gkText", T, 261, 26, "关卡: 1.新官上任（一）", {}, A(0, 0.5), 26, grey, ""},
    {"items/kuang/qmText", T, 84, 26, "亲密: 0", {}, A(0, 0.5), 26, grey, ""},
    {"items/kuang/zjText", T, 84, 26, "政绩: 0", {}, A(0, 0.5), 26, grey, ""},
    {"items/kuang/e4Text", T, 84, 26, "魅力: 0", {}, A(0, 0.5), 26, grey, ""},
    {"items/kuang/e2Text", T, 84, 26, "智力: 0", {}, A(0, 0.5), 26, grey, ""},
    {"items/kuang/e3Text", T, 84, 26, "政治: 0", {}, A(0, 0.5), 26, grey, ""},
    {"items/kuang/e1Text", T, 84, 26, "武力: 0", {}, A(0, 0.5), 26, grey, ""},
    {"items/kuang/slText", T, 136, 26, "综合势力: 0", {}, A(0, 0.5), 26, grey, ""},
    {"items/box_2", P, 619, 114, "", {}, {}, 0, {}, ""},
    {"items/box_2/bg1", I, 619, 114, "beijing/beijing126_1.png", S(35, 37, 37, 40), {}, 0, {}, ""},
    {"items/box_2/bg2", I, 619, 108, "crossyamen/1_1.png", {}, {}, 0, {}, "hidden"},
    {"items/box_2/mesText", T, 600, 52, "", {}, {}, 24, C(61, 21, 13), "box"},
    {"items/box_2/timeText", T, 52, 20, "00:00", {}, A(1, 0.5), 20, gold, ""},
    {"items/box_2/nameText", T, 83, 20, "浪里个浪", {}, A(0, 0.5), 20, gold, ""},
    {"items/box_2/nameText/underline",
     I,
     89,
     2,
     "extra/extra38.png",
     S(8, 0, 10, 1),
     {},
     0,
     gold,
     ""},
    {"items/box_2/vipImg", I, 98, 52, "vip/vip1.png", {}, A(0, 0.5), 0, {}, ""},
    {"items/box_2/chImg", I, 116, 51, "player/headline/1.png", {}, A(0, 0.5), 0, {}, "hidden"},
    {"items/box_2/gmImg", I, 130, 28, "player/headline/gm.png", {}, {}, 0, {}, "hidden"},
    {"items/box_2/areaBg", I, 132, 47, "extra/2.png", {}, {}, 0, {}, ""},
    {"items/box_2/areaBg/area", T, 76, 26, "APP 10", {}, A(0, 0.5), 24, C(255, 251, 232), ""},
    {"items/box_3", P, 560, 114, "", {}, {}, 0, {}, ""},
    {"items/box_3/bg", I, 560, 114, "crossyamen/32.png", S(36, 32, 26, 34), {}, 0, {}, ""},
    {"items/box_3/timeText", T, 78, 24, "00：00", {}, A(1, 0.5), 24, C(217, 203, 175), ""},
    {"items/box_3/mesText", T, 490, 52, "", {}, {}, 24, grey, "box"},
    {"items/box_3/nameText", T, 80, 26, "美少女", {}, A(0, 0.5), 26, {}, ""},
    {"items/box_3/nameText/underline",
     I,
     80,
     1,
     "extra/extra38.png",
     S(8, 0, 10, 1),
     {},
     0,
     {},
     ""},
    {"items/box_3/vipImg", I, 158, 52, "vip/vip1.png", {}, A(0, 0.5), 0, {}, ""},
    {"items/box_3/areaBg", I, 132, 47, "extra/2.png", {}, {}, 0, {}, ""},
    {"items/box_3/areaBg/area", T, 76, 26, "APP 10", {}, A(0, 0.5), 24, C(255, 251, 232), ""},
    {"items/box_4", P, 750, 374, "", {}, {}, 0, {}, "clip"},
    {"items/box_4/right", I, 128, 372, "trade/box/box1.png", {}, {}, 0, {}, ""},
    {"items/box_4/content", I, 628, 317, "crossyamen/2.jpg", S(19, 19, 590, 279), {}, 0, {}, ""},
    {"items/box_4/blackBg", I, 750, 70, "stage/unionWar/d1.png", S(14, 12, 2, 1), {}, 0, {}, ""},
    {"items/box_4/top", I, 750, 21, "academy/bg/19.jpg", {}, {}, 0, {}, ""},
    {"items/box_4/bottom", I, 750, 21, "academy/bg/19.jpg", {}, {}, 0, {}, ""},
    {"items/box_4/left", Sp, 130, 370, "trade/box/box2.png", {}, {}, 0, {}, ""},
    {"items/box_4/imgTitle", I, 49, 192, "crossyamen/2.png", {}, {}, 0, {}, ""},
    {"items/box_4/tip", T, 106, 24, "活动时间：", {}, A(0, 0.5), 24, C(217, 203, 175), ""},
    {"items/box_4/time", T, 130, 24, "活动进行中：", {}, A(0, 0.5), 24, {}, ""},
    {"items/box_4/btnEnter",
     B,
     158,
     56,
     "academy/button/3.png",
     S(15, 11, 128, 34),
     {},
     26,
     {},
     ""},
    {"items/box_5", P, 715, 400, "", {}, A(0.5, 1), 0, {}, ""},
    {"items/box_5/bg", I, 715, 394, "crossyamen/32.png", S(36, 32, 26, 34), {}, 0, {}, ""},
    {"items/box_5/black", I, 697, 53, "crossyamen/26.png", {}, {}, 0, {}, ""},
    {"items/box_5/black/left", P, 135, 32, "", {}, {}, 0, {}, "clip"},
    {"items/box_5/black/left/content", I, 202, 32, "academy/bg/7.png", {}, {}, 0, {}, ""},
    {"items/box_5/black/right", P, 135, 32, "", {}, {}, 0, {}, "clip"},
    {"items/box_5/black/right/content", I, 202, 32, "academy/bg/7.png", {}, {}, 0, {}, "flip"},
    {"items/box_5/black/title2", T, 96, 32, "第一名", {}, {}, 32, {}, ""},
    {"items/box_5/btnGet",
     B,
     158,
     56,
     "academy/button/4.png",
     S(15, 11, 128, 34),
     {},
     26,
     {},
     "hidden"},
    {"items/box_5/tip", T, 228, 24, "*活动奖励发放至邮件", {}, {}, 24, C(90, 47, 22), "hidden"},
    // group panels
    {"panels/firstBg", I, 750, 890, "rank/4.png", S(20, 20, 22, 22), A(0.5, 1), 0, {}, ""},
    {"panels/firstBg/secBg", I, 734, 870, "rank/2.png", S(20, 20, 22, 22), {}, 0, {}, ""},
    {"panels/firstBg/secBg/right", I, 20, 20, "academy/other/4.png", {}, {}, 0, {}, ""},
    {"panels/firstBg/secBg/left", I, 20, 20, "academy/other/4.png", {}, {}, 0, {}, "flip"},
    {"panels/bg", I, 750, 1334, "user/1.jpg", {}, {}, 0, {}, ""},
    {"panels/bg1", I, 633, 780, "friends/10.png", S(19, 15, 14, 22), A(0.5, 1), 0, {}, ""},
    {"panels/bg_0", I, 652, 906, "academy/bg/2.png", S(34, 19, 8, 868), {}, 0, {}, ""},
    {"panels/bg_0/img1", I, 608, 58, "academy/bg/4.jpg", {}, {}, 0, {}, ""},
    {"panels/bg_0/img2", I, 731, 64, "academy/bg/3.png", {}, {}, 0, {}, ""},
    {"panels/bg_0/title", I, 131, 64, "crossyamen/11.png", {}, {}, 0, {}, ""},
    {"panels/bg_0/img4", I, 614, 26, "academy/bg/5.png", S(15, 8, 17, 10), {}, 0, {}, ""},
    {"panels/bg_0/btnClose", B, 82, 119, "academy/button/8.png", S(15, 11, 52, 97), {}, 0, {}, ""},
    {"panels/bg_0/Image_155", I, 580, 165, "academy/bg/11.png", {}, {}, 0, {}, ""},
    {"panels/bgBox", P, 740, 1070, "", {}, A(0.5, 1), 0, {}, ""},
    {"panels/bgBox/Image_66", I, 706, 1000, "academy/bg/2.png", S(35, 281, 4, 63), {}, 0, {}, ""},
    {"panels/bgBox/Image_2", I, 666, 26, "academy/bg/5.png", S(15, 8, 17, 10), {}, 0, {}, ""},
    {"panels/bgBox/Image_9", I, 740, 63, "friends/11.png", {}, {}, 0, {}, ""},
    {"panels/bgBox/title", I, 131, 64, "crossyamen/11.png", {}, {}, 0, {}, ""},
    {"panels/Panel_2", P, 686, 350, "", {}, A(0.5, 0.5), 0, blue, ""},
    {"panels/Panel_2/bg", I, 630, 349, "academy/bg/9.jpg", S(15, 18, 30, 24), {}, 0, {}, ""},
    {"panels/Panel_2/Panel_1", P, 618, 338, "", {}, {}, 0, {}, "clip"},
    {"panels/Panel_2/Panel_1/imgBgFlower",
     I,
     688,
     549,
     "academy/other/3.png",
     S(99, 138, 490, 273),
     {},
     0,
     {},
     ""},
    {"panels/Panel_2/left", I, 70, 415, "academy/bg/10.png", S(12, 14, 46, 387), {}, 0, {}, ""},
    {"panels/Panel_2/right",
     I,
     70,
     415,
     "academy/bg/10.png",
     S(12, 14, 46, 387),
     {},
     0,
     {},
     "flip"},
    {"panels/Panel_2/img1", I, 311, 100, "academy/other/2.png", {}, {}, 0, {}, ""},
    {"panels/Panel_2/img2", I, 83, 232, "academy/other/1.png", {}, {}, 0, {}, ""},
    {"panels/Panel_2/btnClose",
     B,
     72,
     73,
     "academy/button/6.png",
     S(15, 11, 42, 51),
     {},
     0,
     {},
     ""},
    {"panels/Image_28", I, 668, 1025, "friends/4.png", S(16, 16, 18, 18), A(0.5, 1), 0, {}, ""},
    {"panels/bg[1]", I, 558, 317, "academy/bg/20.jpg", {}, {}, 0, {}, ""},
    {"panels/Panel_3", P, 200, 200, "", {}, {}, 0, blue, ""},
    {"panels/Panel_3/bg", P, 748, 954, "", {}, {}, 0, {}, ""},
    {"panels/Panel_3/bg/imgBg",
     I,
     700,
     910,
     "sudoku/sudoku31.png",
     S(15, 18, 17, 20),
     {},
     0,
     {},
     ""},
    {"panels/Panel_3/bg/imgBgFlower",
     I,
     685,
     900,
     "sudoku/sudoku41.png",
     S(99, 138, 104, 144),
     {},
     0,
     {},
     ""},
    {"panels/Panel_3/bg/Image_1", I, 747, 58, "beijing/beijing121.png", {}, {}, 0, {}, ""},
    {"panels/Panel_3/bg/titlebg",
     I,
     315,
     76,
     "beijing/beijing120.png",
     S(12, 14, 291, 48),
     {},
     0,
     {},
     ""},
    {"panels/Panel_3/bg/titlebg/title", I, 122, 40, "headline/headline25.png", {}, {}, 0, {}, ""},
    {"panels/Panel_3/bg/btnClose", B, 76, 76, "btn/btn13c.png", S(15, 11, 46, 54), {}, 0, {}, ""},
    {"panels/Panel_3/imgBottomBg_0_0",
     I,
     640,
     180,
     "sudoku/sudoku40.png",
     S(18, 11, 307, 93),
     {},
     0,
     {},
     ""},
    {"panels/Panel_3/imgBottomBg_0",
     I,
     640,
     600,
     "sudoku/sudoku128.png",
     S(18, 11, 21, 13),
     {},
     0,
     {},
     ""},
    {"panels/Panel_3/listTitleImage", I, 636, 60, "material/material55.png", {}, {}, 0, {}, ""},
    {"panels/Panel_3/listTitleImage/pmText",
     T,
     53,
     26,
     "排名",
     {},
     A(0, 0.5),
     26,
     C(255, 247, 191),
     ""},
    {"panels/Panel_3/listTitleImage/ncText",
     T,
     106,
     26,
     "玩家昵称",
     {},
     A(0, 0.5),
     26,
     C(255, 247, 191),
     ""},
    {"panels/Panel_3/listTitleImage/infoText", T, 55, 26, "分数", {}, {}, 26, C(255, 247, 191), ""},
    {"panels/bg[2]", P, 748, 640, "", {}, A(0.5, 1), 0, {}, ""},
    {"panels/bg[2]/imgBg", I, 700, 600, "sudoku/sudoku31.png", S(15, 18, 17, 20), {}, 0, {}, ""},
    {"panels/bg[2]/imgBg/imgBgFlower",
     I,
     685,
     590,
     "sudoku/sudoku41.png",
     S(99, 138, 104, 144),
     {},
     0,
     {},
     ""},
    {"panels/bg[2]/imgBg/Image_1", I, 747, 58, "beijing/beijing121.png", {}, {}, 0, {}, ""},
    {"panels/bg[2]/imgBg/titlebg",
     I,
     315,
     76,
     "beijing/beijing120.png",
     S(12, 14, 291, 48),
     {},
     0,
     {},
     ""},
    {"panels/bg[2]/imgBg/titlebg/title", I, 122, 40, "headline/headline25.png", {}, {}, 0, {}, ""},
    {"panels/bg[2]/btnClose", B, 76, 76, "btn/btn13c.png", S(15, 11, 46, 54), {}, 0, {}, ""},
    // group UI
    {"UI/top", P, 750, 98, "", {}, A(0.5, 1), 0, {}, ""},
    {"UI/top/img1", I, 632, 66, "trade/other/19.png", S(37, 18, 558, 22), {}, 0, {}, ""},
    {"UI/top/img2", I, 750, 97, "trade/other/4.png", {}, {}, 0, {}, ""},
    {"UI/top/btnClose", B, 106, 107, "trade/other/1.png", S(15, 11, 82, 92), {}, 0, {}, ""},
    {"UI/top/title", T, 212, 30, "战场开启倒计时", {}, A(1, 0.5), 30, C(217, 203, 175), "hidden"},
    {"UI/top/content", T, 43, 30, "00：", {}, A(0, 0.5), 30, C(255, 53, 53), "hidden"},
    {"UI/top/titleImg", I, 167, 63, "crossyamen/4.png", {}, {}, 0, {}, ""},
    {"UI/bottom", I, 750, 112, "academy/bg/1-2.png", {}, {}, 0, {}, ""},
    {"UI/top[1]", P, 750, 118, "", {}, A(0.5, 1), 0, {}, ""},
    {"UI/top[1]/img1", I, 750, 59, "rank/11.png", {}, {}, 0, {}, ""},
    {"UI/top[1]/img2", I, 750, 80, "rank/10.png", {}, {}, 0, {}, ""},
    {"UI/top[1]/titleBg", I, 218, 91, "academy/bg/1_1.png", {}, {}, 0, {}, ""},
    {"UI/top[1]/titleBg/title", I, 186, 46, "crossyamen/22.png", {}, {}, 0, {}, ""},
    {"UI/top[1]/btnClose", B, 133, 85, "academy/button/7.png", S(15, 11, 103, 63), {}, 0, {}, ""},
    {"UI/middle", Sp, 750, 54, "trade/other/23.png", {}, {}, 0, {}, ""},
    {"UI/middle/sp1", Sp, 303, 53, "trade/other/22.png", {}, {}, 0, {}, ""},
    {"UI/middle/img1", I, 184, 118, "trade/other/21.png", {}, {}, 0, {}, ""},
    {"UI/middle1", I, 740, 100, "rank/2.png", S(20, 20, 22, 22), {}, 0, {}, ""},
    {"UI/middle1/img1", I, 688, 549, "academy/other/3.png", {}, {}, 0, {}, ""},
    {"UI/middle1/content",
     T,
     310,
     28,
     "正式赛资格将以邮件告知",
     {},
     A(0, 0.5),
     28,
     C(90, 47, 22),
     ""},
    {"UI/titleBg", I, 748, 73, "rank/5.png", {}, {}, 0, {}, ""},
    {"UI/titleBg/title1", T, 62, 30, "排行", {}, A(0, 0.5), 30, C(90, 47, 22), ""},
    {"UI/titleBg/title2", T, 122, 30, "衙门涨幅", {}, A(0, 0.5), 30, C(90, 47, 22), ""},
    {"UI/titleBg/title3", T, 122, 30, "玩家昵称", {}, A(0, 0.5), 30, C(90, 47, 22), ""},
    {"UI/line", I, 750, 21, "academy/bg/19.jpg", {}, {}, 0, {}, ""},
    {"UI/shili", I, 161, 49, "user/2.png", {}, {}, 0, {}, ""},
    {"UI/shili/right", I, 202, 32, "academy/bg/7.png", {}, {}, 0, {}, "flip"},
    {"UI/shili/left", I, 202, 32, "academy/bg/7.png", {}, {}, 0, {}, ""},
    {"UI/blackBg", I, 330, 156, "academy/bg/15.png", S(60, 17, 56, 19), {}, 0, {}, ""},
    {"UI/blackBg/vipImg", I, 98, 52, "vip/vip5.png", {}, {}, 0, {}, ""},
    {"UI/blackBg/name", T, 54, 26, "漂亮", {}, A(0, 0.5), 26, C(255, 251, 198), ""},
    {"UI/blackBg/no", T, 154, 26, "编号: 000000", {}, A(0, 0.5), 26, gold, ""},
    {"UI/blackBg/area", T, 70, 26, "999区", {}, A(0, 0.5), 26, gold, ""},
    {"UI/blackBg/level", T, 79, 26, "正七品", {}, {}, 26, gold, ""},
    {"UI/blackBtn", B, 122, 24, "", S(15, 6, 92, 12), {}, 24, {}, ""},
    {"UI/blackBtn/underline", I, 120, 2, "extra/extra38.png", S(8, 0, 10, 1), {}, 0, {}, ""},
    {"UI/inputBox", P, 455, 52, "", {}, {}, 0, {}, ""},
    {"UI/inputBox/bg", I, 455, 52, "friends/10.png", S(17, 17, 18, 18), {}, 0, {}, ""},
    {"UI/inputBox/icon", I, 48, 41, "extra/extra37.png", {}, {}, 0, {}, ""},
    {"UI/inputBox/mes", F, 202, 25, "", {}, {}, 25, C(255, 128, 0), ""},
    {"UI/inputBox/inputPanel", P, 320, 25, "", {}, {}, 0, {}, ""},
    {"UI/inputBox/cntText", T, 51, 24, "0/40", {}, {}, 24, gold, ""},
    {"UI/title", T, 106, 24, "喇叭数量：", {}, {}, 24, {}, ""},
    {"UI/title/num", T, 132, 24, "0123456789", {}, A(0, 0.5), 24, {}, ""},
    {"UI/chatPanel", P, 750, 45, "", {}, A(0.5, 0), 0, C(26, 26, 26), ""},
    {"UI/chatPanel/chatImg", I, 48, 41, "extra/extra37.png", {}, {}, 0, {}, ""},
    {"UI/chatPanel/mesPanel", P, 674, 28, "", {}, {}, 0, {}, "clip notouch"},
    {"UI/chatPanel/content", T, 0, 0, "", {}, A(0, 0.5), 30, {}, ""},
    {"UI/talkBg", I, 360, 180, "talk/talk8.png", S(40, 50, 275, 94), A(1, 0), 0, {}, ""},
    {"UI/talkBg/cjText", T, 300, 80, "1234567890", {}, {}, 32, C(255, 246, 225), "box"},
    {"UI/Image_4", I, 521, 36, "stage/unionWar/19.png", S(238, 3, 45, 30), {}, 0, {}, ""},
    {"UI/Image_36", I, 750, 40, "stage/unionWar/d1.png", S(14, 12, 2, 1), {}, 0, {}, ""},
    {"UI/Image_166", I, 99, 75, "actnew/57.png", {}, {}, 0, {}, ""},
    {"UI/Image_165", I, 91, 62, "actnew/60.png", {}, {}, 0, {}, ""},
    {"UI/Image_164", I, 99, 75, "actnew/51.png", {}, {}, 0, {}, ""},
    {"UI/Image_51_0", I, 750, 170, "actnew/70.png", S(159, 25, 165, 28), {}, 0, {}, ""},
    {"UI/imgRed_0", I, 24, 24, "extra/extra97.png", {}, {}, 0, {}, ""},
    {"UI/bodyBox", P, 450, 600, "", {}, {}, 0, blue, "clip"},
    {"UI/bodyBox/body", P, 450, 752, "", {}, {}, 0, {}, ""},
    {"UI/uidBg", I, 258, 40, "academy/bg/13.png", S(13, 13, 14, 14), {}, 0, {}, ""},
    {"UI/skillIcom", I, 188, 123, "academy/bg/8.png", {}, {}, 0, {}, ""},
    {"UI/skillIcom/typeImg", I, 134, 136, "academy/box/1.png", {}, {}, 0, {}, ""},
    {"UI/skillIcom/text1", T, 34, 150, "通鉴哈", {}, {}, 34, {}, "box"},
    {"UI/Image_7", I, 500, 78, "material/material70.png", S(180, 25, 187, 28), {}, 0, {}, ""},
    {"UI/Image_sliderBg", I, 445, 26, "progress/pg7_bg.png", S(13, 13, 132, 7), {}, 0, {}, ""},
    {"UI/Image_sliderBg/Slider",
     L,
     438,
     22,
     "progress/pg2_bar.png",
     {},
     A(0.5033, 0.5631),
     0,
     {},
     ""},
};

// Tells whether flags contains word as a whole word, not as part of another: "touch" would not be
// found in "notouch". Empty flags never enter the loop and give false.
bool has(const char* flags, std::string_view word) {
  std::string_view f = flags;
  for (std::size_t i = 0; i < f.size();) {
    auto j = f.find(' ', i);
    // For the last word j is npos, and j - i is then a huge length, which substr cuts down to the
    // end of the string. In "clip notouch" the first pass compares the characters from 0 to 4, and
    // the second compares everything from 5 on.
    if (f.substr(i, j - i) == word) return true;
    // Without this break, npos + 1 would wrap round to 0 and the search would start again from the
    // first word without end.
    if (j == std::string_view::npos) break;
    i = j + 1;
  }
  return false;
}

// Puts back the folder that the tables leave out. Paths under "Default/" are kept as they stand,
// because they do not lie in that folder. An empty string would come back as the bare folder, so
// where an image may be unset the caller tests for "" first.
std::string image_path(const char* res) {
  return std::string_view(res).starts_with("Default/") ? res : std::string("assetsRes/res/") + res;
}

TEST(Library, EveryNodeAsItsTemplateDescribesIt) {
  std::set<const scene::Node*> seen;
  for (const Row& row : kRows) {
    // Adds the row's path to any failure message inside the loop. Without it, a failed comparison
    // would not tell which of the 221 rows it came from.
    SCOPED_TRACE(row.path);
    auto np = library().find_path(row.path);
    // Stops the test at a path that leads nowhere, because the next line dereferences the pointer.
    ASSERT_NE(np, nullptr);
    const scene::Node& n = *np;
    // insert reports false if the node is already in the set, so two rows that reach the same node
    // fail here. This is what makes the final count a proof that every node was covered, and not
    // just that there were enough rows.
    EXPECT_TRUE(seen.insert(&n).second);
    // Must stop the test when it fails: the switch below uses static_cast on the strength of
    // row.kind, and a cast to the wrong class would be undefined behaviour.
    ASSERT_EQ(n.kind(), row.kind);
    EXPECT_EQ(n.size(), (scene::Size{row.w, row.h}));
    const bool centred = row.kind != Kind::panel;
    // Panels fall back to the zero vector, all other kinds to their centre.
    EXPECT_EQ(n.anchor(), row.anchor.value_or(centred ? scene::Vec2{0.5, 0.5} : scene::Vec2{}));
    EXPECT_EQ(!n.visible(), has(row.flags, "hidden"));
    EXPECT_EQ(n.flip_x(), has(row.flags, "flip"));
    if (auto w = dynamic_cast<const scene::Widget*>(&n)) {
      // Panels, buttons, text fields and sliders take touches unless the row says notouch, which
      // two rows do: buttons/btnEnter/title and UI/chatPanel/mesPanel. Image views and texts must
      // have touch off.
      const bool touch = row.kind == P || row.kind == B || row.kind == F || row.kind == L;
      EXPECT_EQ(w->touch_enabled(), touch && !has(row.flags, "notouch"));
    }
    switch (row.kind) {
      case Kind::sprite:
        EXPECT_EQ(static_cast<const scene::Sprite&>(n).image(), image_path(row.res));
        break;
      case Kind::panel: {
        auto& p = static_cast<const scene::Panel&>(n);
        EXPECT_EQ(p.clipping(), has(row.flags, "clip"));
        EXPECT_EQ(p.background_color(), row.color);
        // chatPanel is the one panel with its own opacity, picked out by name because the table
        // has no column for it. The others must have 102 even if they have no fill colour.
        EXPECT_EQ(p.background_opacity(), n.name() == "chatPanel" ? 109 : 102);
        break;
      }
      case Kind::image_view: {
        auto& x = static_cast<const scene::ImageView&>(n);
        EXPECT_EQ(x.image(), image_path(row.res));
        EXPECT_EQ(x.slice(), row.slice);
        EXPECT_EQ(x.color(), row.color.value_or(scene::Color3{}));
        break;
      }
      case Kind::text: {
        auto& x = static_cast<const scene::Text&>(n);
        EXPECT_EQ(x.string(), row.res);
        EXPECT_EQ(x.font_size(), row.font);
        EXPECT_EQ(x.font_file(), "assetsRes/xtzt.ttf");
        EXPECT_EQ(x.text_color(), row.color);
        // A box text has a fixed area that equals the node's size. The other texts must have no
        // area, and the test below keeps an unset one from being dereferenced.
        EXPECT_EQ(x.area().has_value(), has(row.flags, "box"));
        if (x.area()) {
          EXPECT_EQ(*x.area(), n.size());
        }
        break;
      }
      case Kind::button: {
        auto& x = static_cast<const scene::Button&>(n);
        // An unset image and an empty one are treated alike: both sides become "" when the row
        // names no image.
        EXPECT_EQ(x.normal_image().value_or(""), *row.res ? image_path(row.res) : "");
        EXPECT_EQ(x.slice(), row.slice);
        // A row with font 0, such as btnShili, expects 14, while findBtn's explicit 1 is compared
        // as it stands.
        EXPECT_EQ(x.title_font_size(), row.font ? row.font : 14);
        EXPECT_EQ(x.title_color(), row.color.value_or(scene::Color3{65, 65, 70}));
        break;
      }
      case Kind::text_field: {
        auto& x = static_cast<const scene::TextField&>(n);
        EXPECT_EQ(x.string(), row.res);
        EXPECT_EQ(x.font_size(), row.font);
        EXPECT_EQ(x.text_color(), row.color);
        break;
      }
      case Kind::slider:
        EXPECT_EQ(static_cast<const scene::Slider&>(n).bar_image(), image_path(row.res));
        break;
      default:
        break;
    }
  }
  EXPECT_EQ(seen.size(), 221u);  // every node but the root and the four groups
}

// The four groups have no rows in kRows, so their facts are checked here, along with their
// distances from the root's edges.
TEST(Library, GroupPanels) {
  struct Case {
    const char* name;
    // The position is that of the anchor point, so the edges follow from it and the size of 500.
    // For buttons, anchored at its right edge, left is -87.4834 - 500 = -587.4834.
    scene::Vec2 anchor, position;
    // Distances from the parent's edges. The values fit a root of zero width and height: for
    // buttons the right edge lies at -87.4834, so right is 0 - (-87.4834) = 87.4834, and top is 0
    // - (43.7661 + 500) = -543.7661.
    double left, right, top, bottom;
  } cases[] = {
      {"buttons", {1, 0}, {-87.4834, 43.7661}, -587.4834, 87.4834, -543.7661, 43.7661},
      {"items", {0, 1}, {113.1821, -38.5249}, 113.1821, -613.1821, 38.5249, -538.5249},
      {"panels", {0, 0}, {113.1821, 43.7661}, 113.1821, -613.1821, -543.7661, 43.7661},
      {"UI", {1, 1}, {-87.4834, -38.5249}, -587.4834, 87.4834, 38.5249, -538.5249},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Lookup by bare name is enough here, since no other node shares a name with a group.
    auto& g = library().get_as<scene::Panel>(c.name);
    EXPECT_EQ(g.size(), (scene::Size{500, 500}));
    EXPECT_EQ(g.anchor(), c.anchor);
    EXPECT_EQ(g.position(), c.position);
    EXPECT_EQ(g.background_color(), blue);
    EXPECT_EQ(g.background_opacity(), 102);
    EXPECT_TRUE(g.touch_enabled());
    EXPECT_FALSE(g.clipping());
    const auto& l = *g.layout();
    EXPECT_EQ(l.left, c.left);
    EXPECT_EQ(l.right, c.right);
    EXPECT_EQ(l.top, c.top);
    EXPECT_EQ(l.bottom, c.bottom);
    // Neither percentage may be set for a group. The templates inside it do have them, because
    // they are measured against the group's 500 by 500.
    EXPECT_FALSE(l.percent_position || l.percent_size);
    // Templates stand in their 500 by 500 group.
    const auto& first = *g.children().front();
    // For buttons, the first template is btnShili at 153 by 140, which gives 0.306 and 0.28.
    // Percentages elsewhere are rounded to four decimals, but a whole number divided by 500 has at
    // most three, so the plain quotient can be compared.
    EXPECT_EQ(first.layout()->percent_size,
              (scene::Size{first.size().width / 500, first.size().height / 500}));
  }
}

TEST(Library, ButtonsStatesTitlesAndCallbacks) {
  struct Case {
    const char* path;
    // In each of these columns "" means that the button must not have the thing: no image for that
    // state, no title or no callback name.
    const char *pressed, *disabled, *title, *callback;
  } cases[] = {
      {"buttons/btnShili", "crossyamen/18.png", "crossyamen/18.png", "", ""},
      {"buttons/btnMobai", "", "", "膜   拜", ""},
      {"buttons/btnShili_0", "rank/13.png", "rank/13.png", "", ""},
      {"buttons/btnSend", "", "", "发  送", ""},
      {"buttons/btnBg/btn", "crossyamen/26_2.png", "Default/Button_Disable.png", "", "prerank"},
      {"buttons/btnEnter", "crossyamen/31.png", "", "", ""},
      {"buttons/btnEnter/title", "crossyamen/31-1.png", "", "", ""},
      {"buttons/btnHelp", "", "", "", ""},
      {"buttons/btnEnter[1]", "", "", "进入活动", ""},
      {"buttons/Button_6", "", "", "", ""},
      {"buttons/tab", "activity/doubleeleven/10.png", "Default/Button_Disable.png", "", ""},
      {"buttons/btnCancel", "", "", "", ""},
      {"buttons/btnAdd", "", "", "", ""},
      {"buttons/findBtn", "", "", "", ""},
      {"buttons/btnGive", "btn/btn40d.png", "btn/btn40c.png", "", ""},
      {"buttons/btn", "btn/btn31d.png", "btn/btn31c.png", "", ""},
      {"buttons/btnGet", "btn/btn47d.png", "btn/btn47c.png", "", ""},
      {"items/box_4/btnEnter", "academy/button/3.png", "academy/button/3.png", "进入活动", ""},
      {"items/box_5/btnGet", "academy/button/4.png", "academy/button/4.png", "领  取", ""},
      {"panels/bg_0/btnClose", "", "", "", "close"},
      {"panels/Panel_2/btnClose", "academy/button/6.png", "", "", "close"},
      {"panels/Panel_3/bg/btnClose", "btn/btn13d.png", "", "", "close"},
      {"panels/bg[2]/btnClose", "btn/btn13d.png", "", "", "close"},
      {"UI/top/btnClose", "", "", "", "close"},
      {"UI/top[1]/btnClose", "academy/button/7.png", "", "", "close"},
      {"UI/blackBtn", "", "Default/Button_Disable.png", "黑名单详情 ", "blackEvent"},
  };
  std::set<const scene::Node*> seen;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto& b = library().get_path(c.path);
    // A cast to a reference throws if the node is not a button, so a wrong path fails the test at
    // this point and does not go on with a null pointer.
    auto& x = dynamic_cast<const scene::Button&>(b);
    seen.insert(&b);
    EXPECT_EQ(x.pressed_image().value_or(""), *c.pressed ? image_path(c.pressed) : "");
    EXPECT_EQ(x.disabled_image().value_or(""), *c.disabled ? image_path(c.disabled) : "");
    EXPECT_EQ(x.title(), c.title);
    // The title font is expected only where there is a title. A button without one must have an
    // empty font file.
    EXPECT_EQ(x.title_font_file(), *c.title ? "assetsRes/xtzt.ttf" : "");
    EXPECT_EQ(x.callback_name(), c.callback);
  }
  // Figures counts 26 buttons in the whole tree, so 26 different nodes here mean that none was
  // left out of the table.
  EXPECT_EQ(seen.size(), 26u);
}

TEST(Library, OddProperties) {
  // Scales, rotation-skew, outlines, alignment, the text field, the slider, percent positions.
  struct Scale {
    const char* path;
    scene::Vec2 scale;
  } scales[] = {{"items/box_0/nameText", {1, 0.9282}},
                {"items/box_2/vipImg", {0.8, 0.8}},
                {"items/box_2/chImg", {0.8, 0.8}},
                {"items/box_2/gmImg", {0.5719, 0.5719}},
                {"items/box_3/mesText", {1, 0.9666}},
                {"items/box_3/vipImg", {0.8, 0.8}},
                {"UI/middle", {1, 0.8}}};
  // scaled collects the nodes from the table above, so that the walk can demand a scale of 1 from
  // all the others. skewed is filled by the walk itself and then compared with the one node
  // expected.
  std::set<const scene::Node*> scaled, skewed;
  for (const auto& s : scales) {
    auto& n = library().get_path(s.path);
    EXPECT_EQ(n.scale(), s.scale) << s.path;
    scaled.insert(&n);
  }
  walk(*library().root(), [&](const scene::Node& n) {
    if (!scaled.count(&n)) {
      EXPECT_EQ(n.scale(), (scene::Vec2{1, 1})) << n.name();
    }
    // Gathers every node with a skew other than zero. Comparing the whole set afterwards shows
    // both that Image_155 has one and that nothing else does.
    if (n.rotation_skew() != scene::Vec2{}) skewed.insert(&n);
  });
  EXPECT_EQ(skewed, (std::set<const scene::Node*>{&library().get("Image_155")}));
  EXPECT_EQ(library().get("Image_155").rotation_skew(), (scene::Vec2{-0.056, -0.0664}));

  struct Outline {
    const char* path;
    // The scene:: is needed: inside this function, plain Outline means the local struct.
    scene::Outline outline;
  } outlines[] = {{"buttons/btnGive/name", {{0, 0, 0}, 1}},
                  {"buttons/btn/name", {{0, 0, 0}, 1}},
                  {"buttons/btnGet/lab_rwd", {{110, 29, 0}, 2}},
                  {"items/box_2/areaBg/area", {{109, 160, 200}, 1}},
                  {"items/box_3/areaBg/area", {{109, 160, 200}, 1}}};
  int with_outline = 0;
  walk(*library().root(), [&](const scene::Node& n) {
    // The cast comes first and the pointer is tested before it is used, so nodes that are not
    // texts are passed over and only texts with an outline are counted.
    if (auto t = dynamic_cast<const scene::Text*>(&n); t && t->outline()) ++with_outline;
  });
  // Equal to the number of rows in the table. As the loop below finds an outline on each of those
  // five, no other text can have one.
  EXPECT_EQ(with_outline, 5);
  for (const auto& o : outlines) {
    EXPECT_EQ(library().get_path(o.path).kind(), Kind::text);
    EXPECT_EQ(dynamic_cast<const scene::Text&>(library().get_path(o.path)).outline(), o.outline)
        << o.path;
  }

  // The 300 by 80 box text is aligned to the start of the line and centred only vertically, unlike
  // text1, which is centred both ways.
  auto& cj = library().get_as<scene::Text>("cjText");
  EXPECT_EQ(cj.h_align(), scene::Align::start);
  EXPECT_EQ(cj.v_align(), scene::Align::center);
  auto& t1 = library().get_as<scene::Text>("text1");
  EXPECT_EQ(t1.h_align(), scene::Align::center);
  EXPECT_EQ(t1.v_align(), scene::Align::center);

  auto& mes = library().get_as<scene::TextField>("mes");
  EXPECT_EQ(mes.placeholder(), "点击这里输入信息");
  // The same limit that the cntText beside the field shows as "0/40".
  EXPECT_EQ(mes.max_length(), 40u);
  EXPECT_TRUE(mes.break_without_spaces());
  EXPECT_EQ(mes.font_file(), "assetsRes/xtzt.ttf");
  {
    // The field takes no more than 40 characters.
    auto fresh = layout::create("stu/chat/library");
    // Typing changes the field, so this runs on a tree of its own. In the shared one, the string
    // would stay behind for every test that runs later, and EveryNodeAsItsTemplateDescribesIt
    // expects it to be empty.
    auto& field = fresh.get_as<scene::TextField>("mes");
    std::string typed;
    for (int i = 0; i < 45; ++i) typed += "字";
    field.set_string(typed);
    // The limit counts characters, not bytes. The character typed takes 3 bytes in UTF-8, so 45 of
    // them make 135 bytes, and the 40 that are kept make 120.
    EXPECT_EQ(field.string(), typed.substr(0, 120));
  }

  auto& slider = library().get_as<scene::Slider>("Slider");
  EXPECT_EQ(slider.thumb_image(), "assetsRes/res/extra/extra131.png");
  EXPECT_EQ(slider.thumb_pressed_image(), "assetsRes/res/extra/extra131.png");
  EXPECT_EQ(slider.percent(), 100);

  // Sprites: ".png" blend factors.
  for (const char* p : {"items/box_4/left", "UI/middle", "UI/middle/sp1"}) {
    // The three paths are all the sprites in the tree, as counted in Figures. The cast to a
    // reference throws if one of them becomes another kind.
    EXPECT_EQ(dynamic_cast<const scene::Sprite&>(library().get_path(p)).blend(),
              (scene::BlendFunc{1, 771}));
  }
}

TEST(Library, ComputedLayoutValues) {
  struct Case {
    const char* path;
    // With the percent position switched on, the position follows from it: for slText, 0.03 of 706
    // is 21.18 and 0.91 of 236 is 214.76. In the cases with it off, the percentage agrees with the
    // position instead.
    scene::Vec2 position;
    // Distances from the parent's edges, worked out from position, anchor and size. For btnShili's
    // title, 102 by 38 and centred at 78, 57 in a 153 by 140 button: left 78 - 51 = 27, right 153
    // - 27 - 102 = 24, bottom 57 - 19 = 38, top 140 - 38 - 38 = 64. They turn negative when a node
    // reaches past its parent, as bodyBox's body does.
    double left, right, top, bottom;
    // Position divided by the parent's size, rounded to four decimals: 78 / 153 gives 0.5098 and
    // 57 / 140 gives 0.4071. Nothing limits it to the range from 0 to 1; for body, -154 / 600
    // gives -0.2567.
    std::optional<scene::Vec2> percent_position;
    // Whether the percent position is in force. The percentage is recorded either way, so its
    // presence alone does not tell.
    bool switched;
  } cases[] = {
      // Placed by its percent position, 3 and 91 percent of the 706 by 236 card.
      {"items/kuang/slText",
       {21.18, 214.76},
       21.18,
       548.82,
       8.24,
       201.76,
       scene::Vec2{0.03, 0.91},
       true},
      // 2, 5, 2.6 and 1.4 in from the track's edges.
      {"UI/Image_sliderBg/Slider",
       {222.5, 14.9994},
       2.0546,
       4.9454,
       1.3888,
       2.6112,
       scene::Vec2{0.5, 0.5769},
       true},
      {"buttons/findBtn/btnName",
       {62, 27},
       34.0743,
       32.9257,
       6.0398,
       7.9602,
       scene::Vec2{0.5167, 0.675},
       false},
      {"buttons/btnShili/title", {78, 57}, 27, 24, 64, 38, scene::Vec2{0.5098, 0.4071}, false},
      {"UI/bodyBox/body", {-1, -154}, -1, 1, 2, -154, scene::Vec2{-0.0022, -0.2567}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto& n = library().get_path(c.path);
    EXPECT_EQ(n.position(), c.position);
    const auto& l = *n.layout();
    // The sides are optional and compared exactly with the table, with no tolerance, so the values
    // there must carry every decimal the calculation yields. An unset side fails as well.
    EXPECT_EQ(l.left, c.left);
    EXPECT_EQ(l.right, c.right);
    EXPECT_EQ(l.top, c.top);
    EXPECT_EQ(l.bottom, c.bottom);
    EXPECT_EQ(l.percent_position, c.percent_position);
    EXPECT_EQ(l.percent_position_enabled, c.switched);
  }
  int switched = 0;
  walk(*library().root(), [&](const scene::Node& n) {
    // Adds 1 for each node that has the switch on. The layout is tested first because a node
    // without one has no switch to read.
    switched += n.layout() && n.layout()->percent_position_enabled;
  });
  // The two are slText and Slider from the table, so no other node in the tree is placed by
  // percentage.
  EXPECT_EQ(switched, 2);
  // The slider measures 438 by 22 in a track of 445 by 26. 438 / 445 rounds to 0.9843 and 22 / 26
  // to 0.8462.
  EXPECT_EQ(library().get("Slider").layout()->percent_size, (scene::Size{0.9843, 0.8462}));
}

}  // namespace
