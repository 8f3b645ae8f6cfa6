// The compiler of layout descriptions (docs/layout-format.md) into plans.

#include <algorithm>
#include <array>
#include <charconv>
#include <set>

#include "courtkit/error.h"
#include "courtkit/layout.h"
#include "plan.h"

namespace courtkit::layout {

using detail::kNone;
using detail::Plan;
using detail::PlanNode;
using detail::PlanTimeline;
using scene::Kind;

namespace {

// The marker keeps GCC and Clang from warning about the non-standard 128-bit type in pedantic
// builds.
__extension__ typedef __int128 i128;

// ---- exact decimals ----

// A decimal in integers of 1/10000.
constexpr std::int64_t kUnit = 10000;
// Written numbers stay below 10^9 in magnitude, so every product below fits in 128 bits.
constexpr std::int64_t kMaxWritten = 1000000000LL * kUnit;

i128 abs128(i128 v) { return v < 0 ? -v : v; }

// n / d rounded to the nearest integer, an exact half away from zero (d > 0).
i128 round_div(i128 n, i128 d) {
  // Integer division cuts toward zero and the remainder takes the sign of n, so the step goes away
  // from zero: -5 / 2 gives q = -2, r = -1 and then -3. The sign is read from n because q may be
  // 0, as for -1 / 2, which becomes -1.
  i128 q = n / d, r = n % d;
  if (2 * abs128(r) >= d) q += n < 0 ? -1 : 1;
  return q;
}

// The recorded form of the exact value n / d (d > 0): 4 decimals and at most 7 significant
// digits, an exact half away from zero; in integers of 1/10000.
std::int64_t record(i128 n, i128 d) {
  // First the 4-decimal form: 1 / 3 becomes 3333, which stands for 0.3333.
  i128 q = round_div(n * kUnit, d);
  int digits = 0;
  for (i128 a = abs128(q); a > 0; a /= 10) ++digits;
  if (digits > 7) {
    i128 p = 1;
    for (int i = 7; i < digits; ++i) p *= 10;
    // With more than 7 digits the last ones are rounded to zeros: 1234567891 has 10, so p is 1000
    // and the result 1234568000, or 123456.8. It starts again from n / d, since rounding q a
    // second time could go wrong: 12345674.6 would become 12345675 and then 12345680, where
    // 12345670 is right.
    q = round_div(n * kUnit, d * p) * p;
  }
  return static_cast<std::int64_t>(q);
}

// Values turn into doubles only when they are stored in the plan; all sums before that stay in
// exact integers.
double to_double(std::int64_t f) { return static_cast<double>(f) / kUnit; }

struct FixedPair {
  std::int64_t x = 0, y = 0;
};

// ---- tokens ----

struct Loc {
  // A view, so the name it points to must outlive the Loc.
  std::string_view file;
  int line = 0, col = 0;
};

[[noreturn]] void fail(const Loc& at, const std::string& what) {
  throw error_at(at.file, static_cast<std::size_t>(at.line), static_cast<std::size_t>(at.col),
                 what);
}

// A word or a flag has a key only. has_value is kept apart from value because key="" is a value
// too, an empty one.
struct Token {
  std::string key;
  std::string value;
  bool has_value = false;
  bool quoted = false;
  int col = 0;        // of the token
  int value_col = 0;  // of the value
};

// Splits a statement at blanks and resolves quotes and escapes, so later code sees plain values.
// `at` is a copy, free to be moved to the column of an error; col0 is the column of the first
// character of s. A body that starts with a non-blank character gives at least one token, which
// statement() relies on.
std::vector<Token> tokenize(std::string_view s, Loc at, int col0) {
  std::vector<Token> out;
  std::size_t i = 0;
  auto col = [&](std::size_t k) { return col0 + static_cast<int>(k); };
  while (true) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) break;
    Token t;
    t.col = col(i);
    while (i < s.size() && s[i] != ' ' && s[i] != '=') {
      if (s[i] == '"') at.col = col(i), fail(at, "a quoted string needs a key: key=\"...\"");
      if (s[i] == '\t') at.col = col(i), fail(at, "tab character");
      t.key += s[i++];
    }
    // Only the first '=' splits key from value, so an unquoted value may hold more of them:
    // target=a=b has the value a=b.
    if (i < s.size() && s[i] == '=') {
      t.has_value = true;
      ++i;
      t.value_col = col(i);
      if (i < s.size() && s[i] == '"') {
        t.quoted = true;
        ++i;
        bool closed = false;
        // Blanks, tabs and '#' are ordinary characters between quotes. An escaped quote does not
        // end the string, because the backslash branch takes both characters at once.
        while (i < s.size()) {
          char c = s[i++];
          if (c == '"') {
            closed = true;
            break;
          }
          if (c == '\\') {
            if (i >= s.size() || (s[i] != '"' && s[i] != '\\')) {
              at.col = col(i - 1);
              fail(at, "unknown escape in a string (only \\\" and \\\\)");
            }
            c = s[i++];
          }
          t.value += c;
        }
        if (!closed) at.col = t.value_col, fail(at, "unterminated string");
        if (i < s.size() && s[i] != ' ') {
          at.col = col(i);
          fail(at, "a blank must follow a closing quote");
        }
      } else {
        while (i < s.size() && s[i] != ' ') {
          if (s[i] == '"' || s[i] == '\t') {
            at.col = col(i);
            fail(at, "unexpected character in a value");
          }
          t.value += s[i++];
        }
        // An empty value has to be written as key="", so a forgotten value is not taken for an
        // empty one.
        if (t.value.empty()) at.col = t.value_col, fail(at, quote(t.key + "=") + " has no value");
      }
    }
    if (t.key.empty()) at.col = t.col, fail(at, "a value without a key");
    out.push_back(std::move(t));
  }
  return out;
}

