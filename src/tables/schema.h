#pragma once
// The form of every table module: which folders carry it, its tables, their id rules and the
// fields of their rows. The loader is one walk over this data; a new field or table is a line
// in schema.cpp.

#include <cstdint>
#include <span>
#include <string_view>

namespace courtkit::tables::detail {

enum class Kind : std::uint8_t {
  integer,   // a whole number (64-bit)
  fraction,  // any number, held as a double
  text,      // a string
  templ,     // a string with exactly one "%d"
  int_list,  // a list of whole numbers
  rewards,   // a list of reward entries of the forms in FieldDef::forms
  jump,      // a record {type, val} naming a screen or a command member
};

// Reward entry forms, by the fields they carry.
enum Form : std::uint8_t {
  kItemKindCount = 1 << 0,  // itemid, kind, count
  kCountId = 1 << 1,        // count, id
  kKindCountId = 1 << 2,    // kind, count, id
  kItemCount = 1 << 3,      // itemid, count
  kItemType = 1 << 4,       // itemid, type (an amount formula)
};

struct FieldDef {
  std::string_view name;
  Kind kind;
  bool optional = false;
  std::uint8_t forms = 0;  // Kind::rewards: the forms its entries may take
};

enum class Ids : std::uint8_t {
  position,   // the key counts 1, 2, 3 ... with the rows (key = _id + 1)
  ascending,  // unique keys in ascending order, with gaps
  runs,       // runs of one key, ascending, each run's `rid` counting 1, 2, 3 ...
};

struct TableDef {
  std::string_view name;
  std::string_view key;  // "id", or "sid" in epSkill
  Ids ids;
  bool indexed;  // the root holds <name>_index
  std::span<const FieldDef> fields;
};

struct ModuleDef {
  std::string_view name;
  std::span<const std::string_view> folders;
  std::span<const TableDef> tables;
};

std::span<const ModuleDef> module_defs();
std::span<const std::string_view> module_names();
std::span<const std::string_view> folder_names();

}  // namespace courtkit::tables::detail
