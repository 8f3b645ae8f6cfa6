// The description format: what it computes and how it reports malformed input.

#include <gtest/gtest.h>

#include <fstream>

#include "fixture.h"

namespace scene = courtkit::scene;
using courtkit::layout::Result;

namespace {

// The path runs through the names below the root, as in "trade/box5_1". The node must have a
// layout component, which the root of a template lacks, and r has to outlive the reference.
const scene::LayoutComponent& component(const Result& r, std::string_view path) {
  return *r.get_path(path).layout();
}

// The recorded values of a root "Scene" (960 by 640): 4 decimals, at most 7 significant
// digits, an exact half away from zero, computed exactly.
TEST(Compute, SceneRootValuesAreExactDecimals) {
  // A margin is the gap between an edge of the node and the same edge of its parent. For
  // Sprite_210, 43 wide with its anchor in the middle, left is 105.3896 - 21.5 = 83.8896 and right
  // is 960 - 105.3896 - 21.5 = 833.1104. Group trade has no size, so its child box5_1 is measured
  // against a width of 0: right is 0 - 189.2537 - 51.5 = -240.7537.
  auto r = fixture::compile(R"(layout stu/res/test
node Scene
  node trade tag=219 pos=101.1729,238.1051
    sprite box5_1 tag=396 img="assetsRes/res/a.png" size=103,103 pos=189.2537,76.6804
  sprite Sprite_210 tag=2 img="assetsRes/res/b.png" size=43,126 pos=105.3896,62.6641
  sprite bg1_1 tag=3 img="assetsRes/res/c.jpg" size=2250,1001 pos=-301.7924,-141.8424
  sprite wide tag=4 img="assetsRes/res/d.png" size=234,10 pos=117,5
  node beijing tag=5
    sprite beijing162_1 tag=6 img="assetsRes/res/e.png" size=104,114
)")
               .create();
  // bg1_1 shows the limit of seven digits: its left is -301.7924 - 1125 = -1426.7924, recorded as
  // -1426.792, while its right keeps four decimals as 136.7924.
  struct Case {
    const char* path;
    double left, right, top, bottom;
  } margins[] = {
      {"trade", 101.1729, 858.8271, 401.8949, 238.1051},
      {"Sprite_210", 83.8896, 833.1104, 514.3359, -0.3359},
      {"trade/box5_1", 137.7537, -240.7537, -128.1804, 25.1804},
      {"beijing/beijing162_1", -52, -52, -57, -57},
      {"bg1_1", -1426.792, 136.7924, 281.3424, -642.3424},
  };
  // The comparison is exact, without a tolerance: each value must be the very double its decimal
  // literal gives, so noise from binary arithmetic in the last place would fail here.
  for (const auto& c : margins) {
    const auto& l = component(r, c.path);
    EXPECT_EQ(*l.left, c.left) << c.path;
    EXPECT_EQ(*l.right, c.right) << c.path;
    EXPECT_EQ(*l.top, c.top) << c.path;
    EXPECT_EQ(*l.bottom, c.bottom) << c.path;
  }
  // The position is divided by the Scene's size: 101.1729 / 960 rounds to 0.1054 and 238.1051 /
  // 640 to 0.372.
  EXPECT_EQ(*component(r, "trade").percent_position, (scene::Vec2{0.1054, 0.372}));
  EXPECT_EQ(*component(r, "Sprite_210").percent_position, (scene::Vec2{0.1098, 0.0979}));
  EXPECT_EQ(*component(r, "Sprite_210").percent_size, (scene::Size{0.0448, 0.1969}));
  EXPECT_EQ(component(r, "wide").percent_size->width, 0.2438);  // 234 / 960 = 0.24375
  // A child of a group node has no percentages; a sprite's blend follows its file kind.
  EXPECT_FALSE(component(r, "trade/box5_1").percent_position);
  EXPECT_EQ(r.get_as<scene::Sprite>("bg1_1").blend(), (scene::BlendFunc{770, 771}));
  EXPECT_EQ(r.get_as<scene::Sprite>("wide").blend(), (scene::BlendFunc{1, 771}));
}

// A sheet records less: no size on group nodes, margins on a group only where it is placed,
// percentages only on the root's placed children (percent size on sprites only).
TEST(Compute, SheetRecipeRecordsWhatASheetRecords) {
  auto r = fixture::compile(R"(layout stu/res/test recipe=sheet
node Scene
  node trade tag=219 pos=101.1729,238.1051
    sprite box5_1 tag=396 img="assetsRes/res/a.png" size=103,103 pos=189.2537,76.6804
  sprite Sprite_210 tag=2 img="assetsRes/res/b.png" size=43,126 pos=105.3896,62.6641
  node beijing tag=5
    sprite beijing162_1 tag=6 img="assetsRes/res/e.png" size=104,114
)")
               .create();
  const auto& trade = component(r, "trade");
  EXPECT_FALSE(trade.size || trade.percent_size);
  EXPECT_EQ(trade.percent_position, (scene::Vec2{0.1054, 0.372}));
  EXPECT_EQ(trade.left, 101.1729);
  const auto& s210 = component(r, "Sprite_210");
  EXPECT_EQ(s210.size, (scene::Size{43, 126}));
  EXPECT_EQ(s210.percent_size, (scene::Size{0.0448, 0.1969}));
  EXPECT_EQ(s210.top, 514.3359);
  const auto& box = component(r, "trade/box5_1");
  EXPECT_FALSE(box.percent_position || box.percent_size);
  EXPECT_EQ(box.right, -240.7537);
  // A group without a position gets a component on which nothing is set.
  EXPECT_EQ(component(r, "beijing"), scene::LayoutComponent{});
  // Unlike a group, a sprite without pos= still records margins, as if placed at 0,0: 0 - 104 / 2
  // = -52.
  EXPECT_EQ(component(r, "beijing/beijing162_1").left, -52);
  // Columns count from 1. A bad value is reported where it starts, after the '=', hence column 17
  // and not 10.
  EXPECT_EQ(fixture::error_of("layout x recipe=list\nnode Node\n"),
            "main.layout:1:17: 'recipe': unknown recipe 'list' (template, sheet, sheet-placed, "
            "sheet-nonzero)");
}

// What each sheet recipe records of one and the same tree; an included file may follow a recipe
// of its own. "-" marks a value that is not set.
TEST(Compute, SheetRecipesRecordByTheirRules) {
  // The leading newline ends the "node Node" line this text is appended to, and the two spaces put
  // the nodes under that root.
  const std::string tree = R"(
  node top tag=1 pos=454.7047,27.574
    sprite s tag=2 img="a.png" size=100,50 pos=10,20
    sprite edge tag=3 img="a.png" size=100,50 pos=50,25
  node origin tag=4
    node inner tag=5
  sprite Sprite_1 tag=6 img="a.png" size=55,57
  node disciple tag=7 pos=-283.4033,100
)";
  // The rows show where the recipes part. For top/edge, left is 50 - 100 / 2 = 0 and bottom 25 -
  // 50 / 2 = 0, and both placed and nonzero leave such zero margins unset. Group origin has no
  // pos: sheet records nothing on it, the other two record the 960 and 640 that remain. Sprite_1
  // has no pos either, and gets its percent size, 55 / 960 = 0.0573, from those two but not from
  // sheet. Rounding shows in disciple: 100 / 640 = 0.15625 becomes 0.1563.
  struct Case {
    const char* recipe;
    const char* path;
    const char* want;  // size; left right top bottom; percent position; percent size
  } cases[] = {
      {"sheet", "top", "-; 454.7047 505.2953 612.426 27.574; 0.4737 0.0431; -"},
      {"sheet", "top/s", "100 50; -40 -60 -45 -5; -; -"},
      {"sheet", "origin", "-; -; -; -"},
      {"sheet", "Sprite_1", "55 57; -27.5 932.5 611.5 -28.5; -; -"},
      {"sheet", "disciple", "-; -283.4033 1243.403 540 100; -0.2952 0.1563; -"},
      {"sheet-placed", "top/edge", "100 50; - -100 -50 -; -; -"},
      {"sheet-placed", "origin", "-; - 960 640 -; -; -"},
      {"sheet-placed", "origin/inner", "-; -; -; -"},
      {"sheet-placed", "Sprite_1", "55 57; -27.5 932.5 611.5 -28.5; -; 0.0573 0.0891"},
      {"sheet-nonzero", "top/edge", "100 50; - -100 -50 -; -; -"},
      {"sheet-nonzero", "origin", "-; - 960 640 -; -; -"},
      {"sheet-nonzero", "Sprite_1", "55 57; -27.5 932.5 611.5 -28.5; -; 0.0573 0.0891"},
      {"sheet-nonzero", "top", "-; 454.7047 505.2953 612.426 27.574; 0.4737 0.0431; -"},
  };
  // The root is called Node here, yet the sheet recipes still measure its children against 960 by
  // 640; the default recipe does not, as the test of the Node root shows.
  for (const auto& c : cases) {
    auto r = fixture::compile(std::string("layout x recipe=") + c.recipe + "\nnode Node" + tree)
                 .create();
    EXPECT_EQ(fixture::text(component(r, c.path)), c.want) << c.recipe << " " << c.path;
  }

