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

// Writes a value through a walk whose path is a detail::Path: a record or array is opened when
// the walk enters it and closed when it leaves.
class ValueWriter {
 public:
  ValueWriter(Writer& w, Style style) noexcept : w_(w), style_(style) {}

  void write(const Value& v) {
    value(v);
    while (!path_.empty()) {
      Frame& f = path_.top();
      std::size_t i = f.next;
      if (const Record* r = f.node.record) {
        // The fields up to the next record or array, then into that one.
        const quil::Field* fields = r->begin();
        const std::size_t n = r->size();
        for (; i < n; ++i) {
          w_.key(fields[i].name.view());
          if (!scalar(fields[i].value)) break;
        }
        if (i < n) {
          f.next = i + 1;
          tree(fields[i].value);
          continue;
        }
        w_.end_object();
        path_.pop();
        continue;
      }
      if (!f.items_open) {  // the tagged style, after the prototype
        f.items_open = true;
        w_.key("items");
        w_.begin_array();
      }
      const Value* items = f.node.array->items().data();
      const std::size_t n = f.node.array->size();
      while (i < n && scalar(items[i])) ++i;
      if (i < n) {
        f.next = i + 1;
        tree(items[i]);
        continue;
      }
      w_.end_array();
      if (style_ == Style::tagged) {
        w_.end_object();
        w_.end_object();
      }
      path_.pop();
    }
  }

 private:
  struct Frame {
    quil::detail::Node node;
    std::size_t next;  // the field or item to write next
    bool items_open;   // an array: its items have begun
  };

  void value(const Value& v) {
    if (!scalar(v)) tree(v);
  }

  // Writes `v` if it is no record or array; false, writing nothing, if it is one. Inlined in the
  // walk's loops: it runs for every field and item.
  [[gnu::always_inline]] bool scalar(const Value& v) {
    switch (v.kind()) {
      case Value::Kind::nil:
        w_.null();
        return true;
      case Value::Kind::integer:
        w_.number(*v.if_int());
        return true;
      case Value::Kind::number:
        w_.number(*v.if_double());
        return true;
      case Value::Kind::string:
        w_.string(*v.if_string());
        return true;
      case Value::Kind::enumeration:
        enumeration(*v.if_enum());
        return true;
      case Value::Kind::record:
      case Value::Kind::array:
        break;
    }
    return false;
  }

  // Enters a record or an array, writing its beginning.
  void tree(const Value& v) {
    if (const Record* r = v.if_record())
      record(*r);
    else
      array(*v.if_array());
  }

  void enumeration(const quil::EnumValue& e) {
    w_.begin_object();
    w_.key("$enum").string(e.enumeration ? std::string_view(e.enumeration->name()) : "");
    w_.key("index").number(std::int64_t{e.index});
    w_.key("name").string(e.name());
    w_.end_object();
  }

  void record(const Record& r) {
    path_.push({{&r, nullptr}, 0, false});
    w_.begin_object();
    if (style_ == Style::tagged) {
      w_.key("$type").string(r.type().view());
      w_.key("$flavour").string(quil::to_string(r.flavour()));
    }
  }

  void array(const Array& a) {
    if (style_ == Style::plain) {
      path_.push({{nullptr, &a}, 0, true});
      w_.begin_array();
      return;
    }
    path_.push({{nullptr, &a}, 0, false});
    w_.begin_object();
    w_.key("$array").begin_object();
    w_.key("key");
    if (a.key())
      w_.string(a.key()->view());
    else
      w_.null();
    w_.key("prototype");
    if (a.prototype())
      record(*a.prototype());
    else
      w_.null();
  }

  Writer& w_;
  Style style_;
  quil::detail::Path<Frame> path_{"json::write"};
};

}  // namespace

void write(Writer& w, const Value& v, Style style) {
  // On an error, take back what was written of `v`.
  const std::size_t size = w.out_.size(), depth = w.levels_.size();
  const bool keyed = w.keyed_, first = depth && w.levels_.back().first;
  try {
    ValueWriter(w, style).write(v);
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
