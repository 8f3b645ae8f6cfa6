// courtkit decode: a server byte stream as one JSON line per announced frame, read and decoded
// block by block as it arrives.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "commands.h"
#include "courtkit/error.h"
#include "courtkit/gen.h"
#include "courtkit/json.h"

namespace courtkit::cli {

namespace {

// What one read takes from the input at most. Memory stays within the frame bound (the bytes the
// decoder holds of an incomplete frame), the build budget (the records of one frame) and this
// block, whatever the input's size.
constexpr std::size_t kBlock = 256u << 10;

constexpr std::string_view kSynopsis =
    "FILE|- [--chunk N] [--max-frame BYTES] "
    "[--max-build BYTES]";
constexpr std::string_view kWords[] = {"FILE"};
constexpr Option kOptions[] = {{"--chunk", 1}, {"--max-frame", 1}, {"--max-build", 1}};

constexpr std::string_view kHelp = R"(Decodes a server byte stream (FILE, or standard input
for -) and prints one JSON line per announced frame, in stream order:
{"mod": ModId, "act": ActionId, "record": {...}}. The input is decoded as it arrives and each
line is printed as soon as its frame is whole. A frame that is not decoded prints an empty
record. Faults of the stream go to standard error and make the exit status 1: a malformed frame,
or one over the build budget, is skipped and decoding goes on; a bad frame length stops it (the
rest cannot be framed); a stream that ends inside a frame has lost that frame.

options:
  --chunk N          hand the decoder at most N bytes at a time (the output is the same)
  --max-frame BYTES  the largest frame accepted, length field included (default 16777216)
  --max-build BYTES  the most one frame may build, in bytes of records; a frame that
                     would build more is skipped (default 67108864)
)";
static_assert(gen::kDefaultMaxFrame == 16777216 && gen::kDefaultMaxBuild == 67108864,
              "the help text tells the defaults");

std::string help() { return std::string(kHelp); }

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
    write_out(line_);
  }

 private:
  std::string line_;
};

// The input: a file, or standard input for "-".
class Input {
 public:
  explicit Input(const std::string& file)
      : name_(file == "-" ? "standard input" : file),
        quoted_(file == "-" ? name_ : "'" + file + "'") {
    if (file == "-") return;
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw error("cannot open '" + file + "': " + std::strerror(errno));
    owned_ = true;
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input() {
    if (owned_) ::close(fd_);
  }

  // Reads what is there, up to `buf.size()` bytes; 0 at the end of the input.
  std::size_t read(std::vector<std::uint8_t>& buf) {
    for (;;) {
      const ssize_t n = ::read(fd_, buf.data(), buf.size());
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throw error("cannot read " + quoted_ + ": " + std::strerror(errno));
    }
  }
  const std::string& name() const noexcept { return name_; }

 private:
  std::string name_;    // in the messages of faults
  std::string quoted_;  // in those of reading
  int fd_ = 0;
  bool owned_ = false;
};

int run_decode(const Line& line) {
  constexpr auto kMost = std::numeric_limits<std::int64_t>::max();
  const auto* chunk_opt = line.values("--chunk");
  const std::size_t chunk =
      chunk_opt ? static_cast<std::size_t>(whole("--chunk", (*chunk_opt)[0], 1, kMost)) : kBlock;
  const auto* bound_opt = line.values("--max-frame");
  const std::size_t max_frame =
      bound_opt ? static_cast<std::size_t>(whole("--max-frame", (*bound_opt)[0], 12, kMost))
                : gen::kDefaultMaxFrame;
  const auto* budget_opt = line.values("--max-build");
  const std::size_t max_build =
      budget_opt ? static_cast<std::size_t>(whole("--max-build", (*budget_opt)[0], 0, kMost))
                 : gen::kDefaultMaxBuild;

  Input in(line.words()[0]);
  gen::set_log_sink(nullptr);  // the constructor's log line is not part of the output
  gen::UserData store;
  Printer printer;
  gen::GameAction action(store, printer);
  action.set_max_frame(max_frame);
  action.set_max_build(max_build);
  bool faulty = false, out_of_frame = false;
  action.set_error_hook([&](const gen::Fault& f) {
    report(in.name() + ": " + f.message);
    faulty = true;
    if (f.kind == gen::FaultKind::bad_length) out_of_frame = true;
  });

  gen::GameAction::reset_buffer();
  std::vector<std::uint8_t> block(kBlock);
  while (!out_of_frame) {
    const std::size_t got = in.read(block);
    if (got == 0) {
      if (const std::size_t held = gen::GameAction::held_bytes()) {
        report(in.name() + ": the stream ends inside a frame: its " + std::to_string(held) +
               " bytes that arrived are lost");
        faulty = true;
      }
      break;
    }
    const std::span<const std::uint8_t> bytes(block.data(), got);
    for (std::size_t at = 0; at < got && !out_of_frame; at += chunk)
      action.parsePackets(bytes.subspan(at, std::min(chunk, got - at)));
    flush_out();  // the lines of this block, before waiting for the next
  }
  gen::GameAction::reset_buffer();
  return faulty ? 1 : 0;
}

}  // namespace

const Command kDecode{"decode", kSynopsis, kWords, kOptions, help, run_decode};

}  // namespace courtkit::cli
