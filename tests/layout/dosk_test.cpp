// The resource sheet dosk: its totals, tree shape, repeated names, recorded layout values, blend
// factors and tags, checked as the rules and counts the sheet is known by.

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
using scene::Kind;

namespace {

constexpr const char* kPlaceholder = "Default/Sprite.png";

const layout::Result& dosk() {
  static const layout::Result r = layout::create("stu/res/dosk");
  return r;
}

void walk(const scene::Node& n, const std::function<void(const scene::Node&)>& f) {
  f(n);
  for (const auto& c : n.children()) walk(*c, f);
}

std::vector<const scene::Node*> all_nodes() {
  std::vector<const scene::Node*> out;
  walk(*dosk().root(), [&](const scene::Node& n) { out.push_back(&n); });
  return out;
}

using fixture::child_names;

const scene::Sprite& sprite(const scene::Node& n) {
  auto s = dynamic_cast<const scene::Sprite*>(&n);
  if (!s) throw std::runtime_error(n.name() + " is not a sprite");
  return *s;
}

// The file name of a sprite's image without folder and extension ("10" for ".../10.png").
std::string stem(const scene::Node& n) {
  const std::string& img = sprite(n).image();
  auto slash = img.rfind('/');
  auto dot = img.rfind('.');
  return img.substr(slash + 1, dot - slash - 1);
}

// The number after "Sprite_" in a name of that form, else -1.
int sprite_number(const std::string& name) {
  if (name.rfind("Sprite_", 0) != 0) return -1;
  return std::stoi(name.substr(7));
}

bool is_root_child(const scene::Node& n) { return n.parent() == dosk().root().get(); }

}  // namespace

// ---- totals ----

TEST(Dosk, Totals) {
  const auto nodes = all_nodes();
  std::map<Kind, int> kinds;
  std::set<std::string> names;
  int placeholders = 0;
  std::map<std::pair<double, double>, int> placeholder_sizes;
  int numbered = 0, stem_numbered = 0;
  for (const auto* n : nodes) {
    ++kinds[n->kind()];
    names.insert(n->name());
    if (n->kind() != Kind::sprite) continue;
    if (sprite(*n).image() == kPlaceholder) {
      ++placeholders;
      ++placeholder_sizes[{n->layout()->size->width, n->layout()->size->height}];
    }
    if (sprite_number(n->name()) >= 0) {
      ++numbered;
    } else if (sprite(*n).image() != kPlaceholder) {
      // "<file base name>_<number>"
      const std::string s = stem(*n) + "_";
      const std::string rest = n->name().substr(std::min(s.size(), n->name().size()));
      stem_numbered += n->name().rfind(s, 0) == 0 && !rest.empty() &&
                       rest.find_first_not_of("0123456789") == std::string::npos;
    }
  }
  EXPECT_EQ(nodes.size(), 431u);
  EXPECT_EQ(layout::get_module("stu/res/dosk").node_count(), 431u);
  EXPECT_EQ(kinds, (std::map<Kind, int>{{Kind::node, 57}, {Kind::sprite, 374}}));  // root + 56
  EXPECT_EQ(names.size(), 423u);
  // The result: the 423 names (entries() lists them), then `root` and `animation`: 425.
  EXPECT_EQ(dosk().entries().size(), 423u);
  EXPECT_EQ(dosk().find("root"), dosk().root());
  EXPECT_TRUE(dosk().animation());
  // Placeholder sprites and the layout sizes they carry.
  EXPECT_EQ(placeholders, 37);
  EXPECT_EQ(placeholder_sizes, (std::map<std::pair<double, double>, int>{{{46, 46}, 3},
                                                                         {{99, 75}, 9},
                                                                         {{147, 147}, 7},
                                                                         {{147, 151}, 7},
                                                                         {{37, 76}, 7},
                                                                         {{95, 130}, 1},
                                                                         {{106, 124}, 1},
                                                                         {{83, 125}, 1},
                                                                         {{335, 353}, 1}}));
  // Name forms: `Sprite_N`, `<image base>_N`, and the rest.
  EXPECT_EQ(numbered, 199);
  EXPECT_EQ(stem_numbered, 153);
}

TEST(Dosk, ChildrenOfScene) {
  const auto& root = *dosk().root();
  EXPECT_EQ(root.name(), "Scene");
  EXPECT_EQ(child_names(root),
            (std::vector<std::string>{"res", "headline", "figure", "hint", "map", "bg", "find",
                                      "sudoku", "stage", "beijing", "drama", "extra",
                                      "imperrialCollege", "player", "package", "disciple",
                                      "activity", "Sprite_1"}));
  for (const auto& c : root.children()) {
    EXPECT_EQ(c->kind(), c->name() == "Sprite_1" ? Kind::sprite : Kind::node) << c->name();
  }
  EXPECT_EQ(dosk().get("activity").children().size(), 47u);
  EXPECT_EQ(dosk().get("activity").children().back()->name(), "qingMing");
}

