/*
 * Loads a design table module and prints its root, or one row picked by id or by achievement tier.
 * run_table settles the options and their numbers first, then content_dir picks the folder, and
 * only then is the module loaded. The selected record, whichever way it was found, takes the same
 * path to JSON and standard output.
 */
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "commands.h"
#include "courtkit/error.h"
#include "courtkit/json.h"
#include "courtkit/tables.h"

#ifndef COURTKIT_CONTENT_FROM_BIN
#error "COURTKIT_CONTENT_FROM_BIN must name the installed content folder, relative to the tool's"
#endif

namespace courtkit::cli {

namespace {

constexpr std::string_view kSynopsis =
    "MODULE [--content DIR] "
    "[--id TABLE N | --tier KIND TIER]";
constexpr std::string_view kWords[] = {"MODULE"};
constexpr Option kOptions[] = {{"--content", 1}, {"--id", 2}, {"--tier", 2}};

constexpr std::string_view kHelp =
    R"(Loads the design table module MODULE and prints its root as one line of JSON: each table
a list of rows under its name, each id index a record of "id_<n>" -> row position under
the table's name and "_index".

options:
  --content DIR     read the content folder DIR (default: $COURTKIT_CONTENT, else the
                    sample content installed with the tool)
  --id TABLE N      print only the row of id N of TABLE, found through the table's id
                    index, or by position in a table without one
  --tier KIND TIER  print only tier TIER of achievement kind KIND (achievement modules)

modules:
)";

std::string help() {
  std::string s(kHelp);
  for (const std::string_view m : tables::modules()) s.append("  ").append(m).append("\n");
  return s;
}

// The installed sample content: <prefix>/share/courtkit/content beside <prefix>/bin/courtkit.
std::filesystem::path installed_content() {
  std::error_code ec;
  // The error_code overload keeps an unreadable link from throwing; the empty path returned below
  // then means that no installed folder could be worked out.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  // Folds ".." by text alone, without touching the disk: /opt/bin joined with ../share/x becomes
  // /opt/share/x.
  return (exe.parent_path() / COURTKIT_CONTENT_FROM_BIN).lexically_normal();
}

std::filesystem::path content_dir(const Line& line) {
  // The option wins over the environment, and both over the installed folder. The first two are
  // returned without a check here; only the installed one must exist as a directory to be chosen.
  if (const auto* v = line.values("--content")) return (*v)[0];
  // A variable that is set but empty counts as not set.
  if (const char* env = std::getenv("COURTKIT_CONTENT"); env && *env) return env;
  const std::filesystem::path dir = installed_content();
  std::error_code ec;
  if (!dir.empty() && std::filesystem::is_directory(dir, ec)) return dir;
  throw error(
      "no content folder: give --content DIR or set COURTKIT_CONTENT (no content is "
      "installed beside the tool" +
      (dir.empty() ? std::string() : ", at " + dir.string()) + ")");
}

std::int64_t id(std::string_view option, const std::string& v) {
  // Starts at 1, so "0" and "-5" are usage errors. The zeros in run_table therefore cannot be
  // mistaken for numbers that were given.
  return whole(option, v, 1, std::numeric_limits<std::int64_t>::max());
}

int run_table(const Line& line) {
  const auto* by_id = line.values("--id");
  const auto* by_tier = line.values("--tier");
  if (by_id && by_tier) throw usage_error("--id and --tier print one row each: give one of them");
  // Numbers are read before the module is loaded, so a malformed one ends with status 2 even if
  // the module or folder is missing too.
  const std::int64_t n = by_id ? id("--id", (*by_id)[1]) : 0;
  const std::int64_t kind = by_tier ? id("--tier", (*by_tier)[0]) : 0;
  const std::int64_t tier = by_tier ? id("--tier", (*by_tier)[1]) : 0;

  const quil::RecordRef root = tables::load(line.words()[0], content_dir(line));
  const quil::RecordRef shown = by_id     ? tables::get_row(*root, (*by_id)[0], n)
                                : by_tier ? tables::get_tier(*root, kind, tier)
                                          : root;
  std::string out = json::to_string(quil::Value(shown));
  out.push_back('\n');
  write_out(out);
  return 0;
}

}  // namespace

const Command kTable{"table", kSynopsis, kWords, kOptions, help, run_table};

}  // namespace courtkit::cli
