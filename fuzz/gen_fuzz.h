#pragma once
// The body of the decoder's fuzz target, shared by the libFuzzer entry point and the replay
// test of the seed corpus.
//
// Input: one byte choosing how the stream is cut (0: whole, n: chunks of n % 17 + 1 bytes, the
// chunk size changing as the input's bytes say), then the stream itself.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "courtkit/gen.h"
#include "courtkit/json.h"

namespace courtkit::fuzz {

inline void run_gen_decoder(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  struct Sink : gen::ActionCallBack {
    std::string out;
    void EventCallBack(std::int32_t, std::int32_t, const quil::RecordRef& r) override {
      out.clear();
      json::write(out, quil::Value(r));
    }
  };
  static const bool quiet = (gen::set_log_sink(nullptr), true);
  (void)quiet;
  constexpr std::size_t kBound = 1 << 16;
  gen::GameAction::reset_buffer();
  gen::UserData store;
  Sink sink;
  gen::GameAction action(store, sink);
  action.set_max_frame(kBound);
  action.set_error_hook([](const gen::Fault& f) {
    if (f.message.empty()) std::abort();
  });
  const std::uint8_t mode = data[0];
  const std::span<const std::uint8_t> stream(data + 1, size - 1);
  std::size_t at = 0;
  while (at < stream.size()) {
    std::size_t n = mode == 0 ? stream.size() : (mode + at) % 17 + 1;
    n = std::min(n, stream.size() - at);
    action.parsePackets(stream.subspan(at, n));
    if (gen::GameAction::held_bytes() >= kBound) std::abort();
    at += n;
  }
  gen::GameAction::reset_buffer();
}

}  // namespace courtkit::fuzz
