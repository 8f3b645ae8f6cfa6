// The byte reader: big-endian, widths and signedness, 1-based positions, bounded reads.

#include "stream.h"

namespace gentest {
namespace {

TEST(ByteArrayErl, ReadsBigEndianWithFixedWidthsAndSignedness) {
  Body b;
  b.b(0xFF).h(0xFFFE).i(-2).l(INT64_MIN).s("\xE5\xAE\x98 ok").i(0x01020304);
  gen::ByteArrayErl r;
  r.writeBuf(b.bytes);
  r.setPos(1);
  EXPECT_EQ(r.readByte(), 255);
  EXPECT_EQ(r.readShort(), 65534);
  EXPECT_EQ(r.readInt(), -2);
  EXPECT_EQ(r.readLongLong(), INT64_MIN);
  EXPECT_EQ(r.readStringUInt(), "\xE5\xAE\x98 ok");
  EXPECT_EQ(r.pos(), 1u + 1 + 2 + 4 + 8 + 4 + 6);
  EXPECT_EQ(r.readInt(), 0x01020304);
  EXPECT_FALSE(r.failed());
  EXPECT_EQ(r.available(), 0u);
}

TEST(ByteArrayErl, PositionsCountFromOne) {
  const Bytes bytes = {0, 0, 0, 1, 0, 0, 0, 2};
  gen::ByteArrayErl r;
  r.writeBuf(bytes);
  r.setPos(5);
  EXPECT_EQ(r.readInt(), 2);
  r.setPos(1);
  EXPECT_EQ(r.readInt(), 1);
  r.setPos(9);  // just past the end: nothing left to read
  EXPECT_FALSE(r.failed());
  EXPECT_EQ(r.available(), 0u);
  r.setPos(0);
  EXPECT_TRUE(r.failed());
  r.setPos(10);
  EXPECT_TRUE(r.failed());
}

// Each read takes the bytes of its case to the last one, up to the loaded end or to a set limit;
// one byte fewer and it consumes nothing and fails.
TEST(ByteArrayErl, AReadEndsAtTheLimitOrConsumesNothingAndFails) {
  struct Case {
    const char* name;
    Bytes bytes;  // what the read takes
    std::function<std::string(gen::ByteArrayErl&)> read;
    std::string value, none;  // what it gives, and what it gives when it does not fit
  };
  const auto str = [](gen::ByteArrayErl& r) { return r.readStringUInt(); };
  const std::vector<Case> cases = {
      {"byte", {0xFE}, [](auto& r) { return std::to_string(r.readByte()); }, "254", "0"},
      {"short", {1, 2}, [](auto& r) { return std::to_string(r.readShort()); }, "258", "0"},
      {"int",
       {0xFF, 0xFF, 0xFF, 0xFE},
       [](auto& r) { return std::to_string(r.readInt()); },
       "-2",
       "0"},
      {"long long",
       {0, 0, 0, 0, 0, 0, 1, 0},
       [](auto& r) { return std::to_string(r.readLongLong()); },
       "256",
       "0"},
      {"empty string", {0, 0, 0, 0}, str, "", ""},
      {"string", {0, 0, 0, 3, 'a', 'b', 'c'}, str, "abc", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes more = c.bytes;
    more.insert(more.end(), {9, 9});
    for (const bool limited : {false, true}) {
      SCOPED_TRACE(limited ? "set limit" : "loaded end");
      gen::ByteArrayErl r;
      r.writeBuf(limited ? more : c.bytes);
      r.setPos(1);
      if (limited) r.set_limit(c.bytes.size());
      EXPECT_EQ(c.read(r), c.value);
      EXPECT_FALSE(r.failed());
      EXPECT_EQ(r.pos(), c.bytes.size() + 1);
      EXPECT_EQ(r.available(), 0u);

      const std::span<const std::uint8_t> short_by_one(c.bytes.data(), c.bytes.size() - 1);
      r.writeBuf(limited ? std::span<const std::uint8_t>(more) : short_by_one);
      r.setPos(1);
      if (limited) r.set_limit(c.bytes.size() - 1);
      EXPECT_EQ(c.read(r), c.none);
      EXPECT_TRUE(r.failed());
      EXPECT_EQ(r.pos(), 1u);
      EXPECT_EQ(r.readByte(), 0);  // stays failed
    }
  }
  const Bytes huge = {0xFF, 0xFF, 0xFF, 0xFF, 'a'};
  gen::ByteArrayErl r;
  r.writeBuf(huge);
  r.setPos(1);
  EXPECT_EQ(r.readStringUInt(), "");
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(r.pos(), 1u);
}

TEST(ByteArrayErl, ALimitStopsReadsBeforeTheLoadedEnd) {
  const Bytes bytes = {0, 0, 0, 9, 1, 2, 3, 4};
  gen::ByteArrayErl r;
  r.writeBuf(bytes);
  r.setPos(1);
  r.set_limit(6);
  EXPECT_EQ(r.readInt(), 9);
  EXPECT_EQ(r.available(), 2u);
  EXPECT_EQ(r.readInt(), 0);
  EXPECT_TRUE(r.failed());
  r.clear();
  EXPECT_FALSE(r.failed());
  EXPECT_EQ(r.size(), 0u);
}

}  // namespace
}  // namespace gentest
