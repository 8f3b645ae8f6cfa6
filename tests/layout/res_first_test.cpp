// The main resource sheet, groups beijing to package: its frame, its group trees, its sprite runs,
// the names it makes twice and its tags.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "courtkit/layout.h"
#include "fixture.h"

namespace layout = courtkit::layout;
namespace scene = courtkit::scene;

namespace {

// Checks the first eleven child groups of the sheet stu/res/res against recorded names, counts,
// images, sizes, margins and tags. The tests read one shared Result, which the first call to res()
// builds. Nodes are reached in two ways that are not interchangeable: by place, through group and
// get_path, or by name, through get and find. Five names occur twice here and a lookup by name
// yields the node built later, so the earlier ones have to be reached by place. walk and nodes
// flatten the tree in building order, while sprite, stem and stems turn nodes into values that
// compare with the tables.
const layout::Result& res() {
  // The static local is built once and lives until the program ends, so the raw pointers and
  // references that the helpers hand out stay valid across tests.
  static const layout::Result r = layout::create("stu/res/res");
  return r;
}

// Depth first, parent before children, children in stored order. The start node is visited too, so
// a count taken with walk includes the group itself: ep with its four sprites makes five calls.
void walk(const scene::Node& n, const std::function<void(const scene::Node&)>& f) {
  f(n);
  for (const auto& c : n.children()) walk(*c, f);
}

// The eleven groups of these files, as the root's first children.
const char* const kGroups[] = {"beijing", "ep",         "btn",   "child",      "dwelling", "plat",
                               "figure",  "government", "extra", "extraHuman", "package"};
// Taken from the array, so the loops over the groups follow when a name is added; the tag list in
// the first test has to grow with it.
constexpr std::size_t kGroupCount = std::size(kGroups);

// By place on purpose: group(5) is the outer plat and group(8) the root's extra, while get("plat")
// and get("extra") return other nodes. The call to at throws if the root has fewer children than i
// + 1.
const scene::Node& group(std::size_t i) { return *res().root()->children().at(i); }

// Every node of the eleven groups, in building order.
std::vector<const scene::Node*> nodes() {
  std::vector<const scene::Node*> out;
  // Stops after the eleven groups; the root itself and its later children are left out, so tests
  // about the whole sheet walk from the root instead.
  for (std::size_t i = 0; i < kGroupCount; ++i) {
    walk(group(i), [&](const scene::Node& n) { out.push_back(&n); });
  }
  return out;
}

// Null for a node that is not a sprite, which lets callers use the result both as a filter and as
// the typed pointer.
const scene::Sprite* sprite(const scene::Node& n) { return dynamic_cast<const scene::Sprite*>(&n); }

using fixture::child_names;

// "Sprite_<a>" .. "Sprite_<b>", followed by `tail`.
std::vector<std::string> run(int a, int b, const std::vector<std::string>& tail = {}) {
  // Both ends are included: run(3, 6) gives Sprite_3, Sprite_4, Sprite_5 and Sprite_6. With a
  // greater than b only the tail remains.
  std::vector<std::string> v;
  for (int k = a; k <= b; ++k) v.push_back("Sprite_" + std::to_string(k));
  v.insert(v.end(), tail.begin(), tail.end());
  return v;
}

// The stem of an image path: what stands between the last '/' and the last '.'.
std::string stem(const std::string& path) {
  // Without a slash, rfind returns npos and slash + 1 wraps to 0, so the stem starts at the first
  // character. "assetsRes/res/ep/2.png" gives "2", and "Default/Sprite.png" gives "Sprite".
  auto slash = path.rfind('/');
  return path.substr(slash + 1, path.rfind('.') - slash - 1);
}

// Direct children only, and groups among them are skipped. That is why plat/plat, with eleven
// sprites and six groups, yields eleven stems and not seventeen.
std::vector<std::string> stems(const scene::Node& n) {
  std::vector<std::string> out;
  for (const auto& c : n.children()) {
    if (auto s = sprite(*c)) out.push_back(stem(s->image()));
  }
  return out;
}

}  // namespace

// ---- the frame ----

