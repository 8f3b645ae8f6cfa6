#pragma once
// Streams for the decoding benchmarks, synthesised from the compiled reply plans: every scalar
// takes a running value, every text is "name<n>" (up to seven bytes), and lists hold four, three
// and then one element by depth.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "courtkit/gen.h"

namespace bench_synth {

using Bytes = std::vector<std::uint8_t>;
namespace gen = courtkit::gen;

class Synth {
 public:
  explicit Synth(const gen::Catalogue& c) : c_(c) {}

  void frame(const gen::Reply& r, Bytes& out) {
    body_.clear();
    level(r.first, r.last, 0);
    put(out, static_cast<std::uint32_t>(body_.size() + 8), 4);
    put(out, static_cast<std::uint32_t>(r.mod), 4);
    put(out, static_cast<std::uint32_t>(r.act), 4);
    out.insert(out.end(), body_.begin(), body_.end());
  }

 private:
  static void put(Bytes& b, std::uint64_t v, int width) {
    for (int k = width - 1; k >= 0; --k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  void level(std::uint32_t first, std::uint32_t last, int depth) {
    for (std::uint32_t k = first; k < last; ++k) {
      const gen::Op& op = c_.ops()[k];
      ++n_;
      switch (op.code) {
        case gen::Code::b:
          put(body_, n_ & 0xFF, 1);
          break;
        case gen::Code::h:
          put(body_, n_ & 0xFFFF, 2);
          break;
        case gen::Code::i:
          put(body_, n_ * 2654435761u, 4);
          break;
        case gen::Code::l:
          put(body_, n_ * 0x9E3779B97F4A7C15ull, 8);
          break;
        case gen::Code::s: {
          const std::string t = "name" + std::to_string(n_ % 1000);
          put(body_, t.size(), 4);
          body_.insert(body_.end(), t.begin(), t.end());
          break;
        }
        case gen::Code::list: {
          const int count = depth == 0 ? 4 : depth == 1 ? 3 : 1;
          put(body_, static_cast<std::uint32_t>(count), 4);
          for (int e = 0; e < count; ++e) level(op.first, op.last, depth + 1);
          break;
        }
        case gen::Code::record:
          level(op.first, op.last, depth + 1);
          break;
      }
    }
  }

  const gen::Catalogue& c_;
  Bytes body_;
  std::uint64_t n_ = 0;
};

struct Stream {
  Bytes bytes;
  std::size_t frames = 0;
};

// At least `min_bytes` of frames: every reply of the catalogue in turn if `pairs` is empty, else
// the replies of `pairs` in turn.
inline Stream make_stream(const std::vector<std::pair<int, int>>& pairs, std::size_t min_bytes) {
  const gen::Catalogue& c = gen::Catalogue::builtin();
  Synth synth(c);
  Stream s;
  while (s.bytes.size() < min_bytes) {
    if (pairs.empty()) {
      for (const gen::Reply& r : c.replies()) synth.frame(r, s.bytes), ++s.frames;
    } else {
      for (auto [mod, act] : pairs) synth.frame(*c.find(mod, act), s.bytes), ++s.frames;
    }
  }
  return s;
}

}  // namespace bench_synth
