// Decoding throughput of the message decoder.
//
// DecodeMixed: a long stream of every reply of the catalogue, fed whole and in small chunks.
// DecodeHeavy vs HandWrittenHeavy: a stream of three of the heaviest replies (role.role_list,
// pk.war_start, equip.backpack), decoded by the generic plan walker into quil records and, as the
// baseline in the same run, by a hand-written decoder into plain C++ structs. Compare the
// bytes_per_second of the pair: the ratio is how near the dynamic record model comes to the
// floor.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "courtkit/gen.h"

namespace {

using namespace courtkit;
using Bytes = std::vector<std::uint8_t>;

// ---- A stream synthesised from the compiled plans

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

Stream make_stream(const std::vector<std::pair<int, int>>& pairs, std::size_t min_bytes) {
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

const Stream& mixed() {
  static const Stream s = make_stream({}, 4u << 20);
  return s;
}
const Stream& heavy() {
  static const Stream s = make_stream({{4, 0}, {12, 0}, {5, 0}}, 4u << 20);
  return s;
}

struct NullListener : gen::ActionCallBack {
  std::size_t frames = 0;
  void EventCallBack(std::int32_t, std::int32_t, const quil::RecordRef&) override { ++frames; }
};

void report(benchmark::State& state, const Stream& s) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes.size()));
  state.counters["frames/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * s.frames), benchmark::Counter::kIsRate);
}

void run_generic(benchmark::State& state, const Stream& s) {
  gen::set_log_sink(nullptr);
  gen::UserData store;
  NullListener listener;
  gen::GameAction action(store, listener);
  const std::size_t chunk =
      state.range(0) ? static_cast<std::size_t>(state.range(0)) : s.bytes.size();
  const std::span<const std::uint8_t> all(s.bytes);
  for (auto _ : state) {
    for (std::size_t at = 0; at < all.size(); at += chunk)
      action.parsePackets(all.subspan(at, std::min(chunk, all.size() - at)));
  }
  if (listener.frames != state.iterations() * s.frames) state.SkipWithError("frames lost");
  gen::GameAction::reset_buffer();
  report(state, s);
}

void DecodeMixed(benchmark::State& state) { run_generic(state, mixed()); }
BENCHMARK(DecodeMixed)->Arg(0)->Arg(64)->Arg(7)->Unit(benchmark::kMillisecond);

void DecodeHeavy(benchmark::State& state) { run_generic(state, heavy()); }
BENCHMARK(DecodeHeavy)->Arg(0)->Unit(benchmark::kMillisecond);

// ---- The baseline: the same heavy frames into plain structs, by hand

class Cursor {
 public:
  Cursor(const std::uint8_t* p, std::size_t n) : p_(p), end_(p + n) {}
  bool ok() const { return ok_; }
  std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }
  std::uint64_t be(int width) {
    if (left() < static_cast<std::size_t>(width)) {
      ok_ = false;
      p_ = end_;
      return 0;
    }
    std::uint64_t v = 0;
    for (int k = 0; k < width; ++k) v = (v << 8) | *p_++;
    return v;
  }
  std::uint8_t b() { return static_cast<std::uint8_t>(be(1)); }
  std::uint16_t h() { return static_cast<std::uint16_t>(be(2)); }
  std::int32_t i() { return static_cast<std::int32_t>(be(4)); }
  std::int64_t l() { return static_cast<std::int64_t>(be(8)); }
  // A list count, checked against the bytes left for elements of at least `min` bytes.
  std::size_t count(std::size_t min) {
    const std::int32_t n = i();
    if (n <= 0) return 0;
    if (static_cast<std::uint64_t>(n) * min > left()) {
      ok_ = false;
      return 0;
    }
    return static_cast<std::size_t>(n);
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  bool ok_ = true;
};

struct PlayerItem {
  std::int32_t id, player_role_id;
  std::int64_t player_id;
  std::uint16_t backpack_type_id, hero_id, bind_hero_id, item_id;
  std::uint8_t color, is_new, strengthen_times;
  std::uint16_t attr_id[5];
  std::int32_t attr_base[5], attr_stre[5];
  std::uint8_t reset_position1, reset_position2, no_save_position;
};
struct DeployInfo {
  std::uint8_t deploy_type, deploy_id, position;
};
struct RoleInfo {
  std::int64_t player_id;
  std::uint8_t vip_lv;
  std::uint16_t using_title_id;
  std::int32_t player_role_id;
  std::uint16_t hero_id, level;
  std::int32_t exp;
  std::uint8_t color, star, up_times, first_lv, second_lv, third_lv;
  std::uint8_t war_attr_id[6];
  std::int32_t war_attr_val[6];
  std::uint8_t is_new, is_init, is_training;
  std::vector<DeployInfo> deploy_info;
  std::vector<PlayerItem> equip_list;
};
struct Buff {
  std::int32_t v[6];
};
struct RoleWarArg {
  std::int32_t v[26];
  std::vector<Buff> buff_list;
};
struct WarArg {
  std::int32_t head[6];
  std::vector<RoleWarArg> lists[6];
};

