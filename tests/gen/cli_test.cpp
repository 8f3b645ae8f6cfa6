// courtkit decode on a captured stream, on a file and through a pipe.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../tool.h"
#include "stream.h"

namespace gentest {
namespace {

using Result = tooltest::Split;

// Temporary files of this process (tests of other builds may run beside it).
std::string own(const std::string& tag) { return tag + "_" + std::to_string(::getpid()); }

Result run_cli(const std::string& args, const std::string& name) {
  return tooltest::run_split("decode " + args, "decode_" + name);
}

std::string write_stream(const Bytes& b, const std::string& tag) {
  const auto p = std::filesystem::temp_directory_path() / ("courtkit_stream_" + own(tag) + ".bin");
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return p.string();
}

std::string time_line(std::int32_t t) {
  return "{\"mod\":0,\"act\":10,\"record\":{\"timestamp\":" + std::to_string(t) + "}}\n";
}

// The tool reading standard input from a pipe that the test writes, its output read back
// through another pipe as it comes.
class Piped {
 public:
  Piped() {
    ::signal(SIGPIPE, SIG_IGN);  // a write after the tool quit fails instead
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      for (int fd : {in[0], in[1], out[0], out[1], null}) ::close(fd);
      ::execl(COURTKIT_CLI, COURTKIT_CLI, "decode", "-", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Piped() {
    close_input();
    ::close(from_);
    if (pid_ > 0) wait();
  }

  // Writes all of `b`; false if the tool stopped reading.
  bool write(const Bytes& b) {
    for (std::size_t at = 0; at < b.size();) {
      const ssize_t n = ::write(to_, b.data() + at, b.size() - at);
      if (n <= 0) return false;
      at += static_cast<std::size_t>(n);
    }
    return true;
  }
  void close_input() {
    if (to_ >= 0) ::close(to_);
    to_ = -1;
  }
  // What the tool prints within `ms` milliseconds, up to the first `want` bytes.
  std::string read(std::size_t want, int ms) {
    std::string got;
    pollfd p{from_, POLLIN, 0};
    while (got.size() < want && ::poll(&p, 1, ms) == 1) {
      char buf[4096];
      const ssize_t n = ::read(from_, buf, std::min(sizeof buf, want - got.size()));
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  int wait() {
    int st = 0;
    ::waitpid(pid_, &st, 0);
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
};

TEST(DecodeCommand, PrintsOneLinePerFrameInEveryChunking) {
  const Bytes stream =
      cat({frame(0, 10, Body().i(5)), frame(16, 2), frame(10, 3, Body().s("gm").s("\xE5\xAE\x98")),
           frame(0, 2, Body().n(1).i(1).l(-9000000000))});
  const std::string file = write_stream(stream, "ok");
  const std::string expected =
      "{\"mod\":0,\"act\":10,\"record\":{\"timestamp\":5}}\n"
      "{\"mod\":16,\"act\":2,\"record\":{}}\n"
      "{\"mod\":10,\"act\":3,\"record\":{\"nickname\":\"gm\",\"msg\":\"\xE5\xAE\x98\"}}\n"
      "{\"mod\":0,\"act\":2,\"record\":{\"user_data\":[{\"data_type\":1,\"data_value\":-9000000000}"
      "]}}\n";
  for (const std::string opt : {"", " --chunk 1", " --chunk 5"}) {
    SCOPED_TRACE(opt);
    const Result r = run_cli(file + opt, "ok");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
  }
  const Result piped = run_cli("- --chunk 2 <" + file, "pipe");
  EXPECT_EQ(piped.out, expected);
  std::filesystem::remove(file);
}

TEST(DecodeCommand, FaultsGoToStandardErrorWithAFailingStatus) {
  const std::string file =
      write_stream(cat({frame(0, 10, Body().h(1)), frame(0, 10, Body().i(6))}), "bad");
  const Result r = run_cli(file, "bad");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "{\"mod\":0,\"act\":10,\"record\":{}}\n"
            "{\"mod\":0,\"act\":10,\"record\":{\"timestamp\":6}}\n");
  EXPECT_EQ(r.err.rfind("courtkit decode: " + file +
                            ": frame 0.10 (player.get_server_time), byte "
                            "12, field `timestamp`",
                        0),
            0u)
      << r.err;

  const Result bound = run_cli(file + " --max-frame 12", "bound");
  EXPECT_EQ(bound.status, 1);
  EXPECT_EQ(bound.out, "");
  EXPECT_NE(bound.err.find("above the bound of 12 bytes"), std::string::npos) << bound.err;
  std::filesystem::remove(file);

  // A frame that would build more than --max-build is skipped; the next one is decoded.
  const std::string lists =
      write_stream(cat({frame(0, 2, Body().n(1).i(1).l(7)), frame(0, 10, Body().i(5))}), "budget");
  const Result budget = run_cli(lists + " --max-build 100", "budget");
  EXPECT_EQ(budget.status, 1);
  EXPECT_EQ(budget.out,
            "{\"mod\":0,\"act\":2,\"record\":{}}\n"
            "{\"mod\":0,\"act\":10,\"record\":{\"timestamp\":5}}\n");
  EXPECT_NE(budget.err.find("field `user_data`: list of 1 elements takes "), std::string::npos)
      << budget.err;
  EXPECT_NE(budget.err.find("past the budget of 100 bytes"), std::string::npos) << budget.err;
  EXPECT_EQ(run_cli(lists, "budget").status, 0);
  std::filesystem::remove(lists);
}

// A bad length puts the stream out of frame: decoding stops there, however the bytes arrive.
// A stream that ends inside a frame has lost it: that is a fault too.
TEST(DecodeCommand, TheOutputDoesNotDependOnTheChunking) {
  struct Case {
    const char* name;
    Bytes stream;
    std::string out;
    std::string err;  // a part of the message
  };
  const Case cases[] = {
      {"a bad length stops the decoding",
       cat({time_frame(1), time_frame(2), raw_frame(3, 0, 10), time_frame(3), time_frame(4)}),
       time_line(1) + time_line(2), "frame length 3 at byte 32 of the stream is below 8"},
      {"the stream ends inside a frame", cat({time_frame(1), time_frame(2), {0, 0, 0, 12, 0, 0}}),
       time_line(1) + time_line(2),
       "the stream ends inside a frame: its 6 bytes that arrived are lost"},
      {"a corrupted length swallows the rest",
       cat({time_frame(1), raw_frame(1000, 0, 10, Body().i(2)), time_frame(3)}), time_line(1),
       "the stream ends inside a frame: its 32 bytes that arrived are lost"},
  };
  for (const Case& c : cases) {
    const std::string file = write_stream(c.stream, "chunking");
    const Result whole = run_cli(file, "chunking");
    EXPECT_EQ(whole.status, 1);
    EXPECT_EQ(whole.out, c.out);
    EXPECT_EQ(whole.err.rfind("courtkit decode: " + file + ": " + c.err, 0), 0u) << whole.err;
    EXPECT_EQ(whole.err.find('\n'), whole.err.size() - 1) << "one message: " << whole.err;
    for (const std::string opt : {" --chunk 12", " --chunk 1", " --chunk 7"}) {
      SCOPED_TRACE(std::string(c.name) + opt);
      const Result r = run_cli(file + opt, "chunking");
      EXPECT_EQ(r.status, whole.status);
      EXPECT_EQ(r.out, whole.out);
      EXPECT_EQ(r.err, whole.err);
    }
    std::filesystem::remove(file);
  }
}

// Each frame is printed when it is whole, while the input goes on.
TEST(DecodeCommand, PrintsEachFrameAsItArrives) {
  Piped tool;
  ASSERT_TRUE(tool.write(time_frame(1)));
  EXPECT_EQ(tool.read(time_line(1).size(), 20000), time_line(1));
  const Bytes two = time_frame(2);
  ASSERT_TRUE(tool.write(Bytes(two.begin(), two.begin() + 5)));
  ASSERT_TRUE(tool.write(Bytes(two.begin() + 5, two.end())));
  EXPECT_EQ(tool.read(time_line(2).size(), 20000), time_line(2));
  tool.close_input();
  EXPECT_EQ(tool.read(1, 20000), "");
  EXPECT_EQ(tool.wait(), 0);
}

// An endless input that is out of frame from its first byte: the tool reports it and quits, and
// does not read on.
TEST(DecodeCommand, StopsAtTheFirstFatalFault) {
  Piped tool;
  const Bytes zeros(1 << 20, 0);
  std::size_t written = 0;
  while (written < (std::size_t{256} << 20) && tool.write(zeros)) written += zeros.size();
  EXPECT_LT(written, std::size_t{256} << 20) << "the tool read on after the fault";
  tool.close_input();
  EXPECT_EQ(tool.wait(), 1);
}

// The tool's peak resident memory in MiB (from wait4), decoding `file` with `options`, its
// output thrown away; -1 if it did not exit with 0. The address sanitizer, where the tests run
// under it, is told to give freed memory back at once rather than hold it in quarantine.
double peak_mib(const std::string& file, const std::vector<std::string>& options) {
  std::vector<std::string> args = {COURTKIT_CLI, "decode", file};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_options =
      (asan && *asan ? std::string(asan) + ":" : std::string()) + "quarantine_size_mb=0";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::close(null);
    ::setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
    ::execv(COURTKIT_CLI, argv.data());
    ::_exit(127);
  }
  int st = 0;
  rusage ru{};
  if (pid < 0 || ::wait4(pid, &st, 0, &ru) != pid) return -1;
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) return -1;
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

// The tool needs nothing of a frame once it is printed, and writes a long line out as it goes:
// whatever the replies, its memory stays within the frame bound (the bytes held of a frame),
// the build budget (the records of the frame printed) and its blocks.
TEST(DecodeCommand, MemoryStaysWithinOneFrame) {
  constexpr std::size_t MiB = 1u << 20;
  struct Case {
    const char* name;
    std::string file;
    std::size_t max_frame, max_build;
  };
  // The streams are written out first and let go: a forked child starts with this process's
  // memory, which must be the same in every run measured.
  std::vector<Case> cases;
  {
    // The replies whose body is one list of scalars, each frame building about 3 MiB of
    // records within a budget of 4: kept in the store, together they would take far more.
    Bytes lists;
    std::size_t actions = 0;
    const std::vector<gen::Op>& ops = gen::Catalogue::builtin().ops();
    for (const gen::Reply& r : gen::Catalogue::builtin().replies()) {
      const gen::Op& list = ops[r.first];
      if (r.last - r.first != 1 || list.code != gen::Code::list) continue;
      std::size_t width = 0;  // of an element of scalars (b, h, i, l: 1, 2, 4, 8 bytes)
      for (std::uint32_t k = list.first; k < list.last && width != SIZE_MAX; ++k)
        width =
            ops[k].code <= gen::Code::l ? width + (1u << static_cast<int>(ops[k].code)) : SIZE_MAX;
      if (width == SIZE_MAX) continue;
      const std::size_t count = 3 * MiB / (16 + quil::Record::bytes(list.last - list.first));
      Body b;
      b.n(static_cast<std::int32_t>(count));
      b.bytes.resize(b.bytes.size() + count * width, 0);
      const Bytes f = frame(r.mod, r.act, b);
      lists.insert(lists.end(), f.begin(), f.end());
      ++actions;
    }
    ASSERT_GE(actions, 20u);
    cases.push_back({"replies of many actions, each near the build budget",
                     write_stream(lists, "lists"), 1 * MiB, 4 * MiB});
  }
  cases.push_back({"one text whose line is six times its size",
                   write_stream(frame(3, 0, Body().s(std::string(8 * MiB, '\x01'))), "text"),
                   9 * MiB, 9 * MiB});
  cases.push_back(
      {"a list and a text, together near the build budget",
       write_stream(frame(37, 0, enemy_info(50000, std::string(4 * MiB - 50100, '\x01'))),
                    "list_text"),
       4 * MiB, 8 * MiB});
  const std::string small = write_stream(time_frame(1), "small");
  const double base = peak_mib(small, {});
  std::filesystem::remove(small);
  ASSERT_GT(base, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double peak = peak_mib(c.file, {"--max-frame", std::to_string(c.max_frame), "--max-build",
                                          std::to_string(c.max_build)});
    std::filesystem::remove(c.file);
    ASSERT_GT(peak, 0) << "the tool failed";
    EXPECT_LT(peak, base + static_cast<double>(c.max_frame + c.max_build) / MiB + 6)
        << "the tool alone takes " << base << " MiB";
  }
}

// Lines longer than the tool's buffer, of many members and of long texts, come out whole.
TEST(DecodeCommand, LongLinesAreTheLibrarysLines) {
  // Plain words, bytes that are escaped, and characters of two and three bytes.
  const auto text = [](std::size_t size) {
    std::string t;
    for (int k = 0; t.size() < size; ++k)
      t += k % 3 == 0 ? "plain words " : k % 3 == 1 ? "\"\\\n\x01\x1f" : "\xE5\xAE\x98\xC3\xA9";
    return t;
  };
  const Bytes stream = cat({frame(37, 0, enemy_info(100000)), frame(3, 0, Body().s(text(3u << 19))),
                            frame(3, 0, Body().s(text(70000))), time_frame(2)});
  std::string expected;
  for (const std::string& l : feed(stream, 0).lines) expected += l + "\n";
  const std::string file = write_stream(stream, "long");
  const Result r = run_cli(file, "long");
  std::filesystem::remove(file);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out == expected) << "the output differs from the library's lines";
}

TEST(DecodeCommand, UsageAndBadArguments) {
  const Result help = run_cli("--help", "help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--max-frame"), std::string::npos);
  EXPECT_NE(help.out.find("--max-build"), std::string::npos);
  EXPECT_EQ(run_cli("", "none").status, 2);
  EXPECT_EQ(run_cli("x --bogus", "bogus").status, 2);
  const Result chunk = run_cli("x --chunk 0", "chunk");
  EXPECT_EQ(chunk.status, 2);
  EXPECT_EQ(chunk.err.rfind("courtkit decode: --chunk takes a whole number from 1 to ", 0), 0u)
      << chunk.err;
  EXPECT_NE(chunk.err.find("\nusage: courtkit decode FILE|-"), std::string::npos) << chunk.err;
  const Result missing = run_cli("/nonexistent/stream.bin", "missing");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "courtkit decode: cannot open '/nonexistent/stream.bin': No such file or directory\n");
  const Result folder = run_cli("/", "folder");
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "courtkit decode: cannot read '/': Is a directory\n");
}

}  // namespace
}  // namespace gentest
