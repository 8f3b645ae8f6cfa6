#include "courtkit/json.h"

#include <gtest/gtest.h>

#include <limits>

using namespace courtkit;
using namespace courtkit::quil;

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

TEST(Json, PlainAndTaggedRecords) {
  EnumRef e = Enum::create("orvan.SomState", {"tName"});
  RecordRef proto = Record::make(Flavour::data, Name("Hid"));
  proto->append(Name("id"), 0);
  RecordRef r = Record::make(Flavour::lite, Name("Hids"));
  r->append(Name("hids"), makeLiteArray(proto));
  r->append(Name("state"), (*e)[1]);
  RecordRef empty = Record::make(Flavour::lite, Name("Null"));
  r->append(Name("none"), empty);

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
  EXPECT_EQ(json::to_string(Value(r), {json::Style::plain, 2}),
            "{\n  \"a\": 1,\n  \"b\": [\n    2\n  ],\n  \"c\": {}\n}");
}
