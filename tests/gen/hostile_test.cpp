// Malformed and hostile streams: bad lengths, short bodies, oversized counts, bad text, frames
// that would build more than the budget.

#include <climits>
#include <stdexcept>

#include "stream.h"

namespace gentest {
namespace {

const std::string kTime7 = "{\"mod\":0,\"act\":10,\"record\":{\"timestamp\":7}}";

const std::string kEnemyInfo3 =
    "{\"mod\":37,\"act\":0,\"record\":{\"revive_count\":1,\"health_box\":2,\"dead_time\":3,"
    "\"help_hero_id\":4,\"help_hero_health\":5,\"help_hero_lv\":6,\"special_list\":[{"
    "\"special_award_id\":9},{\"special_award_id\":9},{\"special_award_id\":9}],\"life\":7,"
    "\"game_lv\":8,\"nickname\":\"\",\"e_roles\":[],\"m_roles\":[],\"r_role\":[]}}";

struct HostileCase {
  const char* name;
  Bytes stream;
  std::vector<std::string> lines;  // frames and faults, in the order they happened
  std::size_t max_frame = gen::kDefaultMaxFrame;
  std::size_t max_build = gen::kDefaultMaxBuild;
  std::size_t max_store = gen::kNoStoreBound;
};

// war.get_war_report: one text.
Bytes war_report(std::size_t size) { return frame(3, 0, Body().s(std::string(size, 'r'))); }
std::string war_report_line(std::size_t size) {
  return "{\"mod\":3,\"act\":0,\"record\":{\"war_report\":\"" + std::string(size, 'r') + "\"}}";
}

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
      // Whole, the rest of the input goes with a bad length; cut into chunks, the chunks after
      // it must go too, or they would be read as frames.
      {"a bad length drops the rest of the stream",
       cat({time_frame(7), {0, 0, 0, 3}, time_frame(8), time_frame(9)}),
       {kTime7, "! bad_length"}},
      {"a bad length first drops the whole stream",
       cat({{0, 0, 0, 0}, time_frame(8), {0, 0}}),
       {"! bad_length"}},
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
      {"a code point above U+10FFFF",
       frame(3, 0, Body().s("\xF4\x90\x80\x80")),
       {"! bad_text 3.0 @12 war_report", "{\"mod\":3,\"act\":0,\"record\":{}}"}},
      // ASCII is told eight bytes at a time: bad bytes after a word of it, and in a later word.
      {"a bad byte after eight ASCII bytes",
       frame(3, 0, Body().s("abcdefgh\xC3\x28")),
       {"! bad_text 3.0 @12 war_report", "{\"mod\":3,\"act\":0,\"record\":{}}"}},
      {"a bad byte in the second word of ASCII",
       frame(3, 0, Body().s("abcdefghijk\xFFmnopq")),
       {"! bad_text 3.0 @12 war_report", "{\"mod\":3,\"act\":0,\"record\":{}}"}},
      {"a truncated UTF-8 sequence",
       frame(3, 0, Body().s("ab\xE5\xAE")),
       {"! bad_text 3.0 @12 war_report", "{\"mod\":3,\"act\":0,\"record\":{}}"}},
      {"a frame within the build budget",
       frame(37, 0, enemy_info(3)),
       {kEnemyInfo3},
       gen::kDefaultMaxFrame,
       4096},
      {"a list over the build budget",
       cat({frame(37, 0, enemy_info(100)), frame(37, 0, enemy_info(3))}),
       {"! over_budget 37.0 @27 special_list", "{\"mod\":37,\"act\":0,\"record\":{}}", kEnemyInfo3},
       gen::kDefaultMaxFrame,
       4096},
      {"a text over the build budget",
       cat({frame(3, 0, Body().s(std::string(5000, 'w'))), time_frame(7)}),
       {"! over_budget 3.0 @12 war_report", "{\"mod\":3,\"act\":0,\"record\":{}}", kTime7},
       gen::kDefaultMaxFrame,
       4096},
      // friend.get_unread_message: unread[player_id:l, nickname:s, unread_msg:i]
      {"a text in a list element over the build budget",
       frame(8, 8, Body().n(2).l(1).s("a").i(1).l(2).s(std::string(5000, 'n')).i(2)),
       {"! over_budget 8.8 @41 unread[1].nickname", "{\"mod\":8,\"act\":8,\"record\":{}}"},
       gen::kDefaultMaxFrame,
       4096},
      // A store bound of 2000 bytes: a 1500-byte text takes about 1600 bytes, enemy_info(3)
      // and a number well under 1000 together.
      {"a reply that would take the store past its bound",
       cat({frame(37, 0, enemy_info(3)), war_report(1500), time_frame(7),
            frame(37, 0, enemy_info(3))}),
       {kEnemyInfo3, "! over_budget 3.0 @12 war_report", "{\"mod\":3,\"act\":0,\"record\":{}}",
        kTime7, kEnemyInfo3},
       gen::kDefaultMaxFrame,
       gen::kDefaultMaxBuild,
       2000},
      {"the reply a frame replaces does not count against the store bound",
       cat({war_report(1500), war_report(1400), time_frame(7)}),
       {war_report_line(1500), war_report_line(1400), kTime7},
       gen::kDefaultMaxFrame,
       gen::kDefaultMaxBuild,
       2000},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome r = feed_all(c.stream, c.max_frame, c.max_build, c.max_store);
    EXPECT_EQ(r.lines, c.lines);
    EXPECT_EQ(r.held, 0u);
  }
}

