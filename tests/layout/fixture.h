#pragma once
// Small descriptions compiled from text, for the builder's and the compiler's tests.

#include <initializer_list>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "courtkit/layout.h"

namespace fixture {

inline courtkit::layout::Module compile(std::map<std::string, std::string> files,
                                        const std::string& main = "main.layout") {
  return courtkit::layout::Module::compile(
      main, [&files](std::string_view f) -> std::optional<std::string_view> {
        auto it = files.find(std::string(f));
        if (it == files.end()) return std::nullopt;
        return it->second;
      });
}

inline courtkit::layout::Module compile(const std::string& text) {
  return compile({{"main.layout", text}});
}

// The message of the error that compiling `text` throws ("" when it compiles).
inline std::string error_of(const std::string& text) {
  try {
    compile(text);
  } catch (const courtkit::error& e) {
    return e.what();
  }
  return "";
}

// A layout component as "size; left right top bottom; percent position; percent size", each
// group "-" when none of it is set and each unset value of a set group "-".
inline std::string text(const courtkit::scene::LayoutComponent& c) {
  std::ostringstream o;
  o << std::setprecision(10);
  auto group = [&](std::initializer_list<const std::optional<double>> vs) {
    bool any = false;
    for (const auto& v : vs) any |= v.has_value();
    if (!any) return void(o << "-");
    const char* sep = "";
    for (const auto& v : vs) {
      o << sep;
      sep = " ";
      if (v)
        o << *v;
      else
        o << "-";
    }
  };
  auto opt = [](bool set, double v) { return set ? std::optional<double>(v) : std::nullopt; };
  group({opt(bool(c.size), c.size ? c.size->width : 0),
         opt(bool(c.size), c.size ? c.size->height : 0)});
  o << "; ";
  group({c.left, c.right, c.top, c.bottom});
  o << "; ";
  group({opt(bool(c.percent_position), c.percent_position ? c.percent_position->x : 0),
         opt(bool(c.percent_position), c.percent_position ? c.percent_position->y : 0)});
  o << "; ";
  group({opt(bool(c.percent_size), c.percent_size ? c.percent_size->width : 0),
         opt(bool(c.percent_size), c.percent_size ? c.percent_size->height : 0)});
  return o.str();
}

// The names of a node's children, in order.
inline std::vector<std::string> child_names(const courtkit::scene::Node& n) {
  std::vector<std::string> out;
  for (const auto& c : n.children()) out.push_back(c->name());
  return out;
}

}  // namespace fixture
