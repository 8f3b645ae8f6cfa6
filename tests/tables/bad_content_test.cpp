// Broken content: every fault is reported with the file and the place (line:col, table, row,
// field), and nothing is returned.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "courtkit/tables.h"

namespace {

namespace tables = courtkit::tables;

// COURTKIT_SOURCE_DIR is a string literal that the compiler joins to the one after it, so the
// fixtures are found whatever folder the test is started from. Each fixture is a content folder of
// its own: "empty" with module skin/auto/mainTask is read from empty/skin/auto/mainTask.json below
// this path.
const std::string kFixtures = COURTKIT_SOURCE_DIR "/tests/tables/fixtures";

// Turns the outcome of a load into one text that the tables of cases can compare. Only
// courtkit::error is caught; an exception of another type passes through and fails the calling
// test under its own name.
std::string load_error(const std::string& module, const std::string& dir) {
  try {
    // The loaded root is dropped at once, since these cases look only at whether the load throws
    // and with what message.
    tables::load(module, dir);
  } catch (const courtkit::error& e) {
    return e.what();
  }
  // Stands for success. It starts with neither a file path nor "table module", so a broken file
  // that loads by mistake fails its comparison and shows this text.
  return "(loaded)";
}

// Each case loads one broken fixture and checks the message in two parts: the file and place at
// its start, then the reason wherever it stands after that.
TEST(BadContent, IsReportedWithTheFileAndThePlace) {
  struct Case {
    std::string fixture, module;
    std::string where;  // after the file's path
    // Looked for anywhere in the message. An empty text is found in every message, so a case that
    // leaves this empty, such as "missing_table", rests on `where` alone.
    std::string what;
  };
  const std::vector<Case> cases = {
      {"small", "skin/auto/story", ": cannot read table module skin/auto/story", ": no such file"},
      {"malformed", "skin/auto/achievement",
       ":4:1: table 'achieveName' row 1: ", "malformed JSON: "},
      {"empty", "skin/auto/mainTask", ":1:1: ", "the file is empty"},
      {"bad_utf8", "skin/auto/mainTask", ":3:25: ", "invalid UTF-8 (byte 0xFF, "},
      {"unclosed", "skin/auto/mainTask", ":3:24: ", "this text is not closed on its line"},
      {"not_a_record", "skin/auto/mainTask", ":1:1: ", "the file must hold one record of tables"},
      {"trailing", "skin/auto/mainTask", ":2:1: ", "unexpected content after the record of tables"},
      {"unknown_table", "skin/auto/mainTask",
       ":2:1: ", "unknown table 'mainTasks' (the module holds mainTask)"},
      {"control_key", "skin/auto/mainTask",
       ":2:1: ", "unknown table '\\u001b[31m\\u0007\\u0000\\n' (the module holds mainTask)"},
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
    // The expected path comes from the library's own mapping of a module name to its file, so it
    // is spelled just as the loader's message should spell it.
    const std::string file = tables::module_file(c.module, dir).string();
    const std::string msg = load_error(c.module, dir);
    // substr stops at the end of a shorter message instead of throwing, so "(loaded)" or a cut
    // message shows up as a plain difference. The full message is printed as well, because the
    // compared part leaves out the reason.
    EXPECT_EQ(msg.substr(0, file.size() + c.where.size()), file + c.where) << msg;
    EXPECT_NE(msg.find(c.what), std::string::npos) << msg;
  }
}

// The load error of a module, as the user nobody when this runs as root (for whom no folder is
// closed).
std::string load_error_unprivileged(const std::string& module, const std::string& dir) {
  // Only root needs the detour through a child process: any other user is already stopped by a
  // folder without permissions.
  if (::geteuid() != 0) return load_error(module, dir);
  int p[2];
  // The parenthesised texts stand in for a load error when the set-up fails, so the caller's
  // comparison fails and shows which step went wrong.
  if (::pipe(p) != 0) return "(no pipe)";
  // The user is changed in a child because a process that gives up root this way cannot take it
  // back, and the parent still needs its rights for the other cases and for clearing up. The child
  // gets a copy of the parent's memory, so its message can come back only through the pipe.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(p[0]);
    // Kept and sent if either id cannot be changed; the load is then not tried, since as root it
    // would succeed and say nothing about permissions.
    std::string msg = "(could not become nobody)";
    // The group goes first: once the user id is no longer root's, the process may not change its
    // group. The && keeps that order and skips the load when either call fails.
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) msg = load_error(module, dir);
    // One write is enough for a short message, which fits in the pipe's buffer without waiting for
    // the parent to read. The child then leaves through _exit, which runs no exit handlers and
    // flushes no copied stdio buffers, so the test output it inherited is not printed twice.
    const ssize_t n = ::write(p[1], msg.data(), msg.size());
    ::_exit(n < 0);
  }
  ::close(p[1]);
  // The parent has closed its own write end by now. While that stayed open the read loop would
  // never see the end of the pipe and would hang after the child had gone.
  std::string msg;
  char buf[512];
  // Reads in pieces until read gives 0, the end of the pipe, or a negative value on error. The
  // byte count is passed to append because buf holds no closing NUL.
  for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) msg.append(buf, std::size_t(n));
  ::close(p[0]);
  ::waitpid(pid, nullptr, 0);
  // Empty when the fork failed or the child wrote nothing, which matches no expected message. The
  // child has been waited for, so no zombie is left; its exit status is not looked at.
  return msg;
}

