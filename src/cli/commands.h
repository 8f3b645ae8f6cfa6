#pragma once
// The command-line layer of the courtkit tool, shared by every command.
//
// A command declares its words (the arguments that are not options, all required), its options
// with the number of values each takes, and its help text; parse() checks a command line against
// that and the command's run() gets what was given. The layer prints every message on standard
// error as "courtkit <command>: ...", and sets the exit status:
//   0  done;
//   1  a fault of the data (a file that cannot be read or is malformed, a stream with a fault, a
//      module that does not exist) or of the output (it could not be written);
//   2  a usage error (an unknown option, a missing or empty word or value, a bad value): the
//      message is followed by the command's usage.
// A pipe closed by its reader before the output is all written ends the tool by SIGPIPE, with
// no message, as it ends other tools; where SIGPIPE is ignored the write fails, which is 1.
// `--help` (or `-h`) anywhere on a command's line prints its help on standard output.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace courtkit::cli {

using Args = std::vector<std::string>;

// A usage error: printed with the command's usage, exit status 2.
class usage_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Option {
  std::string_view name;  // "--chunk"
  int values = 0;         // how many words follow it: 0 for a switch
};

// A command line, parsed.
class Line {
 public:
  // The words, in the order given.
  const std::vector<std::string>& words() const noexcept { return words_; }
  // Whether an option was given, and its values (empty for a switch).
  bool has(std::string_view option) const noexcept { return find(option) != nullptr; }
  const std::vector<std::string>* values(std::string_view option) const noexcept {
    return find(option);
  }
  bool help() const noexcept { return help_; }

 private:
  friend Line parse(std::span<const std::string_view> words, std::span<const Option> options,
                    const Args& args);
  const std::vector<std::string>* find(std::string_view option) const noexcept;

  std::vector<std::string> words_;
  std::vector<std::pair<std::string_view, std::vector<std::string>>> options_;
  bool help_ = false;
};

// Parses `args` (the words after the command's name). Options may stand anywhere, each at most
// once; `--` ends the options. `--help` or `-h` before it asks for the help, whatever else the
// line holds. Throws usage_error.
Line parse(std::span<const std::string_view> words, std::span<const Option> options,
           const Args& args);

// An option's value as a whole number from `lo` to `hi`; throws usage_error naming the option.
std::int64_t whole(std::string_view option, const std::string& value, std::int64_t lo,
                   std::int64_t hi);
// `--indent N`, the same on every command that prints indented JSON: N spaces per level, 0 to 16,
// where 0 prints everything on one line. Gives the json writers' indent (below 0: one line).
int indent(const Line& line, int fallback);

// Writes to standard output; throws courtkit::error("cannot write the output: <reason>") when
// the write fails.
void write_out(std::string_view text);
void flush_out();

struct Command {
  std::string_view name;
  std::string_view synopsis;  // what follows "usage: courtkit <name> "
  std::span<const std::string_view> words;
  std::span<const Option> options;
  std::string (*help)();         // the text after the usage line of --help
  int (*run)(const Line& line);  // 0, or 1 after a fault it reported
};

extern const Command kState, kTable, kDecode, kLayout;

// Runs a command: parses, runs, flushes the output; prints every error with the command's prefix
// and returns the exit status.
int run(const Command& c, const Args& args);

// Prints a message with the prefix of the running command ("courtkit decode: ...").
void report(std::string_view message);

}  // namespace courtkit::cli
