// Malformed and hostile streams: bad lengths, short bodies, oversized counts, bad text.

#include <climits>

#include "stream.h"

namespace gentest {
namespace {

Bytes time_frame(std::int32_t t) { return frame(0, 10, Body().i(t)); }
const std::string kTime7 = "{\"mod\":0,\"act\":10,\"record\":{\"timestamp\":7}}";

struct HostileCase {
  const char* name;
  Bytes stream;
  std::vector<std::string> lines;  // frames and faults, in the order they happened
  std::size_t max_frame = gen::kDefaultMaxFrame;
};

TEST(Hostile, CasesGiveTheSameOutcomeInEveryChunking) {
  Body big_string;
  big_string.i(100).raw({'a', 'b', 'c'});
  const std::vector<HostileCase> cases = {
      {"length 0", cat({time_frame(7), {0, 0, 0, 0}}), {kTime7, "! bad_length"}},
      {"length 7", cat({time_frame(7), {0, 0, 0, 7}}), {kTime7, "! bad_length"}},
      {"negative length", cat({time_frame(7), {0xFF, 0xFF, 0xFF, 0xFF}}), {kTime7, "! bad_length"}},
      {"length above the bound",
       cat({time_frame(7), {0x7F, 0xFF, 0xFF, 0xFF}}),
       {kTime7, "! bad_length"}},
      {"a frame one byte above a set bound",
       cat({time_frame(7), {0, 0, 0, 61}}),
       {kTime7, "! bad_length"},
       64},
      {"a frame exactly at a set bound",
       frame(3, 0, Body().s(std::string(48, 'x'))),
       {"{\"mod\":3,\"act\":0,\"record\":{\"war_report\":\"" + std::string(48, 'x') + "\"}}"},
       64},
      {"a body shorter than its layout",
       cat({frame(0, 10, Body().h(1)), time_frame(7)}),
       {"! short_body 0.10 @12 timestamp", "{\"mod\":0,\"act\":10,\"record\":{}}", kTime7}},
      {"a text longer than its frame, reaching into the next",
       cat({frame(3, 0, big_string), frame(3, 0, Body().s(std::string(120, 'y')))}),
       {"! short_body 3.0 @12 war_report", "{\"mod\":3,\"act\":0,\"record\":{}}",
        "{\"mod\":3,\"act\":0,\"record\":{\"war_report\":\"" + std::string(120, 'y') + "\"}}"}},
      {"a count larger than the bytes left",
       cat({frame(0, 12, Body().n(3).i(1).i(2)), time_frame(7)}),
       {"! short_body 0.12 @12 played_function", "{\"mod\":0,\"act\":12,\"record\":{}}", kTime7}},
      {"the largest count",
       frame(0, 12, Body().n(INT_MAX).i(1)),
       {"! short_body 0.12 @12 played_function", "{\"mod\":0,\"act\":12,\"record\":{}}"}},
      {"a nested count too large",
       frame(2, 12, Body().i(0).n(1).b(1).i(2).i(3).n(1000).i(4)),
       {"! short_body 2.12 @29 sweep_award[0].items", "{\"mod\":2,\"act\":12,\"record\":{}}"}},
      {"a text that is not UTF-8",
       cat({frame(10, 3, Body().s("ok").s("\xC3\x28")), time_frame(7)}),
       {"! bad_text 10.3 @18 msg", "{\"mod\":10,\"act\":3,\"record\":{}}", kTime7}},
      {"an overlong UTF-8 form",
       frame(3, 0, Body().s("\xC0\xAF")),
       {"! bad_text 3.0 @12 war_report", "{\"mod\":3,\"act\":0,\"record\":{}}"}},
      {"a UTF-8 surrogate",
       frame(3, 0, Body().s("\xED\xA0\x80")),
       {"! bad_text 3.0 @12 war_report", "{\"mod\":3,\"act\":0,\"record\":{}}"}},
      {"a truncated UTF-8 sequence",
       frame(3, 0, Body().s("ab\xE5\xAE")),
       {"! bad_text 3.0 @12 war_report", "{\"mod\":3,\"act\":0,\"record\":{}}"}},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome r = feed_all(c.stream, c.max_frame);
    EXPECT_EQ(r.lines, c.lines);
    EXPECT_EQ(r.held, 0u);
  }
}

TEST(Hostile, ABadLengthDropsTheRestOfItsInput) {
  Outcome r = feed(cat({time_frame(7), {0, 0, 0, 3}, time_frame(8), {0, 0}}), 0);
  EXPECT_EQ(r.lines, (std::vector<std::string>{kTime7, "! bad_length"}));
  EXPECT_EQ(r.held, 0u);
  ASSERT_EQ(r.faults.size(), 1u);
  EXPECT_EQ(r.faults[0].pack_len, 3);
  EXPECT_EQ(r.faults[0].message, "frame length 3 is below 8; 22 bytes dropped");
}

TEST(Hostile, HeldBytesStayBelowTheBound) {
  // A frame of the bound, fed a byte at a time, is held until whole and then decoded.
  const Bytes f = frame(3, 0, Body().s(std::string(1000, 'z')));
  Outcome r = feed(f, 1, f.size());
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0].size(), 1000u + 44);
  // One byte more is refused as soon as its length field is read.
  const Bytes over = frame(3, 0, Body().s(std::string(1001, 'z')));
  gen::set_log_sink(nullptr);
  gen::GameAction::reset_buffer();
  gen::UserData store;
  Recorder rec;
  gen::GameAction a(store, rec);
  a.set_max_frame(f.size());
  int faults = 0;
  a.set_error_hook([&](const gen::Fault& fault) {
    ++faults;
    EXPECT_EQ(fault.kind, gen::FaultKind::bad_length);
  });
  a.parsePackets(std::span(over).first(4));
  EXPECT_EQ(faults, 1);
  EXPECT_EQ(gen::GameAction::held_bytes(), 0u);
  EXPECT_TRUE(rec.frames.empty());
}

