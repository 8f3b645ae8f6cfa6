#pragma once
// The design tables: the game's static data (achievements, main tasks, ranks of nobility and
// skills, items and their synthesis, the stage ladder, the story), in twelve table modules of
// four table sets.
//
// load("skin/auto/achievement") reads the module's rows from its JSON file under the content
// folder and returns the module's root: a plain record holding each table as a plain array of
// row records under the table's name, and each id index as a plain record of "id_<n>" -> `_id`
// under the table's name followed by "_index". Whole numbers are 64-bit integers, fractions
// doubles; a field that a row lacks is absent from its record. The format of the files, and
// everything the loader checks, is documented in docs/tables.md.
//
// Lookups come in two forms: find_* returns nothing (null, nullopt) when what is asked for does
// not exist, get_* throws courtkit::error naming what is missing. Positions count from 0, as a
// row's `_id` does; ids, tiers, maps and stages count from 1, as the data does.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "courtkit/quil.h"

namespace courtkit::tables {

// ---- Loading ----

// The twelve table modules, by full name ("skin/auto/achievement", ... "skin/check/auto2/pve").
std::span<const std::string_view> modules();

// The content folder used when none is given: $COURTKIT_CONTENT when set and not empty. Throws
// courtkit::error when it is not set: there is no compiled-in folder. (The sample content is
// installed in share/courtkit/content; the CMake package names it COURTKIT_CONTENT_DIR.)
std::filesystem::path default_content_dir();

// The file that holds a module's rows: <content_dir>/<folder>/<module>.json. Throws
// courtkit::error for a name that is not one of modules() (naming the folders that carry the
// module, where it exists elsewhere).
std::filesystem::path module_file(std::string_view module,
                                  const std::filesystem::path& content_dir = default_content_dir());

// The most bytes a module's file may hold: a larger one is refused before any of it is read,
// and reading stops there when a file grows meanwhile. The largest module of the sample content,
// which has the row counts of the real tables, is about 2.1 MiB: 64 MiB leaves a real export room
// for texts many times longer, while a load, which takes several times the file's size (the file,
// the parser's index of it, the rows), stays within a few hundred MiB. A larger file is damage.
inline constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

// Loads a table module and returns its root. Every load builds a new root. Throws
// courtkit::error, naming the file, the place (line:col, table, row, field) and the reason, when
// the file cannot be read, holds more than kMaxFileBytes, is not UTF-8 JSON, or its rows break
// the table's form; nothing half-loaded is returned. May be called from several threads at once:
// each thread keeps one parser and one file buffer that its loads reuse, sized to the largest file
// it has loaded.
quil::RecordRef load(std::string_view module,
                     const std::filesystem::path& content_dir = default_content_dir());

// ---- Rows ----

// The row array `table` of a root; null / throws when the root has no such table.
const quil::Array* find_table(const quil::Record& root, std::string_view table);
const quil::Array& get_table(const quil::Record& root, std::string_view table);

// The key of id n in an id index: "id_" and the decimal digits of n.
std::string index_key(std::int64_t id);

// The row of an id. Tables with an id index (`<table>_index` in the root) are searched through
// it: a key the index lacks means that the table has no row of that id. Tables without one are
// read by position: the row of id n (`sid` in `epSkill`) is row n - 1. In `achieve`, where a
// kind's tiers share one id, this is the kind's last tier.
quil::RecordRef find_row(const quil::Record& root, std::string_view table, std::int64_t id);
quil::RecordRef get_row(const quil::Record& root, std::string_view table, std::int64_t id);

// The rows of one achievement kind in `achieve` (the root of an achievement module): `size`
// tiers from position `first`.
struct IdRun {
  std::size_t first = 0;
  std::size_t size = 0;
};
std::optional<IdRun> find_run(const quil::Record& root, std::int64_t kind);

// Tier `tier` (from 1) of achievement kind `kind`; null / throws when the kind or the tier does
// not exist.
quil::RecordRef find_tier(const quil::Record& root, std::int64_t kind, std::int64_t tier);
quil::RecordRef get_tier(const quil::Record& root, std::int64_t kind, std::int64_t tier);

// ---- Amount formulas, reward entries, display templates, jump targets ----

// An amount formula "$<variable>*<factor>+<addend>", such as "$e2*0.12497+1000".
struct Formula {
  std::string variable;
  double factor = 0;
  double addend = 0;
  // The amount for a value of the variable, unrounded.
  double amount(double value) const noexcept { return value * factor + addend; }
};
// Throws courtkit::error naming the text when it is not of that form.
Formula parse_formula(std::string_view text);

// One element of a `rwd`, `need` or `upItem` list, in any of its five forms.
struct Reward {
  std::int64_t item = 0;              // `itemid`, else `id`
  std::optional<std::int64_t> kind;   // `kind`, where the entry names one
  std::optional<std::int64_t> count;  // `count`; absent where the amount is a formula
  std::optional<Formula> formula;     // `type`; absent where the amount is a count
  // The item kind: the named one, else 1 (the default kind of an item).
  std::int64_t item_kind() const noexcept { return kind.value_or(1); }
  // The amount: the count, or the formula's value for `value` of its variable.
  double amount(double value = 0) const noexcept {
    return count ? static_cast<double>(*count) : formula ? formula->amount(value) : 0;
  }
};
// Throws courtkit::error when the record is not one of the five forms.
Reward read_reward(const quil::Record& entry);

// A display template with its one "%d" replaced by the decimal digits of n. Throws
// courtkit::error naming the text when it holds no "%d" or more than one.
std::string fill_template(std::string_view text, std::int64_t n);

// A main task's jump target: a screen to open ("view": `module` is the whole dotted path,
// `member` empty) or a member of a command module to call ("command": `module` is the path
// before the last dot, `member` the name after it).
struct JumpTarget {
  enum class Kind { view, command };
  Kind kind = Kind::view;
  std::string module;
  std::string member;
};
// Throws courtkit::error for a type other than "view" and "command", or a command path
// without a module or a member.
JumpTarget split_jump(std::string_view type, std::string_view val);
// The same from a `jumpTo` record (`type`, `val`).
JumpTarget split_jump(const quil::Record& jump_to);

// ---- The stage ladder ----

inline constexpr std::int64_t kStagesPerMiddleMap = 8;
inline constexpr std::int64_t kMiddleMapsPerBigMap = 5;

struct MapPosition {
  std::int64_t bmap = 0;    // big map
  std::int64_t mmap = 0;    // middle map, counted over the whole ladder
  std::int64_t sindex = 0;  // stage within the middle map, 1 to 8
  friend bool operator==(const MapPosition&, const MapPosition&) = default;
};

// The stage id of stage `sindex` (1 to 8) of middle map `mmap` (from 1): 8 (mmap - 1) + sindex.
// Throws courtkit::error for a position off the ladder's form.
std::int64_t stage_id(std::int64_t mmap, std::int64_t sindex);
// The big map that holds a middle map: mmap / 5, rounded up.
std::int64_t big_map(std::int64_t mmap);
// The position of a stage id (from 1); throws courtkit::error below 1.
MapPosition map_position(std::int64_t stage_id);

// The `smallPve` row of a map position in a stage module's root; null when the ladder has no
// such stage.
quil::RecordRef find_stage(const quil::Record& root, std::int64_t mmap, std::int64_t sindex);
// The boss stage (`bigPve` row) of a stage row's big map; null when there is none.
quil::RecordRef find_boss_stage(const quil::Record& root, const quil::Record& stage);

}  // namespace courtkit::tables
