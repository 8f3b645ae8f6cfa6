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
// decoder holds of an incomplete frame), the build budget (the records of the one frame being
// printed), this block and the printer's buffer, whatever the input's size and its replies.
constexpr std::size_t kBlock = 256u << 10;

constexpr std::string_view kSynopsis =
    "FILE|- [--chunk N] [--max-frame BYTES] "
    "[--max-build BYTES]";
constexpr std::string_view kWords[] = {"FILE"};
constexpr Option kOptions[] = {{"--chunk", 1}, {"--max-frame", 1}, {"--max-build", 1}};

constexpr std::string_view kHelp =
    R"(Decodes a server byte stream (FILE, or standard input for -) and prints one JSON line
per announced frame, in stream order: {"mod":ModId,"act":ActionId,"record":{...}}. The
input is decoded as it arrives and each line is printed as soon as its frame is whole. A
frame that is not decoded prints an empty record. Faults of the stream go to standard
error and make the exit status 1: a malformed frame, or one over the build budget, is
skipped and decoding goes on; a bad frame length stops it (the rest cannot be framed); a
stream that ends inside a frame has lost that frame.

options:
  --chunk N          hand the decoder at most N bytes at a time, N from 1 (the output is
                     the same)
  --max-frame BYTES  the largest frame accepted, length field included: at least 12, the
                     frame header (default 16777216)
  --max-build BYTES  the most one frame may build, in bytes of records; a frame that
                     would build more is skipped (default 67108864)
)";
static_assert(gen::kDefaultMaxFrame == 16777216 && gen::kDefaultMaxBuild == 67108864,
              "the help text tells the defaults");

std::string help() { return std::string(kHelp); }

// Prints each announced frame as its JSON line, as json::write prints the record (plain, on one
// line), walking the reply's plan beside the record: the members' names are escaped once, when
// the printer is made, and the values go straight to the JSON writer's raw number and string
// writing, into a buffer of the printer's own. A member that is not where the plan puts it (or
// of another kind) goes through json::write, so the line is the same whatever the record holds.
// The lines gather in the buffer, which goes out once a line ends past kFlushAt, at drain(), and
// whenever what comes next does not fit: the buffer never grows, and a line longer than it (a
// long text, a long list) goes out a stretch at a time as it is written.
//
// Once a frame's line is written the tool needs nothing of it: its record leaves the store,
// which would otherwise keep the latest reply of every action, and with it that frame's blocks.
class Printer : public gen::ActionCallBack {
 public:
  Printer(const gen::Catalogue& catalogue, gen::UserData& store)
      : catalogue_(catalogue), store_(store), buf_(kFlushAt + kSlack) {
    at_ = buf_.data();
    keys_.reserve(catalogue.ops().size());
    for (const gen::Op& op : catalogue.ops()) {
      const std::size_t at = key_text_.size();
      key_text_ += ',';
      json::write_string(key_text_, op.name.view());
      key_text_ += ':';
      keys_.push_back({at, key_text_.size() - at});
    }
    key_text_.append(kShortKey, '\0');  // a short key's copy may read past the last one
  }

  void EventCallBack(std::int32_t ModId, std::int32_t ActionId,
                     const quil::RecordRef& Result) override {
    put("{\"mod\":");
    number(ModId);
    put(",\"act\":");
    number(ActionId);
    put(",\"record\":");
    const gen::Reply* reply = catalogue_.find(ModId, ActionId);
    if (reply && Result)
      record(*Result, reply->first, reply->last);
    else
      fallback(quil::Value(Result));
    put("}\n");
    if (size() >= kFlushAt) drain();
    if (reply) {
      if (quil::Value* stored = store_.table(reply->module).find(reply->action_key))
        *stored = quil::Value();
    }
  }

  // Writes out the lines gathered so far.
  void drain() {
    write_out(std::string_view(buf_.data(), size()));
    at_ = buf_.data();
  }

 private:
  struct Key {
    std::size_t at, size;  // of ",\"name\":" in key_text_
  };
  static constexpr std::size_t kShortKey = 32;
  static constexpr std::size_t kFlushAt = 256u << 10;
  static constexpr std::size_t kSlack = 64u << 10;  // room past kFlushAt for the line that ends
  // The least of a long text escaped into what is left of the buffer before it goes out.
  static constexpr std::size_t kLeastStretch = 4096;

  std::size_t size() const noexcept { return static_cast<std::size_t>(at_ - buf_.data()); }
  std::size_t left() const noexcept {
    return static_cast<std::size_t>(buf_.data() + buf_.size() - at_);
  }

  // Makes room for `n` more bytes at at_ (n within the buffer's size): if they do not fit, what
  // is gathered goes out first.
  void room(std::size_t n) {
    if (left() < n) [[unlikely]]
      drain();
  }