TEST(ResFirst, RootHoldsTheElevenGroupsFirstInOrder) {
  const auto& root = *res().root();
  // The root is also entered under its own name, and both ways must lead to the same node, not
  // merely to an equal one.
  EXPECT_EQ(res().root(), res().find("Node"));
  EXPECT_EQ(root.name(), "Node");
  EXPECT_FALSE(root.tag());
  EXPECT_FALSE(root.layout());
  EXPECT_EQ(root.parent(), nullptr);
  // At least, not exactly, because the sheet's root holds further groups after these. The
  // assertion also ends the test before group(i) could throw.
  ASSERT_GE(root.children().size(), kGroupCount);
  // In step with kGroups by index. Tags do not rise with the place: extra, extraHuman and package
  // start at 296, 297 and 335, below the 917 of the first group.
  const int tags[] = {917, 925, 930, 934, 1047, 1059, 1141, 1153, 296, 297, 335};
  for (std::size_t i = 0; i < kGroupCount; ++i) {
    EXPECT_EQ(group(i).name(), kGroups[i]) << i;
    EXPECT_EQ(group(i).kind(), scene::Kind::node) << i;
    EXPECT_EQ(group(i).tag(), tags[i]) << kGroups[i];
  }
  // Goes over all children of the root, the later groups included, so no sprite may hang directly
  // below the root.
  for (const auto& c : root.children()) EXPECT_EQ(c->kind(), scene::Kind::node) << c->name();
}

// Group nodes (the group itself included) and sprites of each root group's subtree.
TEST(ResFirst, GroupAndSpriteCounts) {
  // The path counts from the root and groups includes the node at that path. For child that is 12:
  // child itself, its seven children, and a boy and a girl in each of chengnian and weichengnian.
  struct Case {
    const char* path;
    int groups, sprites;
  } cases[] = {
      {"beijing", 2, 6},
      {"ep", 1, 4},
      {"btn", 1, 3},
      {"child", 12, 46},
      {"dwelling", 2, 5},
      {"plat", 8, 74},
      {"figure", 2, 10},
      {"government", 4, 54},
      {"extra", 1, 11},
      {"extraHuman", 7, 20},
      {"package", 6, 133},
      {"package/itemicon", 1, 110},
      {"package/tribunalskill", 1, 9},
  };
  for (const auto& c : cases) {
    int groups = 0, sprites = 0;
    walk(res().get_path(c.path), [&](const scene::Node& n) {
      (n.kind() == scene::Kind::sprite ? sprites : groups)++;
      // The counter above takes whatever is not a sprite as a group, so this check is what keeps a
      // third kind of node from being counted silently as one.
      EXPECT_TRUE(n.kind() == scene::Kind::sprite || n.kind() == scene::Kind::node) << n.name();
    });
    EXPECT_EQ(groups, c.groups) << c.path;
    EXPECT_EQ(sprites, c.sprites) << c.path;
  }
  // The sums of the first eleven rows. The two rows below package are not added, since their nodes
  // are already counted in package's 6 and 133.
  EXPECT_EQ(nodes().size(), 46u + 366u);
  // figure and government are 70 entries; extra and extraHuman 39; package up to itembg 17.
  int fg = 0, ee = 0;
  // figure gives 2 + 10 and government 4 + 54, together 70. The next pair, extra and extraHuman,
  // gives 1 + 11 and 7 + 20, together 39.
  for (std::size_t i : {6u, 7u}) walk(group(i), [&](const scene::Node&) { ++fg; });
  for (std::size_t i : {8u, 9u}) walk(group(i), [&](const scene::Node&) { ++ee; });
  EXPECT_EQ(fg, 70);
  EXPECT_EQ(ee, 39);
}

// ---- group trees ----

TEST(ResFirst, ChildrenOfTheGroupsInOrder) {
  using V = std::vector<std::string>;
  // Names are compared as whole ordered lists, so a missing, added or moved child fails. The order
  // is that of building, not of the numbers: extraHuman/main goes from Sprite_13 straight to
  // Sprite_115.
  struct Case {
    const char* path;
    V children;
  } cases[] = {
      {"beijing", {"beijing162_1", "beijing216_2", "shiye"}},
      {"beijing/shiye", run(3, 6)},
      {"ep", run(7, 10)},
      {"btn", {"btn38_11", "btn61c_12", "btn61d_13"}},
      {"child",
       {"chengnian", "baby", "childshadow", "rongyuName", "rongyuTitle", "weichengnian", "talent"}},
      {"child/chengnian", {"boy", "girl"}},
      {"child/chengnian/boy", run(14, 20)},
      {"child/chengnian/girl", run(21, 27)},
      {"child/weichengnian", {"boy", "girl"}},
      {"child/weichengnian/boy", run(45, 49)},
      {"child/weichengnian/girl", run(50, 54)},
      {"dwelling", {"npcName"}},
      {"dwelling/npcName", run(110, 114)},
      {"plat", {"plat"}},
      {"plat/plat", run(119, 129,
                        {"naccompellation1", "npcwhole", "npcpart", "npccompellation", "dramawhole",
                         "strongholdplat"})},
      {"plat/plat/npcwhole", run(140, 156)},
      {"plat/plat/dramawhole", run(183, 186)},
      {"figure", {"figure23"}},
      {"figure/figure23", run(193, 202)},
      {"government", {"compellation", "compellation1", "risejob"}},
      {"extraHuman", {"criminal", "incoming", "main", "shadow", "union"}},
      {"extraHuman/incoming", {"incoming"}},
      {"extraHuman/incoming/incoming",
       {"monster1_258", "monster2_259", "monster3_260", "monster4_261", "monster5_262",
        "monster6_263", "monster7_264"}},
      {"extraHuman/main", {"Sprite_12", "Sprite_13", "Sprite_115", "Sprite_116", "Sprite_117"}},
      {"package",
       {"discipleprop", "extra", "itembg", "itemicon", "tribunalskill", "light_mask_265"}},
      {"package/discipleprop", run(266, 267)},
      {"package/extra", run(268, 277)},
      {"package/itembg", {"Sprite_278"}},
      {"package/tribunalskill", run(378, 386)},
  };
  // Looked up by path because boy, girl, plat, incoming and extra each stand for two nodes; by
  // name, the rows for the earlier ones would test the later ones.
  for (const auto& c : cases) EXPECT_EQ(child_names(res().get_path(c.path)), c.children) << c.path;
}

