/*
 * Picks the command named by the first argument and gives the remaining arguments to the shared
 * run(), whose result becomes the exit status. Asking for help prints the usage on standard output
 * with status 0, while a missing or unknown command prints it on standard error with status 2.
 */
#include <cstdio>
#include <string>

#include "commands.h"
#include "courtkit/error.h"

namespace {

using courtkit::cli::Command;

// Holds addresses and not copies, so the table does not depend on the order in which the commands'
// constants are initialised.
const Command* const kCommands[] = {&courtkit::cli::kState, &courtkit::cli::kTable,
                                    &courtkit::cli::kDecode, &courtkit::cli::kLayout};

constexpr const char* kUsage =
    "usage: courtkit <command> [options]\n"
    "\n"
    "commands:\n"
    "  state sc|cs [--stats] [--indent N]\n"
    "                            a fresh state tree as JSON, or what one build makes\n"
    "  table MODULE [options]    a design table module's root as JSON, or one row\n"
    "  decode FILE|- [options]   decode a server byte stream, one JSON line per frame\n"
    "  layout MODULE [--indent N]\n"
    "                            a built layout as JSON: its tree, result names and timelines\n"
    "\n"
    "`courtkit <command> --help` tells a command's options. Exit status: 0 done, 1 a fault of\n"
    "the data or of the output, 2 a usage error.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc < 2 ? "" : argv[1];
  if (cmd == "--help" || cmd == "-h") {
    std::fputs(kUsage, stdout);
    // Flushed by hand because a write error found only at exit could no longer change the status.
    if (std::fflush(stdout) != 0) {
      std::perror("courtkit: cannot write the output");
      return 1;
    }
    return 0;
  }
  // With nothing after the command, argv + 2 equals argv + argc and Args is empty.
  for (const Command* c : kCommands)
    if (c->name == cmd) return courtkit::cli::run(*c, courtkit::cli::Args(argv + 2, argv + argc));
  const std::string message = (cmd.empty() ? "courtkit: which command?"
                                           : "courtkit: unknown command " + courtkit::quote(cmd)) +
                              "\n\n" + kUsage;
  std::fwrite(message.data(), 1, message.size(), stderr);
  return 2;
}