  // An included file follows the recipe its include line names, and what it includes too; the
  // lines after the include follow the file's own again.
  auto r = fixture::compile({{"main.layout", "layout x recipe=sheet\nnode Scene\n"
                                             "  include later.layout recipe=sheet-nonzero\n"
                                             "  node after tag=3\n"},
                             {"later.layout", "node g tag=1\ninclude deeper.layout\n"},
                             {"deeper.layout", "node h tag=2\n"}})
               .create();
  // A group without pos tells the recipes apart: sheet-nonzero records 960 and 640 on it, sheet
  // nothing. So g shows the recipe of the include line, h that it is passed down, and after that
  // it ends with the include.
  EXPECT_EQ(fixture::text(component(r, "g")), "-; - 960 640 -; -; -");
  EXPECT_EQ(fixture::text(component(r, "h")), "-; - 960 640 -; -; -");
  EXPECT_EQ(fixture::text(component(r, "after")), "-; -; -; -");
  // An unknown key is reported at the key itself, column 20, not at its value.
  EXPECT_EQ(fixture::error_of("layout x\nnode Node\n  include a.layout mode=x\n"),
            "main.layout:3:20: unknown include key 'mode'");
}

TEST(Compute, NodeRootGivesNoPercentagesButMargins) {
  // Here the root counts as 0 by 0, so the margins of g come from its own box alone.
  auto r = fixture::compile(R"(layout x
node Node
  panel g tag=1 size=500,500 anchor=1,0 pos=-87.4834,43.7661
    image a tag=2 size=100,50 pos=c
    text t tag=3 size=136,26 anchor=0,0.5 pctpos=0.03,0.91
)")
               .create();
  const auto& g = component(r, "g");
  EXPECT_EQ(g.size, (scene::Size{500, 500}));
  // With the anchor at the right edge, left is -87.4834 - 500 and right is 0 + 87.4834. The
  // anchor's 0 in y makes bottom the plain y, 43.7661, and top 0 - 43.7661 - 500.
  EXPECT_EQ(*g.left, -587.4834);
  EXPECT_EQ(*g.right, 87.4834);
  EXPECT_EQ(*g.top, -543.7661);
  EXPECT_EQ(*g.bottom, 43.7661);
  EXPECT_FALSE(g.percent_position || g.percent_size || g.percent_position_enabled);

  // pos=c puts the node at the middle of its parent, half of 500 each way.
  EXPECT_EQ(r.get("a").position(), (scene::Vec2{250, 250}));
  // Percentages depend on the parent at hand: g has a size, so its child gets 100 / 500 and 50 /
  // 500 although g itself gets none.
  EXPECT_EQ(*component(r, "g/a").percent_size, (scene::Size{0.2, 0.1}));

  // The percent-position switch places the node from its parent's size.
  const auto& t = component(r, "g/t");
  EXPECT_TRUE(t.percent_position_enabled);
  EXPECT_EQ(*t.percent_position, (scene::Vec2{0.03, 0.91}));
  // The position is computed from the fractions: 0.03 * 500 = 15 and 0.91 * 500 = 455. Margins
  // then start from that point: bottom is 455 - 0.5 * 26 = 442.
  EXPECT_EQ(r.get("t").position(), (scene::Vec2{15, 455}));
  EXPECT_EQ(*t.bottom, 442);
  EXPECT_FALSE(r.root()->layout());
}