// Damage that a JSON parser misnames, and files that cannot be read: every message names the
// file, the place in it where there is one, and the true reason.
TEST(BadContent, DamagedAndUnreadableFilesSayWhy) {
  namespace fs = std::filesystem;
  // The process id keeps test programs that run at the same time out of each other's folders.
  const fs::path root =
      fs::temp_directory_path() / ("courtkit_bad_files_" + std::to_string(::getpid()));
  // Clears what an earlier run with the same process id may have left behind; remove_all does
  // nothing when the folder is not there.
  fs::remove_all(root);
  // One valid mainTask row, kept on a single line so that columns can be counted along it: the key
  // "name" starts at column 17 and its value at 24, the value of "type" stands at 45, the key
  // "set" at 47, and the value of the type inside jumpTo at 74. A change to this text moves the
  // expected columns of the cases below.
  const std::string row =
      "{\"_id\":0,\"id\":1,\"name\":\"a\",\"msg\":\"b\",\"type\":1,\"set\":[3],"
      "\"jumpTo\":{\"type\":\"view\",\"val\":\"v\"},\"rwd\":[{\"count\":1,\"id\":2}]}";
  const std::string good = "{\n\"mainTask\": [\n" + row + "\n]\n}\n";
  // Gives a copy of the valid file with the first match of `from` replaced. "\"type\":1" matches
  // the row's own field and not the one in jumpTo, whose value is a text. `from` must occur:
  // otherwise find gives npos and replace throws std::out_of_range. A `to` that holds a NUL must
  // be passed as a std::string with its length, as the NUL case does with 8 bytes, because a plain
  // literal would end at the NUL.
  auto with = [&](std::string_view from, std::string_view to) {
    // `good` is captured by reference and shared by the cases, so the replacement works on a copy.
    std::string s = good;
    return s.replace(s.find(from), from.size(), to);
  };
  // Writes each ASCII byte followed by a NUL, which is little-endian UTF-16: "{" becomes 7B 00.
  // The optional mark FF FE is U+FEFF in the same byte order. This holds for ASCII input only,
  // which `good` is.
  auto utf16 = [](std::string_view s, bool bom) {
    std::string out = bom ? "\xFF\xFE" : "";
    for (char c : s) out += {c, '\0'};
    return out;
  };
  using Make = std::function<void(const fs::path& file)>;
  // Gives back a function instead of writing at once, because a case's file path is known only
  // inside the loop below. The body is captured by value, so it outlives the call. Binary mode
  // keeps each byte as given.
  auto text = [](std::string body) -> Make {
    return [body](const fs::path& f) { std::ofstream(f, std::ios::binary) << body; };
  };
  // A file of `size` bytes that starts like a table file and goes on with NULs, which take no
  // room on the disk.
  auto sparse = [](std::size_t size) -> Make {
    // The opening {"mainTask":[ is 13 bytes long, so the first NUL is byte 14 and a file of the
    // permitted size is reported at 1:14. One byte more and the size itself is the reason, with no
    // place given.
    return [size](const fs::path& f) {
      std::ofstream(f, std::ios::binary) << "{\"mainTask\":[";
      // The stream above is a temporary and is closed by the end of its statement, so its 13 bytes
      // are in the file before the resize; a later flush would come too late to be sure of the
      // final size.
      fs::resize_file(f, size);
    };
  };
  // Doubling takes the 2 bytes to 16777216, which is 16 << 20, in 23 steps. The "k" put in front
  // makes 16777217 and shifts each é to an odd offset, so the quoted start of 31 bytes ends
  // between two characters: 1 + 15 * 2. A cut at 32 bytes would split one.
  std::string long_key = "\u00e9";  // é, two bytes
  while (long_key.size() < 16 << 20) long_key += long_key;
  long_key = "k" + long_key;
  // The start of the reason when the file could not be read at all. There is no line or column
  // then, so it follows the path directly.
  const std::string cannot = ": cannot read table module skin/auto/mainTask: ";
  struct Case {
    std::string name;
    // Puts the file, or whatever stands in its place, at the given path. The folder above it
    // already exists when this runs.
    Make make;
    std::string where;  // after the file's path
    std::string what;   // the rest of the message, or its start
  };
  // In the UTF-8 cases a column counts characters, not bytes: a continuation byte adds none. After
  // "\"b\"" becomes E5 AE 98 ED A0 80 in quotes, the opening quote is column 34, the whole
  // character 35, ED 36, and the refused A0 is reported at 37. A bad number is reported where its
  // value starts, at column 45 for "type"; the one inside a list at its own element, 56. The link
  // of the loop case names only its own file name, which resolves in its own folder and so leads
  // back to itself.
  const std::vector<Case> cases = {
      {"cut short in a row", text(good.substr(0, good.find("\"set\""))), ":3:47: ",
       "the file ends inside the record opened on line 3, column 1: a closing '}' is missing, or "
       "the file is cut short"},
      {"cut short in a text", text(good.substr(0, good.find("view") + 2)), ":3:74: ",
       "the file ends inside this text (a closing '\"' is missing, or the file is cut short)"},
      {"no last brace", text(good.substr(0, good.rfind('}'))), ":5:1: ",
       "the file ends inside the record opened on line 1, column 1: a closing '}' is missing"},
      // Invalid UTF-8 is named by the first byte that no valid text could hold where it stands.
      {"a lone continuation byte", text(with("\"a\"", "\"\x80\u5e73\u6c11\"")), ":3:25: ",
       "invalid UTF-8 (byte 0x80, a continuation byte with no lead byte): table files are UTF-8 "
       "text"},
      {"a continuation byte after ASCII", text(with("\"a\"", "\"ab\x80\"")),
       ":3:27: ", "invalid UTF-8 (byte 0x80, a continuation byte with no lead byte)"},
      {"a continuation byte after a whole sequence", text(with("\"a\"", "\"\u00e9\x80\"")),
       ":3:26: ", "invalid UTF-8 (byte 0x80, a continuation byte with no lead byte)"},
      {"an overlong form of two bytes", text(with("\"a\"", "\"\xC0\xAF\"")),
       ":3:25: ", "invalid UTF-8 (byte 0xC0, which starts only overlong forms)"},
      {"an overlong form of three bytes", text(with("\"a\"", "\"\xE0\x80\xAF\"")),
       ":3:26: ", "invalid UTF-8 (byte 0x80 after 0xE0, an overlong form)"},
      {"an overlong form of four bytes", text(with("\"a\"", "\"\xF0\x8F\xBF\xBF\"")),
       ":3:26: ", "invalid UTF-8 (byte 0x8F after 0xF0, an overlong form)"},
      {"beyond U+10FFFF", text(with("\"a\"", "\"\xF4\x90\x80\x80\"")),
       ":3:26: ", "invalid UTF-8 (byte 0x90 after 0xF4, beyond U+10FFFF)"},
      {"a byte UTF-8 never uses", text(with("\"a\"", "\"\xF5\x80\"")),
       ":3:25: ", "invalid UTF-8 (byte 0xF5, which UTF-8 never uses)"},
      {"a surrogate in UTF-8", text(with("\"b\"", "\"\xE5\xAE\x98\xED\xA0\x80\"")),
       ":3:37: ", "invalid UTF-8 (byte 0xA0 after 0xED, an encoded surrogate)"},
      {"a sequence cut short", text(with("\"a\"", "\"a\xC3(\"")), ":3:27: ",
       "invalid UTF-8 (byte 0x28, where the sequence that 0xC3 starts needs a continuation byte)"},
      {"a sequence cut short by a lead byte", text(with("\"a\"", "\"\xE5\xAE\xE5\xAE\x98\"")),
       ":3:26: ",
       "invalid UTF-8 (byte 0xE5, where the sequence that 0xE5 starts needs a continuation byte)"},
      {"a sequence cut short by the end of the file", text(good + "\xE5\xAE"),
       ":6:1: ", "invalid UTF-8 (byte 0xE5, which starts a sequence that the file cuts short)"},
      {"a NUL", text(with(",\"name\"", std::string(",\0\"name\"", 8))),
       ":3:17: ", "a NUL byte: table files are text and hold none"},
      {"UTF-16 with a byte-order mark", text(utf16(good, true)), ":1:1: ",
       "the file is UTF-16 (it starts with a UTF-16 byte-order mark): table files are UTF-8"},
      {"UTF-16 without one", text(utf16(good, false)),
       ":1:1: ", "the file is UTF-16 (every other byte is a NUL): table files are UTF-8"},
      {"a UTF-8 byte-order mark", text("\xEF\xBB\xBF" + good),
       ":1:1: ", "the file starts with a byte-order mark: table files are UTF-8 without one"},
      {"-2^63-1", text(with("\"type\":1", "\"type\":-9223372036854775809")),
       ":3:45: ", "table 'mainTask' row 0 field 'type': whole number out of the 64-bit range"},
      {"an exponent", text(with("\"type\":1", "\"type\":1e3")), ":3:45: ",
       "table 'mainTask' row 0 field 'type': expected a whole number, found a number with an "
       "exponent"},
      {"a leading zero", text(with("\"type\":1", "\"type\":01")), ":3:45: ",
       "table 'mainTask' row 0 field 'type': a number with a leading zero (01): JSON numbers are "
       "written without one"},
      {"a lone minus sign", text(with("\"type\":1", "\"type\":-")),
       ":3:45: ", "table 'mainTask' row 0 field 'type': a lone minus sign: not a number"},
      {"no digits after the point", text(with("\"type\":1", "\"type\":1.")), ":3:45: ",
       "table 'mainTask' row 0 field 'type': a number without digits after its '.' (1.)"},
      {"a plus sign", text(with("\"type\":1", "\"type\":+1")), ":3:45: ",
       "table 'mainTask' row 0 field 'type': a number with a '+' sign (+1): JSON numbers are "
       "written without one"},
      {"no digits before the point", text(with("\"type\":1", "\"type\":.5")), ":3:45: ",
       "table 'mainTask' row 0 field 'type': a number without digits before its '.' (.5): JSON "
       "writes a 0 before it"},
      {"a minus sign and no digits before the point", text(with("\"type\":1", "\"type\":-.5")),
       ":3:45: ", "table 'mainTask' row 0 field 'type': a number without digits before its '.'"},
      {"NaN", text(with("\"type\":1", "\"type\":NaN")), ":3:45: ",
       "table 'mainTask' row 0 field 'type': not a number (NaN): JSON has no NaN or infinities"},
      {"an infinity in a list", text(with("\"set\":[3]", "\"set\":[3,-Infinity]")), ":3:56: ",
       "table 'mainTask' row 0 field 'set': not a number (-Infinity): JSON has no NaN or "
       "infinities"},
      {"a jump target with control characters",
       text(with("\"view\"", "\"op\\u0007\\u0000en\\n\\\"\"")), ":3:66: ",
       "table 'mainTask' row 0 field 'jumpTo': jump target type \"op\\u0007\\u0000en\\n\\\"\" is "
       "neither \"view\" nor \"command\""},
      {"a lone surrogate escape", text(with("\"a\"", "\"\\ud800\"")), ":3:25: ",
       "table 'mainTask' row 0 field 'name': a lone surrogate escape \\ud800: a character beyond "
       "U+FFFF is written as a pair of them, \\ud800 to \\udbff then \\udc00 to \\udfff"},
      {"a short escape", text(with("\"a\"", "\"\\u12\"")), ":3:25: ",
       "table 'mainTask' row 0 field 'name': a short escape \\u12: \\u takes four hex digits"},
      {"an unknown escape in a key", text(with("\"name\"", "\"n\\x\"")), ":3:19: ",
       "table 'mainTask' row 0: an unknown escape \\x: a text escapes only \" \\ / b f n r t "
       "and u"},
      {"a backslash outside a text", text("\\\"\""),
       ":1:1: ", "a '\\' outside a text: escapes are written only inside texts"},
      {"a key of 16 MiB", text("{\"" + long_key + "\":[]}"), ":1:2: ",
       "unknown table '" + long_key.substr(0, 31) +  // k and 15 of the 2-byte characters
           "...' of 16777217 bytes (the module holds mainTask)"},
      {"a folder nobody may read",
       [&](const fs::path& f) {
         // The file is valid, so the closed folder is the only thing that can stop the load.
         text(good)(f);
         // The folder is closed, not the file: without search permission on it the file cannot
         // even be reached. It stays closed until the end of this turn of the loop.
         fs::permissions(f.parent_path(), fs::perms::none);
       },
       cannot, "permission denied (the file, or a folder on its path, may not be read)"},
      {"a directory", [](const fs::path& f) { fs::create_directory(f); }, cannot,
       "it is a folder, not a file"},
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, cannot,
       "it is a FIFO, not a file"},
      {"a symlink loop", [](const fs::path& f) { fs::create_symlink(f.filename(), f); }, cannot,
       "a loop of symbolic links"},
      {"no such file", [](const fs::path&) {}, cannot, "no such file"},
      {"a file over the size bound", sparse(tables::kMaxFileBytes + 1), cannot,
       "the file holds 67108865 bytes, more than the 67108864 bytes (64 MiB) that a table file may "
       "hold"},
      {"a file at the size bound", sparse(tables::kMaxFileBytes),
       ":1:14: ", "a NUL byte: table files are text and hold none"},
      {"a file longer than its size says (0)",
       [](const fs::path& f) { fs::create_symlink("/proc/version", f); },
       ":1:1: ", "the file must hold one record of tables"},
      {"a file where a folder stands",
       [](const fs::path& f) {
         // remove deletes a folder only when it is empty, which this one is: the loop has just
         // made it and nothing has been written there.
         fs::remove(f.parent_path());
         // A plain file now has the name of the folder, so the path to the table file runs through
         // something that is not a folder.
         std::ofstream(f.parent_path()) << "x";
       },
       cannot, "a part of its path is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The position of the case in the vector names its folder, so no case meets the files of
    // another. This needs `c` to be a reference into the vector; a copy would have an unrelated
    // address.
    const fs::path dir = root / std::to_string(&c - cases.data());
    const fs::path file = tables::module_file("skin/auto/mainTask", dir);
    // Must come before make, whose file streams do not create folders, and which in one case
    // replaces the last of these folders by a file.
    fs::create_directories(file.parent_path());
    c.make(file);
    const std::string msg = c.name == "a folder nobody may read"
                                ? load_error_unprivileged("skin/auto/mainTask", dir.string())
                                : load_error("skin/auto/mainTask", dir.string());
    // Compares the path, the place and as much of the reason as the case gives, in one piece, so
    // nothing may stand between them. Text after that is not checked.
    EXPECT_EQ(msg.substr(0, file.string().size() + c.where.size() + c.what.size()),
              file.string() + c.where + c.what);
    // Opens the closed folder again, since remove_all at the end could not empty it without
    // rights. For the other cases this only adds owner rights that do no harm, also where a file
    // has taken the folder's place.
    fs::permissions(file.parent_path(), fs::perms::owner_all, fs::perm_options::add);
  }
  // The cases use numbers as folder names, so "none" does not exist. The message must then blame
  // the missing content folder as well as the missing file.
  EXPECT_EQ(load_error("skin/auto/mainTask", (root / "none").string()),
            (root / "none/skin/auto/mainTask.json").string() + cannot +
                "no such file (there is no content folder '" + (root / "none").string() + "')");
  // The smallest whole number is one: the range ends at -2^63, not before it.
  const fs::path edge = root / "edge";
  fs::create_directories(tables::module_file("skin/auto/mainTask", edge).parent_path());
  // text() gives back the writer and the second pair of brackets runs it on the path. The value is
  // -2^63, one above the -9223372036854775809 that a case above has refused.
  text(with("\"type\":1", "\"type\":-9223372036854775808"))(
      tables::module_file("skin/auto/mainTask", edge));
  EXPECT_EQ(load_error("skin/auto/mainTask", edge.string()), "(loaded)");
  // Reached after failed EXPECT checks too, as they do not leave the test.
  fs::remove_all(root);
}

