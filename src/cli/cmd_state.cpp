/*
 * Prints either a freshly built state tree or the counts of one build, as JSON. run_state checks
 * the tree word, reads the indent, then takes one of two paths: stats_json over the build's
 * statistics, or the general JSON writer over a created tree. Both paths fill the same string,
 * which gets a newline and leaves in one write_out call, so a build that throws prints no partial
 * output.
 */
#include <string>

#include "commands.h"
#include "courtkit/json.h"
#include "courtkit/orvan.h"

namespace courtkit::cli {

namespace {

constexpr std::string_view kSynopsis = "sc|cs [--stats] [--indent N]";
constexpr std::string_view kWords[] = {"TREE"};
constexpr Option kOptions[] = {{"--stats", 0}, {"--indent", 1}};

constexpr std::string_view kHelp =
    R"(Prints a fresh state tree as JSON: sc the server-to-client tree, cs the client-to-server
request tree.

options:
  --stats     print what one build makes instead of the tree
  --indent N  indent by N spaces a level, 0 to 16 (default 2); 0: all on one line
)";

std::string help() { return std::string(kHelp); }

// The --stats object: flat members, counts as JSON numbers, in a fixed order.
std::string stats_json(std::string_view tree, const orvan::BuildStats& st, int indent) {
  std::string out;
  json::Writer w(out, indent);
  // Keeps each key next to its value: one call writes one member, with the count cast to the
  // signed 64-bit type.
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

int run_state(const Line& line) {
  const std::string& tree = line.words()[0];
  // parse() checks only that the word is there and not empty, so its value is checked here. The
  // choices below test for "sc" alone and take everything else as "cs".
  if (tree != "sc" && tree != "cs") throw usage_error("TREE is sc or cs, not " + quote(tree));
  // `--indent 0` arrives here as -1, the writers' sign for a single line.
  const int indent = cli::indent(line, 2);
  std::string out;
  if (line.has("--stats")) {
    out = stats_json(
        tree, orvan::stats_of_build(orvan::get_maker(tree == "sc" ? "SCT_SC" : "CST_CS")), indent);
  } else {
    quil::Value root(tree == "sc" ? orvan::sc::create() : orvan::cs::create());
    json::write(out, root, {json::Style::tagged, indent});
  }
  out.push_back('\n');
  write_out(out);
  return 0;
}

}  // namespace

const Command kState{"state", kSynopsis, kWords, kOptions, help, run_state};

}  // namespace courtkit::cli