TEST(Hostile, AMalformedFrameStoresNothingAndKeepsTheEarlierReply) {
  gen::set_log_sink(nullptr);
  gen::GameAction::reset_buffer();
  gen::UserData store;
  Recorder rec;
  gen::GameAction a(store, rec);
  std::vector<gen::Fault> faults;
  a.set_error_hook([&](const gen::Fault& f) { faults.push_back(f); });
  a.parsePackets(time_frame(7));
  const quil::RecordRef first = store.reply("player", "get_server_time");
  // role.role_list with one role whose equip_list count is far too large.
  Body b;
  b.n(1).l(1).b(2).h(3).i(4).h(5).h(6).i(7);
  for (int k = 0; k < 6; ++k) b.b(1);
  for (int k = 0; k < 6; ++k) b.b(1).i(2);
  b.b(0).n(0).b(0).b(0).n(5);
  a.parsePackets(cat({frame(0, 10, Body().b(1)), frame(4, 0, b)}));
  EXPECT_EQ(store.reply("player", "get_server_time"), first);
  EXPECT_FALSE(store.reply("role", "role_list"));
  ASSERT_EQ(rec.frames.size(), 3u);
  EXPECT_TRUE(rec.frames[1].record->empty());
  EXPECT_TRUE(rec.frames[2].record->empty());
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[1].field, "role_infos[0].equip_list");
  EXPECT_EQ(
      faults[1].message,
      "frame 4.0 (role.role_list), byte " + std::to_string(faults[1].offset) +
          ", field `role_infos[0].equip_list`: list count 5 needs at least 400 bytes, 0 left");
  EXPECT_EQ(faults[1].offset, 12u + b.bytes.size() - 4);
  gen::GameAction::reset_buffer();
}

}  // namespace
}  // namespace gentest
