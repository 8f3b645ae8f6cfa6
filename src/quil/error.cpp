// How messages quote texts: with JSON's escaping, a stretch at a time.

#include "courtkit/error.h"

#include <algorithm>

#include "courtkit/json.h"

namespace courtkit {

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char buf[json::kEscapedMost * 512];
  while (!text.empty()) {
    const std::string_view part = text.substr(0, std::min<std::size_t>(text.size(), 512));
    out.append(buf, json::write_escaped(buf, part));
    text.remove_prefix(part.size());
  }
  return out;
}

std::string quote(std::string_view text, char open, char close) {
  return open + escaped(text) + close;
}

}  // namespace courtkit
