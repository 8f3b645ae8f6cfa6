#include <cstdio>

#include "commands.h"

namespace courtkit::cli {

int cmd_state(const Args&) {
  std::fputs("courtkit state: not available in this build\n", stderr);
  return 2;
}

}  // namespace courtkit::cli