// The order of these children joins several pieces: names 279 to 377 with Sprite_587 set between
// 374 and 375, then Sprite_582, then 594 to 602. The test checks single places first, then the set
// of images, then the rule behind each piece.
TEST(ResFirst, ItemIconsInCreationOrder) {
  const auto& icons = res().get("itemicon");
  EXPECT_EQ(icons.tag(), 339);
  EXPECT_EQ(icons.parent(), &res().get("package"));
  const auto& ch = icons.children();
  ASSERT_EQ(ch.size(), 110u);
  const std::pair<std::size_t, const char*> places[] = {
      {0, "Sprite_279"},   {95, "Sprite_374"},  {96, "Sprite_587"},
      {97, "Sprite_375"},  {99, "Sprite_377"},  {100, "Sprite_582"},
      {101, "Sprite_594"}, {105, "Sprite_598"}, {109, "Sprite_602"}};
  // Sprite_587 shifts what follows by one place: up to place 95 the name's number is 279 + i, so
  // 95 is Sprite_374, and from 97 it is 278 + i, so 99 is Sprite_377.
  for (const auto& [i, name] : places) EXPECT_EQ(ch[i]->name(), name) << i;
  for (const auto& c : ch) EXPECT_EQ(c->kind(), scene::Kind::sprite) << c->name();

  // The stems are exactly the listed numbers, each once.
  std::set<int> want;
  const std::pair<int, int> ranges[] = {{1, 5},     {11, 14},   {21, 24},   {31, 34},   {41, 44},
                                        {51, 54},   {61, 67},   {71, 73},   {76, 81},   {91, 94},
                                        {101, 103}, {111, 116}, {121, 133}, {138, 138}, {141, 146},
                                        {160, 177}, {190, 196}, {210, 211}, {850, 858}};
  for (const auto& [a, b] : ranges) {
    for (int k = a; k <= b; ++k) want.insert(k);
  }
  // Guards the table itself. Two overlapping ranges would merge in the set and make it smaller
  // than the 110 children.
  ASSERT_EQ(want.size(), 110u);
  // A multiset keeps repeats. Compared as a set alone, an image shown twice would go unnoticed;
  // the size check below catches it.
  std::multiset<int> got;
  for (const auto& s : stems(icons)) got.insert(std::stoi(s));
  EXPECT_EQ(std::set<int>(got.begin(), got.end()), want);
  EXPECT_EQ(got.size(), 110u);
  EXPECT_EQ(got.count(134), 0u);

  // Sprite_279 .. Sprite_377: one sequence of names and tags 355 .. 453 in text order of their
  // stems, with Sprite_587 made inside it.
  std::vector<std::string> seq;
  // k is the number expected next and moves on only for a sprite that belongs to the sequence.
  int k = 279;
  for (const auto& c : ch) {
    // Skipped without advancing k, so Sprite_375 is still expected right after Sprite_374.
    if (c->name() == "Sprite_587") continue;
    // Ends the sequence after Sprite_377, before Sprite_582 and the 594 to 602 run, which follow
    // other tag rules.
    if (k > 377) break;
    EXPECT_EQ(c->name(), "Sprite_" + std::to_string(k)) << k;
    // For Sprite_375 this gives 355 + 96 = 451.
    EXPECT_EQ(c->tag(), 355 + (k - 279)) << c->name();
    seq.push_back(stem(sprite(*c)->image()));
    ++k;
  }
  ASSERT_EQ(seq.size(), 99u);
  // The stems are compared as strings, so "101" comes before "11" and "94" is last although larger
  // numbers such as 210 are present.
  EXPECT_TRUE(std::is_sorted(seq.begin(), seq.end())) << "text order";
  EXPECT_EQ(seq.front(), "1");
  EXPECT_EQ(seq.back(), "94");
  // Sprite_594 .. Sprite_602: stems 850 .. 858, each tag one more than its stem.
  for (std::size_t i = 101; i < 110; ++i) {
    // At place 105 the stem is 854 and the tag 855.
    auto s = std::stoi(stem(sprite(*ch[i])->image()));
    EXPECT_EQ(s, 850 + int(i - 101));
    EXPECT_EQ(ch[i]->tag(), s + 1) << ch[i]->name();
  }
}

