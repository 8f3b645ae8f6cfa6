#include <cstdio>
#include <string>

#include "commands.h"
#include "courtkit/error.h"
#include "courtkit/layout.h"

namespace courtkit::cli {

namespace {

constexpr const char* kHelp =
    "usage: courtkit layout MODULE [--indent N]\n"
    "\n"
    "Builds the layout MODULE (without a callback provider) and prints it as JSON: the tree,\n"
    "each node with its name, kind, tag, set properties, layout component and children; the\n"
    "result's names with the place of the node each holds; and the timelines.\n"
    "\n"
    "  --indent N   indent by N spaces (default 2); 0 or less: one line\n"
    "\n"
    "modules:\n";

}  // namespace

int cmd_layout(const Args& args) {
  std::string module;
  int indent = 2;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      for (auto m : layout::module_names()) std::printf("  %.*s\n", int(m.size()), m.data());
      return 0;
    }
    if (a == "--indent") {
      if (i + 1 >= args.size()) throw error("--indent needs a number");
      const std::string& v = args[++i];
      std::size_t used = 0;
      try {
        indent = std::stoi(v, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used == 0 || used != v.size()) throw error("--indent needs a number, got '" + v + "'");
      if (indent > 16) throw error("--indent is at most 16");
      continue;
    }
    if (!a.empty() && a[0] == '-') throw error("unknown option '" + a + "'");
    if (!module.empty()) throw error("one MODULE only");
    module = a;
  }
  if (module.empty()) {
    std::fputs("usage: courtkit layout MODULE [--indent N]\n", stderr);
    return 2;
  }
  const auto r = layout::create(module);
  const std::string out = layout::to_json(r, indent > 0 ? indent : -1);
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (indent <= 0) std::fputc('\n', stdout);
  return 0;
}

}  // namespace courtkit::cli