TEST(Structure, IncludesNestAtTheirIndentation) {
  // The lines of an included file count as indented by the include line's own depth. The include
  // stands at four spaces, so x, unindented in its file, becomes a child of g, and y a child of x.
  // The timelines come in by an include at column 1, which puts them outside the node tree.
  auto m = fixture::compile({
      {"main.layout",
       "layout a/b/demo\nnode Node\n  panel g tag=1 size=10,10\n    include "
       "part.layout\n  panel h tag=4\ninclude tl.layout\n"},
      {"part.layout", "image x tag=2\n  image y tag=3\n"},
      {"tl.layout", "timeline scale target=g/x/y\n  frame index=0 value=1,1\n"},
  });
  EXPECT_EQ(m.name(), "a/b/demo");
  // The file name is the last part of the module's name with ".layout" added.
  EXPECT_EQ(m.file_name(), "demo.layout");
  // The root counts too: Node, g, x, y and h.
  EXPECT_EQ(m.node_count(), 5u);
  auto r = m.create();
  EXPECT_EQ(r.get("y").parent(), &r.get("x"));
  EXPECT_EQ(r.get("h").parent(), r.root().get());
  EXPECT_EQ(r.timeline("ScaleTimeline")->target().get(), &r.get("y"));
}

TEST(Structure, SubgroupOfItsOwnNameGoesUnderTheEnclosingGroup) {
  auto r = fixture::compile(R"(layout x
node Node
  node plat tag=1
    node plat tag=2
      sprite s tag=3 img="a.png"
    sprite t tag=4 img="b.png"
)")
               .create();
  // Looking up a name that stands on two nodes gives the later one built, here the inner plat. The
  // outer one is reached through the root's children instead.
  auto& inner = r.get("plat");
  EXPECT_EQ(inner.tag(), 2);
  auto outer = r.root()->find_child("plat");
  EXPECT_EQ(outer->tag(), 1);
  ASSERT_EQ(outer->children().size(), 2u);
  EXPECT_EQ(outer->children()[0].get(), &inner);
  EXPECT_EQ(r.get("s").parent(), &inner);
  // Going back one indentation level returns to the outer plat, though the inner one has taken
  // over the name.
  EXPECT_EQ(r.get("t").parent(), outer.get());
  // A path names each level, so it can tell the two plats apart where a bare name cannot.
  EXPECT_EQ(r.find_path("plat/plat/s").get(), &r.get("s"));
}

