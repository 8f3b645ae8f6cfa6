#pragma once
// Runs the built courtkit tool from a test through the shell and gathers what it prints.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tooltest {

struct Run {
  int status = -1;  // the exit status; -1 when the tool could not run or was killed
  std::string out;
};

// Runs `prefix courtkit args` (prefix: environment settings, or "") and returns its exit status
// and what it wrote to standard output; `args` may end with redirections ("2>&1").
inline Run run(const std::string& args, const std::string& prefix = "") {
  Run r;
  const std::string cmd = prefix + "'" + COURTKIT_CLI + "' " + args;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace tooltest
