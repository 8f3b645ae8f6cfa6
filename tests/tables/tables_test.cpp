// The shipped content, loaded: the roots' forms, row counts, index points, value kinds, absent
// fields and the rules that the rows keep. These pin the loader and the content together.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "courtkit/tables.h"

namespace {

using courtkit::quil::Array;
using courtkit::quil::Record;
using courtkit::quil::RecordRef;
using courtkit::quil::Value;
namespace tables = courtkit::tables;

// Reads the content modules through the tables library and compares them with fixed figures and
// with rules that tie rows, indexes and tables together. The helpers form a chain: root() loads
// and caches a module, rows() picks a table from it, row() picks a record by position, and num()
// reads a whole number from that record. The cached roots are shared by the tests and are only
// read. They are loaded with the folder passed explicitly, so they do not depend on
// COURTKIT_CONTENT, which the last test changes for the process.
const std::string kContent = COURTKIT_SOURCE_DIR "/content";

// Every module is loaded once for all tests.
const Record& root(const std::string& module) {
  // Adding an entry to a std::map does not move the others, so a reference handed out earlier
  // stays valid while more modules load. If load throws, the empty handle stays in the map and the
  // next call tries again.
  static std::map<std::string, RecordRef> roots;
  auto& r = roots[module];
  if (!r) r = tables::load(module, kContent);
  return *r;
}

// The table belongs to the root that root() keeps, so callers may hold the reference across
// further calls.
const Array& rows(const std::string& module, const std::string& table) {
  return tables::get_table(root(module), table);
}

// The position counts from zero and is not an id: rank 7 is row 6, and story id 101075 is row
// 1044. Nothing here checks the bound, so pos must lie below the row count.
const Record& row(const std::string& module, const std::string& table, std::size_t pos) {
  return *rows(module, table)[pos].as_record();
}

// Meant for fields that must be there; tests that ask whether a field exists use find and compare
// with nullptr.
std::int64_t num(const Record& r, const char* field) { return r.get(field).as_int(); }

// Prefixes that get "/hero" or "/pve" appended. Achievements and main tasks exist only under
// skin/auto and skin/check/auto, so their tests name the modules themselves.
const std::vector<std::string> kSets3 = {"skin/auto", "skin/auto2", "skin/check/auto2"};

// A change to the content that adds or drops rows has to be matched here, and in the tests that
// address last rows by position.
TEST(Tables, RootsHoldTheirTablesAndIndexesWithTheirRowCounts) {
  struct Case {
    std::string module;
    std::vector<std::pair<std::string, std::size_t>> tables;   // table -> rows
    std::vector<std::pair<std::string, std::size_t>> indexes;  // index -> keys
  };
  const std::vector<Case> cases = {
      {"skin/auto/achievement",
       {{"achieveName", 23}, {"achieve", 1207}},
       {{"achieveName_index", 23}, {"achieve_index", 23}}},
      {"skin/check/auto/achievement",
       {{"achieveName", 23}, {"achieve", 1206}},
       {{"achieveName_index", 23}, {"achieve_index", 23}}},
      {"skin/auto/mainTask", {{"mainTask", 515}}, {{"mainTask_index", 515}}},
      {"skin/check/auto/mainTask", {{"mainTask", 515}}, {{"mainTask_index", 515}}},
      {"skin/auto/hero", {{"nobility", 7}, {"pkSkill", 12}, {"epSkill", 109}}, {}},
      {"skin/auto2/hero", {{"nobility", 7}, {"pkSkill", 12}, {"epSkill", 109}}, {}},
      {"skin/check/auto2/hero", {{"nobility", 7}, {"pkSkill", 10}, {"epSkill", 105}}, {}},
      {"skin/auto/item",
       {{"enumItem", 41}, {"item", 255}, {"group", 25}},
       {{"enumItem_index", 41}, {"item_index", 255}}},
      {"skin/auto/pve", {{"smallPve", 10000}, {"bigPve", 250}}, {}},
      {"skin/auto2/pve", {{"smallPve", 10000}, {"bigPve", 250}}, {}},
      {"skin/check/auto2/pve", {{"smallPve", 8000}, {"bigPve", 200}}, {}},
      {"skin/auto/story", {{"story", 1153}}, {{"story_index", 1153}}},
  };
  // Makes a newly registered module fail until it gets a case of its own.
  ASSERT_EQ(cases.size(), tables::modules().size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    const Record& r = root(c.module);
    // The named fields are each fetched below, so an equal total leaves no room for an extra one.
    // For skin/auto/item that is 3 tables plus 2 indexes, 5 fields.
    EXPECT_EQ(r.size(), c.tables.size() + c.indexes.size()) << "the root holds nothing else";
    for (const auto& [name, count] : c.tables) {
      const Array& t = rows(c.module, name);
      ASSERT_EQ(t.size(), count) << name;
      // Each row's _id repeats its zero-based position, the same number that the indexes store.
      // ASSERT stops at the first mismatch, so one shifted row does not report thousands after it.
      for (std::size_t p = 0; p < t.size(); ++p)
        ASSERT_EQ(num(*t[p].as_record(), "_id"), static_cast<std::int64_t>(p)) << name;
    }
    // Key counts need not equal row counts: achieve has 1207 rows but 23 keys, because many rows
    // share an id.
    for (const auto& [name, keys] : c.indexes) EXPECT_EQ(r.get(name).as_record()->size(), keys);
  }
}

// An index maps "id_" plus the id to a zero-based row position. While ids run without gaps the
// position is id minus 1, as with id_104 and 103; after a gap it falls behind, as with id_101075
// and 1044.
TEST(Tables, IndexPoints) {
  struct Case {
    std::string module, index, key;
    std::int64_t value;
  };
  // The item points sit around gaps in the ids: id_5 is at 4 and id_11 at 5, so no row lies
  // between them.
  const std::vector<Case> cases = {
      {"skin/auto/achievement", "achieveName_index", "id_1", 0},
      {"skin/auto/achievement", "achieveName_index", "id_23", 22},
      {"skin/check/auto/achievement", "achieveName_index", "id_23", 22},
      {"skin/auto/mainTask", "mainTask_index", "id_104", 103},
      {"skin/auto/mainTask", "mainTask_index", "id_515", 514},
      {"skin/check/auto/mainTask", "mainTask_index", "id_104", 103},
      {"skin/check/auto/mainTask", "mainTask_index", "id_515", 514},
      {"skin/auto/story", "story_index", "id_812", 811},
      {"skin/auto/story", "story_index", "id_101075", 1044},
      {"skin/auto/story", "story_index", "id_101099", 1068},
      {"skin/auto/story", "story_index", "id_200004", 1152},
      {"skin/auto/item", "enumItem_index", "id_41", 40},
      {"skin/auto/item", "item_index", "id_4", 3},
      {"skin/auto/item", "item_index", "id_5", 4},
      {"skin/auto/item", "item_index", "id_11", 5},
      {"skin/auto/item", "item_index", "id_14", 8},
      {"skin/auto/item", "item_index", "id_21", 10},
      {"skin/auto/item", "item_index", "id_25", 14},
      {"skin/auto/item", "item_index", "id_100", 66},
      {"skin/auto/item", "item_index", "id_119", 85},
      {"skin/auto/item", "item_index", "id_255", 164},
      {"skin/auto/item", "item_index", "id_340", 235},
      {"skin/auto/item", "item_index", "id_353", 248},
      {"skin/auto/item", "item_index", "id_359", 254},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module + " " + c.index + " " + c.key);
    // find gives a null pointer for a missing key, which the ASSERT turns into a plain failure
    // before the value is read.
    const Value* v = root(c.module).get(c.index).as_record()->find(c.key);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->as_int(), c.value);
  }
  // One past the last of the 23 names, so the lookup must report absence.
  EXPECT_EQ(root("skin/auto/achievement").get("achieveName_index").as_record()->find("id_24"),
            nullptr);
  EXPECT_EQ(tables::index_key(101099), "id_101099");
}