// ---- sprite runs ----

TEST(ResFirst, TextOrderedRuns) {
  // The numbers 1 to n as strings in text order: numbers(11) is 1, 10, 11, 2, 3 and so on to 9.
  auto numbers = [](int n) {
    std::vector<std::string> v;
    for (int k = 1; k <= n; ++k) v.push_back(std::to_string(k));
    std::sort(v.begin(), v.end());
    return v;
  };
  // The entry "Sprite" is the stem of Default/Sprite.png and marks the place of a placeholder in
  // its run, as between 15 and 17 in npcwhole.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"plat/plat", numbers(11)},
      {"plat/plat/naccompellation1", numbers(10)},
      {"plat/plat/npcpart", numbers(17)},
      {"figure/figure23", numbers(10)},
      {"government/compellation", numbers(18)},
      {"government/compellation1", numbers(18)},
      {"government/risejob", numbers(18)},
      {"package/extra", {"1", "12", "13", "14", "2", "3", "4", "5", "8", "9"}},
      {"plat/plat/npcwhole",
       {"1", "10", "11", "12", "13", "14", "15", "Sprite", "17", "2", "3", "4", "5", "6", "7", "8",
        "9"}},
      {"plat/plat/npccompellation", numbers(9)},
      {"plat/plat/dramawhole", {"1", "2", "3", "Sprite"}},
      {"plat/plat/strongholdplat", numbers(6)},
      {"dwelling/npcName", {"1", "Sprite", "4", "5", "6"}},
      {"child/chengnian/boy", numbers(7)},
      {"child/weichengnian/girl", numbers(5)},
      {"package/tribunalskill", {"1_1", "1_2", "1_3", "2_1", "2_2", "2_3", "3_1", "3_2", "3_3"}},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(stems(res().get_path(path)), want) << path;
}

