// Framing, the partial-packet buffer, dispatch, storing and announcing.

#include <climits>

#include "stream.h"

namespace gentest {
namespace {

std::string time_line(std::int32_t t) {
  return "{\"mod\":0,\"act\":10,\"record\":{\"timestamp\":" + std::to_string(t) + "}}";
}

struct FramingCase {
  const char* name;
  Bytes stream;
  std::vector<std::string> lines;
  std::size_t held;
};

TEST(Framing, CasesGiveTheSameFramesInEveryChunking) {
  // Named, because begin() and end() must come from one object: two calls of time_frame(2) would
  // give iterators of two temporaries.
  const Bytes two = time_frame(2);
  // A time frame is 16 bytes: a length of 12, which leaves out its own 4 bytes, then ModId,
  // ActionId and the timestamp. One byte short leaves 15 held. With surplus bytes, the layout
  // reads 4 of the 9 in the body, and the next frame is found by the length, not by where reading
  // stopped.
  const std::vector<FramingCase> cases = {
      {"nothing", {}, {}, 0},
      {"three bytes are held", {0, 0, 0}, {}, 3},
      {"a length field alone is held", {0, 0, 0, 12}, {}, 4},
      {"a frame short of one byte is held", Bytes(two.begin(), two.end() - 1), {}, 15},
      {"one frame", two, {time_line(2)}, 0},
      {"a frame and two bytes of the next", cat({two, {0, 0}}), {time_line(2)}, 2},
      {"frames back to back",
       cat({time_frame(1), time_frame(2), time_frame(3)}),
       {time_line(1), time_line(2), time_line(3)},
       0},
      {"surplus body bytes are skipped",
       cat({frame(0, 10, Body().i(7).i(-1).b(9)), time_frame(8)}),
       {time_line(7), time_line(8)},
       0},
      {"module 16 is not decoded",
       cat({frame(16, 0, Body().i(1).i(2)), time_frame(5)}),
       {"{\"mod\":16,\"act\":0,\"record\":{}}", time_line(5)},
       0},
      {"missing action ids are not decoded",
       cat({frame(999, 8, Body().i(1)), frame(999, 13), frame(8, 0), frame(12, 8), frame(-1, 0),
            frame(39, 0), time_frame(6)}),
       {"{\"mod\":999,\"act\":8,\"record\":{}}", "{\"mod\":999,\"act\":13,\"record\":{}}",
        "{\"mod\":8,\"act\":0,\"record\":{}}", "{\"mod\":12,\"act\":8,\"record\":{}}",
        "{\"mod\":-1,\"act\":0,\"record\":{}}", "{\"mod\":39,\"act\":0,\"record\":{}}",
        time_line(6)},
       0},
      {"an empty layout gives an empty record",
       frame(0, 5),
       {"{\"mod\":0,\"act\":5,\"record\":{}}"},
       0},
      {"admin 14 is decoded",
       frame(999, 14, Body().i(3)),
       {"{\"mod\":999,\"act\":14,\"record\":{\"result\":3}}"},
       0},
      // mission.sweep_mission_notify: result:i, sweep_award[...], left_time:i
      {"list counts of 0 and below read nothing more",
       cat({frame(2, 12, Body().i(1).n(0).i(11)), frame(2, 12, Body().i(2).n(-1).i(12)),
            frame(2, 12, Body().i(3).n(INT_MIN).i(13))}),
       {"{\"mod\":2,\"act\":12,\"record\":{\"result\":1,\"sweep_award\":[],\"left_time\":11}}",
        "{\"mod\":2,\"act\":12,\"record\":{\"result\":2,\"sweep_award\":[],\"left_time\":12}}",
        "{\"mod\":2,\"act\":12,\"record\":{\"result\":3,\"sweep_award\":[],\"left_time\":13}}"},
       0},
  };
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome r = feed_all(c.stream);
    EXPECT_EQ(r.lines, c.lines);
    EXPECT_EQ(r.held, c.held);
  }
}

class FramingStore : public ::testing::Test {
 protected:
  void SetUp() override {
    gen::set_log_sink(nullptr);
    gen::GameAction::reset_buffer();
  }
  // The buffer belongs to the thread and outlives `action`, so a test that ends with held bytes or
  // out of frame would spoil the next one.
  void TearDown() override { gen::GameAction::reset_buffer(); }
  void feed(const Bytes& b) { action.parsePackets(b); }

