#pragma once
// JSON output: quil values, and a streaming writer for other trees (layouts, reports).
//
// Style::plain: a record is an object of its fields in order, an array a JSON array of its
// items. Style::tagged adds what the data-table library knows: a record's first members are
// "$type" and "$flavour", and an array is {"$array": {"key": <name or null>, "prototype":
// <record or null>, "items": [...]}}. In both styles an enumeration value is
// {"$enum": <enumeration name>, "index": <1-based>, "name": <value name>}, integers print as
// integers, doubles in their shortest round-trip form (non-finite ones as null), and nil as null.
//
// Layout: with an indent below 0 everything is on one line with no spaces; with an indent of N
// (0 included) every member and item is on a line of its own, indented by N spaces per level,
// a key is followed by ": ", and an empty object or array is {} or [].
//
// Threads: a Writer and its output string belong to one thread; the functions keep no state of
// their own, so separate writers may run on separate threads, over one shared value too (see
// quil.h on sharing records).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "courtkit/quil.h"

namespace courtkit::json {

enum class Style { plain, tagged };

struct Options {
  Style style = Style::plain;
  int indent = -1;  // below 0: everything on one line
};

// How an array lays out its items when indenting: each on a line of its own, or all on the
// array's line separated by ", " (short arrays of numbers). Containers inside a one-line array
// stay on its line.
enum class Wrap { lines, one_line };

// Appends JSON text to a string as values come. In an object, key() starts the next member and
// the value written after it is the member's value; in an array, each value is the next item.
// Separators and indentation are the writer's business.
//
//   json::Writer w(out, 2);
//   w.begin_object();
//   w.key("id").number(std::int64_t{7});
//   w.key("size").begin_array(json::Wrap::one_line).number(1.5).number(2.0).end_array();
//   w.end_object();
//
// Misuse (a value in an object without a key, an end that does not match its begin) is caught
// by assertions in debug builds.
class Writer {
 public:
  explicit Writer(std::string& out, int indent = -1) noexcept : out_(out), indent_(indent) {}

  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array(Wrap wrap = Wrap::lines);
  Writer& end_array();
  Writer& key(std::string_view k);

  Writer& string(std::string_view s);
  Writer& number(std::int64_t i);
  Writer& number(double d);
  Writer& boolean(bool b);
  Writer& null();

  // Open objects and arrays.
  std::size_t depth() const noexcept { return levels_.size(); }
  std::string& out() noexcept { return out_; }

 private:
  struct Level {
    bool object;
    bool one_line;
    bool first = true;
  };
  void before_value();
  void next_member(Level& l);
  void newline();

  std::string& out_;
  int indent_;
  std::vector<Level> levels_;
  bool keyed_ = false;  // a key was written, its value not yet

  friend void write(Writer& w, const quil::Value& v, Style style);
};

// Writes `v` as the next value of `w`. Throws courtkit::error, writing nothing, for a value
// whose records form a cycle or nest deeper than quil::max_depth.
void write(Writer& w, const quil::Value& v, Style style = Style::plain);
// Appends `v` to `out`; the same errors, with `out` left as it was.
void write(std::string& out, const quil::Value& v, const Options& opt = {});
std::string to_string(const quil::Value& v, const Options& opt = {});

// The escaping and number formatting that every JSON text of the library goes through.
void write_string(std::string& out, std::string_view s);
void write_number(std::string& out, double d);
void write_number(std::string& out, std::int64_t i);

// The same two writings straight into memory, for a printer that keeps its own buffer: each
// writes at `out`, which must have room for the most the value can take, and returns the end of
// what it wrote. write_string above is this one's escaping.
constexpr std::size_t kNumberMost = 20;  // "-9223372036854775808"
constexpr std::size_t string_most(std::size_t size) noexcept { return 2 + 6 * size; }
char* write_string(char* out, std::string_view s) noexcept;
char* write_number(char* out, std::int64_t i) noexcept;

}  // namespace courtkit::json
