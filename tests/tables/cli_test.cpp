// courtkit table: the root, one row by id, one tier, and its errors.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "courtkit/tables.h"

#include "../tool.h"

namespace {

using Result = tooltest::Run;  // out: stdout, then stderr

// Runs the tool through a shell, which is why '' in `args` passes an empty argument. 2>&1 folds
// stderr into the captured output, so one comparison covers both. `env` goes before the command,
// so callers end it with a space.
Result run(const std::string& args, const std::string& env = "") {
  return tooltest::run("table " + args + " 2>&1", env);
}

// Starts with a space so that it can be added straight after other arguments.
const std::string kContent = " --content " COURTKIT_SOURCE_DIR "/content";
// The error line before it ends in a newline and this starts with another, so an empty line must
// stand between the two.
const std::string kUsage =
    "\nusage: courtkit table MODULE [--content DIR] [--id TABLE N | --tier KIND TIER]\n";

// Runs the tool once for each argument line and checks its exit status and what it prints, then
// prints one whole module.
TEST(TableTool, PrintsRowsRootsAndErrors) {
  struct Case {
    std::string args;
    int status;
    std::string out;  // the whole output, or its start when `prefix`
    bool prefix = false;
  };
  // Status 1 means that the arguments were fine but the content, the row or the tier was not
  // there; 2 means that the arguments were wrong, and the usage follows. Tier 12 of kind 10 shows
  // two sets apart: it is a row in skin/auto, while skin/check/auto stops at 11 tiers. Several
  // cases with wrong arguments name no content folder and still expect 2.
  const std::vector<Case> cases = {
      {"skin/auto/story --id story 101075" + kContent, 0,
       "{\"_id\":1044,\"id\":101075,\"txt\":", true},
      {"skin/auto/achievement --tier 10 12" + kContent, 0,
       "{\"_id\":530,\"id\":10,\"rid\":12,\"need\":12,\"rwd\":[{\"itemid\":5,\"kind\":1,\"count\":"
       "1}]}\n"},
      {"skin/check/auto/achievement --tier 10 12" + kContent, 1,
       "courtkit table: achievement kind 10 has 11 tiers, no tier 12\n"},
      {"skin/auto/pve --id smallPve 10000" + kContent, 0,
       "{\"_id\":9999,\"id\":10000,\"bmap\":250,\"mmap\":1250,\"sindex\":8,", true},
      {"skin/auto/mainTask --id mainTask 516" + kContent, 1,
       "courtkit table: table 'mainTask' has no row of id 516\n"},
      {"skin/auto/mainTask --content " COURTKIT_SOURCE_DIR "/tests/tables/fixtures/small", 0,
       "{\"mainTask\":[{\"_id\":0,\"id\":1,", true},
      // A text of the file is quoted escaped, whole past its NUL, on one line.
      {"skin/auto/mainTask --content " COURTKIT_SOURCE_DIR "/tests/tables/fixtures/control_key", 1,
       "courtkit table: " COURTKIT_SOURCE_DIR
       "/tests/tables/fixtures/control_key/skin/auto/mainTask.json:2:1: unknown table "
       "'\\u001b[31m\\u0007\\u0000\\n' (the module holds mainTask)\n"},
      {"skin/auto2/achievement" + kContent, 1,
       "courtkit table: table module 'skin/auto2/achievement': table set 'skin/auto2' carries "
       "no achievement module (it stands in skin/auto, skin/check/auto)\n"},
      {"skin/auto/story --id story x", 2,
       "courtkit table: --id takes a whole number from 1 to 9223372036854775807, not 'x'\n" +
           kUsage},
      {"skin/auto/story --tier 1", 2, "courtkit table: --tier needs 2 values\n" + kUsage},
      {"skin/auto/story --frobnicate", 2,
       "courtkit table: unknown option '--frobnicate'\n" + kUsage},
      {"skin/auto/story --id story 1 --tier 1 1", 2,
       "courtkit table: --id and --tier print one row each: give one of them\n" + kUsage},
      {"", 2, "courtkit table: missing MODULE\n" + kUsage},
      {"''", 2, "courtkit table: MODULE is empty\n" + kUsage},
      {"skin/auto/mainTask --content ''", 2,
       "courtkit table: --content has an empty value\n" + kUsage},
      {"skin/auto/story --id '' 1" + kContent, 2,
       "courtkit table: --id has an empty value\n" + kUsage},
      {"--help", 0, "usage: courtkit table MODULE", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    // Long rows are compared only up to the length given. The others must match to the last byte,
    // so extra output on either stream fails them.
    if (c.prefix)
      EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
    else
      EXPECT_EQ(r.out, c.out);
  }
  // The whole root: one line, the tables and their indexes.
  const Result whole = run("skin/auto/achievement" + kContent);
  EXPECT_EQ(whole.status, 0);
  // The 16 characters are the opening brace, the quoted name, the colon and the bracket, so
  // achieveName must be the first table.
  EXPECT_EQ(whole.out.substr(0, 16), "{\"achieveName\":[");
  EXPECT_NE(whole.out.find("],\"achieveName_index\":{\"id_1\":0,"), std::string::npos);
  // The index of a table with repeated ids holds the position of the last row of each id: kind 1
  // has 30 rows from position 0, so 29, and kind 2 has 17 from position 30, so 46.
  EXPECT_NE(whole.out.find(",\"achieve_index\":{\"id_1\":29,\"id_2\":46,"), std::string::npos);
  // The first newline must be the last character, which proves both that the output is one line
  // and that the line is ended.
  EXPECT_EQ(whole.out.find('\n'), whole.out.size() - 1);
}

// --help lists every table module, one a line.
TEST(TableTool, HelpListsTheModules) {
  const Result help = run("--help");
  EXPECT_EQ(help.status, 0);
  std::string listed;
  // Built from the library's own list, so a new module needs no change here, but the help must
  // show it in the same order.
  for (auto m : courtkit::tables::modules()) listed.append("  ").append(m).append("\n");
  EXPECT_NE(help.out.find("\nmodules:\n" + listed), std::string::npos) << help.out;
  // The list must also close the output; the check before this one would accept text after it.
  EXPECT_EQ(help.out.substr(help.out.size() - listed.size()), listed);
}

// Without --content the tool takes $COURTKIT_CONTENT, else the content installed beside it;
// the build tree has none.
TEST(TableTool, FindsItsContentFolderOrSaysWhereItLooked) {
  // The assignment stands in front of the command, so the shell sets it for this one run only.
  const Result env = run("skin/auto/mainTask --id mainTask 1",
                         "COURTKIT_CONTENT=" COURTKIT_SOURCE_DIR "/content ");
  EXPECT_EQ(env.status, 0) << env.out;
  // rfind with position 0 can match only at the start, so this checks the beginning of the output
  // without searching the rest.
  EXPECT_EQ(env.out.rfind("{\"_id\":0,\"id\":1,", 0), 0u) << env.out;
  // The variable is taken out explicitly because the tool would otherwise inherit it from whoever
  // runs the tests and find a folder.
  const Result none = run("skin/auto/mainTask", "env -u COURTKIT_CONTENT ");
  EXPECT_EQ(none.status, 1);
  // The comparison stops before the path that the message goes on to give, as that depends on
  // where the tool was built.
  EXPECT_EQ(none.out.rfind("courtkit table: no content folder: give --content DIR or set "
                           "COURTKIT_CONTENT (no content is installed beside the tool, at ",
                           0),
            0u)
      << none.out;
}

}  // namespace
