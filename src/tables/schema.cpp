/*
 * Describes the table modules as constant data in three levels: field lists make up tables, and
 * tables together with folder lists make up modules. The levels are joined by spans, which own
 * nothing, so the arrays must have static storage and stand above their first use. The functions
 * at the end hand out this data. The list of full module names is the one part built at run time,
 * on the first call that asks for it.
 */
#include "schema.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace courtkit::tables::detail {

namespace {

using K = Kind;
// Lets the third initializer read as a word. Reward fields write `false` there because their forms
// come fourth.
constexpr bool opt = true;

// ---- achievement ----
constexpr FieldDef kAchieveName[] = {
    {"_id", K::integer}, {"id", K::integer}, {"title", K::text}, {"title2", K::text, opt}};
// Several rows share one `id`, and `rid` numbers them. find_run takes the `rid` of a run's last
// row as the run's length, so the field cannot be optional.
constexpr FieldDef kAchieve[] = {{"_id", K::integer},
                                 {"id", K::integer},
                                 {"rid", K::integer},
                                 {"need", K::integer},
                                 {"rwd", K::rewards, false, kItemKindCount}};
// achieveName has one row per id, while achieve has a run of rows per id. find_run looks up
// "achieve" and "achieve_index" by these names.
constexpr TableDef kAchievement[] = {{"achieveName", "id", Ids::position, true, kAchieveName},
                                     {"achieve", "id", Ids::runs, true, kAchieve}};

// ---- mainTask ----
constexpr FieldDef kTask[] = {{"_id", K::integer},  {"id", K::integer},
                              {"name", K::text},    {"msg", K::text},
                              {"type", K::integer}, {"set", K::int_list},
                              {"jumpTo", K::jump},  {"rwd", K::rewards, false, kCountId}};
constexpr TableDef kMainTask[] = {{"mainTask", "id", Ids::position, true, kTask}};

// ---- hero ----
constexpr FieldDef kNobility[] = {{"_id", K::integer},       {"id", K::integer},
                                  {"name", K::text},         {"need", K::int_list, opt},
                                  {"max_level", K::integer}, {"zzexp", K::integer, opt},
                                  {"maxeplv", K::integer}};
// `condition` is a template because fill_template accepts only a text with exactly one "%d".
constexpr FieldDef kPkSkill[] = {
    {"_id", K::integer},     {"id", K::integer},
    {"name", K::text},       {"comm", K::text},
    {"condition", K::templ}, {"maxLevel", K::integer},
    {"upgrade", K::integer}, {"upItem", K::rewards, false, kKindCountId},
    {"up", K::integer},      {"type", K::integer},
    {"base", K::integer}};
// The key here is `sid`, with no `id` field; find_row has a second key lookup for such rows.
constexpr FieldDef kEpSkill[] = {{"_id", K::integer},
                                 {"sid", K::integer},
                                 {"name", K::text},
                                 {"star", K::integer},
                                 {"ep", K::integer}};
// Without an index, find_row takes row n - 1 for id n, which works only because these keys count
// 1, 2, 3 with the rows.
constexpr TableDef kHero[] = {{"nobility", "id", Ids::position, false, kNobility},
                              {"pkSkill", "id", Ids::position, false, kPkSkill},
                              {"epSkill", "sid", Ids::position, false, kEpSkill}};

// ---- item ----
constexpr FieldDef kEnumItem[] = {{"_id", K::integer}, {"id", K::integer}, {"name", K::text}};
constexpr FieldDef kItem[] = {
    {"_id", K::integer}, {"id", K::integer}, {"name", K::text}, {"explain", K::text}};
constexpr FieldDef kGroup[] = {{"_id", K::integer},
                               {"id", K::integer},
                               {"itemid", K::integer},
                               {"need", K::rewards, false, kCountId}};
// The ids of `item` have gaps, so a row's position cannot be worked out from its id and the table
// needs its index. `group` has none and depends on position.
constexpr TableDef kItemModule[] = {{"enumItem", "id", Ids::position, true, kEnumItem},
                                    {"item", "id", Ids::ascending, true, kItem},
                                    {"group", "id", Ids::position, false, kGroup}};

// ---- pve ----
constexpr FieldDef kSmallPve[] = {
    {"_id", K::integer},    {"id", K::integer},
    {"bmap", K::integer},   {"mmap", K::integer},
    {"sindex", K::integer}, {"index", K::integer},
    {"action", K::text},    {"name", K::text},
    {"army", K::integer},   {"ep1", K::integer},
    {"guan", K::integer},   {"rwd", K::rewards, false, kItemType | kItemCount}};
constexpr FieldDef kBigPve[] = {{"_id", K::integer},
                                {"id", K::integer},
                                {"name", K::text},
                                {"msg", K::text},
                                {"msg2", K::text, opt},
                                {"bossname", K::text},
                                {"bossStoryId", K::integer, opt},
                                {"hp", K::integer},
                                {"level", K::integer},
                                {"back", K::integer},
                                {"index", K::integer},
                                {"poto", K::integer},
                                {"point", K::int_list}};
// find_stage and find_boss_stage use these two names. The row order of smallPve is the stage
// ladder: the id from stage_id, less 1, is the row's position. Its `rwd` accepts two entry forms,
// joined as bits: 16 | 8 = 24.
constexpr TableDef kPve[] = {{"smallPve", "id", Ids::position, false, kSmallPve},
                             {"bigPve", "id", Ids::position, false, kBigPve}};

// ---- story ----
constexpr FieldDef kStory[] = {{"_id", K::integer},   {"id", K::integer},   {"txt", K::text},
                               {"say", K::text, opt}, {"bg", K::text},      {"r", K::integer},
                               {"s", K::integer},     {"eff", K::integer},  {"x", K::integer},
                               {"img2", K::integer},  {"skip", K::integer}, {"speed", K::fraction}};
// Ascending ids with gaps, so lookups go through story_index.
constexpr TableDef kStoryModule[] = {{"story", "id", Ids::ascending, true, kStory}};

// ---- the four table sets ----
constexpr std::string_view kMain[] = {"skin/auto"};
constexpr std::string_view kMainAndCheck[] = {"skin/auto", "skin/check/auto"};
// Modules with a copy in skin/auto2 have their check copy in skin/check/auto2, not in
// skin/check/auto.
constexpr std::string_view kThreeSets[] = {"skin/auto", "skin/auto2", "skin/check/auto2"};

// Gives twelve module and folder pairs: 2 + 2 + 3 + 1 + 3 + 1. module_defs keeps this order; only
// module_names sorts.
constexpr ModuleDef kModules[] = {
    {"achievement", kMainAndCheck, kAchievement},
    {"mainTask", kMainAndCheck, kMainTask},
    {"hero", kThreeSets, kHero},
    {"item", kMain, kItemModule},
    {"pve", kThreeSets, kPve},
    {"story", kMain, kStoryModule},
};

// Repeats by hand the folders used in the lists above, so a new folder must be added here too.
constexpr std::string_view kFolders[] = {"skin/auto", "skin/auto2", "skin/check/auto",
                                         "skin/check/auto2"};

}  // namespace

std::span<const ModuleDef> module_defs() { return kModules; }
// Both vectors are static, so the work is done once and the returned span stays valid between
// calls.
std::span<const std::string_view> module_names() {
  // Every module in each folder that holds it, "<folder>/<name>", in text order.
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    for (const ModuleDef& m : kModules)
      for (const std::string_view folder : m.folders)
        t.push_back(std::string(folder) + "/" + std::string(m.name));
    // '/' sorts before '2', so the names in skin/auto come ahead of those in skin/auto2.
    std::sort(t.begin(), t.end());
    return t;
  }();
  // The views point into the strings of `texts`, which must therefore be sorted before this line
  // and stay unchanged after it.
  static const std::vector<std::string_view> views(texts.begin(), texts.end());
  return views;
}
std::span<const std::string_view> folder_names() { return kFolders; }

}  // namespace courtkit::tables::detail
