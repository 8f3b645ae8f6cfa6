#include <cstdio>

#include "commands.h"

namespace courtkit::cli {

int cmd_decode(const Args&) {
  std::fputs("courtkit decode: not available in this build\n", stderr);
  return 2;
}

}  // namespace courtkit::cli
