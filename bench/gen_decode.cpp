// Decoding throughput and memory of the message decoder.
//
// DecodeMixed vs StaticMixed: a long stream of every reply of the catalogue (texts, lists of four,
// three and one elements by depth), fed to the library whole and in small chunks, and decoded as
// the baseline in the same run by a decoder generated from the reply layouts into static structs
// (bench/codegen/static_decoder.cpp). An error hook counts refused frames on both sides: only
// decoded frames count.
// DecodeHeavy vs HandWrittenHeavy: a stream of three of the heaviest replies (role.role_list,
// pk.war_start, equip.backpack), decoded by the generic plan walker into quil records and, as the
// baseline in the same run, by a hand-written decoder into plain C++ structs. The ratio of the
// pair's rates is how near the dynamic record model comes to the floor.
// After the run the program prints each ratio against its baseline (bench/ratio.h).
//
// RecordBytes/<reply>: the heap a decoded frame's records take, per byte of frame
// (`record_bytes_per_frame_byte`), for the worst layout (guard_war.enemy_info, a list of one-byte
// elements) and the heavy replies. WorstFrame/<case>: the peak heap while a frame of the default
// bound (16 MiB) is fed in 64 KiB chunks with the default settings (`peak_MiB`, the held bytes
// included): `list` is one list of one-byte elements filling the frame, refused at its count;
// `list_and_text` builds records up to the build budget and then a text that fills the frame.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "courtkit/gen.h"
#include "ratio.h"
#include "static_decoder.h"
#include "synth.h"

// ---- Heap accounting: while it is on, operator new and delete keep a running total of the
// allocator's blocks (usable size plus the block header) and its peak.

namespace heap {
std::atomic<bool> on{false};
std::atomic<std::int64_t> live{0}, peak{0};
std::int64_t block(void* p) { return static_cast<std::int64_t>(malloc_usable_size(p) + 8); }
void start() {
  live = 0;
  peak = 0;
  on = true;
}
void stop() { on = false; }
}  // namespace heap

// Not inlined, so that the compiler sees each delete meet the new it belongs to, not free().
[[gnu::noinline]] void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  if (heap::on.load(std::memory_order_relaxed)) {
    const std::int64_t now = heap::live.fetch_add(heap::block(p)) + heap::block(p);
    std::int64_t was = heap::peak.load();
    while (now > was && !heap::peak.compare_exchange_weak(was, now)) {
    }
  }
  return p;
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  if (p && heap::on.load(std::memory_order_relaxed)) heap::live.fetch_sub(heap::block(p));
  std::free(p);
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace courtkit;
using Bytes = std::vector<std::uint8_t>;

using bench_synth::make_stream;
using bench_synth::Stream;
using bench_synth::Synth;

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
  // A frame refused as a fault is announced but not decoded: it must not count.
  std::size_t faults = 0;
  action.set_error_hook([&](const gen::Fault&) { ++faults; });
  const std::size_t chunk =
      state.range(0) ? static_cast<std::size_t>(state.range(0)) : s.bytes.size();
  const std::span<const std::uint8_t> all(s.bytes);
  for (auto _ : state) {
    for (std::size_t at = 0; at < all.size(); at += chunk)
      action.parsePackets(all.subspan(at, std::min(chunk, all.size() - at)));
  }
  if (listener.frames != state.iterations() * s.frames) state.SkipWithError("frames lost");
  if (faults) state.SkipWithError("frames refused as faults");
  gen::GameAction::reset_buffer();
  report(state, s);
}

// The baseline of the mixed stream: the decoder generated from the reply layouts into static
// structs (bench/codegen), over the same framing, checking as much as the library does.
void StaticMixed(benchmark::State& state) {
  const Stream& s = mixed();
  std::size_t decoded = 0;
  for (auto _ : state) {
    const std::uint8_t* p = s.bytes.data();
    std::size_t left = s.bytes.size();
    while (left >= 12) {
      auto be32 = [](const std::uint8_t* q) {
        return std::uint32_t(q[0]) << 24 | std::uint32_t(q[1]) << 16 | std::uint32_t(q[2]) << 8 |
               q[3];
      };
      const std::int32_t len = static_cast<std::int32_t>(be32(p));
      if (len < 8 || static_cast<std::size_t>(len) + 4 > left) break;
      const auto mod = static_cast<std::int32_t>(be32(p + 4));
      const auto act = static_cast<std::int32_t>(be32(p + 8));
      decoded += static_decoder::decode(mod, act, p + 12, static_cast<std::size_t>(len) - 8) ==
                 static_decoder::Status::decoded;
      p += static_cast<std::size_t>(len) + 4;
      left -= static_cast<std::size_t>(len) + 4;
    }
  }
  if (decoded != state.iterations() * s.frames) state.SkipWithError("frames not decoded");
  report(state, s);
}
BENCHMARK(StaticMixed)->Unit(benchmark::kMillisecond);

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

// ---- Memory

