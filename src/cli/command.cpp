// The command-line layer: parsing, output, messages and exit statuses for every command.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

#include "commands.h"
#include "courtkit/error.h"

namespace courtkit::cli {

namespace {

std::string running = "courtkit";  // the prefix of messages: "courtkit <command>"
// Kept because the error flag of stdout outlives the failure but carries no reason; report()
// stores errno here, and flush_out() and run() read it later.
int out_errno = 0;                 // why the last flush of standard output failed

// A failed write of standard output.
class write_error : public error {
 public:
  explicit write_error(int err)
      : error(std::string("cannot write the output: ") + std::strerror(err)) {}
};

}  // namespace

const std::vector<std::string>* Line::find(std::string_view option) const noexcept {
  // parse() refuses a repeated option, so the first match is the only one. The pointer returned
  // leads into options_ and lasts no longer than the Line.
  for (const auto& [name, values] : options_)
    if (name == option) return &values;
  return nullptr;
}

Line parse(std::span<const std::string_view> words, std::span<const Option> options,
           const Args& args) {
  Line line;
  // A pass of its own, so that help wins over errors elsewhere on the line: `--bogus --help`
  // prints the help. It does not know which arguments are option values, so `--content -h` asks
  // for help as well.
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "--help" || a == "-h") {
      line.help_ = true;  // whatever else the line holds
      return line;
    }
  }
  bool options_end = false;
  const Option* after_switch = nullptr;  // the switch that the argument before this one gave
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the remembered switch and clears it in one step, so it is known only to the argument
    // directly after it.
    const Option* const switch_before = std::exchange(after_switch, nullptr);
    // A lone "-" is too short to be an option and passes on as a word. After "--" so does
    // everything else, including names that start with a dash.
    if (!options_end && a.size() > 1 && a[0] == '-') {
      if (a == "--") {
        options_end = true;
        continue;
      }
      const Option* o = nullptr;
      for (const Option& x : options)
        if (x.name == a) o = &x;
      if (!o) throw usage_error("unknown option " + quote(a));
      if (line.has(o->name)) throw usage_error(std::string(o->name) + " given twice");
      // Counts what is left after the option. Those arguments are taken as values whatever they
      // look like, so `--indent -3` fails later, in whole(), and not as an unknown option.
      if (args.size() - i - 1 < static_cast<std::size_t>(o->values))
        throw usage_error(std::string(o->name) +
                          (o->values == 1 ? " needs a value"
                                          : " needs " + std::to_string(o->values) + " values"));
      std::vector<std::string> values(
          args.begin() + static_cast<std::ptrdiff_t>(i + 1),
          args.begin() + static_cast<std::ptrdiff_t>(i + 1 + o->values));
      for (const std::string& v : values)
        if (v.empty()) throw usage_error(std::string(o->name) + " has an empty value");
      // Steps over the values; the loop's own ++i steps over the option.
      i += static_cast<std::size_t>(o->values);
      // The stored name is a view into the option table, whose text must therefore outlive the
      // Line.
      line.options_.emplace_back(o->name, std::move(values));
      if (o->values == 0) after_switch = o;
      continue;
    }
    if (line.words_.size() == words.size()) {
      // An empty argument after a switch is most likely meant as its value ("--stats ''").
      if (a.empty() && switch_before)
        throw usage_error(std::string(switch_before->name) +
                          " takes no value, and '' is an extra, empty argument");
      throw usage_error("unexpected argument " + quote(a));
    }
    if (a.empty()) throw usage_error(std::string(words[line.words_.size()]) + " is empty");
    line.words_.push_back(a);
  }
  if (line.words_.size() < words.size())
    throw usage_error("missing " + std::string(words[line.words_.size()]));
  return line;
}

std::int64_t whole(std::string_view option, const std::string& value, std::int64_t lo,
                   std::int64_t hi) {
  std::int64_t n = 0;
  // from_chars accepts neither leading spaces nor a plus sign. Comparing `end` rejects trailing
  // text such as "2x", and `ec` catches a number too large for 64 bits.
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || end != value.data() + value.size() || n < lo || n > hi)
    throw usage_error(std::string(option) + " takes a whole number from " + std::to_string(lo) +
                      " to " + std::to_string(hi) + ", not " + quote(value));
  return n;
}

int indent(const Line& line, int fallback) {
  const auto* v = line.values("--indent");
  const int n = v ? static_cast<int>(whole("--indent", (*v)[0], 0, 16)) : fallback;
  // A fallback of 0 is turned into -1 just as a given 0 is.
  return n == 0 ? -1 : n;
}

void write_out(std::string_view text) {
  // stdio may only buffer the text here, so a full disk can go unnoticed until flush_out().
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) throw write_error(errno);
}

void flush_out() {
  if (std::fflush(stdout) != 0) throw write_error(errno);
  // Catches a write that failed earlier, when nothing is left to flush; EIO stands in if no reason
  // was kept.
  if (std::ferror(stdout)) throw write_error(out_errno ? out_errno : EIO);
}

void report(std::string_view message) {
  if (std::fflush(stdout) != 0) out_errno = errno;  // what was printed before comes first
  // By its length: a message may quote a NUL, escaped or not.
  const std::string line = running + ": " + std::string(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

int run(const Command& c, const Args& args) {
  running = "courtkit " + std::string(c.name);
  const std::string usage =
      "usage: courtkit " + std::string(c.name) + " " + std::string(c.synopsis) + "\n";
  try {
    const Line line = parse(c.words, c.options, args);
    int status = 0;
    if (line.help()) {
      // Help skips c.run, and parse() returned before checking any words, so no MODULE or TREE is
      // needed.
      write_out(usage + "\n" + c.help());
    } else {
      status = c.run(line);
    }
    // Flushed inside the try block so that a late write failure becomes a write_error and status
    // 1, whatever status the command returned.
    flush_out();
    return status;
  } catch (const usage_error& e) {
    // This handler has to stand before the one for std::exception, which would match a usage_error
    // too and end with status 1.
    report(e.what());
    std::fprintf(stderr, "\n%s", usage.c_str());
    return 2;
  } catch (const write_error& e) {
    // Handled apart so that an output failure is reported once: the general handler below adds a
    // message of its own when stdout has its error flag set.
    report(e.what());
    return 1;
  } catch (const std::exception& e) {
    report(e.what());
    // What was printed before the fault must still arrive.
    if (std::ferror(stdout)) report(write_error(out_errno ? out_errno : EIO).what());
    return 1;
  }
}

}  // namespace courtkit::cli