// ---- values ----

class Values {
 public:
  // Errors point at the value from here on. The token is held by reference, so a Values must not
  // outlive the token list.
  Values(Loc at, const Token& t) : at_(at), t_(t) { at_.col = t.value_col; }

  [[noreturn]] void bad(const std::string& what) const { fail(at_, quote(t_.key) + ": " + what); }

  // Without a value there is no value column, so that error points at the key instead.
  void need_value(bool quoted) const {
    if (!t_.has_value) {
      Loc a = at_;
      a.col = t_.col;
      fail(a, quote(t_.key) + " needs a value");
    }
    if (quoted && !t_.quoted) bad("expected a quoted string");
    if (!quoted && t_.quoted) bad("expected a value without quotes");
  }

  void flag() const {
    if (t_.has_value) bad("a flag takes no value");
  }

  const std::string& string() const {
    need_value(true);
    return t_.value;
  }

  // A word or a quoted string.
  const std::string& word() const {
    // Called only for its error when the value is missing; either way of writing the value is
    // accepted.
    if (!t_.has_value) need_value(false);
    return t_.value;
  }

  // Comma-separated parts; `n` of them (or 1 or 2 when `n` is 0, for scale).
  std::vector<std::string_view> parts(std::size_t n, char sep = ',') const {
    need_value(false);
    std::vector<std::string_view> out;
    std::string_view s = t_.value;
    while (true) {
      auto k = s.find(sep);
      out.push_back(s.substr(0, k));
      if (k == std::string_view::npos) break;
      s.remove_prefix(k + 1);
    }
    if (out.size() != n) bad("expected " + std::to_string(n) + " parts separated by '" + sep + "'");
    return out;
  }

  // Reads a decimal exactly, with no floating point on the way: "-12.5" gives whole 12 and frac 5,
  // padded to 5000, so -(12 * 10000 + 5000) = -125000. A digit is needed before the point, so ".5"
  // is refused, and so are blanks and a plus sign.
  std::int64_t fixed(std::string_view s) const {
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && s[i] == '-') neg = true, ++i;
    std::int64_t whole = 0, frac = 0;
    int wd = 0, fd = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++wd) {
      // Nine digits at most, leading zeros counted, keep the result below kMaxWritten.
      if (wd >= 9) bad("number out of range: " + quote(s));
      whole = whole * 10 + (s[i] - '0');
    }
    if (i < s.size() && s[i] == '.') {
      for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++fd) {
        if (fd >= 4) bad("more than 4 decimals in " + quote(s));
        frac = frac * 10 + (s[i] - '0');
      }
      if (fd == 0) bad("expected digits after the point in " + quote(s));
    }
    if (wd == 0 || i != s.size()) bad("expected a decimal number, got " + quote(s));
    for (int k = fd; k < 4; ++k) frac *= 10;
    const std::int64_t v = whole * kUnit + frac;
    // The sign is applied last, since for "-0.5" the whole part is 0 and could not carry it.
    return neg ? -v : v;
  }

  // Both bounds are inclusive. from_chars takes a minus but no plus or blank, and a number too
  // large for 64 bits is reported as not a whole number rather than as out of range.
  std::int64_t integer(std::string_view s, std::int64_t lo, std::int64_t hi) const {
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) {
      bad("expected a whole number, got " + quote(s));
    }
    if (v < lo || v > hi) {
      bad(quote(s) + " is not in " + std::to_string(lo) + " to " + std::to_string(hi));
    }
    return v;
  }

  FixedPair pair() const {
    auto p = parts(2);
    return {fixed(p[0]), fixed(p[1])};
  }

  // Takes a view rather than the whole value, because fill and outline pass only the part before
  // their separator. Each part is checked to be in 0 to 255 before it is narrowed.
  scene::Color3 color(std::string_view s) const {
    std::vector<std::uint8_t> c;
    std::size_t n = 0;
    while (true) {
      auto k = s.find(',');
      c.push_back(static_cast<std::uint8_t>(integer(s.substr(0, k), 0, 255)));
      ++n;
      if (k == std::string_view::npos) break;
      s.remove_prefix(k + 1);
    }
    if (n != 3) bad("expected a colour R,G,B");
    return {c[0], c[1], c[2]};
  }

  // Two values split at `sep` (fill's '@', outline's '/').
  std::pair<std::string_view, std::string_view> split(char sep) const {
    need_value(false);
    std::string_view s = t_.value;
    // Splits at the last separator: "255,0,0@128" gives "255,0,0" and "128". The halves are not
    // checked here; color(), integer() and fixed() refuse an empty one.
    auto k = s.rfind(sep);
    if (k == std::string_view::npos) bad(std::string("expected '") + sep + "'");
    return {s.substr(0, k), s.substr(k + 1)};
  }

  std::string_view raw() const {
    need_value(false);
    return t_.value;
  }

 private:
  Loc at_;
  const Token& t_;
};

// ---- recipes ----

// When a recipe records one layout value of a node.
enum class When : std::uint8_t {
  never,
  always,
  placed,   // where the node has a position (pos or pctpos)
  nonzero,  // where the value is not 0 (a pair: where either half is not 0)
};

// The layout values a recipe decides on, in the order the component is set.
enum Value : std::uint8_t { kSize, kLeft, kRight, kTop, kBottom, kPercentPos, kPercentSize, kValues };

