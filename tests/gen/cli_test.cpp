// courtkit decode on a captured stream.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "stream.h"

namespace gentest {
namespace {

struct Result {
  int status;
  std::string out, err;
};

Result run_cli(const std::string& args, const std::string& tag) {
  const auto dir = std::filesystem::temp_directory_path();
  const auto out = dir / ("courtkit_decode_" + tag + ".out");
  const auto err = dir / ("courtkit_decode_" + tag + ".err");
  const std::string cmd =
      std::string(COURTKIT_CLI) + " decode " + args + " >" + out.string() + " 2>" + err.string();
  const int rc = std::system(cmd.c_str());
  auto slurp = [](const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  Result r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(out), slurp(err)};
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

std::string write_stream(const Bytes& b, const std::string& tag) {
  const auto p = std::filesystem::temp_directory_path() / ("courtkit_stream_" + tag + ".bin");
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return p.string();
}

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
  EXPECT_NE(r.err.find("frame 0.10 (player.get_server_time), byte 12, field `timestamp`"),
            std::string::npos)
      << r.err;

  const Result bound = run_cli(file + " --max-frame 12", "bound");
  EXPECT_EQ(bound.status, 1);
  EXPECT_EQ(bound.out, "");
  EXPECT_NE(bound.err.find("above the bound of 12 bytes"), std::string::npos) << bound.err;
  std::filesystem::remove(file);
}

TEST(DecodeCommand, UsageAndBadArguments) {
  const Result help = run_cli("--help", "help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--max-frame"), std::string::npos);
  EXPECT_EQ(run_cli("", "none").status, 2);
  EXPECT_EQ(run_cli("x --bogus", "bogus").status, 2);
  const Result chunk = run_cli("x --chunk 0", "chunk");
  EXPECT_EQ(chunk.status, 1);
  EXPECT_NE(chunk.err.find("--chunk needs a positive whole number"), std::string::npos);
  const Result missing = run_cli("/nonexistent/stream.bin", "missing");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot open '/nonexistent/stream.bin'"), std::string::npos);
}

}  // namespace
}  // namespace gentest
