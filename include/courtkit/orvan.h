#pragma once
// orvan: the game state model (module "skin/auto/orvan_data").
//
// sc::create() builds a fresh server-to-client tree (root record SC, every record in the
// data-table flavour); cs::create() a fresh client-to-server tree (root record CS, lite
// records; array prototypes are data-table records). Every call builds new records: two trees
// share nothing but enumeration values.
//
// The scripting layer's `orvan.sc.new()` / `orvan.cs.new()` are sc::create() / cs::create()
// here. The record makers SCT_<Type> (data-table flavour) and CST_<Type> (lite flavour) and the
// three enumerations live in the maker table, which this header shows read-only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "courtkit/quil.h"

namespace courtkit::orvan {

namespace sc {
// `new` of `sc`: what SCT_SC builds.
quil::RecordRef create();
}  // namespace sc
namespace cs {
// `new` of `cs`: what CST_CS builds.
quil::RecordRef create();
}  // namespace cs

// The data-table library's values of these names, passed on unchanged.
const quil::Value& metaType();
const quil::Value& TYPE();

// An entry of the maker table: the maker SCT_<Type> or CST_<Type> of a record type, or an
// enumeration (whose SCT_ and CST_ entries are one object).
class Maker {
 public:
  bool is_enumeration() const noexcept { return is_enum_; }
  // The record type's or enumeration's name, without the prefix.
  std::string_view name() const;
  // data for SCT_, lite for CST_.
  quil::Flavour flavour() const noexcept { return flavour_; }
  // Runs a record maker: a fresh record with every field at its default. Throws
  // courtkit::error for an enumeration entry.
  quil::RecordRef operator()() const;
  // The enumeration object. Throws courtkit::error for a record maker.
  const quil::EnumRef& enumeration() const;

 private:
  friend std::optional<Maker> find_maker(std::string_view);
  Maker(std::uint32_t index, quil::Flavour f, bool is_enum) noexcept
      : index_(index), flavour_(f), is_enum_(is_enum) {}
  std::uint32_t index_;
  quil::Flavour flavour_;
  bool is_enum_;
};

// Looks up a maker table entry by its full name ("SCT_ItemInfo", "CST_SomState").
std::optional<Maker> find_maker(std::string_view name);
// As find_maker, but throws courtkit::error naming the missing entry.
Maker get_maker(std::string_view name);

// The record type names, in definition order (the two roots first), and the enumeration names.
const std::vector<std::string_view>& record_types();
const std::vector<std::string_view>& enumerations();

// What one build made, counted as it ran.
struct BuildStats {
  std::size_t data_records = 0;
  std::size_t lite_records = 0;
  std::size_t record_types = 0;        // distinct types among the records made
  std::size_t data_field_setups = 0;   // initSet calls
  std::size_t lite_field_setups = 0;   // initLiteSet calls
  std::size_t arrays_keyed_id = 0;     // arrays keyed by "id"
  std::size_t arrays_keyed_other = 0;  // arrays with another key
  std::size_t arrays_unkeyed = 0;
  std::size_t enum_values = 0;     // fields set up with an enumeration value
  std::size_t greatest_depth = 0;  // records on the longest path, the root counted
  std::size_t deepest_paths = 0;   // records at that depth
  std::string most_frequent_type;  // ties go to the type defined first
  std::size_t most_frequent_count = 0;
  std::string first_setup;  // "<Type>.<field>" of the first and the last field set-up
  std::string last_setup;

  std::size_t records() const noexcept { return data_records + lite_records; }
  std::size_t field_setups() const noexcept { return data_field_setups + lite_field_setups; }
  std::size_t arrays() const noexcept {
    return arrays_keyed_id + arrays_keyed_other + arrays_unkeyed;
  }
};

// Runs a record maker once and counts what it made. Throws for an enumeration entry.
BuildStats stats_of_build(const Maker& maker);

}  // namespace courtkit::orvan
