#pragma once
// Runs the built courtkit tool from a test through the shell and gathers what it prints.

#include <sys/wait.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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

struct Split {
  int status = -1;
  std::string out, err;
};

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs `courtkit args` with standard output and standard error kept apart, each in a temporary
// file of this process named by `tag` (tests of other builds may run beside it). `out`, when
// given, is where standard output goes instead (a redirection such as ">/dev/full").
inline Split run_split(const std::string& args, const std::string& tag,
                       const std::string& out = "") {
  const auto dir = std::filesystem::temp_directory_path();
  const std::string stem = "courtkit_" + tag + "_" + std::to_string(::getpid());
  const auto out_file = dir / (stem + ".out");
  const auto err_file = dir / (stem + ".err");
  std::string cmd = std::string(COURTKIT_CLI) + " " + args + " ";
  if (out.empty())
    cmd.append(">").append(out_file.string());
  else
    cmd.append(out);
  cmd.append(" 2>").append(err_file.string());
  const int rc = std::system(cmd.c_str());
  Split r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(out_file), slurp(err_file)};
  std::filesystem::remove(out_file);
  std::filesystem::remove(err_file);
  return r;
}

}  // namespace tooltest
