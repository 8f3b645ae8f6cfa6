// The main resource sheet stu/res/res: its totals and root, its recorded values, the later groups
// (resIcon to disciple) with their placeholders, image orders and repeated names, and the rules
// that the chosen tags must keep. The tail, the provider and fresh trees: sheets_test.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "courtkit/layout.h"

namespace layout = courtkit::layout;
namespace scene = courtkit::scene;

namespace courtkit::scene {
// Tests the whole sheet stu/res/res: its totals, the recipe its nodes share, the contents of the
// groups after package, and which tags may repeat. The tests read one Result, built at the first
// call of sheet(). Small helpers turn a path into a flat list of nodes, and others turn such lists
// into names, images or tags that are compared with tables. The stretch helpers such as
// first_stretch and disciple_rest cut the later groups into the lists on which the tag tests work.
// The printer for Size stands in that type's namespace, where GoogleTest finds it, so a failed
// size check shows width and height.
static void PrintTo(const Size& s, std::ostream* os) { *os << s.width << " x " << s.height; }
}  // namespace courtkit::scene

namespace {

constexpr const char* kSheet = "stu/res/res";
// The table of singled-out sprites recognises this constant by its address, so a row there must
// name kPlaceholder and not repeat the text.
constexpr const char* kPlaceholder = "Default/Sprite.png";

// Built once and kept until the program ends. The helpers return raw pointers into this tree, and
// they stay valid from test to test.
const layout::Result& sheet() {
  static const layout::Result r = layout::create(kSheet);
  return r;
}

// Every node below `n` and `n` itself, in building order.
std::vector<const scene::Node*> subtree(const scene::Node& n) {
  std::vector<const scene::Node*> out;
  // A lambda has no name for itself inside its own body, so it is passed in as its first argument.
  // A node is added before its children, which makes the list follow the order of building.
  auto walk = [&](auto& self, const scene::Node& x) -> void {
    out.push_back(&x);
    for (const auto& c : x.children()) self(self, *c);
  };
  walk(walk, n);
  return out;
}

// By path and not by name: subtree("headline") is the root's headline, while a lookup by that name
// gives the one in vip.
std::vector<const scene::Node*> subtree(const char* path) {
  return subtree(sheet().get_path(path));
}

// The half-open stretch from..to of the direct children, groups and sprites alike. An end past the
// last child is cut to the size and a start past it gives an empty list, so callers that need an
// exact number check the size. An empty path stands for the root.
std::vector<const scene::Node*> children(const char* path, std::size_t from = 0,
                                         std::size_t to = SIZE_MAX) {
  const auto& all = sheet().get_path(path).children();
  std::vector<const scene::Node*> out;
  for (std::size_t i = from; i < std::min(to, all.size()); ++i) out.push_back(all[i].get());
  return out;
}

// Direct sprites only. It matters for a group that mixes kinds: vip has a headline group at place
// 0 before its eleven badges.
std::vector<const scene::Node*> sprites(const char* path) {
  std::vector<const scene::Node*> out;
  for (const auto* c : children(path)) {
    if (c->kind() == scene::Kind::sprite) out.push_back(c);
  }
  return out;
}

std::vector<std::string> names(const std::vector<const scene::Node*>& nodes) {
  std::vector<std::string> out;
  for (const auto* n : nodes) out.push_back(n->name());
  return out;
}

// Casts to a reference, so a node that is not a sprite throws std::bad_cast. Callers check the
// kind first or pass children known to be sprites.
const std::string& image(const scene::Node& n) {
  return dynamic_cast<const scene::Sprite&>(n).image();
}

// A multiset, because the tests ask how often a tag occurs and not only whether it does. Nodes
// without a tag, such as the root, are left out.
std::multiset<std::int32_t> tags(const std::vector<const scene::Node*>& nodes) {
  std::multiset<std::int32_t> out;
  for (const auto* n : nodes) {
    if (n->tag()) out.insert(*n->tag());
  }
  return out;
}

// Each shared value appears once in the result, however many nodes bear it on either side.
std::set<std::int32_t> common(const std::multiset<std::int32_t>& a,
                              const std::multiset<std::int32_t>& b) {
  std::set<std::int32_t> out;
  for (auto t : a) {
    if (b.count(t)) out.insert(t);
  }
  return out;
}

// Appends the lists in the order of the arguments and keeps repeats, so parts that overlap would
// make one node's tag look shared. At least one part is needed, since the sum that reserves the
// space has no value for none.
template <class... V>
std::vector<const scene::Node*> join(const V&... parts) {
  std::vector<const scene::Node*> out;
  out.reserve((parts.size() + ...));
  (out.insert(out.end(), parts.begin(), parts.end()), ...);
  return out;
}

// The later groups' nodes by the stretches of create that give their tag bounds.
std::vector<const scene::Node*> first_stretch() {  // package's end, resIcon, hint, headline
  // Place 105 is Sprite_598, so only the last five icons are taken; the earlier ones belong to the
  // first part of the sheet.
  return join(children("package/itemicon", 105), subtree("package/tribunalskill"),
              std::vector{&sheet().get("light_mask_265")}, subtree("resIcon"), subtree("hint"),
              subtree("headline"));
}
std::vector<const scene::Node*> player_vip() { return join(subtree("player"), subtree("vip")); }
std::vector<const scene::Node*> disciple_first() {
  // Takes the disciple node alone, without its children, because they are divided between this
  // list and disciple_rest. Using its subtree would put the later half in both.
  return join(std::vector{&sheet().get("disciple")}, subtree("disciple/aptitude"),
              subtree("disciple/statusBg"), subtree("disciple/whole"));
}
std::vector<const scene::Node*> disciple_rest() {
  return join(subtree("disciple/part"), subtree("disciple/duty"), subtree("disciple/skill"),
              children("disciple", 6));
}
// Leaves out the group nodes, since the counts of tags shared with beauty are about sprites alone.
std::vector<const scene::Node*> look_sprites() {
  std::vector<const scene::Node*> out;
  for (const auto* n : subtree("look")) {
    if (n->kind() == scene::Kind::sprite) out.push_back(n);
  }
  return out;
}
std::vector<const scene::Node*> beauty_sprites() {
  std::vector<const scene::Node*> out;
  for (const auto* n : subtree("beauty")) {
    if (n->kind() == scene::Kind::sprite) out.push_back(n);
  }
  return out;
}

// ---- totals and root ----

TEST(ResSheet, Totals) {
  const auto all = subtree(*sheet().root());
  std::size_t groups = 0, sprite_count = 0;
  std::map<std::string, int> by_name;
  for (const auto* n : all) {
    ++by_name[n->name()];
    // The root is a node too, but counts as neither group nor sprite: 1 + 74 + 725 makes 800.
    if (n == sheet().root().get()) continue;
    if (n->kind() == scene::Kind::sprite) ++sprite_count;
    if (n->kind() == scene::Kind::node) ++groups;
  }
  EXPECT_EQ(all.size(), 800u);
  EXPECT_EQ(layout::get_module(kSheet).node_count(), 800u);
  EXPECT_EQ(groups, 74u);
  EXPECT_EQ(sprite_count, 725u);
  // Eight fewer than the nodes: headline is made four times and so costs three names, and five
  // other names made twice cost one each.
  EXPECT_EQ(by_name.size(), 792u);
  // Result entries: the 792 names (entries() lists them), then root and animation: 794.
  const auto entries = sheet().entries();
  EXPECT_EQ(entries.size(), 792u);
  // These two keys of the result would clash with a node of the same name, so the sheet must not
  // contain one.
  EXPECT_FALSE(by_name.count("root") || by_name.count("animation"));
  EXPECT_TRUE(sheet().find("root") && sheet().animation());
  // Names borne by more than one node, and the parent of the node that each holds at the end.
  const std::map<std::string, std::pair<int, const char*>> repeated = {
      {"headline", {4, "vip"}},     {"plat", {2, "plat"}},         {"extra", {2, "package"}},
      {"boy", {2, "weichengnian"}}, {"girl", {2, "weichengnian"}}, {"incoming", {2, "incoming"}},
  };
  for (const auto& [name, count] : by_name) {
    auto it = repeated.find(name);
    // A name outside the table must occur exactly once, so a new repeat anywhere in the sheet
    // fails here.
    EXPECT_EQ(count, it == repeated.end() ? 1 : it->second.first) << name;
  }
  for (const auto& [name, rep] : repeated) {
    // Tells which of the like-named nodes holds the entry. For plat and incoming the parent bears
    // the same name, because the inner group of the two is the holder.
    EXPECT_EQ(sheet().get(name).parent()->name(), rep.second) << name;
  }
}

TEST(ResSheet, RootHoldsTheNineteenGroupsAndNothingElse) {
  const auto& root = *sheet().root();
  EXPECT_EQ(sheet().root(), sheet().find("Node"));
  EXPECT_EQ(root.name(), "Node");
  EXPECT_EQ(root.kind(), scene::Kind::node);
  // Compares the complete list, so a group added to, dropped from or moved within the root fails.
  EXPECT_EQ(
      names(children("")),
      (std::vector<std::string>{"beijing", "ep", "btn", "child", "dwelling", "plat", "figure",
                                "government", "extra", "extraHuman", "package", "resIcon", "hint",
                                "headline", "player", "vip", "look", "beauty", "disciple"}));
  for (const auto* g : children("")) EXPECT_EQ(g->kind(), scene::Kind::node) << g->name();
}

// Every node but the root (the steps every sheet shares are the shared sheet tests'): nothing
// placed; a group records nothing on its component, a sprite its size and margins of minus half
// its width and height; blend by file kind; one rotation skew in the sheet.
TEST(ResSheet, NodeRecipe) {
  std::vector<std::string> skewed;
  for (const auto* n : subtree(*sheet().root())) {
    // The root is exempt: it carries no layout component and would end the test at the assertion
    // below.
    if (n == sheet().root().get()) continue;
    SCOPED_TRACE(n->name());
    EXPECT_EQ(n->position(), scene::Vec2{});
    ASSERT_TRUE(n->layout());
    const auto& l = *n->layout();
    EXPECT_FALSE(l.percent_position || l.percent_size || l.percent_position_enabled);
    if (n->rotation_skew() != scene::Vec2{}) skewed.push_back(n->name());
    if (n->kind() == scene::Kind::node) {
      // Equal to a default-made component, which covers all its fields at once, including ones
      // that the sprite checks below do not name.
      EXPECT_EQ(l, scene::LayoutComponent{});
      continue;
    }
    // Stops at any third kind of node, and must come before image, which throws on a node that is
    // not a sprite.
    ASSERT_EQ(n->kind(), scene::Kind::sprite);
    const auto s = n->size();
    EXPECT_EQ(l.size, s);
    // Rules out a sprite with no area, for which the margin checks would hold trivially.
    EXPECT_GT(s.width * s.height, 0);
    EXPECT_EQ(l.left, -s.width / 2);
    // Left and right are both minus half the width. For the 460 by 494 sprites this gives -230 on
    // the sides and -247 at top and bottom.
    EXPECT_EQ(l.right, -s.width / 2);
    EXPECT_EQ(l.top, -s.height / 2);
    EXPECT_EQ(l.bottom, -s.height / 2);
    const auto& img = image(*n);
    const bool jpg = img.ends_with(".jpg");
    EXPECT_TRUE(jpg || img.ends_with(".png"));
    EXPECT_TRUE(img.starts_with("assetsRes/res/") || img == kPlaceholder);
    EXPECT_EQ(dynamic_cast<const scene::Sprite&>(*n).blend(),
              (scene::BlendFunc{jpg ? 770u : 1u, 771u}));
  }
  // The list must hold exactly this one name, so the test fails both when another node is skewed
  // and when this one is not.
  EXPECT_EQ(skewed, std::vector<std::string>{"Sprite_582"});
  const auto skew = sheet().get("Sprite_582").rotation_skew();
  EXPECT_DOUBLE_EQ(skew.x, 2.4032);
  EXPECT_DOUBLE_EQ(skew.y, 2.4018);
}

TEST(ResSheet, PlaceholdersAreOrdinary46By46Sprites) {
  std::set<std::string> found;
  for (const auto* n : subtree(*sheet().root())) {
    // The kind is tested first, as image would throw for a group.
    if (n->kind() != scene::Kind::sprite || image(*n) != kPlaceholder) continue;
    found.insert(n->name());
    EXPECT_EQ(n->size(), (scene::Size{46, 46})) << n->name();
    EXPECT_EQ(n->layout()->left, -23) << n->name();
  }
  // Three of the seven belong to the groups up to package: 111, 147 and 186. The others sit in the
  // headline of court (538 and 539), in houseName (86) and in npcname (670).
  EXPECT_EQ(found, (std::set<std::string>{"Sprite_111", "Sprite_147", "Sprite_186", "Sprite_538",
                                          "Sprite_539", "Sprite_86", "Sprite_670"}));
}

// ---- the later groups ----

TEST(ResSheet, LaterGroupsChildren) {
  using V = std::vector<std::string>;
  // Complete child lists in order of building. The loose sprites at the end of disciple run
  // downwards, 678, 677, 676, and the badges of vip stand in text order, with vip10 before vip2.
  const std::pair<const char*, V> lists[] = {
      {"package",
       {"discipleprop", "extra", "itembg", "itemicon", "tribunalskill", "light_mask_265"}},
      {"headline", {"headline59_531", "headline60_532"}},
      {"player", {"court", "headline"}},
      {"player/court", {"headline", "jobbt"}},
      {"vip",
       {"headline", "vip0_571", "vip1_572", "vip10_573", "vip2_574", "vip3_575", "vip4_576",
        "vip5_577", "vip6_578", "vip7_579", "vip8_580", "vip9_581"}},
      {"look", {"npc", "for", "houseName", "houseName1", "npcname"}},
      {"beauty", {"backdrop", "dress", "nodress", "title"}},
      {"disciple",
       {"aptitude", "statusBg", "whole", "part", "duty", "skill", "Sprite_678", "Sprite_677",
        "Sprite_676"}},
  };
  for (const auto& [path, expected] : lists) EXPECT_EQ(names(children(path)), expected) << path;

  // Numbers of direct children, not of whole subtrees, with placeholders counted like other
  // sprites.
  const std::pair<const char*, std::size_t> counts[] = {
      {"package/itemicon", 110},
      {"package/tribunalskill", 9},
      {"resIcon", 9},
      {"hint", 7},
      {"player/court/headline", 7},
      {"player/court/jobbt", 14},
      {"player/headline", 7},
      {"vip/headline", 10},
      {"look/npc", 14},
      {"look/for", 12},
      {"look/houseName", 12},
      {"look/houseName1", 12},
      {"look/npcname", 40},
      {"beauty/backdrop", 2},
      {"beauty/dress", 25},
      {"beauty/nodress", 21},
      {"beauty/title", 26},
      {"disciple/aptitude", 4},
      {"disciple/statusBg", 7},
      {"disciple/whole", 48},
      {"disciple/part", 48},
      {"disciple/duty", 6},
      {"disciple/skill", 12},
  };
  for (const auto& [path, n] : counts) {
    EXPECT_EQ(children(path).size(), n) << path;
    // The text is compared through string_view because != on two const char pointers would compare
    // addresses. npcname and the package rows are checked for their number only.
    if (std::string_view(path) != "look/npcname" &&
        !std::string_view(path).starts_with("package")) {
      for (const auto* c : children(path)) EXPECT_EQ(c->kind(), scene::Kind::sprite) << path;
    }
  }
}

// Single sprites that the groups' descriptions single out: by place, with name, image and size.
TEST(ResSheet, LaterGroupsSingledOutSprites) {
  // One row per sprite that breaks or bounds its group's pattern. The place is given as well as
  // the name, so that a sprite moved within its group fails.
  struct Row {
    const char* parent;
    std::size_t index;
    const char* name;
    const char* image;  // below assetsRes/res/, or the placeholder
    double w, h;
  };
  const Row rows[] = {
      {"package/itemicon", 105, "Sprite_598", "package/itemicon/854.png", 115, 115},
      {"package/itemicon", 109, "Sprite_602", "package/itemicon/858.png", 115, 115},
      {"package", 5, "light_mask_265", "package/light_mask.png", 101, 87},
      {"resIcon", 1, "Sprite_388", "resIcon/17.png", 115, 115},
      {"resIcon", 3, "Sprite_390", "resIcon/2.png", 62, 62},
      {"hint", 2, "hint66_526", "hint/hint66.png", 421, 142},
      {"player/court/headline", 5, "Sprite_538", kPlaceholder, 46, 46},
      {"player/court/headline", 6, "Sprite_539", kPlaceholder, 46, 46},
      {"player/court/jobbt", 1, "Sprite_541", "player/court/jobbt/1d.png", 63, 113},
      {"vip/headline", 1, "Sprite_562", "vip/headline/10.png", 183, 48},
      {"vip", 3, "vip10_573", "vip/vip10.png", 158, 52},
      {"look/npc", 0, "Sprite_60", "look/npc/1.png", 460, 494},
      {"look/for", 0, "Sprite_74", "look/for/1.jpg", 706, 670},
      {"look/houseName", 0, "Sprite_86", kPlaceholder, 46, 46},
      {"look/houseName", 1, "Sprite_87", "look/houseName/10.png", 54, 146},
      {"look/npcname", 8, "Sprite_262", "look/npcName/17.png", 38, 129},
      {"look/npcname", 36, "Sprite_577", "look/npcName/9.png", 38, 142},
      {"look/npcname", 37, "Sprite_593", "look/npcName/41.png", 38, 142},
      {"look/npcname", 38, "Sprite_670", kPlaceholder, 46, 46},
      {"look/npcname", 39, "Sprite_671", "look/npcName/43.png", 38, 142},
      {"beauty/backdrop", 0, "Sprite_590", "beauty/backdrop/27.jpg", 190, 580},
      {"beauty/backdrop", 1, "Sprite_672", "beauty/backdrop/29.jpg", 190, 580},
      {"beauty/title", 23, "Sprite_584", "disciple/compellation2/50.png", 41, 121},
      {"disciple/aptitude", 1, "Sprite_405", "disciple/aptitude/2.png", 78, 78},
      {"disciple/aptitude", 2, "Sprite_406", "disciple/aptitude/3.png", 79, 79},
      {"disciple/whole", 1, "Sprite_416", "disciple/whole/10.png", 460, 494},
      {"disciple/whole", 11, "Sprite_426", "disciple/whole/2.png", 460, 494},
      {"disciple/whole", 46, "Sprite_461", "disciple/whole/9.png", 460, 494},
      {"disciple/whole", 47, "Sprite_583", "disciple/whole/50.png", 460, 494},
      {"disciple/part", 1, "Sprite_463", "disciple/part/10.png", 209, 219},
      {"disciple/part", 11, "Sprite_473", "disciple/part/2.png", 209, 219},
      {"disciple/part", 28, "Sprite_490", "disciple/part/35.png", 224, 219},
      {"disciple/part", 46, "Sprite_508", "disciple/part/9.png", 209, 219},
      {"disciple/part", 47, "Sprite_588", "disciple/part/50.png", 209, 219},
      {"disciple/skill", 8, "Sprite_586", "disciple/skill/9.png", 167, 157},
      {"disciple/skill", 9, "Sprite_585", "disciple/skill/10.png", 167, 157},
      {"disciple", 6, "Sprite_678", "disciple/whole/51.png", 460, 494},
      {"disciple", 7, "Sprite_677", "disciple/part/51.png", 209, 219},
      {"disciple", 8, "Sprite_676", "disciple/compellation2/51.png", 40, 117},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto kids = children(r.parent);
    // Guards the index on the next line, and ends the test if the group has become too short.
    ASSERT_LT(r.index, kids.size());
    const auto& n = *kids[r.index];
    EXPECT_EQ(n.name(), r.name);
    // The node at this place and the one found by name must be the same object, so no later node
    // may have taken over the name.
    EXPECT_EQ(&n, &sheet().get(r.name));
    const std::string img =
        r.image == kPlaceholder ? r.image : "assetsRes/res/" + std::string(r.image);
    EXPECT_EQ(image(n), img);
    EXPECT_EQ(n.size(), (scene::Size{r.w, r.h}));
  }
}

// The stem of an image file: its name without folder and extension, and without `prefix`.
std::string stem(const std::string& img, std::string_view prefix = "") {
  // With no slash, npos + 1 wraps to 0 and the whole text is kept. The prefix goes only where it
  // is present: "vip/vip10.png" with prefix "vip" gives "10", and with none "vip10".
  auto s = img.substr(img.rfind('/') + 1);
  s = s.substr(0, s.rfind('.'));
  if (s.starts_with(prefix)) s = s.substr(prefix.size());
  return s;
}

// Reads the leading digits only, so "1d" gives 1. Text that starts with no digit leaves v at -1,
// below any image number, and nothing is thrown.
int number(const std::string& s) {
  int v = -1;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// Each group's sprites: folder, common size but for the sprites singled out above, and the
// stretch of children whose files stand in text order (or in number order) of their stems.
TEST(ResSheet, LaterGroupsFoldersSizesAndOrder) {
  // The two orders differ once numbers have unequal length: as text 10 comes before 2, as numbers
  // after it.
  enum class Order { text, number };
  struct Row {
    const char* path;
    const char* folder;
    // Left empty where a group has no common size; such rows check folder and order alone.
    std::optional<scene::Size> size;  // of every sprite but placeholders and `odd`
    // Bounds the part that follows the order. houseName starts at 1, after its placeholder, and
    // whole stops at 47, before image 50, which was added after 9.
    std::size_t from, to;             // children [from, to) in order
    Order order;
    const char* prefix = "";  // of the stems
    // Sprites exempt from both the size and the folder check. Sprite_584 needs the latter, since
    // it stands among the wives' titles but shows a file of disciple/compellation2.
    std::set<std::string> odd = {};
  };
  const Row rows[] = {
      {"resIcon", "resIcon/", {}, 0, 9, Order::text},
      {"hint", "hint/", {}, 0, 7, Order::number, "hint"},
      {"headline", "headline/", scene::Size{750, 472}, 0, 2, Order::number, "headline"},
      {"player/court/headline", "player/court/headline/", scene::Size{49, 169}, 0, 5, Order::text},
      {"player/court/jobbt", "player/court/jobbt/", scene::Size{63, 113}, 0, 14, Order::text},
      {"player/headline", "player/headline/", scene::Size{155, 45}, 0, 7, Order::text},
      {"vip/headline", "vip/headline/", scene::Size{183, 48}, 0, 10, Order::text},
      {"vip", "vip/", scene::Size{158, 52}, 1, 12, Order::text, "vip"},
      {"look/npc", "look/npc/", scene::Size{460, 494}, 0, 14, Order::text},
      {"look/for", "look/for/", scene::Size{706, 670}, 0, 12, Order::text},
      {"look/houseName", "look/houseName/", scene::Size{54, 146}, 1, 12, Order::text},
      {"look/houseName1", "look/houseName1/", scene::Size{157, 40}, 0, 12, Order::text},
      {"look/npcname",
       "look/npcName/",
       scene::Size{38, 142},
       0,
       37,
       Order::text,
       "",
       {"Sprite_262"}},
      {"beauty/backdrop", "beauty/backdrop/", scene::Size{190, 580}, 0, 2, Order::text},
      {"beauty/dress", "beauty/dress/", scene::Size{750, 971}, 0, 23, Order::text},
      {"beauty/nodress", "beauty/nodress/", scene::Size{750, 971}, 0, 19, Order::text},
      {"beauty/title",
       "beauty/title/",
       scene::Size{45, 130},
       0,
       23,
       Order::text,
       "",
       {"Sprite_584"}},
      {"disciple/aptitude", "disciple/aptitude/", {}, 0, 4, Order::number},
      {"disciple/statusBg", "disciple/statusBg/", scene::Size{251, 250}, 0, 7, Order::number},
      {"disciple/whole", "disciple/whole/", scene::Size{460, 494}, 0, 47, Order::text},
      {"disciple/part",
       "disciple/part/",
       scene::Size{209, 219},
       0,
       47,
       Order::text,
       "",
       {"Sprite_490"}},
      {"disciple/duty", "disciple/duty/", scene::Size{94, 259}, 0, 6, Order::number},
      {"disciple/skill", "disciple/skill/", {}, 0, 12, Order::number},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.path);
    for (const auto* n : sprites(r.path)) {
      if (image(*n) == kPlaceholder || r.odd.count(n->name())) continue;
      EXPECT_TRUE(image(*n).starts_with("assetsRes/res/" + std::string(r.folder))) << n->name();
      if (r.size) {
        EXPECT_EQ(n->size(), *r.size) << n->name();
      }
    }
    std::vector<std::string> stems;
    // Uses children and not sprites, so places count groups as well. The row for vip therefore
    // starts at 1; place 0 is a group, on which image would throw.
    for (const auto* n : children(r.path, r.from, r.to)) stems.push_back(stem(image(*n), r.prefix));
    // children cuts a range that is too long without a word, so this check is what notices a group
    // with fewer children than the row expects.
    ASSERT_EQ(stems.size(), r.to - r.from);
    for (std::size_t i = 1; i < stems.size(); ++i) {
      // Strictly less, so two equal stems in a row fail too. The skills need the order by number:
      // 9 stands before 10 there, which as text would be wrong.
      EXPECT_TRUE(r.order == Order::text ? stems[i - 1] < stems[i]
                                         : number(stems[i - 1]) < number(stems[i]))
          << stems[i - 1] << " before " << stems[i];
    }
  }
  // The wives' images 27 and 29 close every subgroup, 27 first.
  for (const char* g : {"beauty/backdrop", "beauty/dress", "beauty/nodress", "beauty/title"}) {
    const auto kids = children(g);
    // The places are counted back from the end, and with fewer than two children the unsigned
    // subtraction would wrap around.
    ASSERT_GE(kids.size(), 2u);
    EXPECT_EQ(stem(image(*kids[kids.size() - 2])), "27") << g;
    EXPECT_EQ(stem(image(*kids.back())), "29") << g;
  }
  // The skills show 1 to 12, the duties 2 to 7.
  std::vector<int> skill, duty;
  for (const auto* n : children("disciple/skill")) skill.push_back(number(stem(image(*n))));
  for (const auto* n : children("disciple/duty")) duty.push_back(number(stem(image(*n))));
  // The row above proves only that the numbers rise. This also proves that none is left out.
  EXPECT_EQ(skill, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(duty, (std::vector<int>{2, 3, 4, 5, 6, 7}));
}

TEST(ResSheet, ImagesShownOnceAndImagesNotShown) {
  // Maps each image to the nodes that show it, so one table answers both questions of the test:
  // what is shown more than once and what is not shown at all.
  std::map<std::string, std::vector<const scene::Node*>> shown;
  for (const auto* n : subtree(*sheet().root())) {
    if (n->kind() == scene::Kind::sprite) shown[image(*n)].push_back(n);
  }
  for (const auto& [img, nodes] : shown) {
    // The placeholder is the one image that several sprites share.
    if (img != kPlaceholder) {
      EXPECT_EQ(nodes.size(), 1u) << img;
    }
  }
  const std::string r = "assetsRes/res/";
  std::vector<std::string> absent = {r + "look/npcName/38.png",   r + "look/npcName/39.png",
                                     r + "look/npcName/40.png",   r + "look/npcName/42.png",
                                     r + "look/houseName/1.png",  r + "disciple/duty/1.png",
                                     r + "disciple/whole/48.png", r + "disciple/whole/49.png",
                                     r + "disciple/part/48.png",  r + "disciple/part/49.png"};
  for (const char* f : {"backdrop/", "dress/", "nodress/", "title/"}) {
    // Both extensions are tried, because the backdrops are jpg files and a wrong guess of the
    // extension would make the check pass for nothing.
    for (const char* n : {"24", "25", "26", "28"}) {
      absent.push_back(r + "beauty/" + f + n + ".png");
      absent.push_back(r + "beauty/" + f + n + ".jpg");
    }
  }
  for (const char* n : {"5", "7", "10", "11"}) absent.push_back(r + "beauty/nodress/" + n + ".png");
  for (const auto& a : absent) EXPECT_FALSE(shown.count(a)) << a;
  // Images numbered 51 of the servants' folders: the three loose sprites of disciple, no other.
  // Of compellation2 the sheet shows 50 (among the wives' titles) and 51 only.
  std::set<std::string> fifty_one, compellation2;
  for (const auto& [img, nodes] : shown) {
    if (!img.starts_with(r + "disciple/")) continue;
    if (stem(img) == "51") {
      // The first node is the only one, as the loop above has checked that each image other than
      // the placeholder is shown once.
      fifty_one.insert(nodes[0]->name());
      EXPECT_EQ(nodes[0]->parent(), &sheet().get("disciple")) << img;
    }
    // Keyed on the image's folder and not on the parent: image 50 of this folder belongs to a
    // sprite in beauty/title.
    if (img.starts_with(r + "disciple/compellation2/")) compellation2.insert(stem(img));
  }
  EXPECT_EQ(fifty_one, (std::set<std::string>{"Sprite_676", "Sprite_677", "Sprite_678"}));
  EXPECT_EQ(compellation2, (std::set<std::string>{"50", "51"}));
}

TEST(ResSheet, HeadlineAndNpcNames) {
  // Four groups named headline; the result holds the vip's, each kept its own sprites.
  const auto all = sheet().find_all("headline");
  // The loop below indexes owners by the number of nodes found, so a different number has to stop
  // the test here.
  ASSERT_EQ(all.size(), 4u);
  const std::pair<const char*, std::size_t> owners[] = {
      {"Node", 2}, {"court", 7}, {"player", 7}, {"vip", 10}};
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i]->parent()->name(), owners[i].first);
    EXPECT_EQ(all[i]->children().size(), owners[i].second) << owners[i].first;
  }
  // The name's entry goes to the node built last, which is the vip's.
  EXPECT_EQ(sheet().find("headline"), all[3]);
  EXPECT_EQ(sheet().get("headline").children().front()->name(), "Sprite_561");
  EXPECT_EQ(sheet().get("headline").children().back()->name(), "Sprite_570");
  // A path starts at the root, so this is the root's own child, the first of the four and not the
  // one that find returns.
  EXPECT_EQ(sheet().find_path("headline"), all[0]);
  EXPECT_EQ(names(children("headline")),
            (std::vector<std::string>{"headline59_531", "headline60_532"}));
  // The groups in the middle can be reached neither by name nor by a one-step path, so a sprite of
  // each, whose name is unique, shows that it still hangs below its own group.
  EXPECT_EQ(sheet().get("Sprite_533").parent(), all[1].get());
  EXPECT_EQ(sheet().get("Sprite_554").parent(), all[2].get());
  // npcname (look) and npcName (dwelling) are two names and two nodes.
  auto lower = sheet().find("npcname"), upper = sheet().find("npcName");
  ASSERT_TRUE(lower && upper);
  EXPECT_NE(lower, upper);
  EXPECT_EQ(lower->parent()->name(), "look");
  EXPECT_EQ(upper->parent()->name(), "dwelling");
  EXPECT_EQ(lower->children().size(), 40u);
  EXPECT_EQ(upper->children().size(), 5u);
}

