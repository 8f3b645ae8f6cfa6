#include <cstdio>

#include "commands.h"

namespace courtkit::cli {

int cmd_layout(const Args&) {
  std::fputs("courtkit layout: not available in this build\n", stderr);
  return 2;
}

}  // namespace courtkit::cli