  gen::UserData store;
  Recorder rec;
  gen::GameAction action{store, rec};
};

// The 16 bytes arrive as 2 + 7 + 7: the first cut is inside the 4-byte length, the second inside
// the 12-byte header. The held count adds up over the calls, 2 and then 9, and falls to 0 when the
// last 7 bytes complete the frame.
TEST_F(FramingStore, HeldBytesGoInFrontOfTheNextChunk) {
  const Bytes f = time_frame(77);
  feed(Bytes(f.begin(), f.begin() + 2));  // inside the length field
  feed({});                               // an empty chunk changes nothing
  EXPECT_EQ(gen::GameAction::held_bytes(), 2u);
  feed(Bytes(f.begin() + 2, f.begin() + 9));  // inside the header
  EXPECT_EQ(gen::GameAction::held_bytes(), 9u);
  EXPECT_TRUE(rec.frames.empty());
  feed(Bytes(f.begin() + 9, f.end()));
  ASSERT_EQ(rec.frames.size(), 1u);
  EXPECT_EQ(gen::GameAction::held_bytes(), 0u);
  EXPECT_EQ(rec.frames[0].record->get("timestamp").as_int(), 77);
}

// A frame goes to the listener of the action whose call completes it: `action` takes in 6 bytes,
// `second` the other 10, and only `other` hears of it.
TEST_F(FramingStore, TheBufferIsSharedByEveryGameAction) {
  Recorder other;
  gen::GameAction second(store, other);
  const Bytes f = time_frame(5);
  feed(Bytes(f.begin(), f.begin() + 6));
  second.parsePackets(Bytes(f.begin() + 6, f.end()));
  EXPECT_TRUE(rec.frames.empty());
  ASSERT_EQ(other.frames.size(), 1u);
  EXPECT_EQ(other.frames[0].record->get("timestamp").as_int(), 5);
}

TEST_F(FramingStore, AHeldFrameIsMeasuredByTheBoundOfTheDecoderThatGoesOn) {
  Recorder other;
  gen::GameAction strict(store, other);
  // The 6 bytes held by then include the whole length field, accepted under the first action's
  // bound. The texts alone are 22 bytes, above 20, so one more byte is enough for `strict` to
  // raise the fault, long before the frame is whole.
  strict.set_max_frame(20);
  std::vector<gen::FaultKind> faults;
  strict.set_error_hook([&](const gen::Fault& f) { faults.push_back(f.kind); });
  const Bytes f = frame(10, 3, Body().s("gm").s(std::string(20, 'x')));  // 44 bytes
  feed(Bytes(f.begin(), f.begin() + 6));
  strict.parsePackets(Bytes(f.begin() + 6, f.begin() + 7));
  EXPECT_EQ(faults, std::vector<gen::FaultKind>{gen::FaultKind::bad_length});
  EXPECT_EQ(gen::GameAction::held_bytes(), 0u);
  feed(Bytes(f.begin() + 7, f.end()));  // out of frame until reset
  EXPECT_TRUE(rec.frames.empty());
  EXPECT_TRUE(other.frames.empty());
}

TEST_F(FramingStore, FrameIsStoredAndAnnouncedBeforeTheNextIsRead) {
  // chat.gm_chat then chat.enter_chat in one chunk.
  std::vector<std::string> seen;
  // Looks into the store while a frame is being announced. Seeing "gm" on the first call settles
  // the order: storing after the announcement would give "-", and storing the whole chunk first
  // would give "gm+enter".
  rec.on_frame = [&](const Recorder::Frame& f) {
    const auto gm = store.reply("chat", "gm_chat");
    const auto enter = store.reply("chat", "enter_chat");
    // The listener's record is the very one stored.
    if (f.act == 3) {
      EXPECT_EQ(gm, f.record);
    }
    seen.push_back(std::string(gm ? "gm" : "-") + (enter ? "+enter" : ""));
  };
  feed(cat({frame(10, 3, Body().s("gm").s("hi")), frame(10, 1, Body().i(0))}));
  EXPECT_EQ(seen, (std::vector<std::string>{"gm", "gm+enter"}));
}

TEST_F(FramingStore, NotDecodedFramesLeaveUserDataUnchanged) {
  feed(cat({frame(16, 1, Body().i(4)), frame(999, 8, Body().i(4))}));
  ASSERT_EQ(rec.frames.size(), 2u);
  for (const Recorder::Frame& f : rec.frames) EXPECT_TRUE(f.record->empty());
  // The tables exist from the start, so unchanged means 40 empty tables rather than an empty root;
  // a table made for module 16 would give 41.
  for (const quil::Field& table : *store.root()) EXPECT_TRUE(table.value.as_record()->empty());
  EXPECT_EQ(store.root()->size(), 40u);
}

TEST_F(FramingStore, ASecondReplyReplacesTheFirstWhichStaysAsItWas) {
  feed(time_frame(1));
  const quil::RecordRef first = store.reply("player", "get_server_time");
  feed(time_frame(2));
  const quil::RecordRef second = store.reply("player", "get_server_time");
  // The second reply gets a record of its own under the same key. Refilling the old one would
  // change `first`, which a caller may still hold.
  EXPECT_NE(first, second);
  EXPECT_EQ(first->get("timestamp").as_int(), 1);
  EXPECT_EQ(second->get("timestamp").as_int(), 2);
  EXPECT_EQ(store.get("player")->size(), 1u);
}

TEST_F(FramingStore, AListenerChangeIsVisibleInUserData) {
  rec.on_frame = [](const Recorder::Frame& f) { f.record->set(quil::Name("seen"), 1); };
  feed(frame(0, 5));  // set_guide_sign: no field
  const quil::RecordRef stored = store.reply("player", "set_guide_sign");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->get("seen").as_int(), 1);
}