// Here the module's name is at fault, not a file. The message starts with the name instead of a
// path, and says which sets or modules could have been meant.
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
    // The whole message is compared, lists included, so adding a module or a set to the library
    // means changing these texts.
    EXPECT_EQ(load_error(c.module, COURTKIT_SOURCE_DIR "/content"), c.error);
    // Asking for the path alone must refuse the same names, without any load.
    EXPECT_THROW(tables::module_file(c.module), courtkit::error);
  }
}

}  // namespace

// Keys are matched as they stand in the file where they can be; a key written with escapes is
// still its name: it loads, and it counts against the same name written plainly.
TEST(BadContent, KeysWrittenWithEscapesAreTheirNames) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() / ("courtkit_escaped_keys_" + std::to_string(::getpid()));
  fs::remove_all(root);
  // An output stream creates a file but no folders, so the folder must stand before load_row first
  // writes.
  fs::create_directories(root / "skin/auto");
  const std::string file = (root / "skin/auto/mainTask.json").string();
  // Writes a module of one row over the file of the call before, loads it, and gives either the
  // name and jump type read back through plain keys or the error without its path. The 13
  // characters before the row shift its columns: a key at column 28 of the row is reported at 41.
  auto load_row = [&](const std::string& row) {
    std::ofstream(file, std::ios::binary) << "{\"mainTask\":[" + row + "]}";
    try {
      // The stream above was a temporary, closed at the end of its statement, so the load sees the
      // whole file.
      const auto loaded = tables::load("skin/auto/mainTask", root);
      return std::string("loaded ") +
             std::string(tables::get_row(*loaded, "mainTask", 1)->get("name").as_string()) +
             " " +
             std::string(tables::get_row(*loaded, "mainTask", 1)->get("jumpTo").as_record()
                             ->get("type").as_string());
    } catch (const courtkit::error& e) {
      const std::string what = e.what();
      // Keeps what follows ".json", so the expected texts start at the line and column and do not
      // depend on the temporary folder.
      return what.substr(what.find(".json") + 5);
    }
  };
  const std::string tail =
      "\"msg\":\"b\",\"type\":1,\"set\":[3],\"jumpTo\":{\"typ\\u0065\":\"view\",\"val\":\"v\"},"
      "\"rwd\":[{\"c\\u006funt\":1,\"id\":2}]}";
  EXPECT_EQ(load_row("{\"\\u005fid\":0,\"id\":1,\"name\":\"a\"," + tail), "loaded a view");
  EXPECT_EQ(load_row("{\"_id\":0,\"id\":1,\"name\":\"a\",\"n\\u0061me\":\"b\"," + tail),
            ":1:41: table 'mainTask' row 0 field 'name': field given twice");
  EXPECT_EQ(load_row("{\"_id\":0,\"id\":1,\"nam\\u0065s\":\"a\"," + tail),
            ":1:30: table 'mainTask' row 0: unknown field 'names'");
  fs::remove_all(root);
}
