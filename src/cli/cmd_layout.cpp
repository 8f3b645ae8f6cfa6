/*
 * Builds the layout module named on the command line and prints it as JSON. The shared layer hands
 * run_layout a parsed line, and the text goes out through write_out only once it is complete.
 */
#include <string>

#include "commands.h"
#include "courtkit/layout.h"

namespace courtkit::cli {

namespace {

constexpr std::string_view kSynopsis = "MODULE [--indent N]";
constexpr std::string_view kWords[] = {"MODULE"};
constexpr Option kOptions[] = {{"--indent", 1}};

std::string help() {
  std::string s =
      "Builds the layout MODULE (without a callback provider) and prints it as JSON: the tree,\n"
      "each node with its name, kind, tag, set properties, layout component and children; the\n"
      "result's names with the place of the node each holds; and the timelines.\n"
      "\n"
      "options:\n"
      "  --indent N  indent by N spaces a level, 0 to 16 (default 2); 0: all on one line\n"
      "\n"
      "modules:\n";
  for (const std::string_view m : layout::module_names()) s.append("  ").append(m).append("\n");
  return s;
}

int run_layout(const Line& line) {
  // The function needs its cli:: prefix because the local `indent` already hides it inside its own
  // initialiser.
  const int indent = cli::indent(line, 2);
  std::string out = layout::to_json(layout::create(line.words()[0]), indent);
  // Adds a newline only when the text does not already end in one.
  if (out.empty() || out.back() != '\n') out.push_back('\n');
  write_out(out);
  return 0;
}

}  // namespace

const Command kLayout{"layout", kSynopsis, kWords, kOptions, help, run_layout};

}  // namespace courtkit::cli