TEST(Tables, AchieveIndexNamesTheLastTierOfEveryKind) {
  // Zero-based position of the last row of kinds 1 to 23 in the main set. Neighbouring entries
  // give the tier counts: kind 1 fills rows 0 to 29, which is 30 tiers, and kind 2 rows 30 to 46,
  // which is 17.
  const std::vector<std::int64_t> main = {29,  46,  106, 158, 358,  398,  438, 478,
                                          518, 530, 570, 630, 670,  700,  740, 780,
                                          820, 860, 876, 906, 1006, 1106, 1206};
  for (const std::string module : {"skin/auto/achievement", "skin/check/auto/achievement"}) {
    SCOPED_TRACE(module);
    const bool check = module.starts_with("skin/check");
    const Record& index = *root(module).get("achieve_index").as_record();
    for (std::int64_t k = 1; k <= 23; ++k) {
      // The check set has one tier fewer in kind 10, so positions from there on are one lower.
      // Kind 10 ends at 529 instead of 530, and kind 23 at 1205 instead of 1206.
      const std::int64_t want = main[k - 1] - (check && k >= 10 ? 1 : 0);
      EXPECT_EQ(index.get(tables::index_key(k)).as_int(), want) << "kind " << k;
      EXPECT_EQ(num(row(module, "achieve", want), "id"), k);
    }
    // The runs: ascending ids, each run's rid counting 1, 2, 3 ...
    const Array& tiers = rows(module, "achieve");
    // Starts at 1 because each row is compared with the one before it.
    for (std::size_t p = 1; p < tiers.size(); ++p) {
      const Record &a = *tiers[p - 1].as_record(), &b = *tiers[p].as_record();
      const bool same = num(a, "id") == num(b, "id");
      // Within a kind rid grows by one, and it falls back to 1 when the id changes: after kind 1
      // with rid 30 comes kind 2 with rid 1.
      ASSERT_EQ(num(b, "rid"), same ? num(a, "rid") + 1 : 1) << "row " << p;
      // An id may repeat or rise by exactly one, so kinds are contiguous and none is skipped.
      ASSERT_TRUE(same || num(b, "id") == num(a, "id") + 1) << "row " << p;
      // Thresholds are ordered only inside a kind; the first tier of the next kind may start low
      // again.
      if (same) {
        ASSERT_LT(num(a, "need"), num(b, "need")) << "thresholds rise, row " << p;
      }
    }
    const Record& first = row(module, "achieve", 0);
    const Record& last = row(module, "achieve", tiers.size() - 1);
    EXPECT_EQ(num(first, "need"), 1);
    EXPECT_EQ(first.get("rwd").as_array()->size(), 2u);
    EXPECT_EQ(num(last, "id"), 23);
    // Agrees with the index positions: the last kind spans 1206 - 1106 = 100 rows in the main set
    // and 1205 - 1105 = 100 in the check set.
    EXPECT_EQ(num(last, "rid"), 100);
    EXPECT_EQ(num(last, "need"), 13460);
    EXPECT_EQ(last.get("rwd").as_array()->size(), 1u);
    for (const Record* r : {&first, &last})
      for (const Value& e : r->get("rwd").as_array()->items()) {
        // kind and count may be empty in a Reward, so comparing them with 1 also requires that the
        // entry states them.
        const tables::Reward rw = tables::read_reward(*e.as_record());
        EXPECT_EQ(rw.kind, 1);
        EXPECT_EQ(rw.count, 1);
      }
    // Only kind 13 carries title2.
    for (std::size_t p = 0; p < 23; ++p)
      EXPECT_EQ(row(module, "achieveName", p).find("title2") != nullptr, p == 12) << p;
  }
}

