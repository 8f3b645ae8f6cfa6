/*
 * Compiles the built-in record definitions once and makes records from them. The first call that
 * needs the schema joins the embedded texts into it, and all later calls share that one static
 * object. Records come either from the two root types, through create(), or from any type by name,
 * through a Maker that holds only an index into the schema, a flavour and an enumeration flag.
 * Statistics come from the same build_tree call, given a sink that counts where the ordinary
 * makers pass one that does not.
 */
#include "courtkit/orvan.h"

#include <array>

#include "courtkit/error.h"
#include "schema.h"

// The record definitions, compiled into the library (see records/*.def).
#define COURTKIT_ORVAN_DEFS(X) \
  X(shared)                    \
  X(player)                    \
  X(household)                 \
  X(court)                     \
  X(yamen)                     \
  X(union)                     \
  X(economy)                   \
  X(events)                    \
  X(play_events)               \
  X(event_requests)            \
  X(social)                    \
  X(world_boss)                \
  X(union_war)                 \
  X(feast)                     \
  X(treasure)

// For shared this declares orvan_records_shared and orvan_records_shared_size. The list is
// expanded a second time in the_builtin(), so a definition file added to it is both declared and
// compiled.
#define COURTKIT_ORVAN_DECLARE(name)        \
  extern const char orvan_records_##name[]; \
  extern const std::size_t orvan_records_##name##_size;
COURTKIT_ORVAN_DEFS(COURTKIT_ORVAN_DECLARE)
#undef COURTKIT_ORVAN_DECLARE

namespace courtkit::orvan {

using quil::Flavour;
using quil::RecordRef;

namespace detail {

namespace {

struct Builtin {
  Schema schema;
  std::uint32_t sc = 0;
  std::uint32_t cs = 0;
  std::vector<std::string_view> type_names;
  std::vector<std::string_view> enum_names;
};

// The static is initialised on first use, and threads arriving meanwhile wait for it. If a
// definition is bad the error leaves the initialiser, nothing is stored, and the next call
// compiles again.
const Builtin& the_builtin() {
  static const Builtin b = [] {
#define COURTKIT_ORVAN_SOURCE(name) \
  Source{"records/" #name ".def",   \
         std::string_view(orvan_records_##name, orvan_records_##name##_size)},
    // Each entry pairs a file name used in error messages with its text; shared becomes
    // records/shared.def. The order of the list is the order in which the types get their indices.
    const Source sources[] = {COURTKIT_ORVAN_DEFS(COURTKIT_ORVAN_SOURCE)};
#undef COURTKIT_ORVAN_SOURCE
    Builtin out{compile(sources), 0, 0, {}, {}};
    // compile() accepts any set of names, so the two types that create() depends on are checked
    // here, before anyone can use their indices.
    auto root = [&](std::string_view name) {
      auto t = out.schema.find_type(name);
      if (!t) throw error("records: the root record type " + quote(name) + " is missing");
      return *t;
    };
    out.sc = root("SC");
    out.cs = root("CS");
    for (const TypePlan& t : out.schema.types) out.type_names.push_back(t.name.view());
    for (const EnumPlan& e : out.schema.enums) out.enum_names.push_back(e.name.view());
    return out;
  }();
  return b;
}

}  // namespace

const Schema& builtin() { return the_builtin().schema; }
std::uint32_t builtin_sc() { return the_builtin().sc; }
std::uint32_t builtin_cs() { return the_builtin().cs; }

}  // namespace detail

namespace sc {
// The data flavour is the one find_maker() gives to SCT_ names; cs::create() below uses the lite
// one, as CST_ names do.
RecordRef create() {
  detail::NoSink sink;
  return detail::build_tree(detail::builtin(), detail::builtin_sc(), Flavour::data, sink);
}
}  // namespace sc

namespace cs {
RecordRef create() {
  detail::NoSink sink;
  return detail::build_tree(detail::builtin(), detail::builtin_cs(), Flavour::lite, sink);
}
}  // namespace cs

const quil::Value& metaType() { return quil::metaType(); }
const quil::Value& TYPE() { return quil::TYPE(); }

// ---- the maker table ----

std::string_view Maker::name() const {
  // Types and enumerations are numbered separately, so index_ means nothing without is_enum_.
  const detail::Schema& s = detail::builtin();
  return is_enum_ ? s.enums[index_].name.view() : s.types[index_].name.view();
}

RecordRef Maker::operator()() const {
  if (is_enum_) throw error("maker table: " + quote(name()) + " is an enumeration, not a maker");
  detail::NoSink sink;
  return detail::build_tree(detail::builtin(), index_, flavour_, sink);
}

const quil::EnumRef& Maker::enumeration() const {
  if (!is_enum_)
    throw error("maker table: " + quote(name()) + " is a record maker, not an enumeration");
  return detail::builtin().enums[index_].object;
}

// The prefix picks the flavour and the rest is the name in the schema: SCT_SC is type SC as data,
// CST_SC the same type as lite. Enumerations are found under either prefix. compile() rejects a
// name used for both a type and an enumeration, so the order of the two lookups does not affect
// the result.
std::optional<Maker> find_maker(std::string_view name) {
  Flavour f;
  if (name.starts_with("SCT_"))
    f = Flavour::data;
  else if (name.starts_with("CST_"))
    f = Flavour::lite;
  else
    return std::nullopt;
  const std::string_view type = name.substr(4);
  const detail::Schema& s = detail::builtin();
  if (auto it = s.type_index.find(type); it != s.type_index.end())
    return Maker(it->second, f, false);
  if (auto it = s.enum_index.find(type); it != s.enum_index.end())
    return Maker(it->second, f, true);
  return std::nullopt;
}

Maker get_maker(std::string_view name) {
  if (auto m = find_maker(name)) return *m;
  throw error("maker table: no entry " + quote(name));
}

const std::vector<std::string_view>& record_types() { return detail::the_builtin().type_names; }
const std::vector<std::string_view>& enumerations() { return detail::the_builtin().enum_names; }

// ---- build statistics ----

namespace {

// The first and last fields are kept as pointers into the schema, so the schema must outlive the
// sink and must not change while it counts.
struct CountingSink {
  const detail::Schema& s;
  BuildStats st;
  std::vector<std::size_t> per_type;
  const detail::FieldPlan* first = nullptr;
  const detail::FieldPlan* last = nullptr;
  std::uint32_t first_type = 0;
  std::uint32_t last_type = 0;

