// The silk road map sheet: its frame, the name plates and their rule, the map layer, the values
// the layout rule records, the shared tags.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "courtkit/layout.h"
#include "fixture.h"

namespace layout = courtkit::layout;
namespace scene = courtkit::scene;

namespace {

const layout::Result& tove() {
  static const layout::Result r = layout::create("stu/res/tove");
  return r;
}

using fixture::child_names;

const scene::Sprite& sprite(std::string_view name) {
  return tove().get_as<scene::Sprite>(name);
}

// The stems 1 to 200 as strings in text order.
std::vector<std::string> text_order() {
  std::vector<std::string> s;
  for (int i = 1; i <= 200; ++i) s.push_back(std::to_string(i));
  std::sort(s.begin(), s.end());
  return s;
}

TEST(Tove, FrameAndCounts) {
  const auto& r = tove();
  EXPECT_EQ(r.root()->name(), "Scene");
  std::vector<std::string> scene{"trade", "bg1_1", "Sprite_210"};
  for (int i = 201; i <= 207; ++i) scene.push_back("Sprite_" + std::to_string(i));
  EXPECT_EQ(child_names(*r.root()), scene);  // ten children: one group, nine sprites

  const auto& trade = r.get("trade");
  ASSERT_EQ(trade.children().size(), 201u);
  EXPECT_EQ(trade.children().front()->name(), "box5_1");
  EXPECT_EQ(trade.children()[1]->name(), "Sprite_200");
  EXPECT_EQ(trade.children().back()->name(), "Sprite_1");

  std::size_t nodes = 0, groups = 0, sprites = 0;
  auto walk = [&](auto& self, const scene::Node& n) -> void {
    ++nodes;
    groups += n.kind() == scene::Kind::node;
    sprites += n.kind() == scene::Kind::sprite;
    for (const auto& c : n.children()) self(self, *c);
  };
  walk(walk, *r.root());
  EXPECT_EQ(nodes, 212u);
  EXPECT_EQ(groups, 2u);  // the root and trade
  EXPECT_EQ(sprites, 210u);
  EXPECT_EQ(r.entries().size(), 212u);  // no name repeats; with root and animation, 214 entries
}

// Sprite_n (n from 1 to 200) shows the n-th stem in text order and carries tag n + 208; all
// stand on one point of trade that no other node shares.
TEST(Tove, PlateRule) {
  const auto stems = text_order();
  for (int n = 1; n <= 200; ++n) {
    const auto& s = sprite("Sprite_" + std::to_string(n));
    EXPECT_EQ(s.image(), "assetsRes/res/trade/name/" + stems[n - 1] + ".png") << n;
    EXPECT_EQ(s.tag(), n + 208) << n;
    EXPECT_EQ(s.parent(), &tove().get("trade"));
    EXPECT_EQ(s.position(), (scene::Vec2{-147.1223, -22.6342})) << n;
  }
  const std::map<int, const char*> points{{1, "1"},    {2, "10"},   {3, "100"},  {13, "11"},
                                          {24, "12"},  {101, "19"}, {102, "190"}, {112, "2"},
                                          {113, "20"}, {114, "200"}, {115, "21"}, {124, "3"},
                                          {135, "4"},  {146, "5"},  {157, "6"},  {168, "7"},
                                          {179, "8"},  {190, "9"},  {200, "99"}};
  for (auto [n, stem] : points) {
    EXPECT_EQ(sprite("Sprite_" + std::to_string(n)).image(),
              std::string("assetsRes/res/trade/name/") + stem + ".png");
  }
  for (const char* other : {"box5_1", "bg1_1", "Sprite_210", "Sprite_201"}) {
    EXPECT_NE(tove().get(other).position(), (scene::Vec2{-147.1223, -22.6342}));
  }
}

// The plates whose sizes are known, and the bounds every plate keeps: widths 33 to 48 with the
// listed narrowest and widest alone at the ends, heights in four bands of 90, 64, 43 and 3 plates
// with the listed lowest alone at 119.
TEST(Tove, PlateSizes) {
  const std::map<int, scene::Size> known{
      {1, {39, 144}},   {2, {42, 122}},   {114, {34, 185}}, {200, {44, 146}}, {199, {37, 220}},
      {196, {34, 221}}, {8, {36, 221}},   {145, {33, 184}}, {7, {33, 185}},   {41, {48, 197}},
      {172, {48, 123}}, {90, {48, 123}},  {89, {48, 122}},  {4, {43, 119}},   {30, {38, 119}},
      {104, {43, 119}}, {123, {42, 119}}};
  std::set<int> narrowest, widest, lowest;
  int bands[4] = {};
  for (int n = 1; n <= 200; ++n) {
    const auto& s = sprite("Sprite_" + std::to_string(n));
    const scene::Size z = s.size();
    if (auto k = known.find(n); k != known.end()) {
      EXPECT_EQ(z, k->second) << n;
    }
    EXPECT_EQ(s.layout()->size, z) << n;
    EXPECT_TRUE(z.width >= 33 && z.width <= 48) << n;
    if (z.width == 33) narrowest.insert(n);
    if (z.width == 48) widest.insert(n);
    if (z.height == 119) lowest.insert(n);
    const double h = z.height;
    const int band = h >= 119 && h <= 126   ? 0
                     : h >= 141 && h <= 149 ? 1
                     : h >= 180 && h <= 197 ? 2
                     : h >= 220 && h <= 221 ? 3
                                            : -1;
    ASSERT_GE(band, 0) << n << " is " << h << " high";
    ++bands[band];
  }
  EXPECT_EQ(narrowest, (std::set<int>{7, 145}));
  EXPECT_EQ(widest, (std::set<int>{41, 172, 90, 89}));
  EXPECT_EQ(lowest, (std::set<int>{4, 30, 104, 123}));
  EXPECT_EQ(bands[0], 90);
  EXPECT_EQ(bands[1], 64);
  EXPECT_EQ(bands[2], 43);
  EXPECT_EQ(bands[3], 3);
}

// What the layout rule records: 4 decimals, at most 7 significant digits, an exact half away
// from zero, never clamped. "-" where nothing is set.
TEST(Tove, RecordedValues) {
  struct Case {
    const char* name;
    std::optional<scene::Size> size;
    std::optional<scene::Vec2> percent_position;
    std::optional<scene::Size> percent_size;
    double left, right, top, bottom;
  } cases[] = {
      {"trade", {}, scene::Vec2{0.1054, 0.372}, {}, 101.1729, 858.8271, 401.8949, 238.1051},
      {"Sprite_210", scene::Size{43, 126}, scene::Vec2{0.1098, 0.0979}, scene::Size{0.0448, 0.1969},
       83.8896, 833.1104, 514.3359, -0.3359},
      {"box5_1", scene::Size{103, 103}, {}, {}, 137.7537, -240.7537, -128.1804, 25.1804},
      {"Sprite_1", scene::Size{39, 144}, {}, {}, -166.6223, 127.6223, -49.3658, -94.6342},
      // -301.7924 - 1125 has eight digits: -1426.7920, not -1426.7924
      {"bg1_1", scene::Size{2250, 1001}, scene::Vec2{-0.3144, -0.2216}, scene::Size{2.3438, 1.5641},
       -1426.792, 136.7924, 281.3424, -642.3424},
      // 234 / 960 = 0.24375 exactly: 0.2438
      {"Sprite_205", scene::Size{234, 150}, scene::Vec2{-1.6307, -0.875}, scene::Size{0.2438, 0.2344},
       -1682.481, 2408.481, 1125.015, -635.015},
  };
  for (const auto& c : cases) {
    const auto& l = *tove().get(c.name).layout();
    EXPECT_EQ(l.size, c.size) << c.name;
    EXPECT_EQ(l.percent_position, c.percent_position) << c.name;
    EXPECT_EQ(l.percent_size, c.percent_size) << c.name;
    EXPECT_EQ(l.left, c.left) << c.name;
    EXPECT_EQ(l.right, c.right) << c.name;
    EXPECT_EQ(l.top, c.top) << c.name;
    EXPECT_EQ(l.bottom, c.bottom) << c.name;
    EXPECT_FALSE(l.percent_position_enabled);
  }
  // The buildings: one point, one size, stems 2 to 9 without 6.
  const char* stems = "2345789";
  for (int i = 0; i < 7; ++i) {
    const auto& s = sprite("Sprite_" + std::to_string(201 + i));
    EXPECT_EQ(s.image(), std::string("assetsRes/res/trade/build/") + stems[i] + ".png");
    EXPECT_EQ(s.position(), (scene::Vec2{-1565.481, -560.015}));
    EXPECT_EQ(*s.layout(), *tove().get("Sprite_205").layout());
    EXPECT_EQ(s.tag(), 278 + i);
  }
}

TEST(Tove, BlendByFileKindAndSharedTags) {
  std::map<std::int32_t, std::vector<std::string>> by_tag;
  auto walk = [&](auto& self, const scene::Node& n) -> void {
    if (n.tag()) by_tag[*n.tag()].push_back(n.name());
    if (auto s = dynamic_cast<const scene::Sprite*>(&n)) {
      const bool jpg = n.name() == "bg1_1";
      EXPECT_EQ(s->blend(), jpg ? (scene::BlendFunc{770, 771}) : (scene::BlendFunc{1, 771}))
          << n.name();
      EXPECT_EQ(s->image().ends_with(".jpg"), jpg) << n.name();
    }
    for (const auto& c : n.children()) self(self, *c);
  };
  walk(walk, *tove().root());
  std::map<std::int32_t, std::vector<std::string>> shared;
  for (const auto& [tag, who] : by_tag) {
    if (who.size() > 1) shared[tag] = who;
  }
  std::map<std::int32_t, std::vector<std::string>> want{{219, {"trade", "Sprite_11"}},
                                                         {396, {"box5_1", "Sprite_188"}}};
  for (int i = 0; i < 7; ++i) {
    want[278 + i] = {"Sprite_" + std::to_string(70 + i), "Sprite_" + std::to_string(201 + i)};
  }
  EXPECT_EQ(shared, want);
}

}  // namespace