TEST_F(FramingStore, SharedActionKeysStandInTheirOwnModules) {
  // Actions 26.1 and 35.0 share the key `title`. Only the second body carries a byte for room_lv,
  // so finding that field in module title's reply would mean that the two had been mixed up.
  feed(cat({frame(4, 10), frame(26, 1, Body().n(0)), frame(35, 0, Body().b(2).n(0))}));
  EXPECT_TRUE(store.reply("role", "to_old"));
  EXPECT_FALSE(store.reply("equip", "to_old"));
  EXPECT_EQ(store.reply("training", "title")->get("room_lv").as_int(), 2);
  EXPECT_TRUE(store.reply("title", "title")->get("info").as_array()->empty());
  EXPECT_FALSE(store.reply("title", "title")->find("room_lv"));
}

TEST(UserDataStore, HasATablePerModuleBeforeTheFirstFrame) {
  gen::UserData store;
  ASSERT_EQ(store.root()->size(), 40u);
  EXPECT_EQ((*store.root())[0].name.view(), "player");
  EXPECT_EQ((*store.root())[39].name.view(), "admin");
  EXPECT_TRUE(store.get("temple_assault")->empty());
  // For an unknown module find answers null while get throws, so code that is not sure of the key
  // needs find.
  EXPECT_EQ(store.find("nope"), nullptr);
  try {
    store.get("nope");
    ADD_FAILURE() << "no error";
  } catch (const courtkit::error& e) {
    EXPECT_STREQ(e.what(), "UserData has no module table `nope`");
  }
}

TEST(GameActionLog, ConstructorWritesItsLine) {
  std::vector<std::string> lines;
  auto old = gen::set_log_sink([&](std::string_view l) { lines.emplace_back(l); });
  gen::UserData store;
  Recorder rec;
  gen::GameAction a(store, rec);
  // Puts the old sink back before `lines` goes out of scope, since the lambda holds a reference to
  // it.
  gen::set_log_sink(std::move(old));
  EXPECT_EQ(lines, std::vector<std::string>{"GameAction:ctor"});
}

TEST(GameActionSetting, RejectsAStoreOfAnotherCatalogueAndATinyBound) {
  gen::set_log_sink(nullptr);
  const gen::Catalogue small = gen::Catalogue::compile("module 0 player\n0 0 login: result:i\n");
  gen::UserData store(small);
  Recorder rec;
  EXPECT_THROW(gen::GameAction(store, rec), courtkit::error);
  // The store and the action must be given the same catalogue; the call above names none for the
  // action and is refused.
  gen::GameAction ok(store, rec, small);
  // 11 is one less than the header of 12 bytes, so no frame could fit.
  EXPECT_THROW(ok.set_max_frame(11), courtkit::error);
}

}  // namespace
}  // namespace gentest
