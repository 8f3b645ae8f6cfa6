// The lookups over loaded roots, and the readers of reward entries, amount formulas, display
// templates and jump targets.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "courtkit/tables.h"

namespace {

using courtkit::quil::Name;
using courtkit::quil::Record;
using courtkit::quil::RecordRef;
using courtkit::quil::Value;
namespace tables = courtkit::tables;

// Loads a module on first use and keeps it for the rest of the process, so the many cases below do
// not parse the same file again. The map holds the reference, so the record given back stays
// alive; it is const because the tests share it.
const Record& root(const std::string& module) {
  static std::map<std::string, RecordRef> roots;
  // A new module gets an empty reference here. If the load throws, the entry stays empty and the
  // next call tries again.
  auto& r = roots[module];
  if (!r) r = tables::load(module, COURTKIT_SOURCE_DIR "/content");
  return *r;
}

// Shortens the checks on whole-number fields; the row must not be null.
std::int64_t num(const RecordRef& r, const char* field) { return r->get(field).as_int(); }

// Gives the message of the courtkit::error that `f` throws, or "(no error)" when it returns
// normally. Checks that only need some failure compare against that last text.
std::string message_of(auto&& f) {
  try {
    f();
  } catch (const courtkit::error& e) {
    return e.what();
  }
  return "(no error)";
}

// Checks find_row and get_row side by side: for a missing row the first gives null and the second
// throws, and for a row that exists both must give the same one.
TEST(Lookups, RowById) {
  struct Case {
    std::string module, table;
    std::int64_t id, pos;  // pos -1: no such row
  };
  // Ids and positions part where ids have gaps: story 812 stands at 811, 813 does not exist, and
  // 101075 stands at 1044. In a table read by position the row is id - 1, so smallPve 41 is at 40.
  // Id 0 would be position -1 and must give no row, as must an id one past the end.
  const std::vector<Case> cases = {
      {"skin/auto/story", "story", 101075, 1044},
      {"skin/auto/story", "story", 812, 811},
      {"skin/auto/story", "story", 200004, 1152},
      {"skin/auto/story", "story", 813, -1},
      {"skin/auto/item", "item", 21, 10},
      {"skin/auto/item", "item", 255, 164},
      {"skin/auto/item", "item", 15, -1},
      {"skin/auto/item", "enumItem", 41, 40},
      {"skin/auto/item", "enumItem", 42, -1},
      {"skin/auto/achievement", "achieveName", 23, 22},
      {"skin/auto/achievement", "achieveName", 24, -1},
      {"skin/auto/achievement", "achieve", 1, 29},  // a kind's last tier
      {"skin/auto/mainTask", "mainTask", 104, 103},
      {"skin/auto/mainTask", "mainTask", -3, -1},
      // Tables without an index are read by position.
      {"skin/auto/pve", "smallPve", 41, 40},
      {"skin/auto/pve", "smallPve", 10001, -1},
      {"skin/check/auto2/pve", "smallPve", 8001, -1},
      {"skin/auto/hero", "epSkill", 109, 108},
      {"skin/check/auto2/hero", "epSkill", 106, -1},
      {"skin/auto/hero", "nobility", 0, -1},
      {"skin/auto/item", "group", 25, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module + " " + c.table + " " + std::to_string(c.id));
    RecordRef r = tables::find_row(root(c.module), c.table, c.id);
    // Both lookups are tried on a missing row; the message has to name the table and the id, also
    // when the id is negative.
    if (c.pos < 0) {
      EXPECT_EQ(r, nullptr);
      EXPECT_EQ(message_of([&] { tables::get_row(root(c.module), c.table, c.id); }),
                "table '" + c.table + "' has no row of id " + std::to_string(c.id));
    } else {
      // Stops the test on null, because the next check reads a field through the reference.
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(num(r, "_id"), c.pos);
      EXPECT_EQ(tables::get_row(root(c.module), c.table, c.id), r);
    }
  }
  // find_row gives null for an unknown table as for an unknown id. Only the message of get_row
  // tells the two apart.
  EXPECT_EQ(tables::find_row(root("skin/auto/story"), "nosuch", 1), nullptr);
  EXPECT_EQ(message_of([] { tables::get_row(root("skin/auto/story"), "nosuch", 1); }),
            "no table 'nosuch' in this table module");
  // A lookup of an id that was never a key does not add it to the name pool.
  EXPECT_EQ(tables::find_row(root("skin/auto/story"), "story", 987654321), nullptr);
  // Index keys are spelled "id_" and the number. The check holds only while nothing else in this
  // process makes a name of this number, so the id must stay out of the content and the other
  // tests.
  EXPECT_FALSE(Name::lookup("id_987654321"));
}

// The rows of one achievement kind form a run, and a tier is a place in that run counted from 1.
TEST(Lookups, AchievementRunsAndTiers) {
  struct Case {
    std::string module;
    std::int64_t kind;
    std::size_t first, size;
  };
  // `first` counts rows from 0 and runs follow each other without a gap: kind 10 of skin/auto
  // starts at 519 with 12 rows, so kind 11 starts at 531. skin/check/auto has one row fewer in
  // kind 10, so its later kinds start one earlier, kind 23 at 1106 instead of 1107.
  const std::vector<Case> runs = {
      {"skin/auto/achievement", 1, 0, 30},
      {"skin/auto/achievement", 2, 30, 17},
      {"skin/auto/achievement", 5, 159, 200},
      {"skin/auto/achievement", 10, 519, 12},
      {"skin/auto/achievement", 11, 531, 40},
      {"skin/auto/achievement", 19, 861, 16},
      {"skin/auto/achievement", 23, 1107, 100},
      {"skin/check/auto/achievement", 9, 479, 40},
      {"skin/check/auto/achievement", 10, 519, 11},
      {"skin/check/auto/achievement", 11, 530, 40},
      {"skin/check/auto/achievement", 23, 1106, 100},
  };
  for (const Case& c : runs) {
    SCOPED_TRACE(c.module + " kind " + std::to_string(c.kind));
    const auto run = tables::find_run(root(c.module), c.kind);
    // Stops the test when there is no run, since `run` is dereferenced next.
    ASSERT_TRUE(run);
    EXPECT_EQ(run->first, c.first);
    EXPECT_EQ(run->size, c.size);
    // Walks the whole run, so a wrong start or size shows up at the tier where it first matters.
    for (std::int64_t t = 1; t <= static_cast<std::int64_t>(c.size); ++t) {
      RecordRef tier = tables::find_tier(root(c.module), c.kind, t);
      ASSERT_NE(tier, nullptr);
      // Tier 1 is the first row itself, hence the - 1: tier 12 of kind 10 in skin/auto is row 519
      // + 12 - 1 = 530.
      EXPECT_EQ(num(tier, "_id"), static_cast<std::int64_t>(c.first) + t - 1);
      EXPECT_EQ(num(tier, "id"), c.kind);
      EXPECT_EQ(num(tier, "rid"), t);
    }
  }
  struct Tier {
    std::string module;
    std::int64_t kind, tier;
    std::string error;  // empty: the tier exists
  };
  // Covers one past the end in both sets, tier 0, and kinds on either side of the range. An
  // unknown kind has its own message, without a count of tiers.
  const std::vector<Tier> tiers = {
      {"skin/auto/achievement", 10, 12, ""},
      {"skin/check/auto/achievement", 10, 12, "achievement kind 10 has 11 tiers, no tier 12"},
      {"skin/auto/achievement", 10, 13, "achievement kind 10 has 12 tiers, no tier 13"},
      {"skin/check/auto/achievement", 10, 13, "achievement kind 10 has 11 tiers, no tier 13"},
      {"skin/auto/achievement", 1, 0, "achievement kind 1 has 30 tiers, no tier 0"},
      {"skin/auto/achievement", 24, 1, "no achievement kind 24"},
      {"skin/auto/achievement", 0, 1, "no achievement kind 0"},
  };
  for (const Tier& t : tiers) {
    SCOPED_TRACE(t.module + " " + std::to_string(t.kind) + "/" + std::to_string(t.tier));
    // Null is expected exactly when an error text is given, so one check serves both sorts of
    // case.
    EXPECT_EQ(tables::find_tier(root(t.module), t.kind, t.tier) == nullptr, !t.error.empty());
    if (!t.error.empty()) {
      EXPECT_EQ(message_of([&] { tables::get_tier(root(t.module), t.kind, t.tier); }), t.error);
    }
  }
  // The last row of the last run listed for this set: 1106 + 100 - 1 = 1205.
  const RecordRef last = tables::get_tier(root("skin/check/auto/achievement"), 23, 100);
  EXPECT_EQ(num(last, "_id"), 1205);
  EXPECT_EQ(num(last, "need"), 13460);
  // A module without the table gives an empty result and does not throw.
  EXPECT_FALSE(tables::find_run(root("skin/auto/mainTask"), 1)) << "no achieve table there";
}

// Builds a reward entry in memory with its fields in the order given, so that read_reward can be
// tried on forms that no content file holds.
Value entry(std::initializer_list<std::pair<const char*, Value>> fields) {
  RecordRef r = Record::make();
  for (const auto& [k, v] : fields) r->append(Name(k), v);
  return Value(r);
}

// Each form names its item by 'itemid' or 'id' and its amount by 'count' or 'type'. The reader
// must bring them to one Reward.
TEST(Lookups, RewardEntriesInTheirFiveForms) {
  struct Case {
    Value entry;
    std::int64_t item;
    std::optional<std::int64_t> kind, count;
    // The amount when the formula's variable is 10000. An entry with a plain count ignores the
    // variable.
    double amount_at_e2_10000;
  };
  // The braces {} stand for an absent value. Only the last form has a formula: 10000 * 0.12497 +
  // 1000 = 2249.7.
  const std::vector<Case> cases = {
      {entry({{"itemid", 2}, {"kind", 1}, {"count", 1}}), 2, 1, 1, 1},
      {entry({{"count", 100000}, {"id", 2}}), 2, {}, 100000, 100000},
      {entry({{"kind", 1}, {"count", 2}, {"id", 151}}), 151, 1, 2, 2},
      {entry({{"itemid", 5}, {"count", 5}}), 5, {}, 5, 5},
      {entry({{"itemid", 2}, {"type", "$e2*0.12497+1000"}}), 2, {}, {}, 2249.7},
  };
  for (const Case& c : cases) {
    const tables::Reward r = tables::read_reward(*c.entry.as_record());
    EXPECT_EQ(r.item, c.item);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.count, c.count);
    // Expected of every form, so an entry that gives no kind counts as kind 1, while r.kind itself
    // stays empty.
    EXPECT_EQ(r.item_kind(), 1);
    EXPECT_DOUBLE_EQ(r.amount(10000), c.amount_at_e2_10000);
    // Exactly one of count and formula is set.
    EXPECT_EQ(r.formula.has_value(), !c.count.has_value());
  }
  // The faults are both or neither of two exclusive fields, a field from another form, a number
  // written as text, which is not converted, and a field that no form has.
  const std::vector<std::pair<Value, std::string>> bad = {
      {entry({{"itemid", 2}, {"count", 1}, {"type", "$e2*1+1"}}),
       "reward entry: needs exactly one of 'count' and 'type'"},
      {entry({{"itemid", 2}}), "reward entry: needs exactly one of 'count' and 'type'"},
      {entry({{"count", 1}}), "reward entry: needs exactly one of 'itemid' and 'id'"},
      {entry({{"itemid", 2}, {"id", 2}, {"count", 1}}),
       "reward entry: needs exactly one of 'itemid' and 'id'"},
      {entry({{"itemid", 2}, {"kind", 1}, {"type", "$e2*1+1"}}),
       "reward entry: 'kind' goes with 'count' only"},
      {entry({{"id", 2}, {"type", "$e2*1+1"}}), "reward entry: 'type' goes with 'itemid' only"},
      {entry({{"itemid", "2"}, {"count", 1}}), "reward entry: 'itemid' is not a whole number"},
      {entry({{"itemid", 2}, {"amount", 1}}), "reward entry: unknown field 'amount'"},
  };
  for (const auto& c : bad)
    EXPECT_EQ(message_of([&] { tables::read_reward(*c.first.as_record()); }), c.second);
}