TEST(Errors, NameTheFileLineAndColumn) {
  const std::string head = "layout x\nnode Node\n";
  // An error points at the narrowest place at fault: a bad value at the value, an unknown or
  // repeated property at its name, a missing property at the start of the statement. The case with
  // control bytes gives its length, 28, because the text holds a zero byte, at which a plain C
  // string would end.
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"node Node\n", "main.layout:1:1: the first statement must be 'layout MODULE'"},
      {head + "  image a\n", "main.layout:3:3: 'a' has no tag"},
      {head + "  image a tag=1 size=1,2,3\n",
       "main.layout:3:22: 'size': expected 2 parts separated by ','"},
      {head + "  image a tag=1 pos=1.23456,0\n",
       "main.layout:3:21: 'pos': more than 4 decimals in '1.23456'"},
      {head + "  image a tag=1 colour=1,2,3\n", "main.layout:3:17: unknown property 'colour'"},
      {head + "  image a tag=1 clip\n",
       "main.layout:3:17: 'clip' is not a property of a image_view"},
      {head + "  image a tag=1 hidden hidden\n", "main.layout:3:24: 'hidden' given twice"},
      {head + "  image a tag=1 img=x.png\n", "main.layout:3:21: 'img': expected a quoted string"},
      {head + "  text a tag=1 text=\"abc\n", "main.layout:3:21: unterminated string"},
      {head + "  text a tag=1 color=1,2,256\n",
       "main.layout:3:22: 'color': '256' is not in 0 to 255"},
      {head + "   image a tag=1\n", "main.layout:3:4: indentation is not a multiple of two spaces"},
      {head + "\timage a tag=1\n", "main.layout:3:1: tab in indentation"},
      {head + "    image a tag=1\n",
       "main.layout:3:5: indented too deep: no enclosing node at this level"},
      {head + "  image root tag=1\n", "main.layout:3:9: 'root' is a reserved name"},
      {head + "  image a/b tag=1\n",
       "main.layout:3:9: a node name cannot contain '/', '[' or ']': 'a/b'"},
      {head + "node Other\n", "main.layout:3:1: a second root node: 'Other'"},
      {"layout x\nnode Node tag=1\n", "main.layout:2:11: the root takes no properties"},
      {"layout x\nimage Node\n", "main.layout:2:1: the root must be a plain node"},
      {head + "  sprite s tag=1\n", "main.layout:3:3: a sprite needs img=\"...\""},
      {head + "  text t tag=1 size=1,1 box=2,2\n",
       "main.layout:3:3: a text takes either size or box, not both"},
      {head + "  include nothere.layout\n", "main.layout:3:11: cannot read 'nothere.layout'"},
      {head + "timeline position target=a\n",
       "main.layout:3:26: no node 'a' at this place of the path"},
      {head + "timeline spin target=a\n",
       "main.layout:3:10: unknown timeline kind 'spin' (position, scale or skew)"},
      {head + "  image a tag=1\ntimeline scale target=a\n  frame index=0\n",
       "main.layout:5:3: a frame needs index= and value="},
      {head + "  image a tag=1\ntimeline scale target=a\n  image b tag=2\n",
       "main.layout:5:3: a node after the timelines"},
      {head + "  wibble a\n", "main.layout:3:3: unknown statement 'wibble'"},
      {"layout x\n", "main.layout:1:1: the layout has no root node"},
      // A text of the file is quoted with its control bytes escaped, the message on one line.
      {head + std::string("  image a tag=1 \x1b[31m\x07\0x\r=1\n", 28),
       "main.layout:3:17: unknown property '\\u001b[31m\\u0007\\u0000x\\r'"},
      {head + "  include \\\x1b.layout\n", "main.layout:3:11: cannot read '\\\\\\u001b.layout'"},
  };
  for (const auto& c : cases) EXPECT_EQ(fixture::error_of(c.text), c.error) << c.text;
}

