#include "courtkit/json.h"

#include <charconv>
#include <cmath>

namespace courtkit::json {

using quil::Array;
using quil::Record;
using Style = json::Style;
using quil::Value;

void write_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 15]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

void write_number(std::string& out, std::int64_t i) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, i);
  out.append(buf, r.ptr);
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

namespace {

struct Writer {
  std::string& out;
  const Options& opt;
  int depth = 0;

  void newline() {
    if (opt.indent < 0) return;
    out.push_back('\n');
    out.append(static_cast<std::size_t>(depth * opt.indent), ' ');
  }
  void sep(bool& first) {
    if (!first) out.push_back(',');
    first = false;
    newline();
  }
  void key(std::string_view k) {
    write_string(out, k);
    out.push_back(':');
    if (opt.indent >= 0) out.push_back(' ');
  }
  void open(char c) {
    out.push_back(c);
    ++depth;
  }
  void close(char c, bool empty) {
    --depth;
    if (!empty) newline();
    out.push_back(c);
  }

  void value(const Value& v) {
    switch (v.kind()) {
      case Value::Kind::nil: out += "null"; return;
      case Value::Kind::integer: write_number(out, *v.if_int()); return;
      case Value::Kind::number: write_number(out, *v.if_double()); return;
      case Value::Kind::string: write_string(out, *v.if_string()); return;
      case Value::Kind::enumeration: enumeration(*v.if_enum()); return;
      case Value::Kind::record: record(*v.if_record()); return;
      case Value::Kind::array: array(*v.if_array()); return;
    }
  }

  void enumeration(const quil::EnumValue& e) {
    bool first = true;
    open('{');
    sep(first);
    key("$enum");
    write_string(out, e.enumeration ? std::string_view(e.enumeration->name()) : "");
    sep(first);
    key("index");
    write_number(out, std::int64_t{e.index});
    sep(first);
    key("name");
    write_string(out, e.name());
    close('}', false);
  }

  void record(const Record& r) {
    bool first = true;
    open('{');
    if (opt.style == Style::tagged) {
      sep(first);
      key("$type");
      write_string(out, r.type().view());
      sep(first);
      key("$flavour");
      write_string(out, quil::to_string(r.flavour()));
    }
    for (const quil::Field& f : r) {
      sep(first);
      key(f.name.view());
      value(f.value);
    }
    close('}', first);
  }

  void items(const Array& a) {
    bool first = true;
    open('[');
    for (const Value& item : a.items()) {
      sep(first);
      value(item);
    }
    close(']', first);
  }

  void array(const Array& a) {
    if (opt.style == Style::plain) return items(a);
    bool first = true;
    open('{');
    sep(first);
    key("$array");
    bool inner = true;
    open('{');
    sep(inner);
    key("key");
    if (a.key()) write_string(out, a.key()->view());
    else out += "null";
    sep(inner);
    key("prototype");
    if (a.prototype()) record(*a.prototype());
    else out += "null";
    sep(inner);
    key("items");
    items(a);
    close('}', false);
    close('}', false);
  }
};

}  // namespace

void write(std::string& out, const Value& v, const Options& opt) {
  Writer w{out, opt};
  w.value(v);
}

std::string to_string(const Value& v, const Options& opt) {
  std::string out;
  write(out, v, opt);
  return out;
}

}  // namespace courtkit::json