TEST(Tables, WholeNumbersBeyond32BitsStayExactAndFractionsAreDoubles) {
  struct Case {
    std::string module, table;
    std::size_t pos;
    const char* field;
    std::int64_t value;
  };
  // The large values exceed what 32 bits can hold (4294967295 unsigned), while the first rows hold
  // small ones. Both must come back as the same integer kind. The positions 9999, 7999, 249 and
  // 199 are the last rows of their tables.
  const std::vector<Case> cases = {
      {"skin/auto/pve", "smallPve", 9999, "army", 180943752000},
      {"skin/auto/pve", "smallPve", 9999, "ep1", 19541925216},
      {"skin/auto2/pve", "smallPve", 9999, "army", 180943752000},
      {"skin/auto2/pve", "smallPve", 9999, "ep1", 19541925216},
      {"skin/check/auto2/pve", "smallPve", 7999, "army", 174687810000},
      {"skin/check/auto2/pve", "smallPve", 7999, "ep1", 17196533314},
      {"skin/auto/pve", "bigPve", 249, "hp", 17637100000},
      {"skin/auto2/pve", "bigPve", 249, "hp", 17637100000},
      {"skin/check/auto2/pve", "bigPve", 199, "hp", 15570000000},
      {"skin/auto/pve", "smallPve", 0, "army", 800},
      {"skin/auto/pve", "smallPve", 0, "ep1", 80},
      {"skin/auto/pve", "bigPve", 0, "hp", 15000},
      {"skin/auto2/pve", "smallPve", 0, "army", 800},
      {"skin/auto2/pve", "smallPve", 0, "ep1", 80},
      {"skin/auto2/pve", "bigPve", 0, "hp", 15000},
      {"skin/check/auto2/pve", "smallPve", 0, "army", 800},
      {"skin/check/auto2/pve", "smallPve", 0, "ep1", 80},
      {"skin/check/auto2/pve", "bigPve", 0, "hp", 15000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module + " " + c.table + " " + c.field);
    const Value& v = row(c.module, c.table, c.pos).get(c.field);
    // A double could hold these numbers exactly too, so comparing values alone would not show that
    // the loader had switched kinds.
    ASSERT_TRUE(v.is_int());
    EXPECT_EQ(v.as_int(), c.value);
  }
  for (std::size_t pos : {0u, 1152u}) {
    const Value& speed = row("skin/auto/story", "story", pos).get("speed");
    ASSERT_TRUE(speed.is_double());
    // Exact comparison is intended: the literal and the parsed text 0.1 must both round to the
    // same nearest double, so no tolerance is needed.
    EXPECT_EQ(speed.as_double(), 0.1);
  }
}

// Absent, empty and zero are different states in the content, and the loader must not turn one
// into another.
TEST(Tables, AbsentFieldsStayAbsentAndEmptyListsStayLists) {
  for (const std::string& set : kSets3) {
    SCOPED_TRACE(set);
    // Rank 7 is the last one, and the fields that ranks 1 to 6 carry, need and zzexp, are left out
    // of its row.
    const Record& top = row(set + "/hero", "nobility", 6);
    EXPECT_EQ(top.find("need"), nullptr);
    EXPECT_EQ(top.find("zzexp"), nullptr);
    // The first battle skill has type 1 and costs nothing, which the content writes as an empty
    // list. Code can therefore walk upItem without first asking whether it exists.
    const Value& up_item = row(set + "/hero", "pkSkill", 0).get("upItem");
    ASSERT_TRUE(up_item.is_array());
    EXPECT_TRUE(up_item.as_array()->empty());

    const Array& boss = rows(set + "/pve", "bigPve");
    EXPECT_EQ(num(*boss[0].as_record(), "bossStoryId"), 1000);
    // The last boss stage has no story, so readers of bossStoryId have to handle a missing field.
    EXPECT_EQ(boss[boss.size() - 1].as_record()->find("bossStoryId"), nullptr);
    const bool check = set.starts_with("skin/check");
    // The comparison works both ways: msg2 must be on every boss row of the check set and on no
    // boss row of the other two.
    for (std::size_t b = 0; b < boss.size(); ++b)
      ASSERT_EQ(boss[b].as_record()->find("msg2") != nullptr, check) << "boss stage " << b + 1;
    if (check) {
      for (std::size_t b : {std::size_t{0}, boss.size() - 1})
        EXPECT_EQ(boss[b].as_record()->get("msg2"), boss[b].as_record()->get("msg"));
    }
  }
  EXPECT_EQ(row("skin/auto/story", "story", 0).find("say"), nullptr);
  EXPECT_NE(row("skin/auto/story", "story", 1152).find("say"), nullptr);
}

