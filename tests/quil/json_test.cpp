/*
 * Checks the JSON output layer from the bottom up: numbers and escaped strings, then whole values
 * in plain and tagged style, then the streaming writer that lays out nested objects and arrays.
 * Expected texts are mostly written out in full, while the byte-by-byte escaping test works out
 * its own with a simple reference version. The last test covers recovery, where a value that
 * cannot be written must leave the writer as it was.
 */
#include "courtkit/json.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace courtkit;
using namespace courtkit::quil;

// Infinity has no form in JSON and comes out as null, the large integer needs more than 32 bits,
// and text outside ASCII passes through unescaped.
TEST(Json, ScalarsAndEscapes) {
  struct Case {
    Value v;
    const char* want;
  } cases[] = {
      {Value(), "null"},
      {Value(std::int64_t{180943752000}), "180943752000"},
      {Value(-5), "-5"},
      {Value(0.12497), "0.12497"},
      {Value(std::numeric_limits<double>::infinity()), "null"},
      {Value("a\"b\\c\n\x01"), R"("a\"b\\c\n\u0001")"},
      {Value("称号"), "\"称号\""},
  };
  for (const auto& c : cases) EXPECT_EQ(json::to_string(c.v), c.want);
}

TEST(Json, IntegersAtEveryDigitCount) {
  // Digits go out two at a time from the end: each length, odd and even, at both of its ends,
  // and the extremes (the least has no positive counterpart).
  std::vector<std::int64_t> values = {0, std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::max(),
                                      1000000000000000000, -1000000000000000001};
  // For p = 100 this adds 100, 999 and 101 with their negatives. The bound stops p at 10^17, so p
  // * 10 - 1 cannot overflow; the 19-digit numbers come from the starting list.
  for (std::int64_t p = 1; p <= std::numeric_limits<std::int64_t>::max() / 10; p *= 10)
    for (std::int64_t v : {p, p * 10 - 1, p + 1}) values.insert(values.end(), {v, -v});
  for (std::int64_t v : values) {
    std::string out = "x";
    json::write_number(out, v);
    ASSERT_EQ(out.substr(0, 1), "x");  // appended to what was there
    ASSERT_EQ(out.substr(1), std::to_string(v));
  }
}

TEST(Json, EveryByteEscapesAlikeWhereverItStands) {
  // Texts are scanned eight bytes at a time: a byte that needs escaping must be found at every
  // place within and across those words, and bytes next to those that need it (0x1F, 0x21, 0x23,
  // 0x5B, 0x5D, 0x7F, 0x80, 0xFF) must pass unchanged.
  const auto escaped = [](unsigned char c) -> std::string {
    switch (c) {
      case '"': return "\\\"";
      case '\\': return "\\\\";
      case '\n': return "\\n";
      case '\r': return "\\r";
      case '\t': return "\\t";
      case '\b': return "\\b";
      case '\f': return "\\f";
    }
    if (c < 0x20) {
      static constexpr char hex[] = "0123456789abcdef";
      return std::string("\\u00") + hex[c >> 4] + hex[c & 15];
    }
    return std::string(1, static_cast<char>(c));
  };
  for (int c = 0; c < 256; ++c) {
    // With 23 bytes there are two full words and a tail of seven. The places cover the start and
    // end of each word, and 16 and 22 are the ends of the tail.
    for (std::size_t at : {0, 1, 7, 8, 9, 15, 16, 22}) {
      std::string text(23, 'a');
      text[at] = static_cast<char>(c);
      // A shift of 11 always lands in a different word: 0 goes to 11, 7 to 18, and 15 wraps round
      // to 3.
      text[(at + 11) % 23] = '\\';  // a second escape in another word
      std::string want = "\"";
      for (unsigned char t : text) want += escaped(t);
      want += "\"";
      std::string out;
      json::write_string(out, text);
      ASSERT_EQ(out, want) << "byte " << c << " at " << at;
      // Written in two stretches cut anywhere, the text between the quotes is the same.
      for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        // Sized for the worst case, in which each of the 23 bytes takes the longest escape. The
        // written length is known only from the returned end pointer.
        char buf[json::kEscapedMost * 23];
        char* end = json::write_escaped(buf, std::string_view(text).substr(0, cut));
        end = json::write_escaped(end, std::string_view(text).substr(cut));
        ASSERT_EQ(std::string_view(buf, static_cast<std::size_t>(end - buf)),
                  std::string_view(want).substr(1, want.size() - 2))
            << "byte " << c << " at " << at << " cut at " << cut;
      }
    }
  }
}

