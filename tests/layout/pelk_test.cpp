// Resource sheet pelk: its frame and totals, the names that later nodes take over, the player's
// headers, the values the layout rule records, the blend exception, and the rules that the
// sheet's chosen tags and points keep.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "courtkit/layout.h"
#include "fixture.h"

namespace layout = courtkit::layout;
namespace scene = courtkit::scene;

namespace {

const layout::Result& pelk() {
  static const layout::Result r = layout::create("stu/res/pelk");
  return r;
}

using fixture::child_names;

void subtree(const scene::Node& n, std::vector<const scene::Node*>& out) {
  out.push_back(&n);
  for (const auto& c : n.children()) subtree(*c, out);
}

std::vector<const scene::Node*> subtree(const scene::Node& n) {
  std::vector<const scene::Node*> out;
  subtree(n, out);
  return out;
}

std::vector<std::int32_t> tags(const std::vector<const scene::Node*>& ns) {
  std::vector<std::int32_t> out;
  for (const auto* n : ns) out.push_back(*n->tag());
  return out;
}

// How many values occur exactly k times, by k.
std::map<int, int> multiplicities(const std::vector<std::int32_t>& values) {
  std::map<std::int32_t, int> count;
  for (auto v : values) ++count[v];
  std::map<int, int> out;
  for (const auto& [v, k] : count) ++out[k];
  return out;
}

// The nodes of the sheet by the statements that make them: the first groups (the first nine
// children of the root, without the player's last 13 title plates), the run from those plates to
// `drama`, and the last four groups.
struct Stretches {
  std::vector<const scene::Node*> first, titles_to_drama, last_four;
};

Stretches stretches() {
  Stretches p;
  const auto& top = pelk().root()->children();
  const auto& plates = pelk().get_path("player/headline").children();
  const std::set<const scene::Node*> later_plates = [&] {
    std::set<const scene::Node*> s;
    for (std::size_t i = 12; i < plates.size(); ++i) s.insert(plates[i].get());
    return s;
  }();
  for (std::size_t i = 0; i < top.size(); ++i) {
    auto& into = i < 9 ? p.first : i < 13 ? p.titles_to_drama : p.last_four;
    for (const auto* n : subtree(*top[i])) {
      (later_plates.count(n) ? p.titles_to_drama : into).push_back(n);
    }
  }
  return p;
}

TEST(Pelk, FrameAndTotals) {
  const auto& r = pelk();
  EXPECT_EQ(r.root()->name(), "Scene");
  EXPECT_EQ(child_names(*r.root()), (std::vector<std::string>{
                                  "actnew", "activity", "headline", "hint", "disciple", "Sprite_11",
                                  "stage", "package", "player", "disciple", "beauty", "headline",
                                  "drama", "academy", "look", "homeSkin", "vip"}));
  const auto all = subtree(*r.root());
  std::size_t groups = 0, sprites = 0;
  std::set<std::string> distinct;
  for (const auto* n : all) {
    groups += n->kind() == scene::Kind::node;
    sprites += n->kind() == scene::Kind::sprite;
    distinct.insert(n->name());
  }
  EXPECT_EQ(all.size(), 382u);
  EXPECT_EQ(layout::get_module("stu/res/pelk").node_count(), 382u);
  EXPECT_EQ(groups, 38u);  // the root and 37 groups
  EXPECT_EQ(sprites, 344u);
  EXPECT_EQ(distinct.size(), 374u);
  EXPECT_EQ(r.entries().size(), 374u);  // with root and animation, 376 entries
  EXPECT_EQ(all.back()->name(), "vip12_1_1");

  // The new events in table order, Sprite_185 before Sprite_183.
  EXPECT_EQ(child_names(r.get("actnew")),
            (std::vector<std::string>{"Sprite_82",  "Sprite_83",  "Sprite_84",  "Sprite_94",
                                      "Sprite_139", "se2_1",      "se3_2",      "se4_3",
                                      "se5_4",      "se6_5",      "sp2_1",      "sp4_2",
                                      "Sprite_167", "Sprite_185", "Sprite_183", "Sprite_184",
                                      "Sprite_186", "Sprite_187", "Sprite_212", "Sprite_258"}));
  // The events: 65 loose sprites around three subgroups.
  const auto& activity = r.get("activity");
  ASSERT_EQ(activity.children().size(), 68u);
  const auto kids = child_names(activity);
  EXPECT_EQ(kids[4], "act12");
  EXPECT_EQ(kids[5], "itemicon");
  EXPECT_EQ(kids[6], "actnpc");
  EXPECT_EQ(kids[15], "guanqun");
  EXPECT_EQ(kids[16], "title225_1");
  EXPECT_EQ(kids.back(), "type37_266");
  // The item icons: one subgroup of 123, in table order.
  EXPECT_EQ(child_names(r.get("package")), std::vector<std::string>{"itemicon"});
  const auto icons = child_names(r.get("itemicon"));
  ASSERT_EQ(icons.size(), 123u);
  EXPECT_EQ(icons[0], "Sprite_14");
  EXPECT_EQ(icons[8], "Sprite_71");
  EXPECT_EQ(icons[12], "Sprite_47");
  EXPECT_EQ(icons[59], "Sprite_153");
  EXPECT_EQ(icons[60], "Sprite_152");
  EXPECT_EQ(icons.back(), "Sprite_264");
  EXPECT_EQ(r.get_as<scene::Sprite>("Sprite_14").image(), "assetsRes/res/package/itemicon/68.png");
  EXPECT_EQ(r.get_as<scene::Sprite>("Sprite_264").image(),
            "assetsRes/res/package/itemicon/370.png");
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(r.get_as<scene::Sprite>("Sprite_" + std::to_string(252 + i)).image(),
              r.get_as<scene::Sprite>("Sprite_" + std::to_string(259 + i)).image());
  }
}