// ---- names ----

TEST(Dosk, RepeatedNames) {
  struct Holder {
    const char* parent;
    std::int32_t tag;
    std::size_t children;
  };
  struct Case {
    const char* name;
    std::vector<Holder> nodes;  // in building order; the result holds the last
  };
  const Case cases[] = {
      {"headline",
       {{"Scene", 166, 2},
        {"backdrop", 1447, 2},
        {"stage", 1488, 1},
        {"court", 1304, 1},
        {"court", 1306, 2},
        {"player", 1309, 2}}},
      {"hint", {{"Scene", 540, 2}, {"union", 1459, 1}}},
      {"stage", {{"Scene", 1445, 4}, {"drama", 1479, 7}}},
      {"backdrop", {{"stage", 1446, 3}, {"backdrop", 1453, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = dosk().find_all(c.name);
    ASSERT_EQ(found.size(), c.nodes.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i]->parent()->name(), c.nodes[i].parent) << i;
      EXPECT_EQ(found[i]->tag(), c.nodes[i].tag) << i;
      EXPECT_EQ(found[i]->children().size(), c.nodes[i].children) << i;
    }
    EXPECT_EQ(dosk().find(c.name), found.back());
  }
  // Every other name stands on one node.
  int repeated = 0;
  for (const auto& [name, node] : dosk().entries()) repeated += dosk().find_all(name).size() > 1;
  EXPECT_EQ(repeated, 4);

  // The nested backdrop: the outer one under the first stage, the inner one its third child.
  const auto& first_stage = *dosk().find_all("stage").front();
  EXPECT_EQ(first_stage.parent(), dosk().root().get());
  EXPECT_EQ(child_names(first_stage),
            (std::vector<std::string>{"backdrop", "union", "unionboss", "headline"}));
  const auto& outer = *first_stage.children()[0];
  EXPECT_EQ(child_names(outer), (std::vector<std::string>{"table", "headline", "backdrop"}));
  EXPECT_EQ(outer.children()[2], dosk().find("backdrop"));
  EXPECT_EQ(child_names(dosk().get("backdrop")),
            (std::vector<std::string>{"bd1u_308", "bd2u_309"}));
  for (const auto& s : dosk().get("backdrop").children()) {
    EXPECT_EQ(sprite(*s).image().rfind("assetsRes/res/stage/backdrop/backdrop/", 0), 0u);
  }
  // The first hint keeps its two groups; the result's hint holds `dedicate` only.
  EXPECT_EQ(child_names(*dosk().find_all("hint").front()),
            (std::vector<std::string>{"mission", "miracle"}));
  EXPECT_EQ(child_names(dosk().get("hint")), (std::vector<std::string>{"dedicate"}));
  EXPECT_EQ(dosk().get("mission").parent(), dosk().find_all("hint").front().get());
  // The result's headline holds the player's two title images.
  EXPECT_EQ(child_names(dosk().get("headline")),
            (std::vector<std::string>{"Sprite_913", "Sprite_914"}));
}

TEST(Dosk, SceneAndSceneAreTwoEntries) {
  const auto& scene_group = dosk().get("scene");
  EXPECT_NE(&scene_group, dosk().root().get());
  EXPECT_EQ(dosk().find("Scene"), dosk().root());
  EXPECT_EQ(scene_group.parent(), &dosk().get("find"));
  EXPECT_EQ(scene_group.tag(), 520);
  EXPECT_EQ(scene_group.children().size(), 12u);
  EXPECT_EQ(dosk().find_all("Scene").size(), 1u);
  EXPECT_EQ(dosk().find_all("scene").size(), 1u);
}

TEST(Dosk, EveryNodeReachableOnce) {
  std::map<const scene::Node*, int> seen;
  for (const auto* n : all_nodes()) ++seen[n];
  EXPECT_EQ(seen.size(), 431u);
  for (const auto& [n, k] : seen) EXPECT_EQ(k, 1) << n->name();
  // Each entry is a node of the tree.
  for (const auto& [name, node] : dosk().entries()) EXPECT_TRUE(seen.count(node.get())) << name;
  // Every node stands at the origin.
  for (const auto* n : all_nodes()) EXPECT_EQ(n->position(), (scene::Vec2{0, 0})) << n->name();
}

// ---- runs ----

TEST(Dosk, SpriteRuns) {
  // Groups whose images come in the text order of their file names, names and tags rising by
  // one along it.
  struct Run {
    const char* group;
    std::size_t count;  // sprites in the run, from the first child
    std::int32_t first_tag;
  };
  const Run text_order[] = {
      {"figure23", 10, 1322},       {"mission", 20, 1332}, {"miracle", 6, 1352},
      {"npcpart", 17, 1358},        {"npccompellation", 9, 1375},
      {"naccompellation1", 10, 1384}, {"compellation2", 47, 1394},
  };
  for (const auto& r : text_order) {
    SCOPED_TRACE(r.group);
    const auto& kids = dosk().get(r.group).children();
    ASSERT_GE(kids.size(), r.count);
    std::vector<std::string> stems;
    for (std::size_t i = 0; i < r.count; ++i) {
      stems.push_back(stem(*kids[i]));
      EXPECT_EQ(kids[i]->tag(), r.first_tag + static_cast<std::int32_t>(i));
      EXPECT_EQ(sprite_number(kids[i]->name()), sprite_number(kids[0]->name()) + int(i));
    }
    EXPECT_TRUE(std::is_sorted(stems.begin(), stems.end()));
    EXPECT_EQ(stems[0], "1");
    if (r.count >= 10) {
      EXPECT_EQ(stems[1], "10");
    }
  }
  // compellation2 ends with the placeholder at 46 x 46 after the 47 strips.
  const auto& strips = dosk().get("compellation2").children();
  ASSERT_EQ(strips.size(), 48u);
  EXPECT_EQ(strips[11]->name(), "Sprite_265");
  EXPECT_EQ(stem(*strips[11]), "2");
  EXPECT_EQ(strips[46]->name(), "Sprite_300");
  EXPECT_EQ(stem(*strips[46]), "9");
  EXPECT_EQ(strips[47]->name(), "Sprite_917");
  EXPECT_EQ(sprite(*strips[47]).image(), kPlaceholder);

  // res counts down: "18.png" first.
  EXPECT_EQ(child_names(dosk().get("res")),
            (std::vector<std::string>{"Sprite_164", "Sprite_163"}));
  EXPECT_EQ(dosk().get("Sprite_164").tag(), 1304);
  EXPECT_EQ(dosk().get("Sprite_163").tag(), 1303);

  // folder2: "title_N" numbered by place (tags 1003..), then "titleN" numbered by N (1504..).
  const auto& folder2 = dosk().get("folder2").children();
  ASSERT_EQ(folder2.size(), 57u);
  for (std::size_t i = 0; i < folder2.size(); ++i) {
    const bool first = i < 33;
    const int n = first ? 201 + int(i) : 201 + int(i) - 33;
    const std::string base = (first ? "title_" : "title") + std::to_string(n);
    const auto& s = *folder2[i];
    EXPECT_EQ(s.name(), base + "_" + std::to_string(first ? n - 200 : n));
    EXPECT_EQ(sprite(s).image(), "assetsRes/res/activity/2/" + base + ".png");
    EXPECT_EQ(s.tag(), first ? 1003 + n - 201 : 1504 + n - 201);
    EXPECT_EQ(*s.layout()->size, first ? (scene::Size{203, 30}) : (scene::Size{236, 31}));
  }

  // imperrialCollege's boy, girl and child: tag = 1324 + the sprite's number.
  for (const char* g : {"boy", "girl", "child"}) {
    const auto& kids = dosk().get(g).children();
    ASSERT_EQ(kids.size(), 7u) << g;
    for (std::size_t i = 0; i < kids.size(); ++i) {
      EXPECT_EQ(kids[i]->tag(), 1324 + sprite_number(kids[i]->name())) << g;
      EXPECT_EQ(sprite_number(kids[i]->name()), sprite_number(kids[0]->name()) + int(i)) << g;
    }
  }

  // unionboss: 1 to 5, then 10 to 15, then 6 to 9.
  std::vector<std::string> bosses;
  for (const auto& s : dosk().get("unionboss").children()) bosses.push_back(stem(*s));
  EXPECT_EQ(bosses, (std::vector<std::string>{"boss1", "boss2", "boss3", "boss4", "boss5",
                                              "boss10", "boss11", "boss12", "boss13", "boss14",
                                              "boss15", "boss6", "boss7", "boss8", "boss9"}));
}

// ---- recorded layout values ----

TEST(Dosk, RecipeCases) {
  // "size; left right top bottom; percent position; percent size", "-" where nothing is set.
  const struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"res", "-; - 960 640 -; -; -"},                                // group under Scene
      {"figure5", "-; -; -; -"},                                      // group under a group
      {"rewardcase", "-; -; -; -"},                                   // empty group
      {"Sprite_164", "115 115; -57.5 -57.5 -57.5 -57.5; -; -"},       // 115 x 115 in a group
      {"Sprite_1", "55 57; -27.5 932.5 611.5 -28.5; -; 0.0573 0.0891"},  // the root sprite
      {"case0_default_1", "99 75; -49.5 -49.5 -37.5 -37.5; -; -"},    // a placeholder
      {"dot_178", "10 37; -5 -5 -18.5 -18.5; -; -"},
      {"beijing130_310", "1 1; -0.5 -0.5 -0.5 -0.5; -; -"},
  };
  for (const auto& c : cases) {
    const auto& n = dosk().get(c.name);
    ASSERT_TRUE(n.layout()) << c.name;
    EXPECT_EQ(fixture::text(*n.layout()), c.want) << c.name;
  }
  // The same rules over the whole sheet; Sprite_1 alone gets a percent value.
  int with_percent = 0;
  for (const auto* n : all_nodes()) {
    if (n == dosk().root().get()) continue;
    const auto& l = *n->layout();
    with_percent += l.percent_position.has_value() || l.percent_size.has_value();
    if (n->kind() == Kind::node) {
      EXPECT_EQ(fixture::text(l), is_root_child(*n) ? "-; - 960 640 -; -; -" : "-; -; -; -")
          << n->name();
    } else if (!is_root_child(*n)) {
      ASSERT_TRUE(l.size) << n->name();
      const double w = l.size->width, h = l.size->height;
      EXPECT_GT(w, 0) << n->name();
      EXPECT_GT(h, 0) << n->name();
      EXPECT_EQ(l.left, -w / 2) << n->name();
      EXPECT_EQ(l.right, -w / 2) << n->name();
      EXPECT_EQ(l.top, -h / 2) << n->name();
      EXPECT_EQ(l.bottom, -h / 2) << n->name();
      EXPECT_FALSE(l.percent_position || l.percent_size) << n->name();
    }
  }
  EXPECT_EQ(with_percent, 1);
}

