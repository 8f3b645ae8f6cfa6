// courtkit layout: output and errors of the tool.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include <simdjson.h>

#include "courtkit/layout.h"

#include "../tool.h"

namespace {

// The redirect folds standard error into the output, so r.out holds error text as well as the
// dump. The quotes of a '' argument are taken off on the way, which is how Errors passes an empty
// MODULE, while "" passes no argument.
tooltest::Run run(const std::string& args) { return tooltest::run("layout " + args + " 2>&1"); }

TEST(Cli, PrintsTheLibraryAsTheLibraryDumpsIt) {
  auto r = run("stu/chat/library --indent 0");
  ASSERT_EQ(r.status, 0) << r.out;
  // The tool adds one newline to the string of to_json; --indent 0 matches to_json called without
  // an indent.
  EXPECT_EQ(r.out, courtkit::layout::to_json(courtkit::layout::create("stu/chat/library")) + "\n");
  EXPECT_NE(r.out.find("\"nodes\":226"), std::string::npos);
  // These figures cannot be counts: 6 + 7 + 8 is 21, and the same dump has nine timelines.
  EXPECT_NE(r.out.find("\"timelines\":{\"PositionTimeline\":6,\"ScaleTimeline\":7,"
                       "\"RotationSkewTimeline\":8}"),
            std::string::npos);
  // The names with the place of the node each holds: the result's title is the twelfth
  // template of UI; its root is the root.
  EXPECT_NE(r.out.find("\"title\":[3,11]"), std::string::npos);
  // A place lists the child indexes, from zero, on the way down from the root, so the root's own
  // place is empty.
  EXPECT_NE(r.out.find("\"root\":[]"), std::string::npos);

  auto indented = run("stu/chat/library");
  ASSERT_EQ(indented.status, 0);
  EXPECT_NE(indented.out.find("\n  \"module\": \"stu/chat/library\",\n"), std::string::npos);
}

// The dump is valid JSON whose places lead to the nodes they name.
TEST(Cli, DumpParsesAndItsPlacesResolve) {
  auto r = run("stu/chat/library");
  ASSERT_EQ(r.status, 0);
  // The elements read below point into memory the parser owns, so it has to outlive doc and tree.
  simdjson::dom::parser parser;
  simdjson::dom::element doc;
  ASSERT_EQ(parser.parse(r.out).get(doc), simdjson::SUCCESS);
  const simdjson::dom::element tree = doc["tree"];
  std::size_t count = 0;
  // A lambda cannot name itself, so it is handed itself as the first argument. The count includes
  // the root.
  auto walk = [&](auto& self, simdjson::dom::element n) -> void {
    ++count;
    for (auto c : n["children"].get_array()) self(self, c);
  };
  walk(walk, tree);
  EXPECT_EQ(count, 226u);
  EXPECT_EQ(int64_t(doc["nodes"]), 226);
  // Place [3,11] leads to the root's fourth child, then to that node's twelfth; an empty place
  // returns the root.
  auto at = [&](simdjson::dom::array place) {
    simdjson::dom::element n = tree;
    for (auto i : place) n = n["children"].at(std::size_t(int64_t(i)));
    return n;
  };
  std::size_t names = 0;
  for (auto [key, place] : doc["names"].get_object()) {
    ++names;
    std::string_view name = at(place.get_array())["name"];
    // "root" is a key of the result, not a node's name, so the comparison skips it; the count
    // still takes it in.
    if (key != "root") {
      EXPECT_EQ(name, key);
    }
  }
  EXPECT_EQ(names, 226u - 80u + 1u);
  std::string_view title = at(doc["names"]["title"].get_array())["string"];
  EXPECT_EQ(title, "喇叭数量：");
  auto timelines = doc["animation"]["timelines"].get_array();
  EXPECT_EQ(timelines.size(), 9u);
  for (auto t : timelines) {
    std::string_view target = at(t["target"].get_array())["name"];
    EXPECT_TRUE(target == "img1" || target == "img2" || target == "img3");
  }
}

// A faulty command line gives status 2 and the usage text after a blank line; a module that does
// not exist gives 1 and the message alone.
TEST(Cli, Errors) {
  const std::string usage = "\nusage: courtkit layout MODULE [--indent N]\n";
  struct Case {
    const char* args;
    int status;
    std::string out;
  } cases[] = {
      {"", 2, "courtkit layout: missing MODULE\n" + usage},
      {"''", 2, "courtkit layout: MODULE is empty\n" + usage},
      {"stu/res/none", 1, "courtkit layout: no layout module 'stu/res/none'\n"},
      {"stu/chat/library --indent", 2, "courtkit layout: --indent needs a value\n" + usage},
      {"stu/chat/library --indent x", 2,
       "courtkit layout: --indent takes a whole number from 0 to 16, not 'x'\n" + usage},
      {"stu/chat/library --indent -1", 2,
       "courtkit layout: --indent takes a whole number from 0 to 16, not '-1'\n" + usage},
      {"stu/chat/library --wide", 2, "courtkit layout: unknown option '--wide'\n" + usage},
      {"a b", 2, "courtkit layout: unexpected argument 'b'\n" + usage},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
}

// --help lists every module of the library, one a line.
TEST(Cli, HelpListsTheModules) {
  auto help = run("--help");
  EXPECT_EQ(help.status, 0);
  // Searching backwards from position 0 can match only at the front, so this is a prefix test.
  EXPECT_EQ(help.out.rfind("usage: courtkit layout MODULE [--indent N]\n", 0), 0u) << help.out;
  std::string listed;
  for (auto m : courtkit::layout::module_names()) listed.append("  ").append(m).append("\n");
  EXPECT_NE(help.out.find("\nmodules:\n" + listed), std::string::npos) << help.out;
  // The list, in the order of module_names(), must also end the output.
  EXPECT_EQ(help.out.substr(help.out.size() - listed.size()), listed);
}

}  // namespace
