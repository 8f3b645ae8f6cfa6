#include <charconv>
#include <cstdio>
#include <string>

#include "commands.h"
#include "courtkit/json.h"
#include "courtkit/orvan.h"

namespace courtkit::cli {

namespace {

constexpr const char* kStateUsage =
    "usage: courtkit state sc|cs [--stats] [--indent N]\n"
    "\n"
    "Prints a fresh state tree as JSON: sc the server-to-client tree, cs the client-to-server\n"
    "request tree.\n"
    "\n"
    "  --stats     print what one build makes instead of the tree\n"
    "  --indent N  indent nested members by N spaces (default 2; -1: all on one line)\n";

int usage_error(const std::string& msg) {
  std::fprintf(stderr, "courtkit state: %s\n\n%s", msg.c_str(), kStateUsage);
  return 2;
}

// The --stats object: flat members, counts as JSON numbers, in a fixed order.
std::string stats_json(std::string_view tree, const orvan::BuildStats& st, int indent) {
  std::string out;
  json::Writer w(out, indent);
  auto count = [&](const char* name, std::size_t n) {
    w.key(name).number(static_cast<std::int64_t>(n));
  };
  w.begin_object();
  w.key("tree").string(tree);
  count("records", st.records());
  count("data_records", st.data_records);
  count("lite_records", st.lite_records);
  count("record_types", st.record_types);
  count("field_setups", st.field_setups());
  count("data_field_setups", st.data_field_setups);
  count("lite_field_setups", st.lite_field_setups);
  count("arrays", st.arrays());
  count("arrays_keyed_id", st.arrays_keyed_id);
  count("arrays_keyed_other", st.arrays_keyed_other);
  count("arrays_unkeyed", st.arrays_unkeyed);
  count("enum_values", st.enum_values);
  count("greatest_depth", st.greatest_depth);
  count("deepest_paths", st.deepest_paths);
  w.key("most_frequent_type").string(st.most_frequent_type);
  count("most_frequent_count", st.most_frequent_count);
  w.key("first_setup").string(st.first_setup);
  w.key("last_setup").string(st.last_setup);
  w.end_object();
  return out;
}

}  // namespace

int cmd_state(const Args& args) {
  std::string tree;
  bool stats = false;
  int indent = 2;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kStateUsage, stdout);
      return 0;
    }
    if (a == "--stats") {
      stats = true;
    } else if (a == "--indent") {
      if (i + 1 >= args.size()) return usage_error("--indent needs a number");
      const std::string& v = args[++i];
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), indent);
      if (ec != std::errc() || p != v.data() + v.size() || indent < -1 || indent > 16)
        return usage_error("--indent takes a number from -1 to 16, not '" + v + "'");
    } else if ((a == "sc" || a == "cs") && tree.empty()) {
      tree = a;
    } else {
      return usage_error("unexpected argument '" + a + "'");
    }
  }
  if (tree.empty()) return usage_error("name the tree: sc or cs");

  std::string out;
  if (stats) {
    out = stats_json(
        tree, orvan::stats_of_build(orvan::get_maker(tree == "sc" ? "SCT_SC" : "CST_CS")), indent);
  } else {
    quil::Value root(tree == "sc" ? orvan::sc::create() : orvan::cs::create());
    json::write(out, root, {json::Style::tagged, indent});
  }
  out.push_back('\n');
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fputs("courtkit state: cannot write the output\n", stderr);
    return 1;
  }
  return 0;
}

}  // namespace courtkit::cli