// Rank n allows max_level 50 + 50n and maxeplv 50n: 100 and 50 for rank 1, 400 and 350 for rank 7.
TEST(Tables, NobilityRule) {
  for (const std::string& set : kSets3) {
    SCOPED_TRACE(set);
    for (std::int64_t n = 1; n <= 7; ++n) {
      const Record& r = row(set + "/hero", "nobility", n - 1);
      EXPECT_EQ(num(r, "id"), n);
      EXPECT_EQ(num(r, "max_level"), 50 + 50 * n);
      EXPECT_EQ(num(r, "maxeplv"), 50 * n);
      // The top rank has neither of the fields read below.
      if (n == 7) continue;
      EXPECT_EQ(num(r, "zzexp"), 200 * n);
      const Array& need = *r.get("need").as_array();
      ASSERT_EQ(need.size(), 3u);
      // Each rank takes the three ids after those of the rank before: rank 1 needs 160, 161 and
      // 162, and rank 6 needs 175, 176 and 177.
      for (std::int64_t i = 0; i < 3; ++i) EXPECT_EQ(need[i].as_int(), 157 + 3 * n + i);
    }
  }
}

// Checks the first and last row of each skill table against figures per set, then a cost rule over
// all battle skills.
TEST(Tables, BattleAndAbilitySkills) {
  // Expected figures for one set. The last_ values belong to the final row of pkSkill or epSkill,
  // and up_item is the item that the last battle skill costs.
  struct Case {
    std::string set;
    std::int64_t last_pk, up_item, last_sid, last_star;
    std::string exp_condition, item_condition;
  };
  const std::vector<Case> cases = {
      {"skin/auto", 12, 151, 109, 6, "%dスキル経験", "女将令(%d/2)"},
      {"skin/auto2", 12, 151, 109, 6, "%dスキル経験", "女将令(%d/2)"},
      {"skin/check/auto2", 10, 138, 105, 5, "%d技能經驗", "巾幗令(%d/2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    const Array& pk = rows(c.set + "/hero", "pkSkill");
    const Record& first = *pk[0].as_record();
    const Record& last = *pk[pk.size() - 1].as_record();
    EXPECT_EQ(num(first, "type"), 1);
    EXPECT_EQ(first.get("condition").as_string(), c.exp_condition);
    EXPECT_EQ(num(first, "maxLevel"), 200);
    EXPECT_EQ(num(first, "upgrade"), 35);
    EXPECT_EQ(num(last, "id"), c.last_pk);
    EXPECT_EQ(num(last, "type"), 3);
    EXPECT_EQ(last.get("condition").as_string(), c.item_condition);
    EXPECT_EQ(num(last, "maxLevel"), 10);
    EXPECT_EQ(num(last, "upgrade"), 500);
    for (const Record* r : {&first, &last}) {
      EXPECT_EQ(num(*r, "up"), 1);
      EXPECT_EQ(num(*r, "base"), 0);
    }
    ASSERT_EQ(last.get("upItem").as_array()->size(), 1u);
    const tables::Reward cost =
        tables::read_reward(*(*last.get("upItem").as_array())[0].as_record());
    EXPECT_EQ(cost.item, c.up_item);
    EXPECT_EQ(cost.kind, 1);
    EXPECT_EQ(cost.count, 2);
    // Type 1 skills cost nothing; type 3 skills cost one entry whose count the text states.
    for (const Value& v : pk.items()) {
      const Record& s = *v.as_record();
      const Array& items = *s.get("upItem").as_array();
      if (num(s, "type") == 1) {
        EXPECT_TRUE(items.empty());
      } else {
        ASSERT_EQ(items.size(), 1u);
        // Copies the count out, since the Reward it comes from is a temporary that ends with this
        // statement.
        const auto n = tables::read_reward(*items[0].as_record()).count;
        // Builds the tail of the text, for example "/2)" for a count of 2. The slash and the
        // closing bracket on both sides keep a 2 from matching inside a longer number such as
        // "/20)".
        std::string want = "/";
        want += std::to_string(*n);
        want += ')';
        EXPECT_NE(s.get("condition").as_string().find(want), std::string::npos);
      }
    }
    const Array& ep = rows(c.set + "/hero", "epSkill");
    const Record& ep_last = *ep[ep.size() - 1].as_record();
    EXPECT_EQ(num(ep_last, "sid"), c.last_sid);
    EXPECT_EQ(num(ep_last, "star"), c.last_star);
    EXPECT_EQ(num(ep_last, "ep"), 4);
    EXPECT_EQ(num(*ep[0].as_record(), "star"), 1);
    EXPECT_EQ(num(*ep[0].as_record(), "ep"), 1);
    // Rows of epSkill carry sid instead of id, so a lookup by id does not apply to them.
    EXPECT_EQ(ep[0].as_record()->find("id"), nullptr);
  }
}

// Recomputes the place of every small stage from its own fields: eight stages form one mmap and
// five mmaps one bmap, so 40 small stages belong to each bmap.
TEST(Tables, StageLadderRule) {
  for (const std::string& set : kSets3) {
    SCOPED_TRACE(set);
    std::map<std::int64_t, std::string> names;  // one name per enemy kind
    const Array& stages = rows(set + "/pve", "smallPve");
    for (const Value& v : stages.items()) {
      const Record& s = *v.as_record();
      const std::int64_t id = num(s, "id"), mmap = num(s, "mmap"), k = num(s, "sindex");
      // With mmap 1250 and sindex 8 this gives 8 * 1249 + 8 = 10000, the last stage of the larger
      // ladders.
      ASSERT_EQ(id, 8 * (mmap - 1) + k) << id;
      // Integer division that rounds up: mmap 5 gives 9 / 5 = 1, mmap 6 gives 10 / 5 = 2, and mmap
      // 1250 gives 1254 / 5 = 250.
      ASSERT_EQ(num(s, "bmap"), (mmap + 4) / 5) << id;
      ASSERT_TRUE(k >= 1 && k <= 8) << id;
      ASSERT_EQ(s.get("action").as_string(), "npc" + std::to_string(num(s, "index"))) << id;
      // emplace leaves an existing entry alone, so the iterator always leads to the first name
      // seen for this index. Later stages with the same index are compared with that name.
      auto [it, fresh] = names.emplace(num(s, "index"), s.get("name").as_string());
      ASSERT_EQ(it->second, s.get("name").as_string()) << "enemy kind of stage " << id;
      const Array& rwd = *s.get("rwd").as_array();
      ASSERT_EQ(rwd.size(), 2u);
      const tables::Reward a = tables::read_reward(*rwd[0].as_record());
      const tables::Reward b = tables::read_reward(*rwd[1].as_record());
      // The first reward's amount is a formula, so count must be empty; the second reward has a
      // fixed count and no such variable to fill in.
      ASSERT_TRUE(a.formula && !a.count && a.item == 2) << id;
      ASSERT_EQ(a.formula->variable, "e2");
      // The record keeps the formula as text, while read_reward supplies the parsed form with the
      // variable named without its dollar sign.
      ASSERT_EQ(rwd[0].as_record()->get("type").as_string(), "$e2*0.12497+1000");
      ASSERT_TRUE(b.item == 5 && b.count == 5) << id;
    }
    const Record& last = *stages[stages.size() - 1].as_record();
    // Number of bmaps in the set. Times 40 it yields the small stage counts: 200 gives 8000 and
    // 250 gives 10000.
    const std::int64_t big = set.starts_with("skin/check") ? 200 : 250;
    EXPECT_EQ(num(last, "bmap"), big);
    EXPECT_EQ(num(last, "mmap"), big * 5);
    EXPECT_EQ(num(last, "sindex"), 8);
    for (std::size_t p = 0; p < 4; ++p)
      EXPECT_EQ(num(*stages[p].as_record(), "index"), static_cast<std::int64_t>(p + 1));
    EXPECT_EQ(num(*stages[0].as_record(), "guan"), 0);
    EXPECT_EQ(num(last, "guan"), 0);
    const Array& boss = rows(set + "/pve", "bigPve");
    ASSERT_EQ(static_cast<std::int64_t>(boss.size()), big);
    // Boss ids run from 1 without gaps, the same range as bmap, so the boss with id n is at
    // position n - 1.
    for (std::size_t b = 0; b < boss.size(); ++b)
      ASSERT_EQ(num(*boss[b].as_record(), "id"), static_cast<std::int64_t>(b + 1));
  }
}

TEST(Tables, BossStageEnds) {
  struct Case {
    std::string module;
    std::size_t pos;
    std::int64_t level, back, index, poto, point0, point1;
  };
  // First and last boss row of each set. The first rows agree everywhere, while the check set's
  // last row differs in back and in both point values.
  const std::vector<Case> cases = {
      {"skin/auto/pve", 0, 0, 1, 2, 2, 350, 660},
      {"skin/auto/pve", 249, 0, 3, 4, 4, 350, 660},
      {"skin/auto2/pve", 0, 0, 1, 2, 2, 350, 660},
      {"skin/auto2/pve", 249, 0, 3, 4, 4, 350, 660},
      {"skin/check/auto2/pve", 0, 0, 1, 2, 2, 350, 660},
      {"skin/check/auto2/pve", 199, 0, 8, 4, 4, 450, 650},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module + " " + std::to_string(c.pos));
    const Record& r = row(c.module, "bigPve", c.pos);
    EXPECT_EQ(num(r, "level"), c.level);
    EXPECT_EQ(num(r, "back"), c.back);
    EXPECT_EQ(num(r, "index"), c.index);
    EXPECT_EQ(num(r, "poto"), c.poto);
    const Array& point = *r.get("point").as_array();
    ASSERT_EQ(point.size(), 2u);
    EXPECT_EQ(point[0].as_int(), c.point0);
    EXPECT_EQ(point[1].as_int(), c.point1);
  }
  // Boss story lines exist in the story table (the main set's: the others carry none).
  const Record& story = root("skin/auto/story");
  // All three sets are resolved against the one story table, and rows without a bossStoryId are
  // passed over.
  for (const std::string& set : kSets3)
    for (const Value& v : rows(set + "/pve", "bigPve").items())
      if (const Value* id = v.as_record()->find("bossStoryId")) {
        ASSERT_NE(tables::find_row(story, "story", id->as_int()), nullptr)
            << set << " " << id->as_int();
      }
  // The figures above are equal for these two rows, so the differing names show that the two
  // modules really hold separate content.
  EXPECT_NE(row("skin/auto/pve", "bigPve", 249).get("name"),
            row("skin/auto2/pve", "bigPve", 249).get("name"));
}

