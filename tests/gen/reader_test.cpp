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
  r.setPos(0);
  EXPECT_TRUE(r.failed());
}

TEST(ByteArrayErl, AReadPastTheEndConsumesNothingAndFails) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::function<void(gen::ByteArrayErl&)> read;
  };
  const std::vector<Case> cases = {
      {"byte", {}, [](auto& r) { EXPECT_EQ(r.readByte(), 0); }},
      {"short", {1}, [](auto& r) { EXPECT_EQ(r.readShort(), 0); }},
      {"int", {1, 2, 3}, [](auto& r) { EXPECT_EQ(r.readInt(), 0); }},
      {"long long", {1, 2, 3, 4, 5, 6, 7}, [](auto& r) { EXPECT_EQ(r.readLongLong(), 0); }},
      {"string length", {0, 0}, [](auto& r) { EXPECT_EQ(r.readStringUInt(), ""); }},
      {"string bytes", {0, 0, 0, 3, 'a', 'b'}, [](auto& r) { EXPECT_EQ(r.readStringUInt(), ""); }},
      {"huge string",
       {0xFF, 0xFF, 0xFF, 0xFF, 'a'},
       [](auto& r) { EXPECT_EQ(r.readStringUInt(), ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gen::ByteArrayErl r;
    r.writeBuf(c.bytes);
    r.setPos(1);
    c.read(r);
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.pos(), 1u);
    EXPECT_EQ(r.readByte(), 0);  // stays failed
  }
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
