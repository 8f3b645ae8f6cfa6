#pragma once
// The record definitions compiled into a flat plan, and the one builder that walks it.
//
// A definition text (the notation of records/*.def) is parsed once into a Schema: a vector of
// record types, each a contiguous range of field ops whose names, nested types, array element
// types and enumeration values are all resolved. Building a record walks its range; no text is
// looked at during a build.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "courtkit/quil.h"

namespace courtkit::orvan::detail {

enum class DefaultKind : std::uint8_t { integer, string, record, array, enumeration };

struct FieldPlan {
  quil::Name name;
  DefaultKind kind;
  std::uint32_t ref = 0;          // record: nested type; array: element type
  quil::Value literal;            // integer, string, or the enumeration value
  std::optional<quil::Name> key;  // array: the key field name, if any
};

struct TypePlan {
  quil::Name name;
  std::uint32_t first = 0;  // index of the first field in Schema::fields
  std::uint32_t count = 0;
  // The bytes of the records and arrays one build of the type makes (quil::Record::bytes and
  // quil::Array::bytes; text and enumeration defaults are shared, not made).
  std::size_t tree_bytes = 0;
};

struct EnumPlan {
  quil::Name name;
  quil::EnumRef object;  // made once, when the schema is compiled
};

// One definition text and the file name its errors are reported under.
struct Source {
  std::string_view file;
  std::string_view text;
};

struct Schema {
  std::vector<TypePlan> types;  // in definition order
  std::vector<FieldPlan> fields;
  std::vector<EnumPlan> enums;  // in definition order
  std::unordered_map<std::string_view, std::uint32_t> type_index;
  std::unordered_map<std::string_view, std::uint32_t> enum_index;

  std::span<const FieldPlan> fields_of(std::uint32_t type) const {
    const TypePlan& t = types[type];
    return {fields.data() + t.first, t.count};
  }
  std::optional<std::uint32_t> find_type(std::string_view name) const {
    auto it = type_index.find(name);
    if (it == type_index.end()) return std::nullopt;
    return it->second;
  }
};

// Parses and resolves the texts in order, as one set of definitions. Throws courtkit::error
// with "file:line:col: message" on a syntax error, a bad default, an unknown or duplicate
// type, enumeration or field, or a record type that holds itself. Enumeration objects are
// named "<prefix><Name>".
Schema compile(std::span<const Source> sources, std::string_view enum_prefix = "orvan.");

// The compiled definitions of the state model (compiled at first use).
const Schema& builtin();
std::uint32_t builtin_sc();  // type index of SC
std::uint32_t builtin_cs();  // type index of CS

// ---- the builder ----

// A sink that is told everything one build does; the plain build uses NoSink.
struct NoSink {
  void record(std::uint32_t /*type*/, quil::Flavour, int /*depth*/) {}
  void field(std::uint32_t /*type*/, const FieldPlan&, quil::Flavour) {}
  void array(const quil::Array&) {}
};

// Runs the maker of `type` in flavour `fl` (data or lite), depth first: every default is
// worked out (nested records and array prototypes built completely) before its field is set.
// Records and arrays come from `arena`, each record with room for its fields; a default is
// copied straight into its field.
template <class Sink>
quil::RecordRef build(const Schema& s, std::uint32_t type, quil::Flavour fl, Sink& sink,
                      quil::Arena& arena, int depth = 1) {
  const TypePlan& t = s.types[type];
  quil::RecordRef r = arena.record(quil::Flavour::plain, t.name, t.count);
  const bool data = fl == quil::Flavour::data;
  if (data)
    quil::makeDataTable(*r);
  else
    quil::makeLiteTable(*r);
  sink.record(type, fl, depth);
  const auto set = [&](const FieldPlan& f, auto&& def) {
    if (data)
      quil::initSet(*r, f.name, std::forward<decltype(def)>(def));
    else
      quil::initLiteSet(*r, f.name, std::forward<decltype(def)>(def));
  };
  for (const FieldPlan& f : s.fields_of(type)) {
    switch (f.kind) {
      case DefaultKind::integer:
      case DefaultKind::string:
      case DefaultKind::enumeration:
        set(f, f.literal);
        break;
      case DefaultKind::record:
        set(f, quil::Value(build(s, f.ref, fl, sink, arena, depth + 1)));
        break;
      case DefaultKind::array: {
        quil::RecordRef proto = build(s, f.ref, quil::Flavour::data, sink, arena, depth + 1);
        quil::ArrayRef a = data ? quil::makeDataArray(std::move(proto), f.key, &arena)
                                : quil::makeLiteArray(std::move(proto), &arena);
        sink.array(*a);
        set(f, quil::Value(std::move(a)));
        break;
      }
    }
    sink.field(type, f, fl);
  }
  return r;
}

// One build of `type`: the whole tree in one arena block (two or more past
// quil::Arena::kMaxBlock).
template <class Sink>
quil::RecordRef build_tree(const Schema& s, std::uint32_t type, quil::Flavour fl, Sink& sink) {
  quil::Arena arena(s.types[type].tree_bytes);
  return build(s, type, fl, sink, arena);
}

}  // namespace courtkit::orvan::detail
