#include "courtkit/json.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

#include "walk.h"

namespace courtkit::json {

using quil::Array;
using quil::Record;
using quil::Value;
using quil::detail::Level;

namespace {

// Whether any of the 8 bytes of `w` needs escaping in a JSON string: '"', '\\' or a control
// byte below 0x20. Exact: a byte that needs none never sets its flag.
constexpr bool needs_escape(std::uint64_t w) noexcept {
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  const auto zero_byte = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
  const std::uint64_t below_space = (w - 0x20 * ones) & ~w & highs;
  return (below_space | zero_byte(w ^ (0x22 * ones)) | zero_byte(w ^ (0x5C * ones))) != 0;
}

constexpr bool needs_escape(unsigned char c) noexcept { return c < 0x20 || c == '"' || c == '\\'; }

}  // namespace

char* write_escaped(char* out, std::string_view s) noexcept {
  static constexpr char hex[] = "0123456789abcdef";
  const char* p = s.data();
  const char* const end = p + s.size();
  while (p != end) {
    // What needs no escaping goes out eight bytes at a time, then byte by byte up to the next
    // byte that does.
    for (std::uint64_t w; end - p >= 8; p += 8, out += 8) {
      std::memcpy(&w, p, 8);
      if (needs_escape(w)) break;
      std::memcpy(out, &w, 8);
    }
    while (p != end && !needs_escape(static_cast<unsigned char>(*p))) *out++ = *p++;
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p++);
    char e = 0;
    switch (c) {
      case '"': e = '"'; break;
      case '\\': e = '\\'; break;
      case '\n': e = 'n'; break;
      case '\r': e = 'r'; break;
      case '\t': e = 't'; break;
      case '\b': e = 'b'; break;
      case '\f': e = 'f'; break;
      default: {
        const char u[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
        std::memcpy(out, u, sizeof u);
        out += sizeof u;
        continue;
      }
    }
    *out++ = '\\';
    *out++ = e;
  }
  return out;
}

char* write_string(char* out, std::string_view s) noexcept {
  *out++ = '"';
  out = write_escaped(out, s);
  *out++ = '"';
  return out;
}

void write_string(std::string& out, std::string_view s) {
  const std::size_t at = out.size();
  out.resize(at + string_most(s.size()));
  out.resize(static_cast<std::size_t>(write_string(out.data() + at, s) - out.data()));
}

void write_number(std::string& out, std::int64_t i) {
  char buf[kNumberMost];
  out.append(buf, write_number(buf, i));
}

void write_number(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  out.append(buf, r.ptr);
}

// ---- Writer ----

void Writer::newline() {
  if (indent_ < 0) return;
  out_.push_back('\n');
  out_.append(levels_.size() * static_cast<std::size_t>(indent_), ' ');
}

void Writer::next_member(Level& l) {
  if (!l.first) {
    out_.push_back(',');
    if (l.one_line && indent_ >= 0) out_.push_back(' ');
  }
  l.first = false;
  if (!l.one_line) newline();
}

void Writer::before_value() {
  if (levels_.empty()) return;
  Level& l = levels_.back();
  if (l.object) {
    assert(keyed_ && "a member value needs a key");
    keyed_ = false;
    return;
  }
  next_member(l);
}

Writer& Writer::key(std::string_view k) {
  assert(!levels_.empty() && levels_.back().object && !keyed_ && "a key belongs in an object");
  next_member(levels_.back());
  write_string(out_, k);
  out_ += indent_ >= 0 ? ": " : ":";
  keyed_ = true;
  return *this;
}

Writer& Writer::begin_object() {
  before_value();
  const bool one_line = !levels_.empty() && levels_.back().one_line;
  out_.push_back('{');
  levels_.push_back(Level{true, one_line});
  return *this;
}

Writer& Writer::begin_array(Wrap wrap) {
  before_value();
  const bool one_line = wrap == Wrap::one_line || (!levels_.empty() && levels_.back().one_line);
  out_.push_back('[');
  levels_.push_back(Level{false, one_line});
  return *this;
}

Writer& Writer::end_object() {
  assert(!levels_.empty() && levels_.back().object && !keyed_ && "end_object without its begin");
  const Level l = levels_.back();
  levels_.pop_back();
  if (!l.first && !l.one_line) newline();
  out_.push_back('}');
  return *this;
}

Writer& Writer::end_array() {
  assert(!levels_.empty() && !levels_.back().object && "end_array without its begin");
  const Level l = levels_.back();
  levels_.pop_back();
  if (!l.first && !l.one_line) newline();
  out_.push_back(']');
  return *this;
}

Writer& Writer::string(std::string_view s) {
  before_value();
  write_string(out_, s);
  return *this;
}
Writer& Writer::number(std::int64_t i) {
  before_value();
  write_number(out_, i);
  return *this;
}
Writer& Writer::number(double d) {
  before_value();
  write_number(out_, d);
  return *this;
}
Writer& Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
  return *this;
}
Writer& Writer::null() {
  before_value();
  out_ += "null";
  return *this;
}

