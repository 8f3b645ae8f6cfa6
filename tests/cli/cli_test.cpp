// The command-line layer that every command shares: help, usage errors, failed writes, messages.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../tool.h"

namespace {

using Result = tooltest::Split;

// Runs `courtkit <args>` with standard output sent to `out` ("" for a file of its own).
Result run(const std::string& args, const std::string& out = "") {
  return tooltest::run_split(args, "cli_test", out);
}

// Arguments that are a usage error, and the message they give (where it is checked).
struct Bad {
  std::string args;
  std::string message;
};

struct Command {
  std::string name;
  std::string args;          // a run that prints something
  std::vector<Bad> empties;  // an empty argument after `args`
};

std::vector<Command> commands() {
  const auto stream = std::filesystem::temp_directory_path() /
                      ("courtkit_cli_test_" + std::to_string(::getpid()) + ".bin");
  // player.get_server_time, timestamp 5
  std::ofstream(stream, std::ios::binary).write("\0\0\0\x0c\0\0\0\0\0\0\0\x0a\0\0\0\x05", 16);
  return {{"state",
           "cs",
           {{"--indent ''", "--indent has an empty value"},
            {"--stats ''", "--stats takes no value, and '' is an extra, empty argument"}}},
          {"table",
           "skin/auto/mainTask --content " COURTKIT_SOURCE_DIR "/content",
           {{"--id '' 1", "--id has an empty value"}}},
          {"decode", stream.string(), {{"--max-frame ''", "--max-frame has an empty value"}}},
          {"layout", "stu/chat/library", {{"--indent ''", "--indent has an empty value"}}}};
}

// Help texts are filled to one width.
void expect_fits(const std::string& help) {
  std::istringstream lines(help);
  for (std::string l; std::getline(lines, l);) EXPECT_LE(l.size(), 88u) << l;
}

TEST(Tool, EveryCommandHasHelpAndUsageErrors) {
  for (const Command& c : commands()) {
    SCOPED_TRACE(c.name);
    const std::string usage = "usage: courtkit " + c.name + " ";
    const Result help = run(c.name + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(run(c.name + " " + c.args + " -h").out, help.out);
    EXPECT_EQ(run(c.name + " --bogus extra --help").out, help.out);
    expect_fits(help.out);

    std::vector<Bad> bad = {{c.args + " --bogus", ""}, {c.args + " extra", ""}, {"''", ""}};
    for (const Bad& e : c.empties) bad.push_back({c.args + " " + e.args, e.message});
    for (const Bad& b : bad) {
      SCOPED_TRACE(b.args);
      const Result r = run(c.name + " " + b.args);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      const std::string prefix = "courtkit " + c.name + ": ";
      EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
      EXPECT_EQ(r.err.find(prefix, 1), std::string::npos) << "one prefix: " << r.err;
      EXPECT_NE(r.err.find("\n\n" + usage), std::string::npos) << r.err;
      if (!b.message.empty()) {
        EXPECT_EQ(r.err.rfind(prefix + b.message + "\n", 0), 0u) << r.err;
      }
    }
    const Result none = run(c.name);
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("missing"), std::string::npos) << none.err;
  }
}

// A write that fails is a fault: exit status 1 and a message, on a full device and on a closed
// standard output alike.
TEST(Tool, AFailedWriteIsAFault) {
  for (const Command& c : commands()) {
    for (const auto& [out, reason] : {std::pair{">/dev/full", "No space left on device"},
                                      std::pair{">&-", "Bad file descriptor"}}) {
      SCOPED_TRACE(c.name + " " + out);
      const Result ok = run(c.name + " " + c.args);
      ASSERT_EQ(ok.status, 0) << ok.err;
      const Result r = run(c.name + " " + c.args, out);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "courtkit " + c.name + ": cannot write the output: " + reason + "\n");
    }
    const Result help = run(c.name + " --help", ">/dev/full");
    EXPECT_EQ(help.status, 1);
    EXPECT_EQ(help.err,
              "courtkit " + c.name + ": cannot write the output: No space left on device\n");
  }
  const Result top = run("--help", ">/dev/full");
  EXPECT_EQ(top.status, 1);
  EXPECT_EQ(top.err, "courtkit: cannot write the output: No space left on device\n");
}

// Runs `courtkit <args>` with standard output on a pipe whose reader has gone, SIGPIPE at
// `disposition`; gives the wait status and what went to standard error.
std::pair<int, std::string> run_on_closed_pipe(const std::string& args, sighandler_t disposition) {
  const auto err = std::filesystem::temp_directory_path() /
                   ("courtkit_cli_test_pipe_" + std::to_string(::getpid()) + ".err");
  int p[2];
  if (::pipe(p) != 0) return {-1, ""};
  ::close(p[0]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(p[1], 1);
    ::signal(SIGPIPE, disposition);
    const std::string cmd = "exec " + std::string(COURTKIT_CLI) + " " + args + " 2>" + err.string();
    ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(p[1]);
  int st = -1;
  ::waitpid(pid, &st, 0);
  std::string text = tooltest::slurp(err);
  std::filesystem::remove(err);
  return {st, text};
}

// A reader that closes the pipe early ends the tool by SIGPIPE, as it ends other tools; where
// SIGPIPE is ignored, the write fails as any other does.
TEST(Tool, AClosedPipeEndsItBySigpipe) {
  for (const Command& c : commands()) {
    SCOPED_TRACE(c.name);
    const auto [st, err] = run_on_closed_pipe(c.name + " " + c.args, SIG_DFL);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGPIPE) << st;
    EXPECT_EQ(err, "");
    const auto [ignored, message] = run_on_closed_pipe(c.name + " " + c.args, SIG_IGN);
    EXPECT_TRUE(WIFEXITED(ignored) && WEXITSTATUS(ignored) == 1) << ignored;
    EXPECT_EQ(message, "courtkit " + c.name + ": cannot write the output: Broken pipe\n");
  }
}

TEST(Tool, CommandsAndTheirAbsence) {
  const Result help = run("--help");
  EXPECT_EQ(help.status, 0);
  expect_fits(help.out);
  for (const Command& c : commands())
    EXPECT_NE(help.out.find("\n  " + c.name + " "), std::string::npos) << c.name;
  const Result none = run("");
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err.rfind("courtkit: which command?\n\nusage: courtkit <command>", 0), 0u);
  const Result unknown = run("frobnicate");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err.rfind("courtkit: unknown command 'frobnicate'\n\nusage:", 0), 0u);
}

}  // namespace
