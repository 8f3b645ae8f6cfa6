// Every seed of the decoder's fuzz corpus runs through the fuzz target's body.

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
    courtkit::fuzz::run_gen_decoder(bytes.data(), bytes.size());
    ++seeds;
  }
  EXPECT_GT(seeds, 0);
  EXPECT_EQ(gen::GameAction::held_bytes(), 0u);
}

}  // namespace
}  // namespace gentest