TEST(Hostile, ABadLengthDropsTheStreamUntilReset) {
  Decoder d;
  d.a.parsePackets(cat({time_frame(7), {0, 0, 0, 3}, time_frame(8), {0, 0}}));
  d.a.parsePackets(time_frame(9));  // still out of frame
  EXPECT_EQ(d.rec.frames.size(), 1u);
  EXPECT_EQ(gen::GameAction::held_bytes(), 0u);
  ASSERT_EQ(d.faults.size(), 1u);
  EXPECT_EQ(d.faults[0].pack_len, 3);
  EXPECT_EQ(
      d.faults[0].message,
      "frame length 3 at byte 16 of the stream is below 8; the rest of the stream is dropped");
  gen::GameAction::reset_buffer();  // a new connection
  d.a.parsePackets(time_frame(10));
  ASSERT_EQ(d.rec.frames.size(), 2u);
  EXPECT_EQ(d.rec.frames[1].record->get("timestamp").as_int(), 10);
}

TEST(Hostile, AListenerExceptionDropsTheStreamUntilReset) {
  Decoder d;
  d.rec.on_frame = [](const Recorder::Frame& f) {
    if (f.record->get("timestamp").as_int() == 1) throw std::runtime_error("listener");
  };
  const Bytes stream = cat({time_frame(1), time_frame(2), time_frame(3)});
  // The exception comes out of the chunk of frames 1 and 2; frame 2 is lost, and so is the
  // chunk of frame 3, though it starts where a frame does.
  EXPECT_THROW(d.a.parsePackets(std::span(stream).first(32)), std::runtime_error);
  d.a.parsePackets(std::span(stream).subspan(32));
  EXPECT_EQ(d.rec.frames.size(), 1u);
  EXPECT_EQ(gen::GameAction::held_bytes(), 0u);
  gen::GameAction::reset_buffer();
  d.a.parsePackets(time_frame(4));
  EXPECT_EQ(d.rec.frames.size(), 2u);
}