// The six names borne more than once, each node of a name in build order (its tag, its parent,
// how many children it has at the end); the name holds the last. Every other name is borne once.
TEST(Pelk, RepeatedNames) {
  const auto& r = pelk();
  struct Node {
    std::int32_t tag;
    const char* parent;
    std::size_t children;
  };
  const std::map<std::string, std::vector<Node>> want{
      {"headline", {{372, "Scene", 2}, {856, "court", 5}, {870, "player", 25}, {1518, "Scene", 1}}},
      {"hint", {{914, "Scene", 3}, {100, "backdrop", 1}}},
      {"disciple", {{342, "Scene", 1}, {213, "Scene", 1}}},
      {"stage", {{97, "Scene", 2}, {163, "drama", 4}}},
      {"backdrop", {{98, "stage", 1}, {957, "beauty", 25}}},
      {"itemicon", {{130, "activity", 4}, {229, "package", 123}}},
  };
  std::set<std::string> repeated;
  for (const auto& [name, node] : r.entries()) {
    const auto all = r.find_all(name);
    EXPECT_EQ(node, all.back()) << name;
    if (all.size() > 1) repeated.emplace(name);
  }
  EXPECT_EQ(repeated.size(), want.size());
  for (const auto& [name, nodes] : want) {
    const auto all = r.find_all(name);
    ASSERT_EQ(all.size(), nodes.size()) << name;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      EXPECT_EQ(all[i]->tag(), nodes[i].tag) << name << " " << i;
      EXPECT_EQ(all[i]->parent()->name(), nodes[i].parent) << name << " " << i;
      EXPECT_EQ(all[i]->children().size(), nodes[i].children) << name << " " << i;
    }
    EXPECT_TRUE(repeated.count(name)) << name;
  }
  // Reached through the tree: the first hint holds duty, the held hint Sprite_12 under the first
  // stage's backdrop; the first itemicon is still the sixth child of activity.
  EXPECT_EQ(r.find("duty")->parent(), r.find_all("hint")[0].get());
  EXPECT_EQ(child_names(*r.find("hint")), std::vector<std::string>{"Sprite_12"});
  EXPECT_EQ(r.find("hint")->parent()->parent(), r.find_all("stage")[0].get());
  EXPECT_EQ(r.find_all("stage")[0]->parent(), r.root().get());
  EXPECT_EQ(r.find("union")->parent(), r.find_all("stage")[0].get());
  EXPECT_TRUE(r.find("union")->children().empty());
  EXPECT_EQ(r.get("activity").children()[5], r.find_all("itemicon")[0]);
  EXPECT_EQ(child_names(*r.find_all("itemicon")[0]),
            (std::vector<std::string>{"Sprite_1", "Sprite_2", "Sprite_3", "Sprite_4"}));
  EXPECT_EQ(child_names(r.get("headline")), std::vector<std::string>{"headline170_75"});
  EXPECT_EQ(child_names(*r.find_all("disciple")[0]), std::vector<std::string>{"compellation"});
  EXPECT_EQ(child_names(r.get("disciple")), std::vector<std::string>{"info"});
}