// ---- tags ----

TEST(ResSheet, TagsOnRecord) {
  const std::pair<const char*, std::int32_t> stated[] = {
      {"Sprite_598", 855},     {"Sprite_599", 856},  {"Sprite_602", 859},
      {"tribunalskill", 340},  {"Sprite_378", 454},  {"Sprite_386", 462},
      {"light_mask_265", 341}, {"resIcon", 463},     {"hint", 600},
      {"player", 621},         {"vip", 654},         {"look", 992},
      {"beauty", 677},         {"disciple", 473},    {"part", 477},
      {"Sprite_583", 2200},    {"Sprite_588", 3838}, {"Sprite_603", 1205},
      {"Sprite_604", 1206},    {"Sprite_582", 1090},
  };
  for (const auto& [name, tag] : stated) EXPECT_EQ(sheet().get(name).tag(), tag) << name;
  // Kept out of the table, whose rows are looked up by name: under headline they would find the
  // vip's group, with tag 655.
  EXPECT_EQ(sheet().get_path("headline").tag(), 618);
  // The two skill images repeat the tags of two rank images, the rotated icon that of a figure.
  EXPECT_EQ(sheet().get("Sprite_603").tag(), sheet().get("Sprite_251").tag());
  EXPECT_EQ(sheet().get("Sprite_604").tag(), sheet().get("Sprite_252").tag());
  EXPECT_EQ(sheet().get("Sprite_582").tag(), sheet().get("Sprite_142").tag());
  for (const auto* n : subtree(*sheet().root())) {
    // Holds in both directions: every node below the root has a tag, and the root has none.
    EXPECT_EQ(n->tag().has_value(), n != sheet().root().get()) << n->name();
  }
}

