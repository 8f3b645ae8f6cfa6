// Every seed of the decoder's fuzz corpus runs through the fuzz target's body: decoded whole and
// cut into chunks, it gives the same transcript.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../fuzz/gen_fuzz.h"
#include "stream.h"

namespace gentest {
namespace {

TEST(FuzzCorpus, EverySeedRunsCleanly) {
  const std::filesystem::path dir = std::filesystem::path(COURTKIT_SOURCE_DIR) / "fuzz/corpus/gen";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty()) continue;
    gen::set_log_sink(nullptr);
    const std::span<const std::uint8_t> stream = std::span(bytes).subspan(1);
    EXPECT_EQ(courtkit::fuzz::gen_transcript(stream, bytes[0]),
              courtkit::fuzz::gen_transcript(stream, -1));
    ++seeds;
  }
  EXPECT_GT(seeds, 0);
  EXPECT_EQ(gen::GameAction::held_bytes(), 0u);
}

}  // namespace
}  // namespace gentest
