/*
 * Runs the built command-line tool and checks what its `state` command prints and the status it
 * exits with. Each test hands an argument string to `run_cli`, which gives back the exit status
 * and stdout, and successful output is then parsed with simdjson and looked up by key. Exact
 * counts are pinned, so a change to the record definitions shows up here as well as in the
 * library's own tests.
 */
#include <gtest/gtest.h>
#include <simdjson.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../tool.h"

namespace {

using CliRun = tooltest::Run;

// Runs the built tool with `args` (stderr discarded) and returns its exit status and stdout.
CliRun run_cli(const std::string& args) { return tooltest::run(args + " 2>/dev/null"); }

// Takes at most the first `n` keys in document order, so a test can pin the leading keys and their
// order without listing the whole object.
std::vector<std::string> keys(simdjson::dom::object o, std::size_t n) {
  std::vector<std::string> out;
  for (auto [k, v] : o) {
    if (out.size() == n) break;
    out.emplace_back(k);
  }
  return out;
}

TEST(StateCommand, PrintsTheTaggedTree) {
  struct Case {
    const char* args;
    const char* type;
    const char* flavour;
    const char* first_key;
    std::size_t members;  // "$type", "$flavour" and the keys
  };
  // The member counts are two tags plus the tree's own keys: the cs tree has 36 modules, so 38
  // members.
  for (const Case& c : {Case{"state sc", "SC", "data", "nationalDay", 73},
                        Case{"state cs --indent 0", "CS", "lite", "wordboss", 38}}) {
    SCOPED_TRACE(c.args);
    const CliRun r = run_cli(c.args);
    ASSERT_EQ(r.status, 0);
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n');
    simdjson::dom::parser parser;
    simdjson::dom::object root;
    ASSERT_EQ(parser.parse(r.out).get(root), simdjson::SUCCESS);
    EXPECT_EQ(keys(root, 3), (std::vector<std::string>{"$type", "$flavour", c.first_key}));
    EXPECT_EQ(std::string_view(root["$type"]), c.type);
    EXPECT_EQ(std::string_view(root["$flavour"]), c.flavour);
    EXPECT_EQ(root.size(), c.members);
  }

  // --indent 0: one line; --indent N: N spaces a level.
  const std::string one_line = run_cli("state cs --indent 0").out;
  // The first newline found is also the last character, so the whole document stands on one line.
  EXPECT_EQ(one_line.find('\n'), one_line.size() - 1);
  EXPECT_EQ(run_cli("state cs --indent 3").out.rfind("{\n   \"$type\": \"CS\",", 0), 0u);

  // An array, an enumeration value and numbers as the format documents them.
  const CliRun sc = run_cli("state sc");
  simdjson::dom::parser parser;
  simdjson::dom::element root = parser.parse(sc.out);
  simdjson::dom::object arr = root["son"]["sonList"]["$array"];
  EXPECT_EQ(keys(arr, 3), (std::vector<std::string>{"key", "prototype", "items"}));
  EXPECT_EQ(std::string_view(arr["key"]), "id");
  EXPECT_EQ(simdjson::dom::array(arr["items"]).size(), 0u);
  simdjson::dom::object state = arr["prototype"]["state"];
  EXPECT_EQ(keys(state, 3), (std::vector<std::string>{"$enum", "index", "name"}));
  EXPECT_EQ(std::string_view(state["$enum"]), "orvan.SomState");
  EXPECT_EQ(int64_t(state["index"]), 1);
  EXPECT_EQ(std::string_view(state["name"]), "tName");
  EXPECT_EQ(int64_t(root["wife"]["days"]["day"]), 100);

  const CliRun cs = run_cli("state cs");
  // Parsing again with the same parser overwrites the sc document, so `root`, `arr` and `state`
  // must not be read after this line.
  simdjson::dom::element hids = parser.parse(cs.out)["school"]["set"]["hids"]["$array"];
  EXPECT_TRUE(hids["key"].is_null());
  EXPECT_EQ(std::string_view(hids["prototype"]["$flavour"]), "data");
}

TEST(StateCommand, Stats) {
  const CliRun r = run_cli("state cs --stats");
  ASSERT_EQ(r.status, 0);
  simdjson::dom::parser parser;
  simdjson::dom::element st = parser.parse(r.out);
  EXPECT_EQ(std::string_view(st["tree"]), "cs");
  EXPECT_EQ(int64_t(st["records"]), 601);
  EXPECT_EQ(int64_t(st["lite_records"]), 600);
  // Set-ups of both flavours are summed: 1 data and 985 lite make 986, just as 1 data and 600 lite
  // records make 601.
  EXPECT_EQ(int64_t(st["field_setups"]), 986);
  EXPECT_EQ(int64_t(st["arrays_unkeyed"]), 1);
  EXPECT_EQ(std::string_view(st["most_frequent_type"]), "Null");
  EXPECT_EQ(int64_t(st["most_frequent_count"]), 193);
}

// Every rejected command line must exit with 2 and leave stdout empty, so that a caller piping the
// output never takes an error text for a tree.
TEST(StateCommand, BadArguments) {
  for (const char* args :
       {"state", "state xx", "state ''", "state sc cs", "state sc --indent", "state sc --indent two",
        "state sc --indent 99", "state sc --indent -1", "state --stats", "state sc --stats --stats",
        "state sc --wide"}) {
    SCOPED_TRACE(args);
    const CliRun r = run_cli(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
  }
  const CliRun help = run_cli("state --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: courtkit state sc|cs"), std::string::npos);
}

}  // namespace
