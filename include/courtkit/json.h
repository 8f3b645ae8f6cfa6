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

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
constexpr std::size_t kEscapedMost = 6;  // "\u001f": the most one byte of a string takes
constexpr std::size_t string_most(std::size_t size) noexcept { return 2 + kEscapedMost * size; }
char* write_string(char* out, std::string_view s) noexcept;
// The text that write_string puts between the quotes, for a string written a stretch at a time
// (a printer with a bounded buffer): the escaping goes byte by byte, so the stretches of a
// string cut anywhere, written one after the other, give that text. `out` must have room for
// kEscapedMost bytes per byte of `s`.
char* write_escaped(char* out, std::string_view s) noexcept;
inline char* write_number(char* out, std::int64_t i) noexcept;  // below, to be inlined

namespace detail {

// "00" "01" ... "99": two digits at a time.
inline constexpr auto kPairs = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[2 * i] = static_cast<char>('0' + i / 10);
    t[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

inline void two(char* p, std::uint32_t v) noexcept { std::memcpy(p, &kPairs[2 * v], 2); }

// The digits of `u` (1 for 0): an estimate from its bit length, put right by one comparison.
inline int digits(std::uint64_t u) noexcept {
  static constexpr std::uint64_t pow10[] = {
      1ull,
      10ull,
      100ull,
      1000ull,
      10000ull,
      100000ull,
      1000000ull,
      10000000ull,
      100000000ull,
      1000000000ull,
      10000000000ull,
      100000000000ull,
      1000000000000ull,
      10000000000000ull,
      100000000000000ull,
      1000000000000000ull,
      10000000000000000ull,
      100000000000000000ull,
      1000000000000000000ull,
      10000000000000000000ull,
  };
  u |= 1;  // as many digits, and 0 has one
  const int bits = 64 - __builtin_clzll(u);
  const int n = (bits * 1233) >> 12;  // about bits * log10(2): the digits, or one less
  return n + 1 - (u < pow10[n] ? 1 : 0);
}

}  // namespace detail

inline char* write_number(char* out, std::int64_t i) noexcept {
  using detail::digits;
  using detail::two;
  auto u = static_cast<std::uint64_t>(i);
  if (i < 0) {
    *out++ = '-';
    u = 0 - u;
  }
  char* const end = out + digits(u);
  char* p = end;
  // The last eight digits at a time while more than eight are left, each eight in 32 bits.
  while (u >= 100000000) {
    const std::uint64_t q = u / 100000000;
    const auto r = static_cast<std::uint32_t>(u - q * 100000000);
    const std::uint32_t hi = r / 10000, lo = r % 10000;
    p -= 8;
    two(p, hi / 100);
    two(p + 2, hi % 100);
    two(p + 4, lo / 100);
    two(p + 6, lo % 100);
    u = q;
  }
  auto v = static_cast<std::uint32_t>(u);
  for (; v >= 100; v /= 100) {
    p -= 2;
    two(p, v % 100);
  }
  if (v >= 10) two(p - 2, v);
  else p[-1] = static_cast<char>('0' + v);
  return end;
}

}  // namespace courtkit::json