TEST(Errors, IncludeCyclesAndRepeatsAreRejected) {
  // Takes a set of files instead of one text. An empty string means that compile raised no error,
  // so a fault that goes unnoticed shows up as a mismatch. Nothing calls create() here: these
  // errors have to come from compile itself.
  auto err = [](std::map<std::string, std::string> files) {
    try {
      fixture::compile(std::move(files));
    } catch (const courtkit::error& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  // A cycle needs no message of its own: it is caught as the second include of the same file, at
  // the line that asks for it.
  EXPECT_EQ(err({{"main.layout", "layout x\nnode Node\n  include a.layout\n"},
                 {"a.layout", "image a tag=1\n  include a.layout\n"}}),
            "a.layout:2:11: 'a.layout' is included twice");
  // Repeating a file is refused even where there is no cycle.
  EXPECT_EQ(err({{"main.layout", "layout x\nnode Node\n  include a.layout\n  include a.layout\n"},
                 {"a.layout", "image a tag=1\n"}}),
            "main.layout:4:11: 'a.layout' is included twice");
  // Line and column are those within the included file, without the indentation its include line
  // adds: the value of size= is at column 20 of a.layout.
  EXPECT_EQ(err({{"main.layout", "layout x\nnode Node\n  include a.layout\n"},
                 {"a.layout", "image a tag=1 size=x\n"}}),
            "a.layout:1:20: 'size': expected 2 parts separated by ','");
  // The name of an included file is escaped where it names the place of a fault too.
  EXPECT_EQ(err({{"main.layout", "layout x\nnode Node\n  include a\x1b\x07\n"},
                 {"a\x1b\x07", "image a tag=1 size=x\n"}}),
            "a\\u001b\\u0007:1:20: 'size': expected 2 parts separated by ','");
}

TEST(Values, StringsKeepEveryByte) {
  auto r = fixture::compile(
               "layout x\nnode Node\n  text a tag=1 text=\"a \\\"q\\\" \\\\ 膜   拜 \"\n"
               "  button b tag=2 title=\"黑名单详情 \"\r\n")
               .create();
  EXPECT_EQ(r.get_as<scene::Text>("a").string(), "a \"q\" \\ 膜   拜 ");
  EXPECT_EQ(r.get_as<scene::Button>("b").title(), "黑名单详情 ");
}

// Damaged descriptions fail with an error, never a crash: every line of a real description cut
// short, and single characters replaced by ones that mean something to the format.
TEST(Errors, DamagedDescriptionsFailCleanly) {
  std::ifstream in(std::string(COURTKIT_SOURCE_DIR) + "/src/layout/data/library/ui.layout");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string body = ss.str();
  // A file that cannot be opened leaves body empty; without this stop the first loop would try
  // nothing and the second would divide by a size of 0.
  ASSERT_GT(body.size(), 1000u);
  // Both outcomes pass, success and courtkit::error, since some damage still leaves a valid
  // description. Another type of exception escapes and fails the test. create() is called as well,
  // so that building the nodes is covered along with reading the text.
  auto attempt = [](const std::string& text) {
    try {
      fixture::compile({{"main.layout",
                         "layout x\nnode Node\n  panel UI tag=1 size=500,500\n"
                         "    include ui.layout\n"},
                        {"ui.layout", text}})
          .create();
    } catch (const courtkit::error&) {
    }
  };
  // From the second round on, i is at a newline, so the cut keeps that newline and up to six bytes
  // of the next line. The first round keeps seven bytes of the first line. When no newline is
  // left, find returns npos, which is not below the size, and the loop ends.
  for (std::size_t i = 0; i < body.size(); i = body.find('\n', i + 1)) {
    attempt(body.substr(0, i + 7));
  }
  // The braces add no terminating zero, so sizeof is exactly the number of characters to choose
  // from.
  const char specials[] = {'"',  '=',  ',', '@', '/', '[', ']', ' ',
                           '\n', '\t', '-', '.', '9', 'c', '\\'};
  // A fixed seed makes each run try the same damage, so a failure can be repeated. The product
  // wraps at 32 bits, which is well defined for an unsigned type.
  std::uint32_t seed = 12345;
  for (int k = 0; k < 1000; ++k) {
    seed = seed * 1103515245u + 12345u;
    // Each round starts from the whole text again, so it holds one replaced byte at most.
    std::string text = body;
    // The shifts drop the lowest bits, which repeat after few steps in a generator of this kind. A
    // byte may be hit in the middle of a multibyte character, so broken UTF-8 can be tried too.
    text[(seed >> 8) % text.size()] = specials[(seed >> 4) % sizeof specials];
    attempt(text);
  }
}

}  // namespace
