#include "schema.h"

#include <array>

namespace courtkit::tables::detail {

namespace {

using K = Kind;
constexpr bool opt = true;

// ---- achievement ----
constexpr FieldSpec kAchieveName[] = {
    {"_id", K::integer}, {"id", K::integer}, {"title", K::text}, {"title2", K::text, opt}};
constexpr FieldSpec kAchieve[] = {{"_id", K::integer},
                                  {"id", K::integer},
                                  {"rid", K::integer},
                                  {"need", K::integer},
                                  {"rwd", K::rewards, false, kItemKindCount}};
constexpr TableSpec kAchievement[] = {{"achieveName", "id", Ids::position, true, kAchieveName},
                                      {"achieve", "id", Ids::runs, true, kAchieve}};

// ---- mainTask ----
constexpr FieldSpec kTask[] = {{"_id", K::integer},  {"id", K::integer},
                               {"name", K::text},    {"msg", K::text},
                               {"type", K::integer}, {"set", K::int_list},
                               {"jumpTo", K::jump},  {"rwd", K::rewards, false, kCountId}};
constexpr TableSpec kMainTask[] = {{"mainTask", "id", Ids::position, true, kTask}};

// ---- hero ----
constexpr FieldSpec kNobility[] = {{"_id", K::integer},       {"id", K::integer},
                                   {"name", K::text},         {"need", K::int_list, opt},
                                   {"max_level", K::integer}, {"zzexp", K::integer, opt},
                                   {"maxeplv", K::integer}};
constexpr FieldSpec kPkSkill[] = {
    {"_id", K::integer},     {"id", K::integer},
    {"name", K::text},       {"comm", K::text},
    {"condition", K::templ}, {"maxLevel", K::integer},
    {"upgrade", K::integer}, {"upItem", K::rewards, false, kKindCountId},
    {"up", K::integer},      {"type", K::integer},
    {"base", K::integer}};
constexpr FieldSpec kEpSkill[] = {{"_id", K::integer},
                                  {"sid", K::integer},
                                  {"name", K::text},
                                  {"star", K::integer},
                                  {"ep", K::integer}};
constexpr TableSpec kHero[] = {{"nobility", "id", Ids::position, false, kNobility},
                               {"pkSkill", "id", Ids::position, false, kPkSkill},
                               {"epSkill", "sid", Ids::position, false, kEpSkill}};

// ---- item ----
constexpr FieldSpec kEnumItem[] = {{"_id", K::integer}, {"id", K::integer}, {"name", K::text}};
constexpr FieldSpec kItem[] = {
    {"_id", K::integer}, {"id", K::integer}, {"name", K::text}, {"explain", K::text}};
constexpr FieldSpec kGroup[] = {{"_id", K::integer},
                                {"id", K::integer},
                                {"itemid", K::integer},
                                {"need", K::rewards, false, kCountId}};
constexpr TableSpec kItemModule[] = {{"enumItem", "id", Ids::position, true, kEnumItem},
                                     {"item", "id", Ids::ascending, true, kItem},
                                     {"group", "id", Ids::position, false, kGroup}};

// ---- pve ----
constexpr FieldSpec kSmallPve[] = {
    {"_id", K::integer},    {"id", K::integer},
    {"bmap", K::integer},   {"mmap", K::integer},
    {"sindex", K::integer}, {"index", K::integer},
    {"action", K::text},    {"name", K::text},
    {"army", K::integer},   {"ep1", K::integer},
    {"guan", K::integer},   {"rwd", K::rewards, false, kItemType | kItemCount}};
constexpr FieldSpec kBigPve[] = {{"_id", K::integer},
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
constexpr TableSpec kPve[] = {{"smallPve", "id", Ids::position, false, kSmallPve},
                              {"bigPve", "id", Ids::position, false, kBigPve}};

// ---- story ----
constexpr FieldSpec kStory[] = {
    {"_id", K::integer}, {"id", K::integer},   {"txt", K::text},     {"say", K::text, opt},
    {"bg", K::text},     {"r", K::integer},    {"s", K::integer},    {"eff", K::integer},
    {"x", K::integer},   {"img2", K::integer}, {"skip", K::integer}, {"speed", K::fraction}};
constexpr TableSpec kStoryModule[] = {{"story", "id", Ids::ascending, true, kStory}};

// ---- the four table sets ----
constexpr std::string_view kMain[] = {"skin/auto"};
constexpr std::string_view kMainAndCheck[] = {"skin/auto", "skin/check/auto"};
constexpr std::string_view kThreeSets[] = {"skin/auto", "skin/auto2", "skin/check/auto2"};

constexpr ModuleSpec kModules[] = {
    {"achievement", kMainAndCheck, kAchievement},
    {"mainTask", kMainAndCheck, kMainTask},
    {"hero", kThreeSets, kHero},
    {"item", kMain, kItemModule},
    {"pve", kThreeSets, kPve},
    {"story", kMain, kStoryModule},
};

constexpr std::string_view kModuleNames[] = {
    "skin/auto/achievement",    "skin/auto/hero",        "skin/auto/item",
    "skin/auto/mainTask",       "skin/auto/pve",         "skin/auto/story",
    "skin/auto2/hero",          "skin/auto2/pve",        "skin/check/auto/achievement",
    "skin/check/auto/mainTask", "skin/check/auto2/hero", "skin/check/auto2/pve"};

constexpr std::string_view kFolders[] = {"skin/auto", "skin/auto2", "skin/check/auto",
                                         "skin/check/auto2"};

}  // namespace

std::span<const ModuleSpec> module_specs() { return kModules; }
std::span<const std::string_view> module_names() { return kModuleNames; }
std::span<const std::string_view> folder_names() { return kFolders; }

}  // namespace courtkit::tables::detail
