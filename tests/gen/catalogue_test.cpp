// The reply catalogue: modules, action ids, the reader figures, and errors of layout files.

#include <map>
#include <set>

#include "stream.h"

namespace gentest {
namespace {

// ActionIds as ranges, "0-7,10-12".
std::vector<std::int32_t> ids(std::string_view ranges) {
  // Both ends of a range are included, so "0-7,10-12" gives 0 to 7 and then 10, 11 and 12. Ids
  // must not be negative: a leading '-' would be taken for the dash, and std::stoi throws on the
  // empty text before it.
  std::vector<std::int32_t> out;
  while (!ranges.empty()) {
    const auto comma = ranges.find(',');
    const std::string part(ranges.substr(0, comma));
    const auto dash = part.find('-');
    const int a = std::stoi(part.substr(0, dash));
    const int b = dash == std::string::npos ? a : std::stoi(part.substr(dash + 1));
    for (int k = a; k <= b; ++k) out.push_back(k);
    // The last part has to set the empty string itself: npos + 1 wraps to 0, and substr(0) would
    // give the same text again without end.
    ranges = comma == std::string_view::npos ? "" : ranges.substr(comma + 1);
  }
  return out;
}

TEST(Catalogue, ModulesAndActionIdsAreTheServersTable) {
  struct Row {
    std::int32_t mod;
    const char* key;
    const char* acts;
    // A second count that checks `acts`: admin's 0-7, 10-12 and 14-17 are 8 + 3 + 4 = 15 ids. The
    // column adds up to the 345 replies expected below.
    std::size_t replies;
  };
  const std::vector<Row> table = {
      {0, "player", "0-13", 14},      {1, "town", "0-3", 4},
      {2, "mission", "0-21", 22},     {3, "war", "0", 1},
      {4, "role", "0-11", 12},        {5, "equip", "0-8", 9},
      {6, "random", "0-1", 2},        {7, "mysterious_shop", "0-2", 3},
      {8, "friend", "1-20", 20},      {9, "deploy", "1-7", 7},
      {10, "chat", "1-7", 7},         {11, "daily_task", "1-5", 5},
      {12, "pk", "0-7", 8},           {13, "hero_comments", "0-3", 4},
      {14, "arena", "1-15", 15},      {15, "entrust_task", "1-16", 16},
      {17, "handbook", "1-4", 4},     {18, "maze", "0-2", 3},
      {19, "army_group", "0-34", 35}, {20, "life_skill", "0-4", 5},
      {21, "mine", "1-15", 15},       {22, "shop", "0", 1},
      {23, "activity", "0-2", 3},     {24, "elite_mission", "1-13", 13},
      {25, "email", "0-4", 5},        {26, "title", "0-4", 5},
      {27, "notify", "0", 1},         {28, "station", "0-5", 6},
      {29, "quest", "1-6", 6},        {30, "item", "0-8", 9},
      {31, "rebirth", "0-2", 3},      {32, "vip", "0-2", 3},
      {33, "game_shop", "0-4", 5},    {34, "hero_challenge", "1-4", 4},
      {35, "training", "0-4", 5},     {36, "temple_assault", "1-36", 36},
      {37, "guard_war", "0-7", 8},    {38, "red_point", "0-4", 5},
      {59, "my_test", "0", 1},        {999, "admin", "0-7,10-12,14-17", 15},
  };
  const gen::Catalogue& c = gen::Catalogue::builtin();
  // Fatal, because the loop indexes modules() by the rows of `table`. Row k must be module k, so
  // the order counts too.
  ASSERT_EQ(c.modules().size(), table.size());
  EXPECT_EQ(c.replies().size(), 345u);
  for (std::size_t k = 0; k < table.size(); ++k) {
    const gen::Module& m = c.modules()[k];
    SCOPED_TRACE(table[k].key);
    EXPECT_EQ(m.mod, table[k].mod);
    EXPECT_EQ(m.key.view(), table[k].key);
    std::vector<std::int32_t> acts;
    for (std::uint32_t r = m.first_reply; r < m.last_reply; ++r) acts.push_back(c.replies()[r].act);
    EXPECT_EQ(acts, ids(table[k].acts));
    EXPECT_EQ(acts.size(), table[k].replies);
  }
  // Ids that the table leaves out: 16 lies between two modules, 999 has a gap at 13, and 36 starts
  // at 1.
  EXPECT_EQ(c.find_module(16), nullptr);
  EXPECT_EQ(c.find(999, 13), nullptr);
  EXPECT_EQ(c.find(36, 0), nullptr);
  EXPECT_EQ(c.find(36, 36)->action_key.view(), "notify_award");
  EXPECT_EQ(c.find_module("admin")->mod, 999);
}

// The reader calls of a decoder with one routine per reply in which every named record is
// written out where it is used: exactly the ops of the compiled plans.
TEST(Catalogue, ReaderCallSitesOfTheWrittenOutLayouts) {
  const gen::Catalogue& c = gen::Catalogue::builtin();
  std::map<gen::Code, int> n;
  // Ops of nested levels stand in the same flat vector as the top ones, so one pass counts them
  // without following first and last.
  for (const gen::Op& op : c.ops()) ++n[op.code];
  EXPECT_EQ(n[gen::Code::list], 216);
  EXPECT_EQ(n[gen::Code::i], 1366);
  // A list costs one readInt for its count and an `i` field one for its value; the header adds
  // three, for length, ModId and ActionId: 3 + 216 + 1366 = 1585.
  EXPECT_EQ(3 + n[gen::Code::list] + n[gen::Code::i], 1585);  // readInt, the header included
  EXPECT_EQ(n[gen::Code::b], 381);
  EXPECT_EQ(n[gen::Code::h], 152);
  EXPECT_EQ(n[gen::Code::l], 68);
  EXPECT_EQ(n[gen::Code::s], 72);
  EXPECT_EQ(n[gen::Code::record], 9);  // embedded records cost no read
}

TEST(Catalogue, EmptyLayoutsAndSharedActionKeys) {
  const gen::Catalogue& c = gen::Catalogue::builtin();
  std::map<std::string, std::set<std::string>> modules_of;
  int empty = 0;
  for (const gen::Reply& r : c.replies()) {
    empty += r.first == r.last;
    modules_of[r.action_key.str()].insert(r.module_key.str());
  }
  EXPECT_EQ(empty, 21);
  int shared = 0;
  for (const auto& [key, mods] : modules_of) shared += mods.size() > 1;
  EXPECT_EQ(shared, 27);
  // operator[] adds an empty set for an unknown key, so this lookup comes after the loop that
  // counts the shared ones. A missing key would then fail the comparison.
  EXPECT_EQ(modules_of["fight_result"],
            (std::set<std::string>{"friend", "arena", "mine", "hero_challenge", "temple_assault"}));
}

TEST(Catalogue, ErrorsInALayoutFileNameTheLineAndColumn) {
  struct Case {
    const char* text;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"module 0 a\n0 0 x: y:q", "t.def:2:10: unknown reader code 'q' of field `y`"},
      {"module 0 a\n0 0 x: list[Nope]", "t.def:2:13: unknown record `Nope`"},
      {"module 0 a\n0 0 x: a:i, b:h, a:b",
       "t.def:2:18: field `a` repeats a name of its level (first at t.def:2:8)"},
      {"record R: a:i\nmodule 0 a\n0 0 x: a:b, R", "t.def:1:11: field `a` repeats"},
      {"module 0 a\n0 0 x: l[e{}]", "t.def:2:8: the elements of list `l` read no byte"},
      {"module 0 a\n0 0 x: l[a:i", "t.def:2:13: expected ']'"},
      {"module 0 a\n0 0 x: a:i b:i", "t.def:2:12: expected ',' between fields"},
      {"record R: a:i, R\nmodule 0 a", "t.def:1:16: record `R` contains itself"},
      {"record R: a:i\nrecord R: b:i", "t.def:2:8: record `R` is defined twice"},
      {"module 0 a\n1 0 x: a:i", "t.def:2:1: reply of ModId 1 outside its module's block"},
      {"module 0 a\n0 0 x: a:i\n0 0 y: a:i", "t.def:3:3: ActionId 0 is declared twice"},
      {"module 0 a\n0 0 x: a:i\n0 1 x: a:i", "t.def:3:3: action key `x` is declared twice"},
      {"module 0 a\nmodule 0 b", "t.def:2:8: ModId 0 is declared twice"},
      {"modul 0 a", "t.def:1:1: unknown keyword `modul`"},
      {"module 0 a\n0 0 x: a\x1b", "t.def:2:9: unexpected '\\u001b' after `a`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      gen::Catalogue::compile(c.text, "t.def");
      ADD_FAILURE() << "no error";
    } catch (const courtkit::error& e) {
      // rfind from position 0 can match only at the start, so `message` may be a mere prefix: one
      // row stops at "repeats" and leaves the rest open.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

TEST(Catalogue, RepliesAreFoundByTheirIdsCloseTogetherOrFarApart) {
  // Module 1's ids are close enough for a table; module 2's are searched.
  const gen::Catalogue c = gen::Catalogue::compile(
      "module 1 near\n1 1 a: x:i\n1 3 b: x:i\n1 7 c: x:i\n"
      "module 2 far\n2 0 d: x:i\n2 5 e: x:i\n2 2147483647 f: x:i\n",
      "t.def");
  struct Case {
    std::int32_t mod, act;
    const char* key;  // null: not decoded
  };
  // Around the ids 1, 3 and 7 the rows try a gap (2), the neighbours outside (0 and 8) and the
  // limits of int32. INT32_MIN - 1 does not fit in 32 bits, so a lookup by distance from the first
  // id must not wrap onto a real entry.
  const Case cases[] = {
      {1, 1, "a"},
      {1, 3, "b"},
      {1, 7, "c"},
      {1, 0, nullptr},
      {1, 2, nullptr},
      {1, 8, nullptr},
      {1, -1, nullptr},
      {1, INT32_MAX, nullptr},
      {1, INT32_MIN, nullptr},
      {2, 0, "d"},
      {2, 5, "e"},
      {2, INT32_MAX, "f"},
      {2, 6, nullptr},
      {2, INT32_MIN, nullptr},
      {3, 0, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.mod) + "." + std::to_string(k.act));
    const gen::Reply* r = c.find(k.mod, k.act);
    if (!k.key) {
      EXPECT_EQ(r, nullptr);
    } else {
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->action_key.view(), k.key);
      EXPECT_EQ(r->act, k.act);
    }
  }
}

TEST(Catalogue, RecordsCanBeUsedBeforeTheyAreDefined) {
  const gen::Catalogue c = gen::Catalogue::compile(
      "module 7 m\n7 3 r: x[R], y{R}\nrecord R: a:h, S\nrecord S: b:s\n", "t.def");
  const gen::Reply* r = c.find(7, 3);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->last - r->first, 2u);
  const gen::Op& list = c.ops()[r->first];
  EXPECT_EQ(list.code, gen::Code::list);
  // The fewest bytes one element can take: 2 for the h and 4 for an s without text. The s comes
  // from S, which is defined last, so 6 also shows that the size takes in the nested record.
  EXPECT_EQ(list.min_element, 6u);
  ASSERT_EQ(list.last - list.first, 2u);
  // S named without braces or brackets puts its fields straight into R's level, so b directly
  // follows a and there is no record op between them.
  EXPECT_EQ(c.ops()[list.first + 1].name.view(), "b");
}

}  // namespace
}  // namespace gentest
