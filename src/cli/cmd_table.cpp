#include <cstdio>

#include "commands.h"

namespace courtkit::cli {

int cmd_table(const Args&) {
  std::fputs("courtkit table: not available in this build\n", stderr);
  return 2;
}

}  // namespace courtkit::cli