// The player's group: court with its headline and jobbt, then the player's own headline with 12
// plates from the first statements and 13 from the later ones. The series "_1" stands in text
// order on one point with the tags 428 to 444 in step.
TEST(Pelk, PlayerHeadline) {
  const auto& r = pelk();
  const auto& player = r.get("player");
  ASSERT_EQ(child_names(player), (std::vector<std::string>{"court", "headline"}));
  EXPECT_EQ(child_names(r.get("court")), (std::vector<std::string>{"headline", "jobbt"}));
  EXPECT_EQ(r.get_path("player/court/headline").children().size(), 5u);
  EXPECT_EQ(r.get("jobbt").children().size(), 10u);
  const auto& own = *player.children()[1];
  EXPECT_EQ(own.tag(), 870);
  ASSERT_EQ(own.children().size(), 25u);
  EXPECT_NE(r.find("headline").get(), &own);

  const char* plates[] = {"10", "11", "8", "9", "12", "15", "16", "17"};
  for (int i = 0; i < 8; ++i) {
    const auto& s = dynamic_cast<const scene::Sprite&>(*own.children()[i]);
    EXPECT_EQ(s.image(), std::string("assetsRes/res/player/headline/") + plates[i] + ".png");
    EXPECT_EQ(s.size(), (scene::Size{155, 45}));
  }
  std::vector<std::string> series;  // the numbers before "_1" in text order: 1, 10 to 17, 2 to 9
  for (int n = 1; n <= 17; ++n) series.push_back(std::to_string(n));
  std::sort(series.begin(), series.end());
  for (int i = 0; i < 17; ++i) {
    const auto& s = dynamic_cast<const scene::Sprite&>(*own.children()[8 + i]);
    EXPECT_EQ(s.image(), "assetsRes/res/player/headline/" + series[i] + "_1.png");
    EXPECT_EQ(s.tag(), 428 + i);
    EXPECT_EQ(s.size(), (scene::Size{146, 69}));
    EXPECT_EQ(s.position(), (scene::Vec2{377.7534, 296.157}));
  }
  EXPECT_EQ(own.children()[12]->name(), "Sprite_233");
  EXPECT_EQ(own.children().back()->name(), "Sprite_245");
  // Every "d" image of jobbt follows the image of its number, on its point.
  const auto& jobbt = r.get("jobbt").children();
  for (std::size_t i = 0; i < jobbt.size(); i += 2) {
    const auto& a = dynamic_cast<const scene::Sprite&>(*jobbt[i]);
    const auto& d = dynamic_cast<const scene::Sprite&>(*jobbt[i + 1]);
    EXPECT_EQ(d.image(), a.image().substr(0, a.image().size() - 4) + "d.png");
    EXPECT_EQ(d.position(), a.position());
  }
}

