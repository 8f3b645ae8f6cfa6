#pragma once
// JSON output for quil values.
//
// Style::plain: a record is an object of its fields in order, an array a JSON array of its
// items. Style::tagged adds what the data-table library knows: a record's first members are
// "$type" and "$flavour", and an array is {"$array": {"key": <name or null>, "prototype":
// <record or null>, "items": [...]}}. In both styles an enumeration value is
// {"$enum": <enumeration name>, "index": <1-based>, "name": <value name>}, integers print as
// integers, doubles in their shortest round-trip form (non-finite ones as null), and nil as null.

#include <cstdint>
#include <string>
#include <string_view>

#include "courtkit/quil.h"

namespace courtkit::json {

enum class Style { plain, tagged };

struct Options {
  Style style = Style::plain;
  int indent = -1;  // below 0: everything on one line
};

void write(std::string& out, const quil::Value& v, const Options& opt = {});
std::string to_string(const quil::Value& v, const Options& opt = {});

// Building blocks for writers of other trees (scene nodes and the like).
void write_string(std::string& out, std::string_view s);
void write_number(std::string& out, double d);
void write_number(std::string& out, std::int64_t i);

}  // namespace courtkit::json