TEST(Lookups, AmountFormula) {
  const tables::Formula f = tables::parse_formula("$e2*0.12497+1000");
  // The name is kept without its dollar sign.
  EXPECT_EQ(f.variable, "e2");
  EXPECT_DOUBLE_EQ(f.factor, 0.12497);
  EXPECT_DOUBLE_EQ(f.addend, 1000);
  EXPECT_DOUBLE_EQ(f.amount(10000), 2249.7);  // unrounded
  EXPECT_DOUBLE_EQ(f.amount(0), 1000);
  // Each text breaks one part of the form: no dollar, no name, a missing number, operators the
  // wrong way round, an exponent, a negative factor, text left over, a space in the name, or no
  // digit before the point. The whole text must match, so a good start is not enough.
  for (const char* bad : {"", "e2*0.1+1", "$*0.1+1", "$e2*+1", "$e2*0.1+", "$e2*0.1", "$e2+1*0.1",
                          "$e2*1e3+1", "$e2*-1+1", "$e2*0.1+1+2", "$e 2*0.1+1", "$e2*.5+1"}) {
    EXPECT_EQ(message_of([&] { tables::parse_formula(bad); }),
              std::string("amount formula \"") + bad +
                  "\" is not of the form \"$<variable>*<factor>+<addend>\"")
        << bad;
  }
}