// Messages quote texts with the writer's escaping, a stretch at a time: the same text, wherever
// the stretches end.
TEST(Json, MessagesQuoteTextsAsTheWriterEscapesThem) {
  std::string text;
  // Every seventh character is a control character. As 7 and 32 share no factor, all 32 of them
  // turn up, at shifting distances from wherever a stretch ends.
  for (int i = 0; i < 3000; ++i) text += static_cast<char>(i % 7 == 0 ? i % 32 : 'a' + i % 26);
  std::string want;
  json::write_string(want, text);
  EXPECT_EQ(courtkit::escaped(text), want.substr(1, want.size() - 2));
  // The length is given because the text contains a zero byte, at which a plain C string would
  // end.
  EXPECT_EQ(courtkit::quote(std::string("k\x1b[31m\a\0\n\"\\", 11)),
            "'k\\u001b[31m\\u0007\\u0000\\n\\\"\\\\'");
  EXPECT_EQ(courtkit::quote("", '"', '"'), "\"\"");
}

TEST(Json, PlainAndTaggedRecords) {
  EnumRef e = Enum::create("orvan.SomState", {"tName"});
  RecordRef proto = Record::make(Flavour::data, Name("Hid"));
  proto->append(Name("id"), 0);
  RecordRef r = Record::make(Flavour::lite, Name("Hids"));
  r->append(Name("hids"), makeLiteArray(proto));
  r->append(Name("state"), (*e)[1]);
  RecordRef empty = Record::make(Flavour::lite, Name("Null"));
  r->append(Name("none"), empty);

  // Plain style drops the array's key and prototype and the record tags, but an enumeration value
  // is written in the same form in both styles.
  EXPECT_EQ(json::to_string(Value(r)),
            R"({"hids":[],"state":{"$enum":"orvan.SomState","index":1,"name":"tName"},"none":{}})");
  EXPECT_EQ(json::to_string(Value(r), {json::Style::tagged}),
            R"({"$type":"Hids","$flavour":"lite","hids":{"$array":{"key":null,"prototype":)"
            R"({"$type":"Hid","$flavour":"data","id":0},"items":[]}},)"
            R"("state":{"$enum":"orvan.SomState","index":1,"name":"tName"},)"
            R"("none":{"$type":"Null","$flavour":"lite"}})");
}

TEST(Json, Indented) {
  RecordRef r = Record::make();
  r->append(Name("a"), 1);
  ArrayRef a = Array::make();
  a->push_back(2);
  r->append(Name("b"), a);
  r->append(Name("c"), Record::make());
  // The empty record stays {} with no line break inside, even when indenting.
  EXPECT_EQ(json::to_string(Value(r), {json::Style::plain, 2}),
            "{\n  \"a\": 1,\n  \"b\": [\n    2\n  ],\n  \"c\": {}\n}");
}

TEST(JsonWriter, LaysOutMembersItemsAndOneLineArrays) {
  auto doc = [](int indent) {
    std::string out;
    json::Writer w(out, indent);
    w.begin_object();
    w.key("n").number(std::int64_t{1});
    // A one-line array keeps its items together at any indent, and 2.0 is written as 2.
    w.key("size").begin_array(json::Wrap::one_line).number(1.5).number(2.0).end_array();
    w.key("list").begin_array();
    w.boolean(true).null();
    w.begin_object().end_object();
    w.begin_array().end_array();
    w.end_array();
    w.key("s").string("a\"b");
    w.end_object();
    EXPECT_EQ(w.depth(), 0u);
    return out;
  };
  // A negative indent writes no white space at all, while 0 still breaks lines but adds no leading
  // spaces.
  EXPECT_EQ(doc(-1), R"({"n":1,"size":[1.5,2],"list":[true,null,{},[]],"s":"a\"b"})");
  EXPECT_EQ(doc(0), "{\n\"n\": 1,\n\"size\": [1.5, 2],\n\"list\": [\ntrue,\nnull,\n{},\n[]\n],\n"
                    "\"s\": \"a\\\"b\"\n}");
  EXPECT_EQ(doc(2),
            "{\n  \"n\": 1,\n  \"size\": [1.5, 2],\n  \"list\": [\n    true,\n    null,\n    {},\n"
            "    []\n  ],\n  \"s\": \"a\\\"b\"\n}");
}

TEST(JsonWriter, WritesValuesIntoAStreamAndTakesBackARefusedOne) {
  RecordRef r = Record::make();
  r->append(Name("a"), 1);
  RecordRef loop = Record::make();
  // The record now holds itself, so writing it could never finish and has to be refused.
  loop->append(Name("me"), loop);

  std::string out;
  json::Writer w(out, -1);
  w.begin_array();
  json::write(w, Value(r));
  EXPECT_THROW(json::write(w, Value(loop)), courtkit::error);
  // The refused value must leave neither text nor a comma behind, so 2 follows the first record
  // directly.
  json::write(w, Value(std::int64_t{2}));
  w.begin_object().key("r");
  EXPECT_THROW(json::write(w, Value(loop)), courtkit::error);
  // After the refusal the key "r" is still waiting for its value, and this write supplies it
  // without repeating the key.
  json::write(w, Value(r), json::Style::tagged);
  w.end_object().end_array();
  EXPECT_EQ(out, R"([{"a":1},2,{"r":{"$type":"","$flavour":"plain","a":1}}])");
  // Replaces the record's reference to itself, so that the cycle does not outlive the test.
  loop->set(Name("me"), Value());
}
