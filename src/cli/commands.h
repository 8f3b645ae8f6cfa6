#pragma once
// The subcommands of the courtkit tool. Each takes the words after its own name, writes its
// output to stdout and its errors to stderr, and returns the exit status.

#include <string>
#include <vector>

namespace courtkit::cli {

using Args = std::vector<std::string>;

int cmd_state(const Args& args);
int cmd_table(const Args& args);
int cmd_decode(const Args& args);
int cmd_layout(const Args& args);

}  // namespace courtkit::cli