TEST(Hostile, TheWorstFrameAtTheBoundIsRefusedByItsLength) {
  // A frame of the default bound that is one list of one-byte elements: decoded, it would build
  // about 1.3 GiB of records. It is refused at its count, and the next frame is decoded.
  const std::size_t specials = gen::kDefaultMaxFrame - frame(37, 0, enemy_info(0)).size();
  const Bytes worst = frame(37, 0, enemy_info(specials));
  ASSERT_EQ(worst.size(), gen::kDefaultMaxFrame);
  const Bytes stream = cat({time_frame(1), worst, time_frame(7)});
  for (std::size_t chunk : {std::size_t{0}, std::size_t{65536}}) {
    SCOPED_TRACE(chunk);
    Decoder d;
    if (chunk == 0) chunk = stream.size();
    for (std::size_t at = 0; at < stream.size(); at += chunk)
      d.a.parsePackets(std::span(stream).subspan(at, std::min(chunk, stream.size() - at)));
    ASSERT_EQ(d.faults.size(), 1u);
    EXPECT_EQ(d.faults[0].kind, gen::FaultKind::over_budget);
    EXPECT_EQ(d.faults[0].field, "special_list");
    EXPECT_EQ(d.faults[0].offset, 27u);
    EXPECT_NE(d.faults[0].message.find("frame 37.0 (guard_war.enemy_info), byte 27, field "
                                       "`special_list`: list of " +
                                       std::to_string(specials) + " elements takes "),
              std::string::npos)
        << d.faults[0].message;
    ASSERT_EQ(d.rec.frames.size(), 3u);
    EXPECT_TRUE(d.rec.frames[1].record->empty());
    EXPECT_FALSE(d.store.reply("guard_war", "enemy_info"));
    EXPECT_EQ(d.rec.frames[2].record->get("timestamp").as_int(), 7);
    EXPECT_EQ(gen::GameAction::held_bytes(), 0u);
  }
  gen::GameAction::reset_buffer();
}

TEST(Hostile, TheBuildBudgetIsSettable) {
  const Bytes f = frame(37, 0, enemy_info(100000));  // about 8 MiB of records
  EXPECT_EQ(feed(f, 0).faults.size(), 0u);
  const Outcome small = feed(f, 0, gen::kDefaultMaxFrame, 1u << 20);
  ASSERT_EQ(small.faults.size(), 1u);
  EXPECT_EQ(small.faults[0].kind, gen::FaultKind::over_budget);
  Decoder d;
  EXPECT_EQ(d.a.max_build(), gen::kDefaultMaxBuild);
  d.a.set_max_build(1u << 20);
  EXPECT_EQ(d.a.max_build(), 1u << 20);
  // A budget below the reply's own record refuses the frame at its first field.
  const Outcome tiny = feed(time_frame(7), 0, gen::kDefaultMaxFrame, 8);
  ASSERT_EQ(tiny.faults.size(), 1u);
  EXPECT_EQ(tiny.faults[0].message,
            "frame 0.10 (player.get_server_time), byte 12, field `timestamp`: the reply's fields "
            "take " +
                std::to_string(quil::Record::bytes(1)) +
                " bytes of records, 0 built before it: past the budget of 8 bytes a frame may "
                "build");
}