// Which computed layout values a module records, by where the node stands (a direct child of the
// root or not) and its kind (a plain node or anything shown). Percent values need a parent with
// an area in every recipe.
struct Recipe {
  std::string_view name;
  // The root stands for the 960 by 640 design area whatever its name; otherwise only a root
  // named "Scene" does.
  bool design_root;
  // In the table below the first row of a recipe is for deeper nodes and the second for children
  // of the root; in each row the plain node comes first. resolve() indexes it with two
  // comparisons, false being 0.
  When rules[2][2][kValues];  // [root child][shown][value]
};

constexpr When A = When::always, P = When::placed, Z = When::nonzero, N = When::never;

//                                   size left right top bottom pct-pos pct-size
constexpr Recipe kRecipes[] = {
    // Widget templates: everything, wherever the parent has an area.
    {"template", false, {{{A, A, A, A, A, A, A}, {A, A, A, A, A, A, A}},
                         {{A, A, A, A, A, A, A}, {A, A, A, A, A, A, A}}}},
    // Resource sheets: group nodes record margins (and at the root a percent position) only
    // where they are placed; sprites record size and margins always.
    {"sheet", true, {{{N, P, P, P, P, N, N}, {A, A, A, A, A, N, N}},
                     {{N, P, P, P, P, P, N}, {A, A, A, A, A, P, P}}}},
    // As "sheet", but a margin of 0 is never set, and a sprite at the root has a percent size.
    {"sheet-placed", true, {{{N, Z, Z, Z, Z, N, N}, {A, Z, Z, Z, Z, N, N}},
                            {{N, Z, Z, Z, Z, P, N}, {A, Z, Z, Z, Z, P, A}}}},
    // Every value only where it is not 0.
    {"sheet-nonzero", true, {{{N, Z, Z, Z, Z, N, N}, {Z, Z, Z, Z, Z, N, N}},
                             {{N, Z, Z, Z, Z, Z, N}, {Z, Z, Z, Z, Z, Z, Z}}}},
};