// Each stated range: every tag inside it, its lowest and highest value carried.
TEST(ResSheet, TagRanges) {
  // Only the ends of a range are checked, so gaps are allowed. tribunalskill spans 340 to 462 with
  // just ten nodes, the group's own 340 lying far from its sprites, which run from 454.
  struct Row {
    const char* what;
    std::vector<const scene::Node*> nodes;
    std::int32_t lo, hi;
  };
  // Without npcname, whose tag 3855 lies far from the others. The five groups here take 992 to
  // 996, and the 14 + 12 + 12 + 12 sprites below them span 997 to 1046.
  std::vector<const scene::Node*> look_groups = {&sheet().get("look")};
  std::vector<const scene::Node*> look_firsts;
  for (const char* g : {"look/npc", "look/for", "look/houseName", "look/houseName1"}) {
    look_groups.push_back(&sheet().get_path(g));
    for (const auto* s : children(g)) look_firsts.push_back(s);
  }
  // The subgroups without their sprites: beauty and its four children lie within 677 to 681.
  std::vector<const scene::Node*> beauty_groups =
      join(std::vector{&sheet().get("beauty")}, children("beauty"));
  const Row rows[] = {
      {"itemicon's last five", children("package/itemicon", 105), 855, 859},
      {"tribunalskill", subtree("package/tribunalskill"), 340, 462},
      {"light_mask_265", {&sheet().get("light_mask_265")}, 341, 341},
      {"resIcon", subtree("resIcon"), 463, 472},
      {"hint", subtree("hint"), 600, 617},
      {"headline of the root", subtree("headline"), 618, 620},
      {"package's end to headline", first_stretch(), 340, 859},
      {"player", subtree("player"), 621, 653},
      {"court", subtree("player/court"), 622, 646},
      {"court's headline", subtree("player/court/headline"), 624, 632},
      {"jobbt", subtree("player/court/jobbt"), 625, 646},
      {"player's headline", subtree("player/headline"), 623, 653},
      {"vip", subtree("vip"), 654, 676},
      {"vip's headline", subtree("vip/headline"), 655, 665},
      {"badges", sprites("vip"), 666, 676},
      {"look and four subgroups", look_groups, 992, 996},
      {"their sprites", look_firsts, 997, 1046},
      {"npcname and 37 sprites",
       join(std::vector{&sheet().get("npcname")}, children("look/npcname", 0, 37)), 3855, 3892},
      {"npcname's last three", children("look/npcname", 37), 1329, 3688},
      {"beauty and subgroups", beauty_groups, 677, 681},
      {"backdrop's sprites", children("beauty/backdrop"), 1330, 3932},
      {"dress's sprites", children("beauty/dress"), 1001, 3933},
      {"nodress's sprites", children("beauty/nodress"), 1024, 3934},
      {"title's sprites", children("beauty/title"), 743, 3931},
      {"beauty", subtree("beauty"), 677, 3934},
      {"disciple itself", {&sheet().get("disciple")}, 473, 473},
      {"aptitude", subtree("disciple/aptitude"), 474, 492},
      {"statusBg", subtree("disciple/statusBg"), 475, 499},
      {"whole", subtree("disciple/whole"), 476, 2200},
      {"disciple to whole", disciple_first(), 473, 2200},
      {"part", subtree("disciple/part"), 477, 3838},
      {"duty", subtree("disciple/duty"), 478, 599},
      {"skill", subtree("disciple/skill"), 479, 3711},
      {"disciple's loose sprites", children("disciple", 6), 1334, 1336},
      {"part to the loose sprites", disciple_rest(), 477, 3838},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const auto t = tags(r.nodes);
    // Reading the first or last element of an empty multiset is undefined, so an empty list has to
    // stop the test before that.
    ASSERT_FALSE(t.empty());
    // A multiset is sorted, so its first element is the lowest tag and its last the highest.
    EXPECT_EQ(*t.begin(), r.lo);
    EXPECT_EQ(*t.rbegin(), r.hi);
  }
  // The appended three of npcname lie below npcname's own tag.
  for (const auto* n : children("look/npcname", 37)) {
    // The other 37 sprites of npcname lie above the group's tag of 3855. These three, at most
    // 3688, were numbered apart from them.
    EXPECT_LT(*n->tag(), *sheet().get("npcname").tag()) << n->name();
  }
}

