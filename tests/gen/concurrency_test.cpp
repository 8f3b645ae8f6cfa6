// Decoders on several threads: each thread has a partial-packet buffer of its own. These tests
// also run under the thread sanitizer (preset `tsan`, which runs the tests named *Concurrency*).

#include <latch>
#include <thread>

#include "stream.h"

namespace gentest {
namespace {


// A stream of small and large frames: texts, lists, frames that are not decoded and a malformed
// one, tagged so that two streams never give the same lines.
Bytes mixed_stream(std::int32_t tag, int frames) {
  Bytes out;
  const auto add = [&](const Bytes& f) { out.insert(out.end(), f.begin(), f.end()); };
  for (int k = 0; k < frames; ++k) {
    const std::int32_t v = tag * 100000 + k;
    switch (k % 5) {
      case 0:
        add(time_frame(v));
        break;
      case 1:  // chat.gm_chat: nickname:s, msg:s
        add(frame(10, 3, Body().s(std::to_string(v)).s(std::string(40, 'm'))));
        break;
      case 2:  // player.update_player_data: user_data[data_type:i, data_value:l]
        add(frame(0, 2, Body().n(3).i(v).l(1).i(v).l(2).i(v).l(3)));
        break;
      case 3:
        add(frame(16, v % 7, Body().i(v)));
        break;
      case 4:  // a short body: skipped by its length
        add(frame(0, 10, Body().h(1)));
        break;
    }
  }
  return out;
}

// What one decoder on the calling thread gives for a stream fed in chunks; no gtest assertion
// in it, so that it can run on any thread.
using Decoded = Outcome;
Decoded decode(const Bytes& stream, std::size_t chunk) { return feed_here(stream, chunk); }

TEST(GenConcurrency, HeldBytesBelongToTheirThread) {
  gen::set_log_sink(nullptr);
  gen::GameAction::reset_buffer();
  gen::UserData store;
  Recorder rec;
  gen::GameAction action(store, rec);
  const Bytes f = time_frame(5);
  action.parsePackets(std::span(f).first(6));
  ASSERT_EQ(gen::GameAction::held_bytes(), 6u);

  std::size_t held_there = 99;
  Decoded there;
  std::thread([&] {
    held_there = gen::GameAction::held_bytes();
    there = decode(time_frame(9), 3);
  }).join();
  EXPECT_EQ(held_there, 0u);
  EXPECT_EQ(there.lines,
            std::vector<std::string>{"{\"mod\":0,\"act\":10,\"record\":{\"timestamp\":9}}"});

  // The other thread's reset left this thread's bytes alone.
  EXPECT_EQ(gen::GameAction::held_bytes(), 6u);
  action.parsePackets(std::span(f).subspan(6));
  ASSERT_EQ(rec.frames.size(), 1u);
  EXPECT_EQ(rec.frames[0].record->get("timestamp").as_int(), 5);
  gen::GameAction::reset_buffer();
}

TEST(GenConcurrency, TwoDecodersOnTwoThreadsGiveWhatEachGivesAlone) {
  gen::set_log_sink(nullptr);
  const Bytes a = mixed_stream(1, 3000), b = mixed_stream(2, 3000);
  const Decoded a_alone = decode(a, 7), b_alone = decode(b, 13);
  ASSERT_EQ(a_alone.lines.size(), 3000u + 600u);

  Decoded a_there, b_there;
  std::latch start(2);
  std::thread ta([&] {
    start.arrive_and_wait();
    a_there = decode(a, 7);
  });
  std::thread tb([&] {
    start.arrive_and_wait();
    b_there = decode(b, 13);
  });
  ta.join();
  tb.join();
  EXPECT_EQ(a_there.lines, a_alone.lines);
  EXPECT_EQ(b_there.lines, b_alone.lines);
  EXPECT_EQ(a_there.held, 0u);
  EXPECT_EQ(b_there.held, 0u);
}

}  // namespace
}  // namespace gentest
