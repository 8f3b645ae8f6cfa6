#pragma once
// Test helpers: building frames, feeding a stream in chunks, collecting what was announced.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "courtkit/gen.h"
#include "courtkit/json.h"

namespace gentest {

using Bytes = std::vector<std::uint8_t>;
namespace gen = courtkit::gen;
namespace quil = courtkit::quil;

// A frame body, written big-endian.
struct Body {
  Bytes bytes;
  Body& b(std::uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Body& h(std::uint16_t v) { return be(v, 2); }
  Body& i(std::int32_t v) { return be(static_cast<std::uint32_t>(v), 4); }
  Body& l(std::int64_t v) { return be(static_cast<std::uint64_t>(v), 8); }
  Body& s(std::string_view t) {
    be(t.size(), 4);
    bytes.insert(bytes.end(), t.begin(), t.end());
    return *this;
  }
  Body& n(std::int32_t count) { return i(count); }  // a list count
  Body& raw(const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }

 private:
  Body& be(std::uint64_t v, int width) {
    for (int k = width - 1; k >= 0; --k) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    return *this;
  }
};

// A frame with an explicit length field.
inline Bytes raw_frame(std::int32_t pack_len, std::int32_t mod, std::int32_t act,
                       const Body& body = {}) {
  Body f;
  f.i(pack_len).i(mod).i(act).raw(body.bytes);
  return f.bytes;
}

// A well-formed frame.
inline Bytes frame(std::int32_t mod, std::int32_t act, const Body& body = {}) {
  return raw_frame(static_cast<std::int32_t>(body.bytes.size() + 8), mod, act, body);
}

// player.get_server_time: timestamp:i
inline Bytes time_frame(std::int32_t t) { return frame(0, 10, Body().i(t)); }

// The body of guard_war.enemy_info, whose special_list is the one list of one-byte elements: the
// layout that builds the most records per byte of frame. The list's count stands at byte 27.
inline Body enemy_info(std::size_t specials, std::string_view nickname = "") {
  Body b;
  b.b(1).b(2).i(3).i(4).i(5).b(6).n(static_cast<std::int32_t>(specials));
  b.bytes.resize(b.bytes.size() + specials, 9);
  b.b(7).b(8).s(nickname).n(0).n(0).n(0);
  return b;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Remembers every announced frame.
struct Recorder : gen::ActionCallBack {
  struct Frame {
    std::int32_t mod, act;
    quil::RecordRef record;
  };
  std::vector<Frame> frames;
  std::function<void(const Frame&)> on_frame;
  void EventCallBack(std::int32_t ModId, std::int32_t ActionId,
                     const quil::RecordRef& Result) override {
    frames.push_back({ModId, ActionId, Result});
    if (on_frame) on_frame(frames.back());
  }
};

// A quiet decoder of the calling thread over a fresh store and buffer, with a recorder of its
// frames and the faults it was told of. Single-threaded tests only: it sets the log sink.
struct Decoder {
  struct Quiet {
    Quiet() {
      gen::set_log_sink(nullptr);
      gen::GameAction::reset_buffer();
    }
    ~Quiet() { gen::GameAction::reset_buffer(); }
  } quiet;  // first: the sink is set before the decoder is made
  gen::UserData store;
  Recorder rec;
  gen::GameAction a{store, rec};
  std::vector<gen::Fault> faults;

  Decoder() {
    a.set_error_hook([this](const gen::Fault& f) { faults.push_back(f); });
  }
};

inline std::string line(std::int32_t mod, std::int32_t act, const quil::RecordRef& r) {
  return "{\"mod\":" + std::to_string(mod) + ",\"act\":" + std::to_string(act) +
         ",\"record\":" + courtkit::json::to_string(quil::Value(r)) + "}";
}

// What one run of a stream gives: the announced frames as JSON lines and the faults, one line
// each ("! kind mod.act @offset field"), in the order they happened; and the held bytes.
struct Outcome {
  std::vector<std::string> lines;
  std::vector<gen::Fault> faults;
  std::size_t held = 0;
};

// One decoder of the calling thread, the log sink left as it is (so that it may run on any
// thread: the caller sets the sink before the threads start).
inline Outcome feed_here(const Bytes& stream, std::size_t chunk,
                         std::size_t max_frame = gen::kDefaultMaxFrame,
                         std::size_t max_build = gen::kDefaultMaxBuild,
                         std::size_t max_store = gen::kNoStoreBound) {
  gen::GameAction::reset_buffer();
  gen::UserData store;
  Recorder rec;
  Outcome run;
  rec.on_frame = [&](const Recorder::Frame& f) {
    run.lines.push_back(line(f.mod, f.act, f.record));
  };
  gen::GameAction action(store, rec);
  action.set_max_frame(max_frame);
  action.set_max_build(max_build);
  action.set_max_store(max_store);
  action.set_error_hook([&](const gen::Fault& f) {
    run.faults.push_back(f);
    std::string l = "! " + std::string(to_string(f.kind));
    if (f.mod) l += " " + std::to_string(*f.mod) + "." + std::to_string(*f.act);
    if (f.kind != gen::FaultKind::bad_length) l += " @" + std::to_string(f.offset) + " " + f.field;
    run.lines.push_back(l);
  });
  if (chunk == 0) chunk = stream.size() ? stream.size() : 1;
  for (std::size_t at = 0; at < stream.size(); at += chunk)
    action.parsePackets(std::span(stream).subspan(at, std::min(chunk, stream.size() - at)));
  run.held = gen::GameAction::held_bytes();
  gen::GameAction::reset_buffer();
  return run;
}

inline Outcome feed(const Bytes& stream, std::size_t chunk,
                    std::size_t max_frame = gen::kDefaultMaxFrame,
                    std::size_t max_build = gen::kDefaultMaxBuild,
                    std::size_t max_store = gen::kNoStoreBound) {
  gen::set_log_sink(nullptr);
  return feed_here(stream, chunk, max_frame, max_build, max_store);
}

inline std::vector<std::string> messages(const Outcome& r) {
  std::vector<std::string> out;
  for (const gen::Fault& f : r.faults) out.push_back(f.message);
  return out;
}

// Feeds the stream whole and in chunks of 1, 2, 3, 5, 7 and 13 bytes; every way must give the
// same frames, faults (their messages included) and held bytes. Returns the whole run.
inline Outcome feed_all(const Bytes& stream, std::size_t max_frame = gen::kDefaultMaxFrame,
                        std::size_t max_build = gen::kDefaultMaxBuild,
                        std::size_t max_store = gen::kNoStoreBound) {
  Outcome whole = feed(stream, 0, max_frame, max_build, max_store);
  for (std::size_t chunk : {1, 2, 3, 5, 7, 13}) {
    Outcome r = feed(stream, chunk, max_frame, max_build, max_store);
    EXPECT_EQ(r.lines, whole.lines) << "fed in chunks of " << chunk;
    EXPECT_EQ(messages(r), messages(whole)) << "fed in chunks of " << chunk;
    EXPECT_EQ(r.held, whole.held) << "fed in chunks of " << chunk;
  }
  return whole;
}

// The record of the one frame a stream announces, as JSON.
inline std::string decode_one(const Bytes& frame_bytes) {
  Outcome r = feed_all(frame_bytes);
  EXPECT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.held, 0u);
  if (r.lines.size() != 1) return {};
  return r.lines[0];
}

}  // namespace gentest
