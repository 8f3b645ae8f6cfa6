// libFuzzer target: GameAction::parsePackets over arbitrary streams cut into chunks.

#include "gen_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  courtkit::fuzz::run_gen_decoder(data, size);
  return 0;
}