// ---- quil values ----

namespace {

struct ValueWriter {
  Writer& w;
  Style style;

  void value(const Value& v, const Level* up) {
    switch (v.kind()) {
      case Value::Kind::nil: w.null(); return;
      case Value::Kind::integer: w.number(*v.if_int()); return;
      case Value::Kind::number: w.number(*v.if_double()); return;
      case Value::Kind::string: w.string(*v.if_string()); return;
      case Value::Kind::enumeration: enumeration(*v.if_enum()); return;
      case Value::Kind::record: record(*v.if_record(), up); return;
      case Value::Kind::array: array(*v.if_array(), up); return;
    }
  }

  void enumeration(const quil::EnumValue& e) {
    w.begin_object();
    w.key("$enum").string(e.enumeration ? std::string_view(e.enumeration->name()) : "");
    w.key("index").number(std::int64_t{e.index});
    w.key("name").string(e.name());
    w.end_object();
  }

  void record(const Record& r, const Level* up) {
    const Level here(&r, up, "json::write");
    w.begin_object();
    if (style == Style::tagged) {
      w.key("$type").string(r.type().view());
      w.key("$flavour").string(quil::to_string(r.flavour()));
    }
    for (const quil::Field& f : r) {
      w.key(f.name.view());
      value(f.value, &here);
    }
    w.end_object();
  }

  void items(const Array& a, const Level* here) {
    w.begin_array();
    for (const Value& item : a.items()) value(item, here);
    w.end_array();
  }

  void array(const Array& a, const Level* up) {
    const Level here(&a, up, "json::write");
    if (style == Style::plain) return items(a, &here);
    w.begin_object();
    w.key("$array").begin_object();
    w.key("key");
    if (a.key()) w.string(a.key()->view());
    else w.null();
    w.key("prototype");
    if (a.prototype()) record(*a.prototype(), &here);
    else w.null();
    w.key("items");
    items(a, &here);
    w.end_object();
    w.end_object();
  }
};

}  // namespace

void write(Writer& w, const Value& v, Style style) {
  // On an error, take back what was written of `v`.
  const std::size_t size = w.out_.size(), depth = w.levels_.size();
  const bool keyed = w.keyed_, first = depth && w.levels_.back().first;
  try {
    ValueWriter{w, style}.value(v, nullptr);
  } catch (...) {
    w.out_.resize(size);
    w.levels_.resize(depth, Writer::Level{false, false});
    if (depth) w.levels_.back().first = first;
    w.keyed_ = keyed;
    throw;
  }
}

void write(std::string& out, const Value& v, const Options& opt) {
  Writer w(out, opt.indent);
  write(w, v, opt.style);
}

std::string to_string(const Value& v, const Options& opt) {
  std::string out;
  write(out, v, opt);
  return out;
}

}  // namespace courtkit::json