TEST(Dosk, BlendByFileKind) {
  int jpg = 0, png = 0;
  for (const auto* n : all_nodes()) {
    if (n->kind() != Kind::sprite) continue;
    const auto& s = sprite(*n);
    const std::string& img = s.image();
    const bool is_jpg = img.size() > 4 && img.compare(img.size() - 4, 4, ".jpg") == 0;
    EXPECT_TRUE(is_jpg || img.compare(img.size() - 4, 4, ".png") == 0) << img;
    if (img != kPlaceholder) {
      EXPECT_EQ(img.rfind("assetsRes/res/", 0), 0u) << img;
    }
    EXPECT_EQ(s.blend(), is_jpg ? (scene::BlendFunc{770, 771}) : (scene::BlendFunc{1, 771}))
        << n->name();
    ++(is_jpg ? jpg : png);
  }
  // The find scene (12), the inner backdrop (2), the story backgrounds (7), folder3's (5).
  EXPECT_EQ(jpg, 26);
  EXPECT_EQ(png, 348);
}

// ---- tags ----

TEST(Dosk, TagStatistics) {
  std::map<std::int32_t, std::vector<std::string>> by_tag;
  int tagged = 0;
  for (const auto* n : all_nodes()) {
    if (!n->tag()) continue;
    ++tagged;
    by_tag[*n->tag()].push_back(n->name());
  }
  EXPECT_EQ(tagged, 430);
  EXPECT_EQ(by_tag.size(), 382u);
  int repeated = 0;
  std::vector<std::int32_t> triples;
  for (const auto& [tag, names] : by_tag) {
    repeated += names.size() > 1;
    if (names.size() > 2) triples.push_back(tag);
    EXPECT_LE(names.size(), 3u) << tag;
  }
  EXPECT_EQ(repeated, 47);
  EXPECT_EQ(triples, std::vector<std::int32_t>{1331});
  EXPECT_EQ(by_tag[1331], (std::vector<std::string>{"Sprite_191", "Sprite_7", "Sprite_917"}));
  // A sprite of res and the first headline under court; the first group and the first stage.
  EXPECT_EQ(by_tag[1304], (std::vector<std::string>{"Sprite_164", "headline"}));
  EXPECT_EQ(by_tag[1445], (std::vector<std::string>{"figure", "stage"}));
  EXPECT_EQ(by_tag[415], (std::vector<std::string>{"folder4", "folder12"}));
}