// The pointer is into a constant table and so stays valid for good; an unknown name gives null.
const Recipe* find_recipe(std::string_view name) {
  for (const auto& r : kRecipes) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

std::string recipe_names() {
  std::string out;
  for (const auto& r : kRecipes) out += (out.empty() ? "" : ", ") + std::string(r.name);
  return out;
}

// ---- properties ----

constexpr std::uint8_t bit(Kind k) { return static_cast<std::uint8_t>(1u << static_cast<int>(k)); }
// One bit for each Kind. The eight kinds fill the byte, so a ninth would need a wider type here,
// in bit() and in Property.
constexpr std::uint8_t kAll = 0xFF;
constexpr std::uint8_t kWidgets = bit(Kind::panel) | bit(Kind::image_view) | bit(Kind::text) |
                                  bit(Kind::button) | bit(Kind::text_field) | bit(Kind::slider);
constexpr std::uint8_t kShown = kWidgets | bit(Kind::sprite);

// What a node line gives before it is resolved against its parent.
struct Line {
  // A reference into plan_.nodes, so no node may be added while a Line is in use. Setters write
  // straight to it what needs no parent; position, anchor, size and box wait in the fields below
  // for resolve().
  PlanNode& node;
  struct Coord {
    // Set for a coordinate written as "c", whose value is known only once the parent's area is.
    bool centre = false;
    std::int64_t v = 0;
  };
  std::optional<std::array<Coord, 2>> pos;
  std::optional<FixedPair> pctpos, anchor, size, box;
  // Tells a written blend from the default, so that resolve() derives one from the image only
  // where none was given.
  bool has_blend = false;
  const Recipe* recipe = nullptr;
};

using Apply = void (*)(Line&, const Values&);

// A table row: node() finds it by key and checks the kind against the mask before it calls apply,
// so the setters need not ask which kind they work on.
struct Property {
  std::string_view key;
  std::uint8_t kinds;
  Apply apply;
};

scene::Vec2 vec(FixedPair p) { return {to_double(p.x), to_double(p.y)}; }
scene::Size sz(FixedPair p) { return {to_double(p.x), to_double(p.y)}; }

// The setters capture nothing and so convert to plain function pointers. They see one property at
// a time, in the order written; rules that join two properties, such as pos against pctpos, belong
// in resolve().
const Property kProperties[] = {
    {"tag", kAll,
     [](Line& l, const Values& v) {
       l.node.tag = static_cast<std::int32_t>(v.integer(v.raw(), INT32_MIN, INT32_MAX));
     }},
    {"pos", kAll,
     [](Line& l, const Values& v) {
       // "c" alone centres both axes, while "c,20" centres x and puts y at 20.
       std::string_view s = v.raw();
       auto coord = [&](std::string_view c) {
         return c == "c" ? Line::Coord{true, 0} : Line::Coord{false, v.fixed(c)};
       };
       if (s == "c") {
         l.pos = {{{true, 0}, {true, 0}}};
       } else {
         auto p = v.parts(2);
         l.pos = {{coord(p[0]), coord(p[1])}};
       }
     }},
    {"pctpos", kWidgets, [](Line& l, const Values& v) { l.pctpos = v.pair(); }},
    {"size", kShown, [](Line& l, const Values& v) { l.size = v.pair(); }},
    {"anchor", kShown, [](Line& l, const Values& v) { l.anchor = v.pair(); }},
    {"scale", kShown,
     [](Line& l, const Values& v) {
       std::string_view s = v.raw();
       if (s.find(',') == std::string_view::npos) {
         // A single number scales both axes alike.
         const double k = to_double(v.fixed(s));
         l.node.scale = {k, k};
       } else {
         l.node.scale = vec(v.pair());
       }
     }},
    {"rot", kShown, [](Line& l, const Values& v) { l.node.skew = vec(v.pair()); }},
    {"hidden", kAll, [](Line& l, const Values& v) { v.flag(), l.node.hidden = true; }},
    {"callback", kWidgets,
     [](Line& l, const Values& v) {
       l.node.callback = v.word();
       // The builder takes an empty name to mean no callback, so an empty one is refused rather
       // than silently dropped.
       if (l.node.callback.empty()) v.bad("empty callback name");
     }},
    {"img", bit(Kind::sprite) | bit(Kind::image_view),
     [](Line& l, const Values& v) { l.node.image = v.string(); }},
    {"flipx", bit(Kind::sprite) | bit(Kind::image_view),
     [](Line& l, const Values& v) { v.flag(), l.node.flip_x = true; }},
    {"blend", bit(Kind::sprite),
     [](Line& l, const Values& v) {
       auto p = v.parts(2);
       l.node.blend = {static_cast<std::uint32_t>(v.integer(p[0], 0, 0xFFFF)),
                       static_cast<std::uint32_t>(v.integer(p[1], 0, 0xFFFF))};
       l.has_blend = true;
     }},
    {"slice", bit(Kind::image_view) | bit(Kind::button),
     [](Line& l, const Values& v) {
       auto p = v.parts(4);
       l.node.slice = scene::Insets{to_double(v.fixed(p[0])), to_double(v.fixed(p[1])),
                                    to_double(v.fixed(p[2])), to_double(v.fixed(p[3]))};
     }},
    {"tint", bit(Kind::image_view),
     [](Line& l, const Values& v) { l.node.tint = v.color(v.raw()); }},
    {"clip", bit(Kind::panel), [](Line& l, const Values& v) { v.flag(), l.node.clip = true; }},
    {"fill", bit(Kind::panel),
     [](Line& l, const Values& v) {
       auto [c, o] = v.split('@');
       l.node.fill = v.color(c);
       l.node.bg_opacity = static_cast<std::uint8_t>(v.integer(o, 0, 255));
     }},
    {"touch", bit(Kind::panel) | bit(Kind::button),
     [](Line& l, const Values& v) {
       std::string_view s = v.raw();
       if (s != "on" && s != "off") v.bad("expected on or off");
       // Replaces the default that node() sets by kind, which is on for both panels and buttons.
       l.node.touch = s == "on";
     }},
    {"text", bit(Kind::text) | bit(Kind::text_field),
     [](Line& l, const Values& v) { l.node.text = v.string(); }},
    {"font", bit(Kind::text) | bit(Kind::text_field),
     [](Line& l, const Values& v) { l.node.font = to_double(v.fixed(v.raw())); }},
    {"color", bit(Kind::text) | bit(Kind::text_field),
     [](Line& l, const Values& v) { l.node.color = v.color(v.raw()); }},
    {"outline", bit(Kind::text),
     [](Line& l, const Values& v) {
       auto [c, w] = v.split('/');
       l.node.outline = scene::Outline{v.color(c), to_double(v.fixed(w))};
     }},
    {"box", bit(Kind::text), [](Line& l, const Values& v) { l.box = v.pair(); }},
    {"align", bit(Kind::text),
     [](Line& l, const Values& v) {
       std::string_view s = v.raw();
       if (s != "h" && s != "v" && s != "hv") v.bad("expected h, v or hv");
       // "h" centres across only, "v" down only and "hv" both; an axis not named keeps its
       // default.
       if (s != "v") l.node.h_align = scene::Align::center;
       if (s != "h") l.node.v_align = scene::Align::center;
     }},
    {"normal", bit(Kind::button), [](Line& l, const Values& v) { l.node.normal = v.string(); }},
    {"pressed", bit(Kind::button), [](Line& l, const Values& v) { l.node.pressed = v.string(); }},
    {"disabled", bit(Kind::button), [](Line& l, const Values& v) { l.node.disabled = v.string(); }},
    {"title", bit(Kind::button), [](Line& l, const Values& v) { l.node.title = v.string(); }},
    {"title_font", bit(Kind::button),
     [](Line& l, const Values& v) { l.node.title_font = to_double(v.fixed(v.raw())); }},
    {"title_color", bit(Kind::button),
     [](Line& l, const Values& v) { l.node.title_color = v.color(v.raw()); }},
    {"placeholder", bit(Kind::text_field),
     [](Line& l, const Values& v) { l.node.placeholder = v.string(); }},
    {"maxlen", bit(Kind::text_field),
     [](Line& l, const Values& v) {
       l.node.max_length = static_cast<std::size_t>(v.integer(v.raw(), 0, 1 << 20));
     }},
    {"wrapany", bit(Kind::text_field),
     [](Line& l, const Values& v) { v.flag(), l.node.wrap_any = true; }},
    {"bar", bit(Kind::slider), [](Line& l, const Values& v) { l.node.bar = v.string(); }},
    {"thumb", bit(Kind::slider), [](Line& l, const Values& v) { l.node.thumb = v.string(); }},
    {"thumb_pressed", bit(Kind::slider),
     [](Line& l, const Values& v) { l.node.thumb_pressed = v.string(); }},
    {"percent", bit(Kind::slider),
     [](Line& l, const Values& v) {
       l.node.percent = static_cast<int>(v.integer(v.raw(), 0, 100));
     }},
};

const Property* find_property(std::string_view key) {
  for (const auto& p : kProperties) {
    if (p.key == key) return &p;
  }
  return nullptr;
}

// The words of the format are not always the enum's names: an image_view is written "image" and a
// text_field "field".
std::optional<Kind> kind_of(std::string_view w) {
  static constexpr std::pair<std::string_view, Kind> kKinds[] = {
      {"node", Kind::node},        {"sprite", Kind::sprite}, {"panel", Kind::panel},
      {"image", Kind::image_view}, {"text", Kind::text},     {"button", Kind::button},
      {"field", Kind::text_field}, {"slider", Kind::slider}};
  for (auto [k, v] : kKinds) {
    if (k == w) return v;
  }
  return std::nullopt;
}

std::optional<scene::FrameKind> frame_kind_of(std::string_view w) {
  if (w == "position") return scene::FrameKind::position;
  if (w == "scale") return scene::FrameKind::scale;
  if (w == "skew") return scene::FrameKind::rotation_skew;
  return std::nullopt;
}

// ---- the compiler ----

class Compiler {
 public:
  explicit Compiler(const Module::Reader& read) : read_(read) {}

  // Good for one run, since the plan is moved out at the end. Any error throws, so a caller gets a
  // complete plan or none. The two checks at the end catch files that hold nothing but comments or
  // only a header.
  Plan run(std::string_view main_file) {
    file(main_file, 0, true, Loc{main_file, 0, 0});
    if (!header_) fail(Loc{main_file, 1, 1}, "no 'layout MODULE' header");
    if (plan_.nodes.empty()) fail(Loc{main_file, 1, 1}, "the layout has no root node");
    return std::move(plan_);
  }

 private:
  void file(std::string_view name, int base, bool main, const Loc& from) {
    // Names are recorded before their lines are read and are not removed afterwards, so this also
    // stops a file that includes itself, directly or through others. Names are compared as
    // written.
    if (seen_.count(name)) fail(from, quote(name) + " is included twice");
    auto text = read_(name);
    // No line asked for the main file, so this error has no place to point at, unlike the one for
    // an include.
    if (!text && main) throw error("cannot read " + quote(name));
    if (!text) fail(from, "cannot read " + quote(name));
    seen_.insert(std::string(name));
    const std::string fname(name);  // the Loc keeps a view of it
    std::string_view rest = *text;
    int line_no = 0;
    while (!rest.empty()) {
      auto nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl);
      rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
      ++line_no;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      Loc at{fname, line_no, 1};
      std::size_t indent = 0;
      while (indent < line.size() && (line[indent] == ' ' || line[indent] == '\t')) {
        if (line[indent] == '\t')
          at.col = static_cast<int>(indent) + 1, fail(at, "tab in indentation");
        ++indent;
      }
      std::string_view body = line.substr(indent);
      // Blank lines and comments leave before the check for two spaces, so they may be indented by
      // any number of blanks.
      if (body.empty() || body[0] == '#') continue;
      at.col = static_cast<int>(indent) + 1;
      if (indent % 2) fail(at, "indentation is not a multiple of two spaces");
      // Levels add up through includes: a line indented by 4 blanks in a file included at level 2
      // stands at level 4.
      statement(tokenize(body, at, at.col), base + static_cast<int>(indent / 2), main, at);
    }
  }

  void statement(std::vector<Token> toks, int level, bool main, Loc at) {
    const Token& head = toks[0];
    if (head.has_value) fail(at, "expected a statement, got " + quote(head.key + "="));
    const std::string& word = head.key;
    if (word == "layout") return header(toks, level, main, at);
    // Checked after 'layout' itself, so that the header is the one statement that can come first.
    if (!header_) fail(at, "the first statement must be 'layout MODULE'");
    if (word == "include") {
      if (toks.size() < 2 || toks.size() > 3 || toks[1].has_value) {
        fail(at, "expected 'include FILE [recipe=NAME]'");
      }
      // The same limit as for nodes: with a root and one child open, the stack holds 2 entries and
      // an include may stand at level 2 at most. At level 0 an include is allowed after the
      // timelines too, so timelines can live in a file of their own.
      if (level > 0 && (timelines_ || level > static_cast<int>(stack_.size()))) {
        fail(at, "an include at this indentation has no enclosing node");
      }
      // The included file (and what it includes) may follow a recipe of its own.
      const Recipe* outer = recipe_;
      if (toks.size() == 3) {
        Loc a = at;
        a.col = toks[2].col;
        if (toks[2].key != "recipe") fail(a, "unknown include key " + quote(toks[2].key));
        recipe_ = recipe(Values(at, toks[2]));
      }
      // Later lines of this file at a level deeper than the include go below the last node of
      // the included file, exactly as if its lines stood here.
      at.col = toks[1].col;
      // The level of the include becomes the base for the whole file. The name is a view into
      // toks, which lives in this call until the file is done.
      file(toks[1].key, level, false, at);
      recipe_ = outer;
      return;
    }
    if (word == "timeline") return timeline(toks, level, at);
    if (word == "frame") return frame(toks, level, at);
    if (auto k = kind_of(word)) return node(*k, toks, level, at);
    fail(at, "unknown statement " + quote(word));
  }

  void header(const std::vector<Token>& toks, int level, bool main, Loc at) {
    // Included files cannot have a header, so the module name and its recipe are settled once, in
    // the main file.
    if (!main || header_ || level != 0 || !plan_.nodes.empty()) {
      fail(at, "'layout' must be the first statement of the main file");
    }
    if (toks.size() < 2 || toks[1].has_value) fail(at, "expected 'layout MODULE'");
    plan_.module = toks[1].key;
    // The default file name is the last part of the module name: "ui/shop/Main" gives
    // "Main.layout". A file= key below replaces it as a whole, with no ending added.
    auto slash = plan_.module.rfind('/');
    plan_.file_name =
        (slash == std::string::npos ? plan_.module : plan_.module.substr(slash + 1)) + ".layout";
    for (std::size_t i = 2; i < toks.size(); ++i) {
      Loc a = at;
      a.col = toks[i].col;
      Values v(at, toks[i]);
      if (toks[i].key == "file") {
        plan_.file_name = v.word();
      } else if (toks[i].key == "recipe") {
        // recipe_ may change for an include, but module_recipe_ stays, so the root has the same
        // area in every file.
        recipe_ = module_recipe_ = recipe(v);
      } else {
        fail(a, "unknown header key " + quote(toks[i].key));
      }
    }
    header_ = true;
  }

  static const Recipe* recipe(const Values& v) {
    const Recipe* r = find_recipe(v.raw());
    if (!r) v.bad("unknown recipe " + quote(v.raw()) + " (" + recipe_names() + ")");
    return r;
  }

  // The area a node gives its children for centring, percent positions and percentages: the
  // 960 by 640 design area for the root where the module's recipe makes it one (or the root is
  // named "Scene"), none for any other plain node, else the node's size.
  std::optional<FixedPair> area(std::uint32_t i) const {
    const PlanNode& n = plan_.nodes[i];
    if (n.kind == Kind::node) {
      if (i == 0 && (module_recipe_->design_root || n.name == "Scene")) {
        return FixedPair{960 * kUnit, 640 * kUnit};
      }
      return std::nullopt;
    }
    // Taken from sizes_ rather than the node's own size, which is already in doubles, so that sums
    // stay exact.
    return sizes_[i];
  }

  void node(Kind kind, const std::vector<Token>& toks, int level, Loc at) {
    if (toks.size() < 2 || toks[1].has_value || toks[1].quoted) fail(at, "expected 'KIND NAME'");
    const Token& nt = toks[1];
    Loc name_at = at;
    name_at.col = nt.col;
    // These characters are the syntax of paths; a name that held one could not be reached by
    // path() or find_path().
    if (nt.key.find_first_of("/[]") != std::string::npos) {
      fail(name_at, "a node name cannot contain '/', '[' or ']': " + quote(nt.key));
    }
    for (auto r : kReservedNames) {
      if (nt.key == r) fail(name_at, quote(nt.key) + " is a reserved name");
    }
    // Targets are stored as indices found by counting siblings, so the tree has to be finished
    // before the first timeline.
    if (timelines_) fail(at, "a node after the timelines");

    const std::uint32_t index = static_cast<std::uint32_t>(plan_.nodes.size());
    std::uint32_t parent = kNone;
    if (level == 0) {
      if (!plan_.nodes.empty()) fail(at, "a second root node: " + quote(nt.key));
      if (kind != Kind::node) fail(at, "the root must be a plain node");
      if (toks.size() > 2) {
        at.col = toks[2].col;
        fail(at, "the root takes no properties");
      }
    } else {
      if (plan_.nodes.empty()) fail(at, "a node before the root");
      if (level > static_cast<int>(stack_.size())) {
        fail(at, "indented too deep: no enclosing node at this level");
      }
      // Closes the nodes at this level and deeper, which leaves the parent on top: with levels 0
      // to 3 open, a line at level 2 cuts the stack to 2 entries and goes under the node of level
      // 1. The level is at least 1 here, so the stack is not empty.
      stack_.resize(level);
      parent = stack_.back();
    }

    // plan_.nodes, sizes_ and kids_ grow by one entry for each node and share its index. The
    // reference n stays good because nothing else is added to the nodes before this call ends.
    plan_.nodes.emplace_back();
    sizes_.emplace_back();
    PlanNode& n = plan_.nodes.back();
    n.kind = kind;
    n.parent = parent;
    n.name = nt.key;
    // Touch is on by default for the kinds a user handles; images and texts start with it off.
    n.touch = kind == Kind::panel || kind == Kind::button || kind == Kind::text_field ||
              kind == Kind::slider;
    // A new name gets the next free slot. A name seen before keeps its first slot and names does
    // not grow, so names[slot] and slot_of always agree.
    auto [it, fresh] = plan_.slot_of.try_emplace(n.name, plan_.names.size());
    if (fresh) plan_.names.push_back(n.name);
    n.slot = it->second;

    Line line{n, {}, {}, {}, {}, {}, false, recipe_};
    std::set<std::string_view> given;
    for (std::size_t i = 2; i < toks.size(); ++i) {
      const Token& t = toks[i];
      Loc a = at;
      a.col = t.col;
      const Property* p = find_property(t.key);
      if (!p) fail(a, "unknown property " + quote(t.key));
      if (!(p->kinds & bit(kind))) {
        fail(a, quote(t.key) + " is not a property of a " + std::string(scene::to_string(kind)));
      }
      // Compares the table's own key, whose text lives as long as the program.
      if (!given.insert(p->key).second) fail(a, quote(t.key) + " given twice");
      p->apply(line, Values(at, t));
    }
    // The root has no parent to be resolved against, so its tag and layout stay empty; the builder
    // does not read them.
    if (index > 0) resolve(line, index, at);
    kids_.emplace_back();
    // Children are kept in the order written, which is what an index such as "[1]" in a path
    // counts.
    if (parent != kNone) kids_[parent].push_back(index);
    stack_.resize(level);
    stack_.push_back(index);
  }

  // Turns the written values into final ones. The parent's size must already be in sizes_, which
  // holds because a parent's line comes before its children's.
  void resolve(Line& l, std::uint32_t index, const Loc& at) {
    PlanNode& n = l.node;
    // The builder reads the tag without a check, so a node without one must stop here.
    if (!n.tag) fail(at, quote(n.name) + " has no tag");
    if (n.kind == Kind::sprite && n.image.empty()) fail(at, "a sprite needs img=\"...\"");
    if (l.box && l.size) fail(at, "a text takes either size or box, not both");
    if (l.pos && l.pctpos) fail(at, "a node takes either pos or pctpos, not both");
    if (l.box) n.box = sz(*l.box);

    // A text's box also serves as its size; a node with neither has size 0,0.
    const FixedPair size = l.box ? *l.box : l.size.value_or(FixedPair{});
    // Plain nodes and panels are anchored at 0,0 by default and everything else at 0.5,0.5, where
    // kUnit / 2 is 5000.
    const bool centred = n.kind != Kind::node && n.kind != Kind::panel;
    const FixedPair anchor =
        l.anchor.value_or(centred ? FixedPair{kUnit / 2, kUnit / 2} : FixedPair{});
    const auto parea = area(n.parent);
    // With no area the parent counts as 0 by 0, so a centred coordinate and a percent position
    // both come out as 0.
    const FixedPair pa = parea.value_or(FixedPair{});

    FixedPair pos;
    if (l.pos) {
      const auto& c = *l.pos;
      // For a parent 960 wide this is 9600000 / 20000 = 480. A written coordinate is taken as it
      // stands and is not cut to 7 digits.
      pos.x = c[0].centre ? record(pa.x, 2 * kUnit) : c[0].v;
      pos.y = c[1].centre ? record(pa.y, 2 * kUnit) : c[1].v;
    } else if (l.pctpos) {
      // Both factors are in 1/10000, so the product is divided by 10^8: 0.25 of 960 is 2500 *
      // 9600000 / 10^8 = 240.
      pos.x = record(i128(l.pctpos->x) * pa.x, i128(kUnit) * kUnit);
      pos.y = record(i128(l.pctpos->y) * pa.y, i128(kUnit) * kUnit);
    }
    // A percent position can multiply two large numbers, so the limit is checked again on the
    // results. The products below count on it.
    for (std::int64_t v : {pos.x, pos.y, size.x, size.y, anchor.x, anchor.y}) {
      if (v >= kMaxWritten || v <= -kMaxWritten) fail(at, "value out of range");
    }
    sizes_[index] = size;
    n.position = vec(pos);
    n.size = sz(size);
    n.anchor = vec(anchor);
    if (n.kind == Kind::sprite && !l.has_blend) n.blend = scene::Sprite::blend_for(n.image);

    // The layout component: what the node's recipe records of the values computed from its
    // position, anchor, size and the parent's area.
    const auto& rules = l.recipe->rules[n.parent == 0][n.kind != Kind::node];
    const bool placed = l.pos || l.pctpos;
    // A single margin leaves b at 0, so the test for nonzero then looks at that margin alone.
    auto records = [&](Value v, std::int64_t a, std::int64_t b = 0) {
      switch (rules[v]) {
        case When::never:
          return false;
        case When::always:
          return true;
        case When::placed:
          return placed;
        case When::nonzero:
          return a != 0 || b != 0;
      }
      return false;
    };
    scene::LayoutComponent c;
    const i128 u2 = i128(kUnit) * kUnit;
    // The left edge is the position less the anchored share of the width: x 100, anchor 0.5 and
    // width 40 give 80. The product of two values in 1/10000 sets the finer unit, so pos is scaled
    // up to match.
    const i128 left = i128(pos.x) * kUnit - i128(anchor.x) * size.x;  // in 1/10^8
    const i128 bottom = i128(pos.y) * kUnit - i128(anchor.y) * size.y;
    // In the order of kLeft to kBottom, which the loop below counts on. With a left edge of 80 and
    // a width of 40 in a parent of 960, the right margin is 960 - 80 - 40 = 840. With no parent
    // area it is -120. Each margin is rounded once, at the end.
    const std::int64_t margins[] = {
        record(left, u2), record(i128(pa.x) * kUnit - left - i128(size.x) * kUnit, u2),
        record(i128(pa.y) * kUnit - bottom - i128(size.y) * kUnit, u2), record(bottom, u2)};
    if (records(kSize, size.x, size.y)) c.size = n.size;
    std::optional<double>* slots[] = {&c.left, &c.right, &c.top, &c.bottom};
    for (int k = 0; k < 4; ++k) {
      // The test for nonzero sees the rounded margin, so one that rounds to 0 counts as 0.
      if (records(Value(kLeft + k), margins[k])) *slots[k] = to_double(margins[k]);
    }
    // Percentages divide by the area, so a parent with none, or with a side of 0, gives no
    // computed ones.
    if (parea && pa.x > 0 && pa.y > 0) {
      const FixedPair pp{record(pos.x, pa.x), record(pos.y, pa.y)};
      const FixedPair ps{record(size.x, pa.x), record(size.y, pa.y)};
      if (records(kPercentPos, pp.x, pp.y)) c.percent_position = vec(pp);
      if (records(kPercentSize, ps.x, ps.y)) c.percent_size = sz(ps);
    }
    // A written percent position is kept exactly as given, whatever the recipe says and even where
    // the parent has no area. It comes last to replace the computed one.
    if (l.pctpos) {
      c.percent_position_enabled = true;
      c.percent_position = vec(*l.pctpos);
    }
    n.layout = c;
  }

  // A node by its place: "a/b[1]/c" from below the root.
  std::uint32_t path(std::string_view p, const Loc& at) const {
    // Follows the same syntax as Extension::find_path, but over kids_, since no nodes exist yet,
    // and it reports an error where that returns null.
    std::uint32_t cur = 0;
    while (!p.empty()) {
      auto k = p.find('/');
      std::string_view seg = p.substr(0, k);
      p = k == std::string_view::npos ? std::string_view{} : p.substr(k + 1);
      std::size_t nth = 0;
      if (auto b = seg.find('['); b != std::string_view::npos) {
        if (seg.back() != ']') fail(at, "bad path segment " + quote(seg));
        auto digits = seg.substr(b + 1, seg.size() - b - 2);
        auto [e, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), nth);
        if (ec != std::errc() || e != digits.data() + digits.size()) {
          fail(at, "bad path segment " + quote(seg));
        }
        seg = seg.substr(0, b);
      }
      std::uint32_t next = kNone;
      for (std::uint32_t c : kids_[cur]) {
        // The count goes down only on a matching name, since && stops before it otherwise. For
        // "icon[1]" among icon, box, icon the first match lowers 1 to 0, box is passed over and
        // the last icon is taken.
        if (plan_.nodes[c].name == seg && nth-- == 0) {
          next = c;
          break;
        }
      }
      if (next == kNone) fail(at, "no node " + quote(seg) + " at this place of the path");
      cur = next;
    }
    return cur;
  }

  void timeline(const std::vector<Token>& toks, int level, Loc at) {
    // The level includes that of the includes around it, so a file with timelines must itself be
    // included at level 0.
    if (level != 0) fail(at, "a timeline stands at column 0");
    if (plan_.nodes.empty()) fail(at, "a timeline before the tree");
    if (toks.size() != 3 || toks[1].has_value) fail(at, "expected 'timeline KIND target=PATH'");
    auto k = frame_kind_of(toks[1].key);
    if (!k) {
      at.col = toks[1].col;
      fail(at, "unknown timeline kind " + quote(toks[1].key) + " (position, scale or skew)");
    }
    if (toks[2].key != "target") {
      at.col = toks[2].col;
      fail(at, "expected target=PATH");
    }
    Values v(at, toks[2]);
    Loc pa = at;
    pa.col = toks[2].value_col;
    PlanTimeline t;
    t.kind = *k;
    // Resolved to an index at once, against the tree as it stands.
    t.target = path(v.raw(), pa);
    if (t.target == 0) fail(pa, "a timeline cannot target the root");
    plan_.timelines.push_back(std::move(t));
    timelines_ = true;
  }

  void frame(const std::vector<Token>& toks, int level, Loc at) {
    // A frame belongs to the timeline read last, so it needs one before it.
    if (level != 1 || plan_.timelines.empty()) {
      fail(at, "a frame stands two spaces under its timeline");
    }
    // Where tween= or type= is not given, the defaults of scene::Frame hold.
    scene::Frame f;
    bool has_index = false, has_value = false;
    std::set<std::string_view> given;
    for (std::size_t i = 1; i < toks.size(); ++i) {
      const Token& t = toks[i];
      Values v(at, t);
      Loc a = at;
      a.col = t.col;
      if (!given.insert(t.key).second) fail(a, quote(t.key) + " given twice");
      if (t.key == "index") {
        f.index = static_cast<int>(v.integer(v.raw(), 0, INT32_MAX));
        has_index = true;
      } else if (t.key == "tween") {
        if (v.raw() != "on" && v.raw() != "off") v.bad("expected on or off");
        f.tween = v.raw() == "on";
      } else if (t.key == "type") {
        f.tween_type = static_cast<int>(v.integer(v.raw(), 0, INT32_MAX));
      } else if (t.key == "value") {
        f.value = vec(v.pair());
        has_value = true;
      } else {
        fail(a, "unknown frame property " + quote(t.key));
      }
    }
    if (!has_index || !has_value) fail(at, "a frame needs index= and value=");
    // Frames stay in the order written, and the builder adds them in that order.
    plan_.timelines.back().frames.push_back(f);
  }

  // Only a reference, so the reader must outlive the compiler; in compile() it does, as the
  // compiler is a temporary there.
  const Module::Reader& read_;
  Plan plan_;
  bool header_ = false, timelines_ = false;
  const Recipe* module_recipe_ = &kRecipes[0];  // the header's
  // Starts as the first row of the table, "template", which therefore applies when the header
  // names no recipe.
  const Recipe* recipe_ = &kRecipes[0];         // of the file being read
  std::vector<std::uint32_t> stack_;  // the open node of each level
  std::vector<FixedPair> sizes_;      // by node
  std::vector<std::vector<std::uint32_t>> kids_;  // by node
  // The transparent comparison lets a string_view be looked up without making a string.
  std::set<std::string, std::less<>> seen_;
};

}  // namespace

Module Module::compile(std::string_view main_file, const Reader& read) {
  Module m;
  // The plan becomes const and shared here, so copies of the Module and every Result built from it
  // can use the same one.
  m.plan_ = std::make_shared<const Plan>(Compiler(read).run(main_file));
  return m;
}

}  // namespace courtkit::layout
