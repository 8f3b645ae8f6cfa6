// courtkit decode: a captured server byte stream as one JSON line per announced frame.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "commands.h"
#include "courtkit/error.h"
#include "courtkit/gen.h"
#include "courtkit/json.h"

namespace courtkit::cli {

namespace {

constexpr const char* kDecodeUsage =
    "usage: courtkit decode FILE|- [--chunk N] [--max-frame BYTES]\n"
    "\n"
    "Decodes a server byte stream (FILE, or standard input for -) and prints one JSON line per\n"
    "announced frame, in stream order: {\"mod\": ModId, \"act\": ActionId, \"record\": {...}}.\n"
    "A frame that is not decoded prints an empty record. Faults of the stream go to standard\n"
    "error, and the exit status is 1 if there was one.\n"
    "\n"
    "options:\n"
    "  --chunk N          feed the bytes to the decoder in chunks of N bytes (default: whole)\n"
    "  --max-frame BYTES  the largest frame accepted, length field included (default 16777216)\n";

std::size_t parse_size(const std::string& opt, const std::string& v) {
  std::size_t used = 0;
  unsigned long long n = 0;
  try {
    n = std::stoull(v, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != v.size() || v.empty() || v[0] == '-' || n == 0)
    throw error(opt + " needs a positive whole number, not '" + v + "'");
  return static_cast<std::size_t>(n);
}

class Printer : public gen::ActionCallBack {
 public:
  void EventCallBack(std::int32_t ModId, std::int32_t ActionId,
                     const quil::RecordRef& Result) override {
    line_.clear();
    line_ += "{\"mod\":";
    json::write_number(line_, std::int64_t{ModId});
    line_ += ",\"act\":";
    json::write_number(line_, std::int64_t{ActionId});
    line_ += ",\"record\":";
    json::write(line_, quil::Value(Result));
    line_ += "}\n";
    std::fwrite(line_.data(), 1, line_.size(), stdout);
  }

 private:
  std::string line_;
};

}  // namespace

int cmd_decode(const Args& args) {
  std::string file;
  std::size_t chunk = 0;
  std::size_t max_frame = gen::kDefaultMaxFrame;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& a = args[k];
    if (a == "--help" || a == "-h") {
      std::fputs(kDecodeUsage, stdout);
      return 0;
    }
    if (a == "--chunk" || a == "--max-frame") {
      if (k + 1 == args.size()) throw error(a + " needs a value");
      (a == "--chunk" ? chunk : max_frame) = parse_size(a, args[++k]);
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "courtkit decode: unknown option '%s'\n\n%s", a.c_str(), kDecodeUsage);
      return 2;
    } else if (file.empty()) {
      file = a;
    } else {
      std::fprintf(stderr, "courtkit decode: more than one input\n\n%s", kDecodeUsage);
      return 2;
    }
  }
  if (file.empty()) {
    std::fputs(kDecodeUsage, stderr);
    return 2;
  }

  std::vector<std::uint8_t> bytes;
  if (file == "-") {
    std::cin >> std::noskipws;
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw error("cannot open '" + file + "'");
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  gen::set_log_sink(nullptr);  // the constructor's log line is not part of the output
  gen::UserData store;
  Printer printer;
  gen::GameAction action(store, printer);
  action.set_max_frame(max_frame);
  bool faulty = false;
  action.set_error_hook([&](const gen::Fault& f) {
    std::fflush(stdout);
    std::fprintf(stderr, "courtkit decode: %s: %s\n", file.c_str(), f.message.c_str());
    faulty = true;
  });

  gen::GameAction::reset_buffer();
  const std::span<const std::uint8_t> all(bytes);
  if (chunk == 0) chunk = all.size() ? all.size() : 1;
  for (std::size_t at = 0; at < all.size(); at += chunk)
    action.parsePackets(all.subspan(at, std::min(chunk, all.size() - at)));
  std::fflush(stdout);
  if (const std::size_t held = gen::GameAction::held_bytes()) {
    std::fprintf(stderr,
                 "courtkit decode: %s: warning: the stream ends inside a frame (%zu bytes held)\n",
                 file.c_str(), held);
  }
  return faulty ? 1 : 0;
}

}  // namespace courtkit::cli