TEST(Lookups, DisplayTemplates) {
  EXPECT_EQ(tables::fill_template("%dスキル経験", 35), "35スキル経験");
  EXPECT_EQ(tables::fill_template("女将令(%d/2)", 1), "女将令(1/2)");
  EXPECT_EQ(tables::fill_template("%d", -7), "-7");
  // The value does not fit in 32 bits, so this fails if the number is narrowed on its way into the
  // text.
  EXPECT_EQ(tables::fill_template("%d技能經驗", 180943752000), "180943752000技能經驗");
  // None, two, two side by side, and a placeholder of another type are all refused; %s does not
  // count as a placeholder.
  for (const char* bad : {"no placeholder", "%d and %d", "%d%d", "%s"})
    EXPECT_EQ(message_of([&] { tables::fill_template(bad, 1); }),
              std::string("display template \"") + bad + "\" must hold exactly one %d");
}

// A view target keeps its value whole, while a command target is split into a module and a member.
TEST(Lookups, JumpTargets) {
  using K = tables::JumpTarget::Kind;
  struct Case {
    std::string type, val;
    K kind;
    std::string module, member;
  };
  // The split is at the last dot: game.player.PlayerCommand.servant gives module
  // game.player.PlayerCommand and member servant.
  const std::vector<Case> cases = {
      {"view", "game.huaan.HuaanView", K::view, "game.huaan.HuaanView", ""},
      {"command", "game.player.PlayerCommand.servant", K::command, "game.player.PlayerCommand",
       "servant"},
      {"command", "game.trade.TradeCommand.showTradeView", K::command, "game.trade.TradeCommand",
       "showTradeView"},
  };
  for (const Case& c : cases) {
    const tables::JumpTarget j = tables::split_jump(c.type, c.val);
    EXPECT_EQ(j.kind, c.kind);
    EXPECT_EQ(j.module, c.module);
    EXPECT_EQ(j.member, c.member);
  }
  // A command needs text on both sides of its last dot, so a value without a dot, or with nothing
  // before or after it, fails; a view needs a value that is not empty.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"command", "servant"}, {"command", ".servant"}, {"command", "game.player."}, {"view", ""}};
  // Only the failure is checked here, not its wording.
  for (const auto& jump : bad)
    EXPECT_NE(message_of([&] { tables::split_jump(jump.first, jump.second); }), "(no error)")
        << jump.second;
  EXPECT_EQ(message_of([] { tables::split_jump("open", "game.x.Y"); }),
            "jump target type \"open\" is neither \"view\" nor \"command\"");
}