// What the layout rule records: margins only where not 0, percent values only on the root's
// children, 4 decimals and at most 7 significant digits. Cases on a small sheet of the same recipe
// and on the sheet itself.
TEST(Pelk, RecordedValues) {
  using C = scene::LayoutComponent;
  using scene::Size, scene::Vec2;
  const auto small = fixture::compile(R"(layout stu/res/test recipe=sheet-placed
node Scene
  node group tag=1 pos=5,5
    sprite a tag=2 img="a.png" size=100,50 pos=10,20
    sprite edge tag=3 img="a.png" size=100,50 pos=50,30
  sprite b tag=4 img="b.png" size=96,32 pos=96,64
)")
                         .create();
  struct Case {
    const layout::Result* in;
    const char* path;
    C want;
  } cases[] = {
      {&small, "group/a", C{Size{100, 50}, -40, -60, -45, -5, {}, {}}},
      {&small, "group/edge", C{Size{100, 50}, {}, -100, -55, 5, {}, {}}},  // left comes to 0
      {&small, "b", C{Size{96, 32}, 48, 816, 560, 48, Vec2{0.1, 0.1}, Size{0.1, 0.05}}},
      {&pelk(), "activity", C{{}, {}, 960, 640, {}, {}, {}}},
      {&pelk(), "academy", C{{}, 454.7047, 505.2953, 612.426, 27.574, Vec2{0.4737, 0.0431}, {}}},
      // 960 + 283.4033 has eight digits
      {&pelk(), "disciple[1]",
       C{{}, -283.4033, 1243.403, 824.705, -184.705, Vec2{-0.2952, -0.2886}, {}}},
      {&pelk(), "stage", C{{}, -256.9377, 1216.938, 200.054, 439.946, Vec2{-0.2676, 0.6874}, {}}},
      {&pelk(), "package",
       C{{}, -520.0187, 1480.019, 515.2253, 124.7747, Vec2{-0.5417, 0.195}, {}}},
      {&pelk(), "beauty/backdrop", C{{}, -2279.137, 2279.137, -28.3475, 28.3475, {}, {}}},
      {&pelk(), "drama/stage/Sprite_53",
       C{Size{720, 1280}, 1033.964, -1753.964, -933.9645, -346.0355, {}, {}}},
      {&pelk(), "drama/stage/Sprite_54",
       C{Size{750, 1334}, 1018.964, -1768.964, -960.9645, -373.0355, {}, {}}},
  };
  for (const auto& c : cases) {
    const auto& l = c.in->get_path(c.path).layout();
    ASSERT_TRUE(l) << c.path;
    EXPECT_EQ(*l, c.want) << c.path;
  }
  // Sprite_11 is the one sprite among the root's children and the one node with a percent
  // size; Sprite_12 shows the same image and records only size and margins.
  const auto& s11 = pelk().get_as<scene::Sprite>("Sprite_11");
  const auto& s12 = pelk().get_as<scene::Sprite>("Sprite_12");
  EXPECT_EQ(s11.layout()->percent_size, (Size{0.4427, 0.0609}));
  EXPECT_EQ(s11.layout()->size, (Size{425, 39}));
  EXPECT_TRUE(s11.layout()->percent_position);
  EXPECT_EQ(s12.image(), s11.image());
  EXPECT_EQ(s12.layout()->size, (Size{425, 39}));
  EXPECT_FALSE(s12.layout()->percent_size || s12.layout()->percent_position);
  for (const auto* n : subtree(*pelk().root())) {
    if (n == &s11) continue;
    EXPECT_FALSE(n->layout() && n->layout()->percent_size) << n->name();
    if (n->parent() == pelk().root().get()) {
      EXPECT_EQ(n->kind(), scene::Kind::node) << n->name();
    } else if (n->layout()) {
      EXPECT_FALSE(n->layout()->percent_position) << n->name();
    }
  }
}