TEST(Hostile, TheStoreBoundKeepsTheEarlierReplyAndCountsWhatStandsInTheStore) {
  Decoder d;
  EXPECT_EQ(d.a.max_store(), gen::kNoStoreBound);
  d.a.set_max_store(2000);
  EXPECT_EQ(d.a.max_store(), 2000u);
  const auto gm_chat = frame(10, 3, Body().s("gm").s(std::string(900, 'm')));

  d.a.parsePackets(war_report(1000));
  const quil::RecordRef first = d.store.reply("war", "get_war_report");
  ASSERT_TRUE(first);
  // Alone past the bound: refused, and the earlier reply of the action stays.
  d.a.parsePackets(war_report(3000));
  ASSERT_EQ(d.faults.size(), 1u);
  EXPECT_EQ(d.faults[0].kind, gen::FaultKind::over_budget);
  const std::string tail = "past the 2000 bytes that the store bound of 2000 leaves to this reply";
  EXPECT_EQ(d.faults[0].message.rfind("frame 3.0 (war.get_war_report), byte 12, field "
                                      "`war_report`: text of 3000 bytes takes ",
                                      0),
            0u)
      << d.faults[0].message;
  EXPECT_EQ(d.faults[0].message.substr(d.faults[0].message.size() - tail.size()), tail);
  EXPECT_TRUE(d.rec.frames.back().record->empty());
  EXPECT_EQ(d.store.reply("war", "get_war_report"), first);
  // Within the bound alone, past it beside the war report.
  d.a.parsePackets(gm_chat);
  ASSERT_EQ(d.faults.size(), 2u);
  EXPECT_EQ(d.faults[1].field, "msg");
  EXPECT_NE(d.faults[1].message.find("that the store bound of 2000 leaves to this reply"),
            std::string::npos)
      << d.faults[1].message;
  EXPECT_FALSE(d.store.reply("chat", "gm_chat"));
  // Once the war report is out of the store it no longer counts, though a record of it is
  // still held.
  d.store.get("war")->set(quil::Name("get_war_report"), quil::Value());
  d.a.parsePackets(gm_chat);
  EXPECT_EQ(d.faults.size(), 2u);
  ASSERT_TRUE(d.store.reply("chat", "gm_chat"));
  EXPECT_EQ(d.store.reply("chat", "gm_chat")->get("msg").as_string(), std::string(900, 'm'));
}

TEST(Hostile, HeldBytesStayBelowTheBound) {
  // A frame of the bound, fed a byte at a time, is held until whole and then decoded.
  const Bytes f = frame(3, 0, Body().s(std::string(1000, 'z')));
  Outcome r = feed(f, 1, f.size());
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0].size(), 1000u + 44);
  // One byte more is refused as soon as its length field is read.
  const Bytes over = frame(3, 0, Body().s(std::string(1001, 'z')));
  Decoder d;
  d.a.set_max_frame(f.size());
  int faults = 0;
  d.a.set_error_hook([&](const gen::Fault& fault) {
    ++faults;
    EXPECT_EQ(fault.kind, gen::FaultKind::bad_length);
  });
  d.a.parsePackets(std::span(over).first(4));
  EXPECT_EQ(faults, 1);
  EXPECT_EQ(gen::GameAction::held_bytes(), 0u);
  EXPECT_TRUE(d.rec.frames.empty());
}

TEST(Hostile, AMalformedFrameStoresNothingAndKeepsTheEarlierReply) {
  Decoder d;
  d.a.parsePackets(time_frame(7));
  const quil::RecordRef first = d.store.reply("player", "get_server_time");
  // role.role_list with one role whose equip_list count is far too large.
  Body b;
  b.n(1).l(1).b(2).h(3).i(4).h(5).h(6).i(7);
  for (int k = 0; k < 6; ++k) b.b(1);
  for (int k = 0; k < 6; ++k) b.b(1).i(2);
  b.b(0).n(0).b(0).b(0).n(5);
  d.a.parsePackets(cat({frame(0, 10, Body().b(1)), frame(4, 0, b)}));
  EXPECT_EQ(d.store.reply("player", "get_server_time"), first);
  EXPECT_FALSE(d.store.reply("role", "role_list"));
  ASSERT_EQ(d.rec.frames.size(), 3u);
  EXPECT_TRUE(d.rec.frames[1].record->empty());
  EXPECT_TRUE(d.rec.frames[2].record->empty());
  ASSERT_EQ(d.faults.size(), 2u);
  EXPECT_EQ(d.faults[1].field, "role_infos[0].equip_list");
  EXPECT_EQ(
      d.faults[1].message,
      "frame 4.0 (role.role_list), byte " + std::to_string(d.faults[1].offset) +
          ", field `role_infos[0].equip_list`: list count 5 needs at least 400 bytes, 0 left");
  EXPECT_EQ(d.faults[1].offset, 12u + b.bytes.size() - 4);
}

}  // namespace
}  // namespace gentest