// Checks first the arithmetic between a stage number and its place on the maps, then the lookups
// that find stages in the tables.
TEST(Lookups, MapPositionsAndStages) {
  struct Case {
    std::int64_t stage;
    tables::MapPosition pos;
  };
  // Eight stages make one mmap and five mmaps one bmap, each counted from 1. Stage 41 has mmap (41
  // - 1) / 8 + 1 = 6, sindex (41 - 1) % 8 + 1 = 1 and bmap (6 - 1) / 5 + 1 = 2.
  const std::vector<Case> cases = {
      {1, {1, 1, 1}},  {8, {1, 1, 8}},         {9, {1, 2, 1}},          {40, {1, 5, 8}},
      {41, {2, 6, 1}}, {8000, {200, 1000, 8}}, {10000, {250, 1250, 8}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tables::map_position(c.stage), c.pos) << c.stage;
    // Runs the calculation backwards, so the two directions cannot drift apart.
    EXPECT_EQ(tables::stage_id(c.pos.mmap, c.pos.sindex), c.stage);
    EXPECT_EQ(tables::big_map(c.pos.mmap), c.pos.bmap);
  }
  // sindex stops at 8; taken without a check, 9 in mmap 1 would give the same number as 1 in mmap
  // 2.
  EXPECT_NE(message_of([] { tables::stage_id(1, 9); }), "(no error)");
  EXPECT_NE(message_of([] { tables::stage_id(0, 1); }), "(no error)");
  // Eight stages for each mmap would go past the 64-bit range, so this must be refused instead of
  // overflowing.
  EXPECT_NE(message_of([] { tables::stage_id(INT64_MAX, 1); }), "(no error)");
  EXPECT_NE(message_of([] { tables::map_position(0); }), "(no error)");
  EXPECT_NE(message_of([] { tables::big_map(0); }), "(no error)");

  struct Stage {
    std::string module;
    std::int64_t mmap, sindex, id, boss;  // id 0: no such stage
  };
  // skin/auto ends at mmap 1250 and skin/check/auto2 at 1000, so the next mmap has no stage. A
  // sindex of 9 or an mmap of 0 gives null here, while stage_id throws for such values.
  const std::vector<Stage> stages = {
      {"skin/auto/pve", 1, 1, 1, 1},
      {"skin/auto/pve", 6, 1, 41, 2},
      {"skin/auto/pve", 1250, 8, 10000, 250},
      {"skin/auto/pve", 1251, 1, 0, 0},
      {"skin/check/auto2/pve", 1000, 8, 8000, 200},
      {"skin/check/auto2/pve", 1001, 1, 0, 0},
      {"skin/auto/pve", 1, 9, 0, 0},
      {"skin/auto/pve", 0, 1, 0, 0},
  };
  for (const Stage& s : stages) {
    SCOPED_TRACE(s.module + " " + std::to_string(s.mmap) + "/" + std::to_string(s.sindex));
    RecordRef stage = tables::find_stage(root(s.module), s.mmap, s.sindex);
    if (!s.id) {
      EXPECT_EQ(stage, nullptr);
      // There is no row from which to look up a boss stage.
      continue;
    }
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(num(stage, "id"), s.id);
    EXPECT_EQ(num(stage, "mmap"), s.mmap);
    EXPECT_EQ(num(stage, "sindex"), s.sindex);
    // Takes the stage's row, not its number. In these cases the boss id equals the stage's bmap:
    // stage 41 lies in bmap 2 and has boss 2.
    RecordRef boss = tables::find_boss_stage(root(s.module), *stage);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(num(boss, "id"), s.boss);
    // The boss row lacks bossStoryId exactly for the last stage of each set, 10000 in skin/auto
    // and 8000 in skin/check/auto2. The check goes by the id alone, which works because 8000 is
    // listed only for the shorter set.
    EXPECT_EQ(boss->find("bossStoryId") == nullptr, s.id == 10000 || s.id == 8000);
  }
}

}  // namespace