// Blend by file kind, except the four .png icons of activity's itemicon.
TEST(Pelk, BlendByFileKindWithOneException) {
  const auto* odd = pelk().find_all("itemicon")[0].get();
  int jpg = 0, exceptions = 0;
  for (const auto* n : subtree(*pelk().root())) {
    const auto* s = dynamic_cast<const scene::Sprite*>(n);
    if (!s) continue;
    jpg += s->image().ends_with(".jpg");
    if (s->parent() == odd) {
      ++exceptions;
      EXPECT_TRUE(s->image().ends_with(".png")) << n->name();
      EXPECT_EQ(s->blend(), (scene::BlendFunc{770, 771})) << n->name();
    } else {
      EXPECT_EQ(s->blend(), scene::Sprite::blend_for(s->image())) << n->name();
    }
  }
  EXPECT_EQ(exceptions, 4);
  EXPECT_EQ(jpg, 46);  // 3 new-event strips, 8 banners, 25 backdrops, 4 stages, 6 home skins
  EXPECT_EQ(pelk().get_as<scene::Sprite>("Sprite_14").blend(), (scene::BlendFunc{1, 771}));
}

// The tags: each group's range, the uniqueness and repeat rules, and the values the later groups
// share with the first ones.
TEST(Pelk, TagRules) {
  const auto& r = pelk();
  struct Range {
    const char* path;
    std::int32_t low, high;
  } ranges[] = {
      {"actnew", 363, 894},
      {"activity", 83, 993},
      {"activity/itemicon", 130, 134},
      {"activity/actnpc", 135, 285},
      {"activity/guanqun", 97, 187},
      {"headline", 372, 956},
      {"hint", 33, 914},
      {"disciple", 342, 349},
      {"Sprite_11", 96, 96},
      {"stage", 97, 747},
      {"package", 151, 2788},
      {"player", 238, 1777},
      {"player/court/headline", 238, 1770},
      {"player/court/jobbt", 332, 1774},
      {"player/headline", 300, 1777},
  };
  for (const auto& [path, low, high] : ranges) {
    for (auto t : tags(subtree(r.get_path(path)))) {
      EXPECT_TRUE(t >= low && t <= high) << path << ": " << t;
    }
  }
  for (const char* g : {"player", "player/court", "player/court/headline", "player/court/jobbt",
                        "player/headline"}) {
    EXPECT_TRUE(*r.get_path(g).tag() >= 854 && *r.get_path(g).tag() <= 870) << g;
  }
  EXPECT_EQ(r.get("Sprite_47").tag(), 151);
  EXPECT_EQ(r.get("Sprite_207").tag(), 2788);

  const auto p = stretches();
  ASSERT_EQ(p.first.size(), 285u);
  ASSERT_EQ(p.titles_to_drama.size(), 69u);
  ASSERT_EQ(p.last_four.size(), 27u);
  // Nine values stand twice inside actnew and activity together, none more often.
  auto events = tags(subtree(r.get("actnew")));
  for (auto t : tags(subtree(r.get("activity")))) events.push_back(t);
  EXPECT_EQ(multiplicities(events), (std::map<int, int>{{1, 106 - 18}, {2, 9}}));
  // Six values stand on two icons each; package and itemicon share none.
  auto icons = tags(subtree(r.get("itemicon")));
  icons.erase(icons.begin());
  EXPECT_EQ(multiplicities(icons), (std::map<int, int>{{1, 123 - 12}, {2, 6}}));
  for (auto t : icons) EXPECT_TRUE(t != 228 && t != 229) << t;
  // No two alike among the headers, hints, servants and union art, nor in the player's group
  // before its last 13 plates.
  std::vector<std::int32_t> middle;
  for (const char* g : {"headline", "hint", "disciple", "Sprite_11", "stage"}) {
    for (auto t : tags(subtree(r.get_path(g)))) middle.push_back(t);
  }
  EXPECT_EQ(multiplicities(middle), (std::map<int, int>{{1, 22}}));
  auto player = tags(subtree(r.get("player")));
  player.resize(player.size() - 13);
  EXPECT_EQ(multiplicities(player), (std::map<int, int>{{1, 32}}));
  // Values of the later groups that the first groups carry too: exactly nine of the last four
  // groups', and 19 of the run before them.
  const auto first_tags = [&] {
    auto t = tags(p.first);
    return std::set<std::int32_t>(t.begin(), t.end());
  }();
  std::set<std::int32_t> last_shared, run_shared;
  for (auto t : tags(p.last_four)) {
    if (first_tags.count(t)) last_shared.insert(t);
  }
  for (auto t : tags(p.titles_to_drama)) {
    if (first_tags.count(t)) run_shared.insert(t);
  }
  EXPECT_EQ(last_shared, (std::set<std::int32_t>{151, 152, 153, 154, 328, 329, 330, 346, 347}));
  EXPECT_EQ(run_shared.size(), 19u);
}