// Telling sprites: where a run turns, changes size or leaves its pattern.
TEST(ResFirst, SpritesAtTheTurnsOfTheirRuns) {
  // The image column is written out in full because it does not follow from the node's path:
  // plat/plat/npcwhole takes its files from plat/npcwhole, and figure/figure23 from figure/23.
  struct Case {
    const char* name;
    const char* image;
    int tag;
    double w, h;
  } cases[] = {
      {"beijing162_1", "assetsRes/res/beijing/beijing162.png", 918, 104, 114},
      {"Sprite_6", "assetsRes/res/beijing/shiye/4.png", 924, 481, 311},
      {"Sprite_8", "assetsRes/res/ep/2.png", 927, 78, 78},
      {"Sprite_9", "assetsRes/res/ep/3.png", 928, 79, 79},
      {"Sprite_17", "assetsRes/res/child/chengnian/boy/4.png", 947, 530, 530},
      {"Sprite_18", "assetsRes/res/child/chengnian/boy/5.png", 948, 500, 500},
      {"Sprite_21", "assetsRes/res/child/chengnian/girl/1.png", 951, 530, 530},
      {"Sprite_22", "assetsRes/res/child/chengnian/girl/2.png", 952, 500, 500},
      {"Sprite_33", "assetsRes/res/child/rongyuName/3.png", 963, 169, 91},
      {"Sprite_112", "assetsRes/res/dwelling/npcName/4.png", 1052, 38, 74},
      {"Sprite_120", "assetsRes/res/plat/plat/10.jpg", 1068, 743, 755},
      {"Sprite_122", "assetsRes/res/plat/plat/2.jpg", 1070, 743, 755},
      {"Sprite_142", "assetsRes/res/plat/npcwhole/11.png", 1090, 460, 494},
      {"Sprite_146", "assetsRes/res/plat/npcwhole/15.png", 1094, 460, 494},
      {"Sprite_148", "assetsRes/res/plat/npcwhole/17.png", 1096, 460, 494},
      {"Sprite_177", "assetsRes/res/plat/npccompellation/4.png", 1125, 371, 65},
      {"Sprite_178", "assetsRes/res/plat/npccompellation/5.png", 1126, 411, 64},
      {"Sprite_194", "assetsRes/res/figure/23/10.png", 1144, 48, 39},
      {"Sprite_195", "assetsRes/res/figure/23/2.png", 1145, 48, 39},
      {"Sprite_212", "assetsRes/res/government/compellation/18.png", 1166, 96, 30},
      {"Sprite_213", "assetsRes/res/government/compellation/2.png", 1167, 96, 30},
      {"Sprite_230", "assetsRes/res/government/compellation1/18.png", 1184, 54, 132},
      {"Sprite_231", "assetsRes/res/government/compellation1/2.png", 1185, 54, 132},
      {"Sprite_248", "assetsRes/res/government/risejob/18.png", 1202, 314, 51},
      {"Sprite_249", "assetsRes/res/government/risejob/2.png", 1203, 314, 51},
      {"Sprite_251", "assetsRes/res/government/risejob/4.png", 1205, 314, 51},
      {"extra116_11", "assetsRes/res/extra/extra116.png", 308, 32, 30},
      {"human1c_119", "assetsRes/res/extraHuman/criminal/human1c.png", 320, 750, 1334},
      {"monster3_260", "assetsRes/res/extraHuman/incoming/incoming/monster3.png", 329, 512, 512},
      {"monster7_264", "assetsRes/res/extraHuman/incoming/incoming/monster7.png", 333, 512, 512},
      {"Sprite_115", "assetsRes/res/extraHuman/main/3.png", 316, 96, 255},
      {"human1_118", "assetsRes/res/extraHuman/union/human1.png", 319, 400, 489},
      {"Sprite_271", "assetsRes/res/package/extra/14.png", 347, 115, 115},
      {"Sprite_272", "assetsRes/res/package/extra/2.png", 348, 115, 115},
      {"Sprite_587", "assetsRes/res/package/itemicon/138.png", 3712, 115, 115},
      {"Sprite_375", "assetsRes/res/package/itemicon/92.png", 451, 115, 115},
      {"Sprite_582", "assetsRes/res/package/itemicon/133.png", 1090, 115, 115},
      {"Sprite_598", "assetsRes/res/package/itemicon/854.png", 855, 115, 115},
      {"Sprite_602", "assetsRes/res/package/itemicon/858.png", 859, 115, 115},
      {"Sprite_386", "assetsRes/res/package/tribunalskill/3_3.png", 462, 115, 115},
      {"light_mask_265", "assetsRes/res/package/light_mask.png", 341, 101, 87},
  };
  for (const auto& c : cases) {
    auto s = res().find_as<scene::Sprite>(c.name);
    // An assertion, since the next lines dereference s. The first name that is missing or not a
    // sprite ends the whole test.
    ASSERT_TRUE(s) << c.name;
    EXPECT_EQ(s->image(), c.image) << c.name;
    EXPECT_EQ(s->tag(), c.tag) << c.name;
    EXPECT_EQ(s->size(), (scene::Size{c.w, c.h})) << c.name;
  }
}

// A placeholder sprite shows Default/Sprite.png but otherwise obeys the ordinary rules: its
// margins are minus half its size, here -46 / 2 = -23.
TEST(ResFirst, PlaceholderSprites) {
  std::vector<std::string> names;
  for (auto n : nodes()) {
    auto s = sprite(*n);
    if (s && s->image() == "Default/Sprite.png") {
      names.push_back(s->name());
      EXPECT_EQ(s->size(), (scene::Size{46, 46})) << s->name();
      EXPECT_EQ(s->blend(), (scene::BlendFunc{1, 771})) << s->name();
      EXPECT_EQ(s->layout()->left, -23) << s->name();
      EXPECT_EQ(s->layout()->top, -23) << s->name();
    }
    // Outside the branch above, so it holds for every sprite of the eleven groups: an image comes
    // from one of these two folders.
    if (s) {
      EXPECT_TRUE(s->image().starts_with("Default/") || s->image().starts_with("assetsRes/res/"))
          << s->name();
    }
  }
  // Compared as a list, so the order of building counts too: dwelling before npcwhole, npcwhole
  // before dramawhole.
  EXPECT_EQ(names, (std::vector<std::string>{"Sprite_111", "Sprite_147", "Sprite_186"}));
  // No sprite shows stem 2 or 3 of npcName, nor stem 16 of npcwhole, nor 6, 7, 10, 11 of the
  // package's extra.
  const char* absent[] = {
      "assetsRes/res/dwelling/npcName/2.png", "assetsRes/res/dwelling/npcName/3.png",
      "assetsRes/res/plat/npcwhole/16.png",   "assetsRes/res/plat/dramawhole/4.png",
      "assetsRes/res/package/extra/6.png",    "assetsRes/res/package/extra/11.png"};
  // Walks the whole sheet and not only these groups, so the images may not turn up in a later
  // group either.
  walk(*res().root(), [&](const scene::Node& n) {
    if (auto s = sprite(n)) {
      for (const char* a : absent) EXPECT_NE(s->image(), a) << n.name();
    }
  });
}

// ---- layout values, blend and skew ----