  void put(std::string_view t) {
    if (left() < t.size()) [[unlikely]]
      return put_long(t);
    std::memcpy(at_, t.data(), t.size());
    at_ += t.size();
  }
  [[gnu::noinline]] void put_long(std::string_view t) {
    while (!t.empty()) {
      if (left() == 0) drain();
      const std::size_t n = std::min(left(), t.size());
      std::memcpy(at_, t.data(), n);
      at_ += n;
      t.remove_prefix(n);
    }
  }
  void put(char c) {
    room(1);
    *at_++ = c;
  }
  // A member's name from key_text_, without its comma when `skip` is 1. A short one goes in a
  // copy of fixed size, of which what lies past the name is written over next.
  void key(const Key& k, std::size_t skip) {
    const char* from = key_text_.data() + k.at + skip;
    const std::size_t n = k.size - skip;
    if (n > kShortKey) return put(std::string_view(from, n));
    room(kShortKey);
    std::memcpy(at_, from, kShortKey);
    at_ += n;
  }
  void number(std::int64_t i) {
    room(json::kNumberMost);
    at_ = json::write_number(at_, i);
  }
  void string(std::string_view s) {
    if (left() < json::string_most(s.size())) [[unlikely]]
      return long_string(s);
    at_ = json::write_string(at_, s);
  }
  // A text that may not fit in what is left of the buffer, escaped a stretch at a time into the
  // room there is.
  [[gnu::noinline]] void long_string(std::string_view s) {
    put('"');
    while (!s.empty()) {
      if (left() < json::kEscapedMost * std::min(s.size(), kLeastStretch)) drain();
      const std::size_t n = std::min(s.size(), left() / json::kEscapedMost);
      at_ = json::write_escaped(at_, s.substr(0, n));
      s.remove_prefix(n);
    }
    put('"');
  }
  // What the plan does not foresee, through the JSON writer.
  void fallback(const quil::Value& v) {
    scratch_.clear();
    json::write(scratch_, v);
    put(scratch_);
  }

  // A record laid out by ops [first, last).
  void record(const quil::Record& r, std::uint32_t first, std::uint32_t last) {
    const gen::Op* ops = catalogue_.ops().data();
    put('{');
    for (std::size_t i = 0; i < r.size(); ++i) {
      const quil::Field& f = r[i];
      const std::size_t k = first + i;
      if (k < last && f.name == ops[k].name) {
        key(keys_[k], i == 0 ? 1 : 0);
        value(f.value, ops[k]);
      } else {
        if (i > 0) put(',');
        string(f.name.view());
        put(':');
        fallback(f.value);
      }
    }
    put('}');
  }

  void value(const quil::Value& v, const gen::Op& op) {
    switch (op.code) {
      case gen::Code::b:
      case gen::Code::h:
      case gen::Code::i:
      case gen::Code::l:
        if (const std::int64_t* i = v.if_int()) return number(*i);
        break;
      case gen::Code::s:
        if (const auto t = v.if_string()) return string(*t);
        break;
      case gen::Code::list:
        if (const quil::Array* a = v.if_array()) {
          put('[');
          for (std::size_t e = 0; e < a->size(); ++e) {
            if (e > 0) put(',');
            if (const quil::Record* r = (*a)[e].if_record())
              record(*r, op.first, op.last);
            else
              fallback((*a)[e]);
          }
          put(']');
          return;
        }
        break;
      case gen::Code::record:
        if (const quil::Record* r = v.if_record()) return record(*r, op.first, op.last);
        break;
    }
    fallback(v);
  }

  const gen::Catalogue& catalogue_;
  gen::UserData& store_;
  std::string key_text_;
  std::vector<Key> keys_;  // per op
  std::vector<char> buf_;  // the lines gathered, up to at_
  char* at_ = nullptr;
  std::string scratch_;  // json::write's text of a value off the plan
};

// The input: a file, or standard input for "-".
class Input {
 public:
  explicit Input(const std::string& file)
      : name_(file == "-" ? "standard input" : escaped(file)),
        quoted_(file == "-" ? name_ : quote(file)) {
    if (file == "-") return;
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw error("cannot open " + quoted_ + ": " + std::strerror(errno));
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
  Printer printer(gen::Catalogue::builtin(), store);
  gen::GameAction action(store, printer);
  action.set_max_frame(max_frame);
  action.set_max_build(max_build);
  bool faulty = false, out_of_frame = false;
  action.set_error_hook([&](const gen::Fault& f) {
    printer.drain();  // the lines of the frames before the fault come first
    report(in.name() + ": " + f.message);
    faulty = true;
    if (f.kind == gen::FaultKind::bad_length) out_of_frame = true;
  });

  gen::GameAction::reset_buffer();
  std::vector<std::uint8_t> block(kBlock);
  while (!out_of_frame) {
    const std::size_t got = in.read(block);
    if (got == 0) {
      printer.drain();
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
    printer.drain();
    flush_out();  // the lines of this block, before waiting for the next
  }
  gen::GameAction::reset_buffer();
  return faulty ? 1 : 0;
}

}  // namespace

const Command kDecode{"decode", kSynopsis, kWords, kOptions, help, run_decode};

}  // namespace courtkit::cli
