#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "commands.h"
#include "courtkit/error.h"
#include "courtkit/json.h"
#include "courtkit/tables.h"

namespace courtkit::cli {

namespace {

constexpr const char* kTableUsage =
    "usage: courtkit table MODULE [--content DIR] [--id TABLE N | --tier KIND TIER]\n"
    "\n"
    "Loads a design table module (skin/auto/achievement, skin/check/auto2/pve, ...) and prints\n"
    "its root as one line of JSON: each table a list of rows under its name, each id index a\n"
    "record of \"id_<n>\" -> row position under the table's name and \"_index\".\n"
    "\n"
    "options:\n"
    "  --content DIR     read the content folder DIR (default: $COURTKIT_CONTENT, else the\n"
    "                    repository's content/)\n"
    "  --id TABLE N      print only the row of id N of TABLE, found through the table's id\n"
    "                    index, or by position in a table without one\n"
    "  --tier KIND TIER  print only tier TIER of achievement kind KIND (achievement modules)\n"
    "  --help            print this text\n";

int usage_error(const std::string& why) {
  std::fprintf(stderr, "courtkit table: %s\n\n%s", why.c_str(), kTableUsage);
  return 2;
}

std::optional<std::int64_t> whole(const std::string& s) {
  std::int64_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

void print(const quil::Value& v) {
  std::string out = json::to_string(v);
  out.push_back('\n');
  std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int cmd_table(const Args& args) {
  std::optional<std::string> module, content, id_table;
  std::optional<std::int64_t> id, kind, tier;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const std::size_t left = args.size() - i - 1;
    if (a == "--help" || a == "-h") {
      std::fputs(kTableUsage, stdout);
      return 0;
    } else if (a == "--content") {
      if (left < 1) return usage_error("--content needs a folder");
      content = args[++i];
    } else if (a == "--id") {
      if (left < 2) return usage_error("--id needs a table and an id");
      id_table = args[++i];
      if (!(id = whole(args[++i]))) return usage_error("--id: '" + args[i] + "' is no id");
    } else if (a == "--tier") {
      if (left < 2) return usage_error("--tier needs a kind and a tier");
      if (!(kind = whole(args[++i]))) return usage_error("--tier: '" + args[i] + "' is no kind");
      if (!(tier = whole(args[++i]))) return usage_error("--tier: '" + args[i] + "' is no tier");
    } else if (!a.empty() && a[0] == '-') {
      return usage_error("unknown option '" + a + "'");
    } else if (module) {
      return usage_error("one module at a time ('" + *module + "', then '" + a + "')");
    } else {
      module = a;
    }
  }
  if (!module) return usage_error("which module?");
  if (id && kind) return usage_error("--id and --tier print one row each: give one of them");

  const quil::RecordRef root = content ? tables::load(*module, *content) : tables::load(*module);
  if (id)
    print(quil::Value(tables::get_row(*root, *id_table, *id)));
  else if (kind)
    print(quil::Value(tables::get_tier(*root, *kind, *tier)));
  else
    print(quil::Value(root));
  return 0;
}

}  // namespace courtkit::cli
