#include <cstdio>
#include <cstring>
#include <exception>

#include "commands.h"
#include "courtkit/error.h"

namespace {

constexpr const char* kUsage =
    "usage: courtkit <command> [options]\n"
    "\n"
    "commands:\n"
    "  state sc|cs [--stats]     a fresh state tree as JSON, or what one build makes\n"
    "  table MODULE [options]    a design table module's root as JSON\n"
    "  decode FILE|- [--chunk N] [--max-frame BYTES]\n"
    "                            decode a server byte stream, one JSON line per frame\n"
    "  layout MODULE             a built layout tree and its result names as JSON\n"
    "\n"
    "`courtkit <command> --help` tells a command's options.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace courtkit::cli;
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const std::string cmd = argv[1];
  Args args(argv + 2, argv + argc);
  try {
    if (cmd == "state") return cmd_state(args);
    if (cmd == "table") return cmd_table(args);
    if (cmd == "decode") return cmd_decode(args);
    if (cmd == "layout") return cmd_layout(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "courtkit %s: %s\n", cmd.c_str(), e.what());
    return 1;
  }
  std::fprintf(stderr, "courtkit: unknown command '%s'\n\n%s", cmd.c_str(), kUsage);
  return 2;
}