// Both task modules must satisfy the same cases, so a change to one of these tasks has to be made
// in both.
TEST(Tables, MainTasks) {
  for (const std::string module : {"skin/auto/mainTask", "skin/check/auto/mainTask"}) {
    SCOPED_TRACE(module);
    struct Case {
      std::int64_t id, type;
      std::vector<std::int64_t> set;
      std::string jump_type, jump_val;
    };
    // Type 4 goals have two parameters, the servant and the level; the other types listed here
    // have one.
    const std::vector<Case> cases = {
        {1, 1, {3}, "view", "game.huaan.HuaanView"},
        {2, 2, {3}, "view", "game.huaan.HuaanView"},
        {3, 3, {3}, "view", "game.huaan.HuaanView"},
        {4, 4, {1, 10}, "command", "game.player.PlayerCommand.servant"},
        {5, 4, {2, 10}, "command", "game.player.PlayerCommand.servant"},
        {515, 44, {50}, "command", "game.trade.TradeCommand.showTradeView"},
    };
    for (const Case& c : cases) {
      // get_row looks up by id, unlike row(), which takes a position: task 515 is at position 514.
      const Record& t = *tables::get_row(root(module), "mainTask", c.id);
      EXPECT_EQ(num(t, "type"), c.type) << c.id;
      // Collected into a plain vector so that length, order and values are compared in one step
      // and printed on failure.
      std::vector<std::int64_t> set;
      for (const Value& v : t.get("set").as_array()->items()) set.push_back(v.as_int());
      EXPECT_EQ(set, c.set) << c.id;
      const Record& jump = *t.get("jumpTo").as_record();
      EXPECT_EQ(jump.get("type").as_string(), c.jump_type);
      EXPECT_EQ(jump.get("val").as_string(), c.jump_val);
    }
    // The goal's counts are written into the text.
    const Record& t1 = row(module, "mainTask", 0);
    EXPECT_NE(t1.get("msg").as_string().find('3'), std::string::npos);
    for (const Value& v : rows(module, "mainTask").items()) {
      const Record& t = *v.as_record();
      const Array& set = *t.get("set").as_array();
      // A servant-level goal names its servant (its first parameter) by name.
      for (std::size_t i = num(t, "type") == 4 ? 1 : 0; i < set.size(); ++i)
        EXPECT_NE(t.get("msg").as_string().find(std::to_string(set[i].as_int())), std::string::npos)
            << "task " << num(t, "id");
    }
    // The first and the last task. Only the first entry spells out the pair type, and the second
    // takes it from there.
    for (auto [pos, amount] : {std::pair<std::size_t, std::int64_t>{0, 100000}, {514, 5000000}}) {
      const Array& rwd = *row(module, "mainTask", pos).get("rwd").as_array();
      ASSERT_EQ(rwd.size(), 1u);
      const tables::Reward r = tables::read_reward(*rwd[0].as_record());
      EXPECT_EQ(r.item, 2);
      EXPECT_EQ(r.count, amount);
      // These entries leave kind out, unlike the achievement rewards, and the reader must keep it
      // empty instead of filling in a default.
      EXPECT_FALSE(r.kind);
    }
    // Every jump target has to be splittable, not just the handful compared above.
    for (const Value& v : rows(module, "mainTask").items())
      EXPECT_NO_THROW(tables::split_jump(*v.as_record()->get("jumpTo").as_record()));
  }
}