// The points: which sprites of a group share one (runs of consecutive sprites, each run on a
// point no other sprite of the group stands on), and every node but the root and activity off
// its parent's origin.
TEST(Pelk, SharedPoints) {
  const auto& r = pelk();
  const std::vector<int> ones8(8, 1);
  std::vector<int> icons = ones8;
  for (int k : {4, 6, 1, 1, 1,  4, 2, 2, 6, 4, 1, 6, 4, 2, 1, 1, 1, 4, 1, 3,
                1, 3, 1, 1, 11, 4, 2, 3, 1, 4, 4, 2, 1, 4, 2, 3, 1, 6, 6}) {
    icons.push_back(k);
  }
  const std::map<std::string, std::vector<int>> runs{
      {"actnew", {3, 1, 1, 5, 2, 1, 1, 4, 1, 1}},
      // loose sprites only: alone, pairs, banner sets of three, title pairs
      {"activity", {1, 1, 1, 2, 3, 3, 2, 1, 2, 3, 2, 2, 1, 1, 2, 2, 2,
                    2, 3, 1, 1, 1, 3, 3, 2, 2, 3, 2, 2, 3, 2, 2, 2}},
      {"activity/itemicon", {4}},
      {"activity/actnpc", {10}},
      {"activity/guanqun", {1, 1}},
      {"headline", {2}},
      {"hint", {1, 1}},
      {"disciple/compellation", {6}},
      {"package/itemicon", icons},
      {"player/court/headline", {2, 1, 2}},
      {"player/court/jobbt", {4, 2, 4}},
      {"player/headline", {4, 1, 3, 17}},
      {"disciple[1]/info", {6}},
      {"beauty/backdrop", {23, 1, 1}},
      {"beauty/nodress", {4, 1, 1}},
      {"beauty/dress", {1, 1}},
      {"beauty/title", {1, 1}},
      {"drama/stage", {4}},
      {"academy/box", {4}},
      {"look/npcName", {1, 1, 2}},
      {"homeSkin", {2, 1, 1, 1, 6}},
      {"vip", {1, 1}},
  };
  for (const auto& [path, lengths] : runs) {
    std::vector<scene::Vec2> sprites;
    for (const auto& c : r.get_path(path).children()) {
      if (c->kind() == scene::Kind::sprite) sprites.push_back(c->position());
    }
    int total = 0;
    for (int k : lengths) total += k;
    ASSERT_EQ(total, static_cast<int>(sprites.size())) << path;
    std::vector<scene::Vec2> points;
    std::size_t i = 0;
    for (int k : lengths) {
      for (int j = 1; j < k; ++j) EXPECT_EQ(sprites[i + j], sprites[i]) << path << " " << i + j;
      for (const auto& p : points) EXPECT_NE(p, sprites[i]) << path << " " << i;
      points.push_back(sprites[i]);
      i += k;
    }
  }
  EXPECT_EQ(icons.size(), 47u);

  for (const auto* n : subtree(*r.root())) {
    if (n == r.root().get()) continue;
    const auto p = n->position();
    if (n == &r.get("activity")) {
      EXPECT_EQ(p, (scene::Vec2{}));
    } else {
      EXPECT_NE(p, (scene::Vec2{})) << n->name();
    }
    if (n->parent() == r.root().get()) {
      EXPECT_EQ(p.x == 0, p.y == 0) << n->name();
    }
  }
}

}  // namespace
