// Broken content: every fault is reported with the file and the place (line:col, table, row,
// field), and nothing is returned.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "courtkit/tables.h"

namespace {

namespace tables = courtkit::tables;

const std::string kFixtures = COURTKIT_SOURCE_DIR "/tests/tables/fixtures";

std::string load_error(const std::string& module, const std::string& dir) {
  try {
    tables::load(module, dir);
  } catch (const courtkit::error& e) {
    return e.what();
  }
  return "(loaded)";
}

TEST(BadContent, IsReportedWithTheFileAndThePlace) {
  struct Case {
    std::string fixture, module;
    std::string where;  // after the file's path
    std::string what;
  };
  const std::vector<Case> cases = {
      {"small", "skin/auto/story", ": cannot read table module skin/auto/story", ": no such file"},
      {"malformed", "skin/auto/achievement",
       ":4:1: table 'achieveName' row 1: ", "malformed JSON: "},
      {"empty", "skin/auto/mainTask", ": malformed JSON: ", ""},
      {"bad_utf8", "skin/auto/mainTask", ": malformed JSON: ", "UTF-8"},
      {"unclosed", "skin/auto/mainTask", ": malformed JSON: ", ""},
      {"not_a_record", "skin/auto/mainTask", ":1:1: ", "the file must hold one record of tables"},
      {"trailing", "skin/auto/mainTask", ":2:1: ", "unexpected content after the record of tables"},
      {"unknown_table", "skin/auto/mainTask",
       ":2:1: ", "unknown table 'mainTasks' (the module holds mainTask)"},
      {"table_twice", "skin/auto/mainTask", ":3:1: ", "table 'mainTask' given twice"},
      {"missing_table", "skin/auto/achievement", ": table 'achieve' is missing", ""},
      {"row_kind", "skin/auto/mainTask",
       ":3:1: table 'mainTask' row 0: ", "expected a row record, found a number"},
      {"wrong_kind", "skin/check/auto/achievement",
       ":4:32: table 'achieve' row 1 field 'need': ", "expected a whole number, found a text"},
      {"fraction", "skin/auto2/pve", ":3:",
       "table 'smallPve' row 0 field 'army': "
       "expected a whole number, found a fraction"},
      {"out_of_range", "skin/auto2/pve",
       ":3:", "table 'smallPve' row 0 field 'army': whole number out of the 64-bit range"},
      {"list_element", "skin/auto/mainTask", ":3:",
       "table 'mainTask' row 0 field 'set': "
       "expected a whole number, found a text"},
      {"unknown_field", "skin/auto/achievement",
       ":3:17: table 'achieveName' row 0: ", "unknown field 'titel'"},
      {"missing_field", "skin/auto/achievement",
       ":3:1: table 'achieveName' row 0: ", "missing field 'title'"},
      {"field_twice", "skin/auto/achievement",
       ":3:17: table 'achieveName' row 0 field 'id': ", "field given twice"},
      {"id_order", "skin/auto/mainTask",
       ":4:1: table 'mainTask' row 1: ", "_id 2 out of order: expected 1, the row's position"},
      {"repeated_task_id", "skin/auto/mainTask",
       ":4:1: table 'mainTask' row 1: ", "id 1 repeated: ids are unique in this table"},
      {"repeated_story_id", "skin/auto/story",
       ":5:1: table 'story' row 2: ", "id 2 repeated: ids are unique in this table"},
      {"descending_story_id", "skin/auto/story", ":5:1: table 'story' row 2: ",
       "id 3 out of order: ids ascend, and the row before carries 5"},
      {"broken_run", "skin/auto/achievement",
       ":4:1: table 'achieve' row 1: ", "rid 3 out of order: the run of id 1 counts on from rid 1"},
      {"split_run", "skin/auto/achievement", ":5:1: table 'achieve' row 2: ", "id 1 out of order"},
      {"reward_form", "skin/auto/achievement", ":3:73: table 'achieve' row 0 field 'rwd': ",
       "a reward entry of {itemid, count}: this list takes {itemid, kind, count}"},
      {"bad_formula", "skin/check/auto2/pve", ":3:",
       "table 'smallPve' row 0 field 'rwd': "
       "amount formula \"$e2*x+1000\" is not of the form"},
      {"bad_template", "skin/auto/hero", ":3:",
       "table 'pkSkill' row 0 field 'condition': "
       "display template \"no placeholder\" must hold exactly one %d"},
      {"bad_jump", "skin/auto/mainTask", ":3:",
       "table 'mainTask' row 0 field 'jumpTo': "
       "jump target type \"open\" is neither \"view\" nor \"command\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string dir = kFixtures + "/" + c.fixture;
    const std::string file = tables::module_file(c.module, dir).string();
    const std::string msg = load_error(c.module, dir);
    EXPECT_EQ(msg.substr(0, file.size() + c.where.size()), file + c.where) << msg;
    EXPECT_NE(msg.find(c.what), std::string::npos) << msg;
  }
}

TEST(BadContent, ModulesThatASetDoesNotCarry) {
  struct Case {
    std::string module, error;
  };
  const std::vector<Case> cases = {
      {"skin/auto2/achievement",
       "table module 'skin/auto2/achievement': table set 'skin/auto2' carries no achievement "
       "module (it stands in skin/auto, skin/check/auto)"},
      {"skin/check/auto/hero",
       "table module 'skin/check/auto/hero': table set 'skin/check/auto' carries no hero module "
       "(it stands in skin/auto, skin/auto2, skin/check/auto2)"},
      {"skin/check/auto2/story",
       "table module 'skin/check/auto2/story': table set 'skin/check/auto2' carries no story "
       "module (it stands in skin/auto)"},
      {"skin/auto/government",
       "table module 'skin/auto/government': no table module 'government' (the modules are "
       "achievement, mainTask, hero, item, pve, story)"},
      {"skin/auto3/hero",
       "table module 'skin/auto3/hero': no table set 'skin/auto3' (the sets are skin/auto, "
       "skin/auto2, skin/check/auto, skin/check/auto2)"},
      {"hero", "table module 'hero': expected <folder>/<module>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(load_error(c.module, COURTKIT_SOURCE_DIR "/content"), c.error);
    EXPECT_THROW(tables::module_file(c.module), courtkit::error);
  }
}

}  // namespace
