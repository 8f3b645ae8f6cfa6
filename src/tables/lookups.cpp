// The lookups that the feature logic makes in a loaded root.

#include <charconv>
#include <limits>
#include <string>

#include "courtkit/tables.h"

namespace courtkit::tables {

using quil::Array;
using quil::Name;
using quil::Record;
using quil::RecordRef;
using quil::Value;

namespace {

// Null stands both for a field that is absent and for one whose value is not a whole number, so
// callers need a single test for the two.
const std::int64_t* int_field(const Record& r, std::string_view name) {
  const Value* v = r.find(name);
  return v ? v->if_int() : nullptr;
}

RecordRef row_at(const Array& rows, std::int64_t pos) {
  // `pos` counts from 0. The sign is tested first, so the cast to unsigned sees only values it
  // keeps unchanged.
  if (pos < 0 || static_cast<std::uint64_t>(pos) >= rows.size()) return nullptr;
  const Value& v = rows[static_cast<std::size_t>(pos)];
  return v.is_record() ? v.as_record() : nullptr;
}

// The position that an id index gives for an id; nullopt where the index lacks the key.
std::optional<std::int64_t> index_value(const Record& index, std::int64_t id) {
  const auto key = Name::lookup(index_key(id));  // an id never interned has no key anywhere
  if (!key) return std::nullopt;
  const Value* v = index.find(*key);
  if (!v || !v->if_int()) return std::nullopt;
  return *v->if_int();
}

}  // namespace

// ---- rows ----

const Array* find_table(const Record& root, std::string_view table) {
  const Value* v = root.find(table);
  return v ? v->if_array() : nullptr;
}

// A value of that name that is not an array gives the same error as a missing one, since
// find_table returns null for both.
const Array& get_table(const Record& root, std::string_view table) {
  if (const Array* a = find_table(root, table)) return *a;
  throw error("no table " + quote(table) + " in this table module");
}

// Whether the root holds `<table>_index` decides how the row is found. With an index, its value is
// a position from 0, and the row there is returned without comparing its id. An index that is not
// a record gives null; there is no fall back to reading by position. For "achieve" the index names
// the last row of a run, so this gives a kind's last tier.
RecordRef find_row(const Record& root, std::string_view table, std::int64_t id) {
  const Array* rows = find_table(root, table);
  if (!rows) return nullptr;
  if (const Value* iv = root.find(std::string(table) + "_index")) {
    const Record* index = iv->if_record();
    if (!index) return nullptr;
    const auto pos = index_value(*index, id);
    return pos ? row_at(*rows, *pos) : nullptr;
  }
  // Read by position: the row of id n is row n - 1, and carries n.
  if (id < 1) return nullptr;
  // Id 3 reads rows[2] and is accepted only if that row carries 3, so a table with gaps or out of
  // order gives null, not a wrong row. The test above keeps `id - 1` from overflowing.
  RecordRef row = row_at(*rows, id - 1);
  if (!row) return nullptr;
  const std::int64_t* key = int_field(*row, "id");
  // epSkill rows carry their key as `sid`; it is read only where `id` gives no whole number.
  if (!key) key = int_field(*row, "sid");
  return key && *key == id ? row : nullptr;
}

// get_table is called only for its throw, so a missing table is reported as such and not as a
// missing row.
RecordRef get_row(const Record& root, std::string_view table, std::int64_t id) {
  get_table(root, table);
  if (RecordRef row = find_row(root, table, id)) return row;
  throw error("table " + quote(table) + " has no row of id " + std::to_string(id));
}

// Finds the rows of one kind from the index alone, without a scan. If the index gives 6 and that
// row's `rid` is 3, the run starts at 6 + 1 - 3 = 4 and covers rows 4, 5 and 6.
std::optional<IdRun> find_run(const Record& root, std::int64_t kind) {
  const Array* rows = find_table(root, "achieve");
  const Value* iv = root.find("achieve_index");
  if (!rows || !iv || !iv->if_record()) return std::nullopt;
  const auto last = index_value(*iv->if_record(), kind);
  if (!last) return std::nullopt;
  RecordRef row = row_at(*rows, *last);
  if (!row) return std::nullopt;
  // The run ends at the index's row; its length is the `rid` of that last tier.
  const std::int64_t* rid = int_field(*row, "rid");
  // A `rid` above `*last + 1` would put the start before row 0, and the cast to size_t would turn
  // it into a huge position. row_at has already bounded `*last`, so adding 1 cannot overflow.
  if (!rid || *rid < 1 || *rid > *last + 1) return std::nullopt;
  return IdRun{static_cast<std::size_t>(*last + 1 - *rid), static_cast<std::size_t>(*rid)};
}

// Tiers count from 1 within the run: in a run that starts at row 4, tier 2 is row 5. get_table
// cannot throw here, because find_run gives a run only where the table exists.
RecordRef find_tier(const Record& root, std::int64_t kind, std::int64_t tier) {
  const auto run = find_run(root, kind);
  if (!run || tier < 1 || static_cast<std::uint64_t>(tier) > run->size) return nullptr;
  return row_at(get_table(root, "achieve"), static_cast<std::int64_t>(run->first) + tier - 1);
}

// Tests table, kind and tier in turn so that each has its own message; the last one needs the
// run's size, hence the separate find_run call.
RecordRef get_tier(const Record& root, std::int64_t kind, std::int64_t tier) {
  get_table(root, "achieve");
  const auto run = find_run(root, kind);
  if (!run) throw error("no achievement kind " + std::to_string(kind));
  if (RecordRef row = find_tier(root, kind, tier)) return row;
  throw error("achievement kind " + std::to_string(kind) + " has " + std::to_string(run->size) +
              " tiers, no tier " + std::to_string(tier));
}

// ---- formulas, reward entries, templates, jump targets ----

namespace {

// A plain decimal: digits, optionally a point and more digits.
bool parse_decimal(std::string_view s, double& out) {
  // Digits at both ends rule out signs, ".5" and "5.".
  if (s.empty() || s.front() < '0' || s.front() > '9' || s.back() < '0' || s.back() > '9')
    return false;
  if (s.find_first_not_of("0123456789.") != std::string_view::npos) return false;
  // The two searches agree when there is no point or just one, so "1.2.3" fails here.
  if (s.find('.') != s.rfind('.')) return false;
  // from_chars ignores the locale, so the point is the decimal sign everywhere. A number out of
  // range for a double sets `ec` and is refused.
  auto r = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::fixed);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool is_name(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
      return false;
  return true;
}

}  // namespace

// "$lv*2.5+10" gives variable "lv", factor 2.5 and addend 10. Spaces, signs and exponents are
// refused, as is anything after the addend.
Formula parse_formula(std::string_view text) {
  const auto star = text.find('*');
  // The plus is sought after the star; without a star the search starts at the end of the text and
  // finds nothing.
  const auto plus = text.find('+', star == std::string_view::npos ? text.size() : star);
  Formula f;
  // The order of these tests matters: the substr calls rely on a leading '$' and on both positions
  // having been found.
  if (text.empty() || text[0] != '$' || star == std::string_view::npos ||
      plus == std::string_view::npos || !is_name(text.substr(1, star - 1)) ||
      !parse_decimal(text.substr(star + 1, plus - star - 1), f.factor) ||
      !parse_decimal(text.substr(plus + 1), f.addend))
    throw error("amount formula " + quote(text, '"', '"') +
                " is not of the form \"$<variable>*<factor>+<addend>\"");
  f.variable = std::string(text.substr(1, star - 1));
  return f;
}

// Collects pointers to the known fields first and judges the combination afterwards, so the order
// of fields in the entry does not matter. Which of the forms a given table field allows is not
// tested here.
Reward read_reward(const Record& entry) {
  Reward r;
  const Value *itemid = nullptr, *id = nullptr, *kind = nullptr, *count = nullptr, *type = nullptr;
  for (const quil::Field& f : entry) {
    const auto n = f.name.view();
    const Value** slot = n == "itemid"  ? &itemid
                         : n == "id"    ? &id
                         : n == "kind"  ? &kind
                         : n == "count" ? &count
                         : n == "type"  ? &type
                                        : nullptr;
    if (!slot) throw error("reward entry: unknown field " + quote(n));
    *slot = &f.value;
  }
  // Dereferences `v`, so call it only for a field that was found.
  auto whole = [](const Value* v, std::string_view name) {
    if (!v->if_int())
      throw error("reward entry: '" + std::string(name) + "' is not a whole number");
    return *v->if_int();
  };
  // The negated pointers are equal when both fields are present or both are absent, and either
  // case is an error.
  if (!itemid == !id) throw error("reward entry: needs exactly one of 'itemid' and 'id'");
  if (!count == !type) throw error("reward entry: needs exactly one of 'count' and 'type'");
  r.item = itemid ? whole(itemid, "itemid") : whole(id, "id");
  if (kind) r.kind = whole(kind, "kind");
  if (count) r.count = whole(count, "count");
  if (type) {
    if (!type->if_string()) throw error("reward entry: 'type' is not an amount formula");
    r.formula = parse_formula(*type->if_string());
  }
  // The five forms: {itemid, kind, count}, {count, id}, {kind, count, id}, {itemid, count},
  // {itemid, type}.
  if (kind && type) throw error("reward entry: 'kind' goes with 'count' only");
  // One of two item fields, one of two amount fields and an optional `kind` make eight
  // combinations. The `kind` test removes two and this one a third, which leaves the five forms.
  if (id && type) throw error("reward entry: 'type' goes with 'itemid' only");
  return r;
}

// Replaces the two characters directly instead of using the text as a printf format, so any other
// percent sign is copied as it stands.
std::string fill_template(std::string_view text, std::int64_t n) {
  const auto at = text.find("%d");
  if (at == std::string_view::npos || text.find("%d", at + 2) != std::string_view::npos)
    throw error("display template " + quote(text, '"', '"') + " must hold exactly one %d");
  std::string out(text.substr(0, at));
  out += std::to_string(n);
  out += text.substr(at + 2);
  return out;
}

// A view keeps `val` whole and leaves the last member empty. A command is cut at its last dot, so
// "a.b.c" becomes path "a.b" and member "c".
JumpTarget split_jump(std::string_view type, std::string_view val) {
  if (type == "view") {
    if (val.empty()) throw error("jump target: a view needs a screen's path");
    return {JumpTarget::Kind::view, std::string(val), {}};
  }
  if (type == "command") {
    const auto dot = val.rfind('.');
    // Refuses a missing dot, an empty path and an empty member.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == val.size())
      throw error("jump target " + quote(val, '"', '"') +
                  ": a command needs a module's path, a dot and a member");
    return {JumpTarget::Kind::command, std::string(val.substr(0, dot)),
            std::string(val.substr(dot + 1))};
  }
  throw error("jump target type " + quote(type, '"', '"') + " is neither \"view\" nor \"command\"");
}

JumpTarget split_jump(const Record& jump_to) {
  const Value* type = jump_to.find("type");
  const Value* val = jump_to.find("val");
  if (!type || !val || !type->if_string() || !val->if_string())
    throw error("jump target: needs the texts 'type' and 'val'");
  return split_jump(*type->if_string(), *val->if_string());
}

// ---- the stage ladder ----

std::int64_t stage_id(std::int64_t mmap, std::int64_t sindex) {
  // The upper bound on `mmap` keeps the multiplication below from overflowing. With 8 stages to a
  // middle map, stage 2 of middle map 3 is 8 * 2 + 2 = 18.
  if (mmap < 1 || mmap > std::numeric_limits<std::int64_t>::max() / kStagesPerMiddleMap ||
      sindex < 1 || sindex > kStagesPerMiddleMap)
    throw error("no stage " + std::to_string(sindex) + " of middle map " + std::to_string(mmap) +
                ": middle maps count from 1, stages within one from 1 to 8");
  return kStagesPerMiddleMap * (mmap - 1) + sindex;
}

std::int64_t big_map(std::int64_t mmap) {
  if (mmap < 1) throw error("no middle map " + std::to_string(mmap) + ": they count from 1");
  return (mmap - 1) / kMiddleMapsPerBigMap + 1;
}

// The inverse of stage_id: stage 18 gives 17 / 8 + 1 = 3 and 17 % 8 + 1 = 2. Subtracting 1 first
// keeps stage 8 in middle map 1.
MapPosition map_position(std::int64_t stage) {
  if (stage < 1) throw error("no stage " + std::to_string(stage) + ": stages count from 1");
  const std::int64_t mmap = (stage - 1) / kStagesPerMiddleMap + 1;
  return {big_map(mmap), mmap, (stage - 1) % kStagesPerMiddleMap + 1};
}

// Repeats the range test of stage_id so that a bad position gives null instead of its exception;
// the two tests must change together.
RecordRef find_stage(const Record& root, std::int64_t mmap, std::int64_t sindex) {
  if (mmap < 1 || mmap > std::numeric_limits<std::int64_t>::max() / kStagesPerMiddleMap ||
      sindex < 1 || sindex > kStagesPerMiddleMap)
    return nullptr;
  return find_row(root, "smallPve", stage_id(mmap, sindex));
}

// Null means either that the stage has no whole-number `bmap` or that bigPve has no row of that
// id.
RecordRef find_boss_stage(const Record& root, const Record& stage) {
  const std::int64_t* bmap = int_field(stage, "bmap");
  return bmap ? find_row(root, "bigPve", *bmap) : nullptr;
}

}  // namespace courtkit::tables