TEST(ResFirst, EveryNodeAtItsParentsOrigin) {
  int jpg = 0, skewed = 0;
  for (auto n : nodes()) {
    EXPECT_EQ(n->position(), (scene::Vec2{0, 0})) << n->name();
    EXPECT_TRUE(n->cascade_color() && n->cascade_opacity()) << n->name();
    // Must come before the dereference on the next line, and ends the test if a node has no layout
    // component.
    ASSERT_TRUE(n->layout()) << n->name();
    const auto& l = *n->layout();
    EXPECT_FALSE(l.percent_position) << n->name();
    EXPECT_FALSE(l.percent_size) << n->name();
    auto s = sprite(*n);
    if (!s) {
      // A group records no size and no margin at all. These are tests for absence; a recorded 0
      // would fail them.
      EXPECT_FALSE(l.size || l.left || l.right || l.top || l.bottom) << n->name();
      continue;
    }
    const auto sz = s->size();
    EXPECT_EQ(l.size, sz) << n->name();
    // Margins are minus half the size on each side. A sprite of 481 by 311 has -240.5 left and
    // right and -155.5 top and bottom.
    EXPECT_EQ(l.left, -sz.width / 2) << n->name();
    EXPECT_EQ(l.right, -sz.width / 2) << n->name();
    EXPECT_EQ(l.top, -sz.height / 2) << n->name();
    EXPECT_EQ(l.bottom, -sz.height / 2) << n->name();
    const bool is_jpg = s->image().ends_with(".jpg");
    jpg += is_jpg;
    // The blend follows from the file's extension alone, so a placeholder, being a png, gets the
    // same pair as the other png sprites.
    const scene::BlendFunc blend = is_jpg ? scene::BlendFunc{770, 771} : scene::BlendFunc{1, 771};
    EXPECT_EQ(s->blend(), blend) << n->name();
    // Only a skew other than zero is looked at. The counter checked at the end then makes sure
    // that Sprite_582 was met, and met once.
    if (s->rotation_skew() != scene::Vec2{0, 0}) {
      ++skewed;
      EXPECT_EQ(s->name(), "Sprite_582");
      EXPECT_EQ(s->rotation_skew(), (scene::Vec2{2.4032, 2.4018}));
    }
  }
  EXPECT_EQ(jpg, 17);  // the inner plat's eleven and strongholdplat's six
  EXPECT_EQ(skewed, 1);
}

// The expected margins are written as numbers here, so a mistake in the halving rule cannot hide
// in both the sheet and the test. Halves are exact in a double, which allows plain equality.
TEST(ResFirst, MarginsOfSpritesOfSeveralSizes) {
  struct Case {
    const char* name;
    double left, right, top, bottom;
  } cases[] = {
      {"beijing162_1", -52, -52, -57, -57},     {"Sprite_3", -240.5, -240.5, -155.5, -155.5},
      {"Sprite_9", -39.5, -39.5, -39.5, -39.5}, {"Sprite_182", -205.5, -205.5, -32, -32},
      {"human1c_119", -375, -375, -667, -667},  {"light_mask_265", -50.5, -50.5, -43.5, -43.5},
  };
  for (const auto& c : cases) {
    const auto& l = *res().get(c.name).layout();
    EXPECT_EQ(l.left, c.left) << c.name;
    EXPECT_EQ(l.right, c.right) << c.name;
    EXPECT_EQ(l.top, c.top) << c.name;
    EXPECT_EQ(l.bottom, c.bottom) << c.name;
  }
  // The three btn sprites lie on one another; the last two have one size.
  EXPECT_EQ(res().get("btn61c_12").layout(), res().get("btn61d_13").layout());
}

// ---- names made twice ----