TEST(Tables, ItemsSynthesisAndStory) {
  const Array& items = rows("skin/auto/item", "item");
  // Strictly rising ids also rule out duplicates, so an id leads to one row at most.
  for (std::size_t p = 1; p < items.size(); ++p)
    ASSERT_LT(num(*items[p - 1].as_record(), "id"), num(*items[p].as_record(), "id"));
  // One expected synthesis: the zero-based row in group, the item made, and the ingredients in the
  // order the content lists them.
  struct Synth {
    std::size_t pos;
    std::int64_t made;
    std::vector<std::pair<std::int64_t, std::int64_t>> need;  // item, count
  };
  for (const Synth& s : {Synth{0, 102, {{101, 1}, {1, 240}}}, Synth{24, 131, {{136, 4}}}}) {
    const Record& g = row("skin/auto/item", "group", s.pos);
    EXPECT_EQ(num(g, "itemid"), s.made);
    std::vector<std::pair<std::int64_t, std::int64_t>> need;
    for (const Value& e : g.get("need").as_array()->items()) {
      const tables::Reward r = tables::read_reward(*e.as_record());
      // Ingredients must state a fixed count, because it is dereferenced here without a test.
      need.emplace_back(r.item, *r.count);
    }
    EXPECT_EQ(need, s.need);
  }
  // Every item a synthesis, a skill or a rank names is an item of the item table.
  const Record& item_root = root("skin/auto/item");
  // Both sides of a synthesis are looked up, the product and each ingredient.
  for (const Value& g : rows("skin/auto/item", "group").items()) {
    EXPECT_NE(tables::find_row(item_root, "item", num(*g.as_record(), "itemid")), nullptr);
    for (const Value& e : g.as_record()->get("need").as_array()->items())
      EXPECT_NE(tables::find_row(item_root, "item", tables::read_reward(*e.as_record()).item),
                nullptr);
  }
  // Triples of module, table and the field with the reward list, so one loop covers the tables
  // whose entries have the form that read_reward understands.
  for (const auto& [module, table, field] :
       std::vector<std::array<std::string, 3>>{{"skin/auto/achievement", "achieve", "rwd"},
                                               {"skin/auto/mainTask", "mainTask", "rwd"},
                                               {"skin/auto/hero", "pkSkill", "upItem"},
                                               {"skin/auto/pve", "smallPve", "rwd"}})
    for (const Value& r : rows(module, table).items())
      for (const Value& e : r.as_record()->get(field).as_array()->items()) {
        const std::int64_t id = tables::read_reward(*e.as_record()).item;
        ASSERT_NE(tables::find_row(item_root, "item", id), nullptr)
            << table << " names item " << id;
      }
  // Ranks are handled apart because their need list holds bare item ids, not reward entries. The
  // top rank has no list and is skipped.
  for (const Value& n : rows("skin/auto/hero", "nobility").items())
    if (const Value* need = n.as_record()->find("need")) {
      for (const Value& id : need->as_array()->items())
        EXPECT_NE(tables::find_row(item_root, "item", id.as_int()), nullptr) << id.as_int();
    }

  const Array& story = rows("skin/auto/story", "story");
  // The block checks below rely on this order. Position 1044 holds 101075 and position 1068 holds
  // 101099: 24 steps for 24 ids, so none can be missing between them.
  for (std::size_t p = 1; p < story.size(); ++p)
    ASSERT_LT(num(*story[p - 1].as_record(), "id"), num(*story[p].as_record(), "id"));
  EXPECT_EQ(num(*story[811].as_record(), "id"), 812);
  EXPECT_EQ(num(*story[812].as_record(), "id") > 813, true) << "ids 1 to 812 form a block";
  EXPECT_EQ(num(*story[1044].as_record(), "id"), 101075);
  EXPECT_EQ(num(*story[1068].as_record(), "id"), 101099);
  EXPECT_GT(num(*story[1069].as_record(), "id"), 101100) << "ids 101075 to 101099 form a block";
  const Record &first = *story[0].as_record(), &last = *story[1152].as_record();
  EXPECT_EQ(num(last, "id"), 200004);
  EXPECT_EQ(first.get("bg").as_string(), "assetsRes/res/drama/stage/1.jpg");
  EXPECT_EQ(last.get("bg").as_string(), "assetsRes/res/drama/stage/12.jpg");
  for (const char* f : {"r", "eff", "x", "img2"}) {
    EXPECT_EQ(num(first, f), 0) << f;
    EXPECT_EQ(num(last, f), 0) << f;
  }
  EXPECT_EQ(num(first, "s"), 1);
  EXPECT_EQ(num(last, "s"), 1);
  EXPECT_EQ(num(first, "skip"), 1);
  EXPECT_EQ(num(last, "skip"), 0);
}

