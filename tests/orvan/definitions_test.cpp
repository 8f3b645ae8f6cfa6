/*
 * Checks the record definitions and the compiler that reads their notation. The built-in schema is
 * counted field by field, without building a tree, so a record type used in many places counts
 * once here. Small texts are compiled through `compile_one`, and the result is either built and
 * compared as tagged JSON or expected to fail with a message that gives the position. The pinned
 * totals must move together with the definitions.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "courtkit/json.h"
#include "schema.h"

namespace {

using namespace courtkit;
using orvan::detail::DefaultKind;
using orvan::detail::Schema;
using orvan::detail::Source;

// Compiles a single text under the name t.def, which is the file name that the expected error
// messages begin with.
Schema compile_one(std::string_view text) {
  const Source src{"t.def", text};
  return orvan::detail::compile({&src, 1});
}

// Builds one type in the given flavour, with a sink that is there only because `build_tree` asks
// for one. The type must exist, since the result of `find_type` is dereferenced unchecked.
std::string build_json(const Schema& s, std::string_view type, quil::Flavour fl) {
  orvan::detail::NoSink sink;
  return json::to_string(quil::Value(orvan::detail::build_tree(s, *s.find_type(type), fl, sink)),
                         {json::Style::tagged, -1});
}

// Counted over the definitions, not over a build.
TEST(Definitions, Totals) {
  const Schema& s = orvan::detail::builtin();
  EXPECT_EQ(s.types.size(), 644u);
  EXPECT_EQ(s.fields.size(), 2756u);
  ASSERT_EQ(s.enums.size(), 3u);

  std::map<std::string, std::size_t> arrays, strings;
  std::int64_t max_number = 0;
  std::vector<std::string> enum_fields;
  // Every field of every type falls under one kind, and each kind feeds its own tally, which is
  // compared after the loop.
  for (std::uint32_t t = 0; t < s.types.size(); ++t) {
    for (const auto& f : s.fields_of(t)) {
      switch (f.kind) {
        case DefaultKind::integer:
          max_number = std::max(max_number, f.literal.as_int());
          EXPECT_GE(f.literal.as_int(), 0);
          break;
        case DefaultKind::string:
          ++strings[std::string(f.literal.as_string())];
          break;
        case DefaultKind::record:
          break;
        case DefaultKind::array:
          ++arrays[f.key ? f.key->str() : "(none)"];
          break;
        case DefaultKind::enumeration:
          enum_fields.push_back(s.types[t].name.str() + "." + f.name.str());
          break;
      }
    }
  }
  // Together these make 350 array fields. Arrays without a key are gathered under the made-up name
  // "(none)".
  EXPECT_EQ(arrays,
            (std::map<std::string, std::size_t>{{"id", 265}, {"门客ID", 1}, {"(none)", 84}}));
  // The greatest default in use equals the greatest the compiler accepts; 10001 is refused in the
  // error cases below.
  EXPECT_EQ(max_number, 10000);
  // The size has to be checked before the lookups, because `operator[]` on the map would insert a
  // text that is missing and so change the count.
  EXPECT_EQ(strings.size(), 4u);
  EXPECT_EQ(strings["0"], 2u);
  EXPECT_EQ(strings["NULL"], 22u);
  EXPECT_EQ(strings["npc1"], 1u);
  EXPECT_EQ(enum_fields, std::vector<std::string>{"SonInfo.state"});
}

// Where the most used shared records stand, over all definitions: single fields, arrays keyed
// by "id" (also where the element has no id field) and unkeyed arrays, and in how many records.
TEST(Definitions, UseOfSharedRecords) {
  struct Case {
    const char* type;
    std::size_t single, keyed_id, unkeyed, holders;
  };
  // The single, keyed and unkeyed columns count fields, while holders counts records. ItemInfo
  // stands in 17 + 19 + 33 = 69 fields but in only 62 records, so some records hold it more than
  // once.
  const Case cases[] = {
      {"ItemInfo", 17, 19, 33, 62}, {"fUserInfo", 14, 42, 1, 36}, {"FuserData", 15, 11, 1, 6},
      {"CdLabel", 30, 0, 0, 26},    {"Null", 83, 0, 0, 37},       {"Scblist", 0, 24, 0, 12},
      {"Scbhdrwd", 0, 12, 0, 9},    {"Scbclubhdrwd", 0, 2, 0, 2}, {"FightMember", 0, 2, 0, 2},
      {"FightList", 0, 10, 0, 6},   {"Shdinfo", 19, 0, 0, 19},
  };
  const Schema& s = orvan::detail::builtin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::uint32_t type = *s.find_type(c.type);
    std::size_t single = 0, keyed_id = 0, keyed_other = 0, unkeyed = 0, holders = 0;
    for (std::uint32_t t = 0; t < s.types.size(); ++t) {
      bool holds = false;
      for (const auto& f : s.fields_of(t)) {
        const bool rec = f.kind == DefaultKind::record, arr = f.kind == DefaultKind::array;
        // Fields that hold neither a record nor an array are passed over before `ref` is compared
        // with the wanted type.
        if (!(rec || arr) || f.ref != type) continue;
        holds = true;
        if (rec)
          ++single;
        else if (!f.key)
          ++unkeyed;
        else
          ++(f.key->view() == "id" ? keyed_id : keyed_other);
      }
      // Adds 0 or 1 per record, however many of its fields use the type.
      holders += holds;
    }
    // None of the listed types is the element of an array keyed by anything but "id".
    EXPECT_EQ(keyed_other, 0u);
    EXPECT_EQ(single, c.single);
    EXPECT_EQ(keyed_id, c.keyed_id);
    EXPECT_EQ(unkeyed, c.unkeyed);
    EXPECT_EQ(holders, c.holders);
  }
}

// The notation's forms, continuation lines, comments and a forward reference to an
// enumeration defined later.
TEST(Definitions, CompilesTheNotation) {
  // The text mixes the forms on purpose: the last field may or may not end in a semicolon, MapInfo
  // spreads over indented lines, Null has no fields, and FightWin names records that are defined
  // after it.
  const Schema s = compile_one(R"(# a small set
FightWin: win = 1; members = array of FightMember keyed by "id"; map = MapInfo
FightMember: name = "npc1"
MapInfo:
  bgimg = 1;
  title = "";
Son: state = first value of SomState; tags = array of Null;
Null: (no fields)
enum SomState: tName, second, third
)");
  // The enumeration is not counted among the five record types.
  EXPECT_EQ(s.types.size(), 5u);
  EXPECT_EQ(build_json(s, "FightWin", quil::Flavour::data),
            R"({"$type":"FightWin","$flavour":"data","win":1,"members":{"$array":{"key":"id",)"
            R"("prototype":{"$type":"FightMember","$flavour":"data","name":"npc1"},"items":[]}},)"
            R"("map":{"$type":"MapInfo","$flavour":"data","bgimg":1,"title":""}})");
  // In the lite flavour the array loses its key although the definition gives one, and its
  // prototype stays data. A record held directly, like map, takes the flavour of its holder.
  EXPECT_EQ(build_json(s, "FightWin", quil::Flavour::lite),
            R"({"$type":"FightWin","$flavour":"lite","win":1,"members":{"$array":{"key":null,)"
            R"("prototype":{"$type":"FightMember","$flavour":"data","name":"npc1"},"items":[]}},)"
            R"("map":{"$type":"MapInfo","$flavour":"lite","bgimg":1,"title":""}})");
  // The definition says SomState, but the enumeration object carries the prefix "orvan.", and its
  // first value has index 1, not 0.
  EXPECT_EQ(build_json(s, "Son", quil::Flavour::lite),
            R"({"$type":"Son","$flavour":"lite","state":{"$enum":"orvan.SomState","index":1,)"
            R"("name":"tName"},"tags":{"$array":{"key":null,"prototype":{"$type":"Null",)"
            R"("$flavour":"data"},"items":[]}}})");
}

TEST(Definitions, ErrorsNameTheInput) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Positions are line and column, both counted from 1: in "A: x = B" the B is the eighth
  // character, hence 1:8. Input that ends too early is reported where the end is reached, so "A:
  // x" with its newline gives 2:1. A type that holds itself through an array is refused too, since
  // building an array also builds its prototype and would never end.
  const Case cases[] = {
      {"A: x = B\n", "t.def:1:8: unknown record type 'B' (field 'x' of 'A')"},
      {"A: x = array of B keyed by \"id\"\n", "t.def:1:17: unknown record type 'B'"},
      {"A: x = first value of E\n", "t.def:1:23: unknown enumeration 'E'"},
      {"A: x = E\nenum E: a\n", "t.def:1:8: 'E' is an enumeration, not a record type"},
      {"A: x = 0\nB: y = 0\nA: z = 0\n", "t.def:3:1: 'A' is defined twice (first at t.def:1:1)"},
      {"A: x = 0\nenum A: v\n", "t.def:2:6: 'A' is defined twice"},
      {"A: x = 0; y = \"\"; x = 1\n", "t.def:1:19: field 'x' of 'A' is set twice"},
      {"A: allGx = 0;\n  allgx = 0\n",
       "t.def:2:3: field 'allgx' of 'A' differs from its field "
       "'allGx' only in case"},
      {"A: x = 10001\n",
       "t.def:1:8: bad default '10001': a number default is a whole number "
       "from 0 to 10000"},
      {"A: x = 99999999999999999999\n", "t.def:1:8: bad default '99999999999999999999'"},
      {"A: x = 1e3\n", "t.def:1:8: bad default '1e3'"},
      {"A: x = -1\n", "t.def:1:8: unexpected character '-'"},
      {"A: x = 0\nB: é = 0\n", "t.def:2:4: unexpected character '\\xc3'"},
      {"A: x = ;\n", "t.def:1:8: bad default ';'"},
      {"A: x = \"open\n", "t.def:1:8: unterminated string"},
      {"A: x = 0 y = 1\n", "t.def:1:10: expected ';' between fields"},
      {"A: x\n", "t.def:2:1: expected '=' after the field name before the end of the file"},
      {"A:\nx = 0\n", "t.def:2:1: expected a field name (continuation lines start with a space)"},
      {"  A: x = 0\n", "t.def:1:3: a definition starts in column 1"},
      {"A x = 0\n", "t.def:1:3: expected ':' after the record name"},
      {"A: x = array of B keyed by id\nB: (no fields)\n", "t.def:1:28: expected the key in double"},
      {"A: (no fields); x = 0\n", "t.def:1:15: expected the end of the record"},
      {"enum E: a, b, a\n", "t.def:1:6: enumeration 'E' lists the value 'a' twice"},
      {"enum E:\n", "t.def:2:1: expected a value name before the end of the file"},
      {"A: b = B\nB: a = array of A\n", "t.def:2:17: record type 'A' holds itself"},
      {"A: a = A\n", "t.def:1:8: record type 'A' holds itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      compile_one(c.text);
      // This failure does not stop the test, so the remaining cases still run.
      ADD_FAILURE() << "compiled";
    } catch (const error& e) {
      // Only as much of the message as the table gives is compared, so an entry may stop before
      // the end of the full text.
      EXPECT_EQ(std::string(e.what()).substr(0, std::string(c.message).size()), c.message)
          << e.what();
    }
  }
}

}  // namespace