TEST(ResSheet, TagsSharedOnlyWhereStated) {
  // No two alike inside each stretch that says so.
  const std::pair<const char*, std::vector<const scene::Node*>> distinct[] = {
      {"package's end to headline", first_stretch()},
      {"player and vip", player_vip()},
      {"beauty", subtree("beauty")},
      {"disciple to whole", disciple_first()},
      {"part to the loose sprites", disciple_rest()},
  };
  for (const auto& [what, nodes] : distinct) {
    // A set drops repeats and the multiset does not, so equal sizes mean that no tag occurs twice
    // in the stretch.
    const auto t = tags(nodes);
    EXPECT_EQ(std::set<std::int32_t>(t.begin(), t.end()).size(), t.size()) << what;
  }
  // Over the sheet, 46 values carried by two nodes each, none by more.
  const auto all = tags(subtree(*sheet().root()));
  std::size_t twice = 0;
  // upper_bound moves to the next different value, so each tag is judged once and not once for
  // each node that bears it.
  for (auto it = all.begin(); it != all.end(); it = all.upper_bound(*it)) {
    const auto n = all.count(*it);
    EXPECT_LE(n, 2u) << *it;
    twice += n == 2;
  }
  // The sum of the sharings: 42 between look and beauty, 1 between look and the rest of disciple,
  // 1205 and 1206 with government, and 1090 on Sprite_142 and Sprite_582.
  EXPECT_EQ(twice, 46u);
  // Which groups share: look with beauty (42) and with part..loose (1), part..loose with
  // government (the two skill images); disciple to whole with nothing.
  const auto look = tags(look_sprites()), beauty = tags(beauty_sprites());
  const auto rest = tags(disciple_rest()), first = tags(disciple_first());
  EXPECT_EQ(common(look, beauty).size(), 42u);
  // 43 and not 42 shows that the tag look shares with the rest of disciple is not among those it
  // shares with beauty.
  EXPECT_EQ(common(look, tags(join(beauty_sprites(), disciple_rest()))).size(), 43u);
  EXPECT_EQ(common(look, rest).size(), 1u);
  EXPECT_EQ(common(rest, tags(subtree("government"))), (std::set<std::int32_t>{1205, 1206}));
  // Counted over the whole sheet, so no node in any group may carry one of these tags a second
  // time.
  for (auto t : first) EXPECT_EQ(all.count(t), 1u) << t;
  // Nodes made after Sprite_598 repeat no tag of the nodes made up to it but 1205 and 1206.
  const auto order = subtree(*sheet().root());
  // One past Sprite_598 in building order, so that sprite still belongs to the part before the
  // split.
  const auto split = std::find(order.begin(), order.end(), &sheet().get("Sprite_598")) + 1;
  const auto before = tags({order.begin(), split}), after = tags({split, order.end()});
  // 1090 is absent because both its bearers come before the split, and the tags that look shares
  // are absent because both bearers come after it.
  EXPECT_EQ(common(before, after), (std::set<std::int32_t>{1205, 1206}));
}

}  // namespace