// Kana (U+3040 to U+30FF) in UTF-8: E3 81 80 to E3 83 BF.
bool has_kana(const std::string& s) {
  // Two bytes decide, since E3 81, E3 82 and E3 83 cover exactly this range; E3 80, which holds
  // shared punctuation, does not count. Writing i + 1 < size keeps the index in range and ends at
  // once for an empty string, where size - 1 would wrap around.
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] == '\xE3' && (s[i + 1] == '\x81' || s[i + 1] == '\x82' || s[i + 1] == '\x83'))
      return true;
  return false;
}

// Every text of a value, with the field that holds it.
void each_text(const Value& v, const std::string& field, auto&& f) {
  // Strings go to the callback, lists and records are entered, and numbers and other kinds are
  // passed over.
  if (const auto s = v.if_string()) {
    f(field, std::string(*s));
  } else if (const Array* a = v.if_array()) {
    // List elements keep the name of the field that holds the list, so a text inside a list is
    // still reported under a useful name.
    for (const Value& e : a->items()) each_text(e, field, f);
  } else if (const Record* r = v.if_record()) {
    // A record replaces the name with that of its own field, so a row's condition arrives as
    // "condition" however deep it lies. The callback is passed on by reference, so what it gathers
    // is shared by the whole walk.
    for (const auto& fl : *r) each_text(fl.value, std::string(fl.name.view()), f);
  }
}