TEST(ResFirst, RepeatedNamesHoldTheLaterNode) {
  // Each row gives one name and its two nodes, by tag and by path. Checking both ways ties the
  // order of building to the place in the tree.
  struct Case {
    const char* name;
    int earlier, holder;      // tags
    const char* holder_path;  // by place
    const char* earlier_path;
  } cases[] = {
      {"plat", 1059, 1060, "plat/plat", "plat"},
      {"boy", 942, 975, "child/weichengnian/boy", "child/chengnian/boy"},
      {"girl", 943, 976, "child/weichengnian/girl", "child/chengnian/girl"},
      {"incoming", 310, 334, "extraHuman/incoming/incoming", "extraHuman/incoming"},
      {"extra", 296, 337, "package/extra", "extra"},
  };
  for (const auto& c : cases) {
    // The nodes come in building order, so an outer group stands before the inner one of the same
    // name: plat with tag 1059, then plat with tag 1060.
    auto all = res().find_all(c.name);
    ASSERT_EQ(all.size(), 2u) << c.name;
    EXPECT_EQ(all[0]->tag(), c.earlier) << c.name;
    EXPECT_EQ(all[1]->tag(), c.holder) << c.name;
    // A later node of the same name takes over the name's entry. The earlier one can then be
    // reached only by path, through its parent or with find_all.
    EXPECT_EQ(res().find(c.name), all[1]) << c.name;
    EXPECT_EQ(res().find_path(c.holder_path), all[1]) << c.name;
    EXPECT_EQ(res().find_path(c.earlier_path), all[0]) << c.name;
  }
  // The earlier nodes stay in the tree with their children.
  EXPECT_EQ(child_names(*res().find_all("boy")[0]), run(14, 20));
  // Each boy and girl keeps its own sprites; the second pair neither replaces nor extends the
  // first.
  EXPECT_EQ(child_names(*res().find_all("girl")[0]), run(21, 27));
  EXPECT_EQ(child_names(res().get("boy")), run(45, 49));
  EXPECT_EQ(child_names(res().get("girl")), run(50, 54));
  EXPECT_EQ(res().get("chengnian").children().at(0), res().find_all("boy")[0]);
  EXPECT_EQ(res().get("chengnian").children().at(1), res().find_all("girl")[0]);
  // By place, because get("extra") is the group inside package, as the last check on extra shows.
  const auto& root_extra = group(8);
  EXPECT_EQ(root_extra.tag(), 296);
  ASSERT_EQ(root_extra.children().size(), 11u);
  // The number after the underscore is not the place: suffix 11 stands at place 6 and suffix 7 at
  // place 10.
  EXPECT_EQ(root_extra.children()[6]->name(), "extra116_11");
  EXPECT_EQ(root_extra.children()[10]->name(), "extra91_7");
  EXPECT_EQ(child_names(res().get("extra")), run(268, 277));
  // Every other name of these groups is made once in the whole sheet.
  std::map<std::string, int> count;
  // Counts over the whole sheet, so a name of these groups that a later group reuses fails as
  // well.
  walk(*res().root(), [&](const scene::Node& n) { ++count[n.name()]; });
  for (auto n : nodes()) {
    const std::string& name = n->name();
    if (name == "plat" || name == "boy" || name == "girl" || name == "incoming" ||
        name == "extra") {
      continue;
    }
    EXPECT_EQ(count[name], 1) << name;
    // Compares addresses: the lookup must return this very node, not another one that bears the
    // name.
    EXPECT_EQ(res().find(name).get(), n) << name;
  }
}

TEST(ResFirst, SameNameGroupsNestUnderTheEnclosingOne) {
  // The outer plat and the outer incoming hold nothing but the inner group of their name.
  const auto& outer_plat = group(5);
  ASSERT_EQ(outer_plat.children().size(), 1u);
  EXPECT_EQ(outer_plat.children()[0], res().find("plat"));
  // Eleven sprites and six groups.
  EXPECT_EQ(res().get("plat").children().size(), 17u);
  const auto& outer_incoming = res().get_path("extraHuman/incoming");
  EXPECT_EQ(outer_incoming.tag(), 310);
  ASSERT_EQ(outer_incoming.children().size(), 1u);
  EXPECT_EQ(outer_incoming.children()[0], res().find("incoming"));
  // From monster7_264 up: the inner incoming, the outer one, extraHuman, the root.
  std::vector<std::string> up;
  // The climb ends at the root, whose parent is null. The two equal names in a row show that the
  // inner group hangs below the outer one and not beside it.
  for (auto p = res().get("monster7_264").parent(); p; p = p->parent()) up.push_back(p->name());
  EXPECT_EQ(up, (std::vector<std::string>{"incoming", "incoming", "extraHuman", "Node"}));
  // Down from the root the three plat levels reach all 82 entries.
  int below = 0;
  walk(outer_plat, [&](const scene::Node&) { ++below; });
  // The 8 groups and 74 sprites of plat, the outer group included.
  EXPECT_EQ(below, 82);
}

// npcName with a capital N belongs to dwelling, npcname to another group. Were names matched
// without regard to case, the later one would take over the entry of the first.
TEST(ResFirst, NamesDifferingInCaseStayApart) {
  const auto& npc_name = res().get("npcName");
  EXPECT_EQ(npc_name.tag(), 1048);
  EXPECT_EQ(npc_name.parent(), &res().get("dwelling"));
  EXPECT_EQ(res().find_all("npcName").size(), 1u);
  EXPECT_NE(res().find("npcname"), res().find("npcName"));
  for (auto n : res().find_all("npcname")) EXPECT_NE(n->parent(), &res().get("dwelling"));
}

// ---- tags ----