void put(Bytes& b, std::uint64_t v, int width) {
  for (int k = width - 1; k >= 0; --k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// guard_war.enemy_info: six scalars, special_list[special_award_id:b], life:b, game_lv:b,
// nickname:s and three empty lists.
Bytes enemy_info(std::size_t specials, std::size_t nickname = 0) {
  Bytes body;
  put(body, 1, 1), put(body, 2, 1), put(body, 3, 4), put(body, 4, 4), put(body, 5, 4);
  put(body, 6, 1), put(body, specials, 4);
  body.resize(body.size() + specials, 9);
  put(body, 7, 1), put(body, 8, 1), put(body, nickname, 4);
  body.resize(body.size() + nickname, 'n');
  put(body, 0, 4), put(body, 0, 4), put(body, 0, 4);
  Bytes f;
  put(f, body.size() + 8, 4), put(f, 37, 4), put(f, 0, 4);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

struct Fed {
  std::int64_t peak = 0, retained = 0;
  std::size_t faults = 0;
};

// Feeds `stream` in chunks to a fresh decoder and store, counting the heap from the first chunk.
Fed feed_counted(const Bytes& stream, std::size_t chunk, std::size_t max_build) {
  gen::set_log_sink(nullptr);
  gen::GameAction::reset_buffer();
  gen::UserData store;
  NullListener listener;
  gen::GameAction action(store, listener);
  action.set_max_build(max_build);
  Fed fed;
  action.set_error_hook([&](const gen::Fault&) { ++fed.faults; });
  const std::span<const std::uint8_t> all(stream);
  if (chunk == 0) chunk = all.size();
  heap::start();
  for (std::size_t at = 0; at < all.size(); at += chunk)
    action.parsePackets(all.subspan(at, std::min(chunk, all.size() - at)));
  heap::stop();
  fed.peak = heap::peak;
  fed.retained = heap::live;
  gen::GameAction::reset_buffer();
  return fed;
}

Bytes one_frame(int mod, int act) {
  Synth synth(gen::Catalogue::builtin());
  Bytes f;
  synth.frame(*gen::Catalogue::builtin().find(mod, act), f);
  return f;
}

void RecordBytes(benchmark::State& state, const Bytes& frame) {
  Fed fed;
  for (auto _ : state) fed = feed_counted(frame, 0, SIZE_MAX);
  if (fed.faults) state.SkipWithError("the frame was not decoded");
  state.counters["frame_bytes"] = static_cast<double>(frame.size());
  state.counters["record_bytes_per_frame_byte"] =
      static_cast<double>(fed.retained) / static_cast<double>(frame.size());
}
BENCHMARK_CAPTURE(RecordBytes, worst_enemy_info, enemy_info(1 << 18))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RecordBytes, role_list, one_frame(4, 0))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RecordBytes, war_start, one_frame(12, 0))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RecordBytes, backpack, one_frame(5, 0))->Unit(benchmark::kMillisecond);

// The most one-byte elements a frame may hold within the default build budget.
std::size_t most_within_budget() {
  std::size_t lo = 1, hi = gen::kDefaultMaxBuild / 64;
  while (lo + 1 < hi) {
    const std::size_t mid = (lo + hi) / 2;
    (feed_counted(enemy_info(mid), 0, gen::kDefaultMaxBuild).faults ? hi : lo) = mid;
  }
  return lo;
}

void WorstFrame(benchmark::State& state, bool with_text) {
  const std::size_t empty = enemy_info(0).size();
  Bytes frame;
  if (with_text) {
    const std::size_t specials = most_within_budget();
    frame = enemy_info(specials, gen::kDefaultMaxFrame - empty - specials);
  } else {
    frame = enemy_info(gen::kDefaultMaxFrame - empty);
  }
  if (frame.size() != gen::kDefaultMaxFrame) state.SkipWithError("not a frame of the bound");
  Fed fed;
  for (auto _ : state) fed = feed_counted(frame, 65536, gen::kDefaultMaxBuild);
  if (fed.faults != 1) state.SkipWithError("the frame was not refused");
  state.counters["peak_MiB"] = static_cast<double>(fed.peak) / (1 << 20);
}
BENCHMARK_CAPTURE(WorstFrame, list, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(WorstFrame, list_and_text, true)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return bench::run(
      argc, argv,
      {{"decode of the mixed stream, whole, vs the generated static decoder", "DecodeMixed/0",
        "StaticMixed", bench::Ratio::rate},
       {"decode in 64-byte chunks vs the generated static decoder (whole)", "DecodeMixed/64",
        "StaticMixed", bench::Ratio::rate},
       {"decode in 7-byte chunks vs the generated static decoder (whole)", "DecodeMixed/7",
        "StaticMixed", bench::Ratio::rate},
       {"decode in 7-byte chunks vs decode of the whole stream", "DecodeMixed/7", "DecodeMixed/0"},
       {"decode of the heavy replies vs the hand-written decoder into structs", "DecodeHeavy/0",
        "HandWrittenHeavy", bench::Ratio::rate}});
}