  explicit CountingSink(const detail::Schema& schema)
      : s(schema), per_type(schema.types.size(), 0) {}

  void record(std::uint32_t type, Flavour fl, int depth) {
    (fl == Flavour::data ? st.data_records : st.lite_records)++;
    ++per_type[type];
    const auto d = static_cast<std::size_t>(depth);
    // A new greatest depth clears the count and the test below then counts this record. After
    // depths 1, 2, 2 the count is 2; a 3 sets it to 0 and then to 1.
    if (d > st.greatest_depth) {
      st.greatest_depth = d;
      st.deepest_paths = 0;
    }
    if (d == st.greatest_depth) ++st.deepest_paths;
  }
  void field(std::uint32_t type, const detail::FieldPlan& f, Flavour fl) {
    (fl == Flavour::data ? st.data_field_setups : st.lite_field_setups)++;
    if (f.kind == detail::DefaultKind::enumeration) ++st.enum_values;
    // The first field is kept once, while the last is overwritten on every call, so both depend on
    // the order in which the build reports its fields.
    if (!first) {
      first = &f;
      first_type = type;
    }
    last = &f;
    last_type = type;
  }
  void array(const quil::Array& a) {
    static const quil::Name id("id");
    if (!a.key())
      ++st.arrays_unkeyed;
    else if (*a.key() == id)
      ++st.arrays_keyed_id;
    else
      ++st.arrays_keyed_other;
  }

  // Call once, after the build, since it adds to the totals. Types that were never built are
  // skipped, so record_types counts distinct types. The strict comparison gives a tie to the type
  // with the lower index.
  BuildStats finish() {
    for (std::uint32_t t = 0; t < per_type.size(); ++t) {
      if (!per_type[t]) continue;
      ++st.record_types;
      if (per_type[t] > st.most_frequent_count) {
        st.most_frequent_count = per_type[t];
        st.most_frequent_type = s.types[t].name.str();
      }
    }
    // Gives the form Type.field, or an empty string if the build set up no field at all.
    auto label = [&](std::uint32_t type, const detail::FieldPlan* f) {
      return f ? s.types[type].name.str() + "." + f->name.str() : std::string();
    };
    st.first_setup = label(first_type, first);
    st.last_setup = label(last_type, last);
    return st;
  }
};

}  // namespace

BuildStats stats_of_build(const Maker& maker) {
  if (maker.is_enumeration())
    throw error("maker table: " + quote(maker.name()) + " is an enumeration, not a maker");
  const detail::Schema& s = detail::builtin();
  CountingSink sink(s);
  // The lookup finds the type because the maker's name was read from this same schema. The built
  // tree is dropped; only the counts in the sink are kept.
  detail::build_tree(s, *s.find_type(maker.name()), maker.flavour(), sink);
  return sink.finish();
}

}  // namespace courtkit::orvan