TEST(ResFirst, TagRangesWithoutGaps) {
  // Groups that share one unbroken range of tags form one row. The first covers beijing with 8
  // nodes, ep with 5 and btn with 4, which fill the 17 values 917 to 933.
  struct Case {
    std::vector<std::size_t> groups;  // root groups, by place
    int lo, hi;
  } cases[] = {
      {{0, 1, 2}, 917, 933}, {{3}, 934, 991},    {{5}, 1059, 1140},
      {{6, 7}, 1141, 1210},  {{8, 9}, 296, 334},
  };
  for (const auto& c : cases) {
    // Equal multisets rule out both a gap and a repeat within the range.
    std::multiset<int> tags;
    for (auto i : c.groups) walk(group(i), [&](const scene::Node& n) { tags.insert(*n.tag()); });
    std::multiset<int> want;
    for (int t = c.lo; t <= c.hi; ++t) want.insert(t);
    EXPECT_EQ(tags, want) << c.lo;
  }
  // dwelling: 1047, 1048, then 1050 .. 1054; nothing in the sheet carries 1049.
  std::multiset<int> dwelling;
  walk(group(4), [&](const scene::Node& n) { dwelling.insert(*n.tag()); });
  EXPECT_EQ(dwelling, (std::multiset<int>{1047, 1048, 1050, 1051, 1052, 1053, 1054}));
  // The root has no tag. An empty optional differs from any value, so it passes here without a
  // special case.
  walk(*res().root(), [](const scene::Node& n) { EXPECT_NE(n.tag(), 1049) << n.name(); });
  // package and its six children 335 .. 341; its first thirteen sprites 342 .. 354.
  int t = 335;
  EXPECT_EQ(res().get("package").tag(), t++);
  for (const auto& c : res().get("package").children()) EXPECT_EQ(c->tag(), t++) << c->name();
  t = 342;
  // Here get("extra") has to be the package's own group, which it is because that one is built
  // after the root's extra.
  for (const char* g : {"discipleprop", "extra", "itembg"}) {
    for (const auto& c : res().get(g).children()) EXPECT_EQ(c->tag(), t++) << c->name();
  }
  // Thirteen sprites, 2 + 10 + 1, bring the counter from 342 to 355, the tag at which itemicon's
  // sprites begin.
  EXPECT_EQ(t, 355);
}

TEST(ResFirst, TagsByRule) {
  // Groups are numbered before the sprites below them.
  EXPECT_LT(*res().get("naccompellation1").tag(), *res().get("Sprite_129").tag());
  EXPECT_LT(*res().get("compellation1").tag(), *res().get("Sprite_220").tag());
  // Starts above any tag in the sheet, so the first sprite met always lowers it.
  int lowest_child_sprite = 1 << 30;
  walk(res().get("child"), [&](const scene::Node& n) {
    if (sprite(n)) lowest_child_sprite = std::min(lowest_child_sprite, *n.tag());
  });
  EXPECT_EQ(res().get("chengnian").tag(), 935);
  EXPECT_EQ(res().get("talent").tag(), 941);
  EXPECT_LT(941, lowest_child_sprite);
  // Below plat each sprite's tag is the number in its name plus 948.
  walk(group(5), [](const scene::Node& n) {
    if (sprite(n)) {
      // Dropping the seven characters of "Sprite_" leaves the number: Sprite_142 has tag 142 + 948
      // = 1090.
      EXPECT_EQ(*n.tag(), std::stoi(n.name().substr(7)) + 948) << n.name();
    }
  });
  // extra's sprites: stem, '_', k; tag 297 + k.
  for (const auto& c : group(8).children()) {
    const auto& name = c->name();
    auto us = name.find('_');
    EXPECT_EQ(stem(sprite(*c)->image()), name.substr(0, us)) << name;
    // extra116_11 shows the file extra116 and has tag 297 + 11 = 308.
    EXPECT_EQ(*c->tag(), 297 + std::stoi(name.substr(us + 1))) << name;
  }
}

TEST(ResFirst, SharedTags) {
  // Within these groups only 1090 is carried twice; over the sheet 1205 and 1206 recur too.
  std::map<int, std::vector<std::string>> by_tag;
  // Names gather in building order, so the pair under 1090 starts with Sprite_142 from plat and
  // ends with Sprite_582 from package.
  for (auto n : nodes()) by_tag[*n->tag()].push_back(n->name());
  for (const auto& [tag, names] : by_tag) {
    if (tag == 1090) {
      EXPECT_EQ(names, (std::vector<std::string>{"Sprite_142", "Sprite_582"}));
    } else {
      EXPECT_EQ(names.size(), 1u) << tag;
    }
  }
  int in_npcwhole = 0;
  // Counts children with the tag by adding the comparison's result. One is enough: the second
  // bearer sits in itemicon, so within npcwhole the tag still picks a single node.
  for (const auto& c : res().get("npcwhole").children()) in_npcwhole += c->tag() == 1090;
  EXPECT_EQ(in_npcwhole, 1);
}