TEST(Tables, TextsAndEntriesOfEverySet) {
  for (std::string_view m : tables::modules()) {
    const std::string module(m);
    SCOPED_TRACE(module);
    const bool check = module.starts_with("skin/check");
    // Gathered over the whole module: a single text with kana is enough, since names or paths may
    // have none.
    bool kana = false;
    for (const auto& table : root(module))
      each_text(table.value, "", [&](const std::string& field, const std::string& text) {
        kana = kana || has_kana(text);
        // The check set writes Traditional Chinese: no Japanese kana, not even a middle dot.
        if (check) {
          EXPECT_FALSE(has_kana(text)) << field << ": " << text;
        }
        // Only a battle skill's condition is a template; other texts carry their numbers.
        if (field != "condition") {
          EXPECT_EQ(text.find("%d"), std::string::npos) << field << ": " << text;
        }
      });
    if (!check) {
      EXPECT_TRUE(kana) << "the texts of this set are Japanese";
    }
    // Every reward entry that names a kind names 1.
    for (const auto& table : root(module)) {
      // Index fields of the root are records, so if_array gives null for them and the loop below
      // does not run.
      const Array* rows = table.value.if_array();
      for (std::size_t p = 0; rows && p < rows->size(); ++p)
        for (const char* list : {"rwd", "need", "upItem"}) {
          const Value* v = (*rows)[p].as_record()->find(list);
          // A row need not have all three lists, and most tables lack some of them.
          if (!v || !v->if_array()) continue;
          for (const Value& e : v->as_array()->items())
            if (const Record* entry = e.if_record(); entry && entry->find("kind")) {
              EXPECT_EQ(entry->get("kind").as_int(), 1) << table.name.view() << " row " << p;
            }
        }
    }
  }
}

// Goals and thresholds that the rest of the content makes reachable.
TEST(Tables, GoalsAndThresholdsCanBeReached) {
  // The second value is the length of the set's stage ladder, equal to the smallPve row counts
  // checked above.
  for (const auto& [set, stages] :
       {std::pair<std::string, std::int64_t>{"skin/auto", 10000}, {"skin/check/auto", 8000}}) {
    SCOPED_TRACE(set);
    // The check set's ranks are under auto2; there is no hero module under skin/check/auto.
    const std::string hero = set == "skin/auto" ? "skin/auto/hero" : "skin/check/auto2/hero";
    const Array& ranks = rows(hero, "nobility");
    const std::int64_t top_level = num(*ranks[ranks.size() - 1].as_record(), "max_level");
    for (const Value& v : rows(set + "/mainTask", "mainTask").items())
      if (num(*v.as_record(), "type") == 4) {
        // Element 1 is the level, after the servant in element 0. The limit is the last rank's
        // max_level, 50 + 50 * 7 = 400.
        ASSERT_LE((*v.as_record()->get("set").as_array())[1].as_int(), top_level)
            << "task " << num(*v.as_record(), "id") << ": no servant rises above the top rank";
      }
    // Kind 5 counts stages won: no tier asks for more stages than the ladder holds.
    EXPECT_LE(num(*tables::get_tier(root(set + "/achievement"), 5, 200), "need"), stages);
  }
}

// Walks through the ways of naming the folder: the variable set, the variable empty or removed,
// and the folder given as an argument. It ends with the variable removed.
TEST(Tables, ContentFolderComesFromTheArgumentOrTheEnvironment) {
  const std::string fixtures = COURTKIT_SOURCE_DIR "/tests/tables/fixtures/small";
  ASSERT_EQ(setenv("COURTKIT_CONTENT", fixtures.c_str(), 1), 0);
  EXPECT_EQ(tables::default_content_dir(), fixtures);
  // The fixture has 2 tasks where the shipped module has 515, so the count tells which folder was
  // read. The loaded handle lives until the end of the full expression, long enough for size().
  EXPECT_EQ(tables::get_table(*tables::load("skin/auto/mainTask"), "mainTask").size(), 2u);
  EXPECT_EQ(tables::module_file("skin/check/auto2/pve"),
            std::filesystem::path(fixtures) / "skin/check/auto2/pve.json");
  // Without the variable (or with an empty one) there is no default: the library never looks
  // in the folder it was built from.
  for (const char* value : {"", static_cast<const char*>(nullptr)}) {
    ASSERT_EQ(value ? setenv("COURTKIT_CONTENT", value, 1) : unsetenv("COURTKIT_CONTENT"), 0);
    // Caught by hand because the message is compared as well as the type.
    try {
      tables::load("skin/auto/mainTask");
      ADD_FAILURE() << "loaded without a content folder";
    } catch (const courtkit::error& e) {
      EXPECT_STREQ(e.what(), "no content folder: name one, or set COURTKIT_CONTENT to one");
    }
  }
  // The variable is unset at this point, so the load succeeds through the argument alone.
  EXPECT_EQ(tables::get_table(*tables::load("skin/auto/mainTask", fixtures), "mainTask").size(),
            2u);
}

}  // namespace