void read(Cursor& c, PlayerItem& p) {
  p.id = c.i(), p.player_id = c.l(), p.backpack_type_id = c.h(), p.player_role_id = c.i();
  p.hero_id = c.h(), p.bind_hero_id = c.h(), p.item_id = c.h();
  p.color = c.b(), p.is_new = c.b(), p.strengthen_times = c.b();
  for (int k = 0; k < 5; ++k) p.attr_id[k] = c.h(), p.attr_base[k] = c.i(), p.attr_stre[k] = c.i();
  p.reset_position1 = c.b(), p.reset_position2 = c.b(), p.no_save_position = c.b();
}
void read(Cursor& c, RoleInfo& r) {
  r.player_id = c.l(), r.vip_lv = c.b(), r.using_title_id = c.h(), r.player_role_id = c.i();
  r.hero_id = c.h(), r.level = c.h(), r.exp = c.i();
  r.color = c.b(), r.star = c.b(), r.up_times = c.b();
  r.first_lv = c.b(), r.second_lv = c.b(), r.third_lv = c.b();
  for (int k = 0; k < 6; ++k) r.war_attr_id[k] = c.b(), r.war_attr_val[k] = c.i();
  r.is_new = c.b();
  r.deploy_info.resize(c.count(3));
  for (DeployInfo& d : r.deploy_info)
    d.deploy_type = c.b(), d.deploy_id = c.b(), d.position = c.b();
  r.is_init = c.b(), r.is_training = c.b();
  r.equip_list.resize(c.count(80));
  for (PlayerItem& p : r.equip_list) read(c, p);
}
void read(Cursor& c, RoleWarArg& f) {
  for (std::int32_t& v : f.v) v = c.i();
  f.buff_list.resize(c.count(24));
  for (Buff& b : f.buff_list)
    for (std::int32_t& v : b.v) v = c.i();
}
void read(Cursor& c, WarArg& w) {
  for (std::int32_t& v : w.head) v = c.i();
  for (auto& list : w.lists) {
    list.resize(c.count(108));
    for (RoleWarArg& f : list) read(c, f);
  }
}

struct HandStore {
  std::vector<RoleInfo> role_list;
  std::int32_t war_start_result = 0;
  std::vector<WarArg> war_start;
  std::vector<PlayerItem> backpack;
};

std::size_t hand_decode(const Bytes& s, HandStore& store) {
  std::size_t pos = 0, frames = 0;
  while (s.size() - pos >= 4) {
    Cursor head(s.data() + pos, s.size() - pos);
    const std::int32_t len = head.i();
    if (len < 8 || s.size() - pos < static_cast<std::size_t>(len) + 4) break;
    const std::int32_t mod = head.i(), act = head.i();
    Cursor c(s.data() + pos + 12, static_cast<std::size_t>(len) - 8);
    if (mod == 4 && act == 0) {
      std::vector<RoleInfo> roles(c.count(70));
      for (RoleInfo& r : roles) read(c, r);
      if (c.ok()) store.role_list = std::move(roles);
    } else if (mod == 12 && act == 0) {
      const std::int32_t result = c.i();
      std::vector<WarArg> args(c.count(48));
      for (WarArg& w : args) read(c, w);
      if (c.ok()) store.war_start_result = result, store.war_start = std::move(args);
    } else if (mod == 5 && act == 0) {
      std::vector<PlayerItem> items(c.count(80));
      for (PlayerItem& p : items) read(c, p);
      if (c.ok()) store.backpack = std::move(items);
    }
    ++frames;
    pos += static_cast<std::size_t>(len) + 4;
  }
  return frames;
}

void HandWrittenHeavy(benchmark::State& state) {
  const Stream& s = heavy();
  HandStore store;
  for (auto _ : state) {
    if (hand_decode(s.bytes, store) != s.frames) state.SkipWithError("frames lost");
    benchmark::DoNotOptimize(store);
  }
  report(state, s);
}
BENCHMARK(HandWrittenHeavy)->Unit(benchmark::kMillisecond);

}  // namespace
