#pragma once
// The body of the decoder's fuzz target, shared by the libFuzzer entry point and the replay
// test of the seed corpus.
//
// Input: one byte choosing how the stream is cut (chunks of (n + offset) % 17 + 1 bytes, the
// chunk size changing as the stream goes on), then the stream itself. The stream is decoded
// twice, whole and cut: both runs must announce the same frames and tell the same faults.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "courtkit/gen.h"
#include "courtkit/json.h"

namespace courtkit::fuzz {

// What a run announces and tells, one line each, and the bytes held at its end.
inline std::string gen_transcript(std::span<const std::uint8_t> stream, int mode) {
  struct Sink : gen::ActionCallBack {
    std::string out;
    void EventCallBack(std::int32_t mod, std::int32_t act, const quil::RecordRef& r) override {
      out += std::to_string(mod) + "." + std::to_string(act) + " ";
      json::write(out, quil::Value(r));
      out += '\n';
    }
  };
  constexpr std::size_t kBound = 1 << 16;
  gen::GameAction::reset_buffer();
  gen::UserData store;
  Sink sink;
  gen::GameAction action(store, sink);
  action.set_max_frame(kBound);
  action.set_max_build(1 << 18);
  action.set_error_hook([&](const gen::Fault& f) {
    if (f.message.empty()) std::abort();
    sink.out += "! " + f.message + "\n";
  });
  std::size_t at = 0;
  while (at < stream.size()) {
    std::size_t n = mode < 0 ? stream.size() : (static_cast<std::size_t>(mode) + at) % 17 + 1;
    n = std::min(n, stream.size() - at);
    action.parsePackets(stream.subspan(at, n));
    if (gen::GameAction::held_bytes() >= kBound) std::abort();
    at += n;
  }
  sink.out += "held " + std::to_string(gen::GameAction::held_bytes()) + "\n";
  gen::GameAction::reset_buffer();
  return std::move(sink.out);
}

inline void run_gen_decoder(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  static const bool quiet = (gen::set_log_sink(nullptr), true);
  (void)quiet;
  const std::span<const std::uint8_t> stream(data + 1, size - 1);
  if (gen_transcript(stream, -1) != gen_transcript(stream, data[0])) std::abort();
}

}  // namespace courtkit::fuzz
