// GameAction: framing, dispatch and the one decoding loop over compiled reply plans.

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "courtkit/gen.h"

namespace courtkit::gen {

std::string_view to_string(FaultKind k) noexcept {
  switch (k) {
    case FaultKind::bad_length:
      return "bad_length";
    case FaultKind::short_body:
      return "short_body";
    case FaultKind::bad_text:
      return "bad_text";
    case FaultKind::over_budget:
      return "over_budget";
  }
  return "?";
}

// ---- UserData

UserData::UserData(const Catalogue& catalogue) : root_(quil::Record::make()) {
  tables_.reserve(catalogue.modules().size());
  root_->reserve(catalogue.modules().size());
  for (const Module& m : catalogue.modules()) {
    tables_.push_back(quil::Record::make());
    root_->append(m.key, tables_.back());
  }
}

quil::RecordRef UserData::find(std::string_view module_key) const noexcept {
  const quil::Value* v = root_->find(module_key);
  return v && v->is_record() ? v->as_record() : nullptr;
}

const quil::RecordRef& UserData::get(std::string_view module_key) const {
  const quil::Value* v = root_->find(module_key);
  if (!v) throw error("UserData has no module table `" + std::string(module_key) + "`");
  return v->as_record();
}

quil::RecordRef UserData::reply(std::string_view module_key, std::string_view action_key) const {
  const quil::Value* v = get(module_key)->find(action_key);
  return v && v->is_record() ? v->as_record() : nullptr;
}

// ---- The log sink

namespace {

LogSink& log_sink() {
  static LogSink sink = [](std::string_view line) {
    const std::string out = std::string(line) + '\n';
    std::fwrite(out.data(), 1, out.size(), stderr);
  };
  return sink;
}

inline std::uint32_t load_be32(const std::uint8_t* p) noexcept {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// Copies n bytes, n small as a chunk of a few bytes often is, without a call.
inline void copy_bytes(std::uint8_t* to, const std::uint8_t* from, std::size_t n) noexcept {
  if (n >= 8 && n <= 16) {
    std::uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + n - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + n - 8, &b, 8);
  } else if (n >= 4 && n < 8) {
    std::uint32_t a, b;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + n - 4, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + n - 4, &b, 4);
  } else if (n > 0 && n < 4) {
    const std::uint8_t a = from[0], b = from[n / 2], c = from[n - 1];
    to[0] = a;
    to[n / 2] = b;
    to[n - 1] = c;
  } else if (n > 16) {
    std::memcpy(to, from, n);
  }
}

// The partial-packet buffer: the start of an incomplete frame. Its storage stays from frame to
// frame (up to the largest frame held) until release().
class Held {
 public:
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const std::uint8_t* data() const noexcept { return bytes_.get(); }
  std::span<const std::uint8_t> view() const noexcept { return {bytes_.get(), size_}; }

  void reserve(std::size_t n) {
    if (n <= capacity_) return;
    std::unique_ptr<std::uint8_t[]> more(new std::uint8_t[n]);
    if (size_) std::memcpy(more.get(), bytes_.get(), size_);
    bytes_ = std::move(more);
    capacity_ = n;
  }
  // Appends n bytes; room for them must have been reserved.
  void append_reserved(const std::uint8_t* p, std::size_t n) noexcept {
    copy_bytes(bytes_.get() + size_, p, n);
    size_ += n;
  }
  void append(const std::uint8_t* p, std::size_t n) {
    reserve(size_ + n);
    append_reserved(p, n);
  }
  void clear() noexcept { size_ = 0; }
  void release() noexcept {
    bytes_.reset();
    size_ = capacity_ = 0;
  }
  void swap(Held& o) noexcept {
    std::swap(bytes_, o.bytes_);
    std::swap(size_, o.size_);
    std::swap(capacity_, o.capacity_);
  }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The state of the byte stream between calls: one per thread, shared by every GameAction of
// that thread.
struct Stream {
  Held held;
  // The length of the held frame once its length field is held and sound (its storage is then
  // reserved), else 0.
  std::size_t need = 0;
  std::uint64_t consumed = 0;  // bytes of the whole frames read since the last reset
  bool dropping = false;       // out of frame since a bad length: all input is dropped

  // Holds `bytes`, the start of a frame, in place of what was held.
  void hold(std::span<const std::uint8_t> bytes, std::size_t max_frame) {
    held.clear();
    held.append(bytes.data(), bytes.size());
    need = 0;
    if (held.size() >= 4) know_length(max_frame);
  }
  // Reads the held frame's length field; a sound length reserves the frame's storage.
  void know_length(std::size_t max_frame) {
    need = 0;
    const auto pack_len = static_cast<std::int32_t>(load_be32(held.data()));
    const auto frame = static_cast<std::uint64_t>(pack_len) + 4;
    if (pack_len >= 8 && frame <= max_frame) {
      need = static_cast<std::size_t>(frame);
      held.reserve(need);
    }
  }
};

Stream& stream() {
  thread_local Stream s;
  return s;
}

// Whether a text of the stream is UTF-8. ASCII, the common case, is told eight bytes at a time.
bool valid_utf8(const std::uint8_t* p, std::size_t n) noexcept {
  std::size_t k = 0;
  std::uint64_t high = 0;
  for (; k + 8 <= n; k += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + k, 8);
    high |= w;
  }
  for (; k < n; ++k) high |= p[k];
  if ((high & 0x8080808080808080ull) == 0) return true;
  return simdjson::validate_utf8(reinterpret_cast<const char*>(p), n);
}

constexpr std::size_t kHeader = 12;  // PackLen, ModId, ActionId

// What the decoder reckons a frame builds: the bytes of its records, lists and long texts. A
// frame's records are made side by side in the blocks of one arena (a record with its fields
// in one piece, a list with its items), 8-byte aligned.
constexpr std::size_t record_bytes(std::size_t fields) noexcept {
  return quil::Record::bytes(fields);
}
constexpr std::size_t text_bytes(std::size_t n) noexcept {
  return (quil::Arena::text_bytes(n) + 7) & ~std::size_t{7};
}
// About how many bytes of records the layouts build for each byte of a frame that a list's
// elements do not account for: the nested lists, texts and records within them.
constexpr std::size_t kBuiltPerByte = 8;

// The widths of the scalar codes (b, h, i, l), and the sign bit of the signed ones (0 for the
// unsigned): a value v of that width reads as (v ^ sign) - sign.
constexpr unsigned kWidth[] = {1, 2, 4, 8};
constexpr std::uint64_t kSign[] = {0, 0, std::uint64_t{1} << 31, std::uint64_t{1} << 63};
static_assert(static_cast<int>(Code::b) == 0 && static_cast<int>(Code::h) == 1 &&
              static_cast<int>(Code::i) == 2 && static_cast<int>(Code::l) == 3);

inline std::uint64_t load_be64(const std::uint8_t* p) noexcept {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  return w;
}

// Walks a plan over a frame body, building records in `arena`, within a budget of bytes. It
// reads the body where it stands, through a cursor checked against the frame's end before every
// read.
class Walker {
 public:
  // `frame`: the frame's first byte (offsets count from it); the body runs [body, end).
  // `store_bound`: the decoder's store bound when it, not the build budget, set `budget` (what
  // it leaves to this reply), else 0.
  Walker(const std::vector<Op>& ops, const std::uint8_t* frame, const std::uint8_t* body,
         const std::uint8_t* end, quil::Arena& arena, std::size_t budget, std::size_t store_bound)
      : ops_(ops.data()),
        frame_(frame),
        p_(body),
        end_(end),
        arena_(arena),
        budget_(budget),
        store_bound_(store_bound) {}

  // The reply's fields, into the reply's record (made with room for them). Every other level
  // goes into a record its parent charged.
  bool top(std::uint32_t first, std::uint32_t last, quil::Record& out) {
    if (first < last && !charge(first, Built::fields, record_bytes(last - first), here(), 0))
      return false;
    return level(first, last, out);
  }

  bool level(std::uint32_t first, std::uint32_t last, quil::Record& out) {
    const std::uint8_t* p = p_;
    const std::uint8_t* const end = end_;
    for (std::uint32_t k = first; k < last; ++k) {
      const Op& op = ops_[k];
      if (op.code <= Code::l) [[likely]] {
        // A scalar: one load of eight bytes where they are there, shifted down to its width.
        const auto code = static_cast<unsigned>(op.code);
        const unsigned width = kWidth[code];
        std::uint64_t u;
        if (end - p >= 8) [[likely]] {
          u = load_be64(p) >> (64 - 8 * width);
        } else {
          if (static_cast<std::size_t>(end - p) < width) {
            p_ = p;
            return short_read(k, width);
          }
          u = 0;
          for (unsigned b = 0; b < width; ++b) u = (u << 8) | p[b];
        }
        p += width;
        const std::uint64_t sign = kSign[code];
        out.emplace(op.name, static_cast<std::int64_t>((u ^ sign) - sign));
        continue;
      }
      p_ = p;
      if (!composite(k, op, out)) return false;
      p = p_;
    }
    p_ = p;
    return true;
  }

  // Fills the fault's kind, offset within the frame, field path and reason.
  void report(Fault& f, std::string& reason) const {
    f.kind = kind_;
    f.offset = offset_;
    std::string path;
    for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
      path += ops_[it->first].name.view();
      if (it->second >= 0) path.append("[").append(std::to_string(it->second)).append("]");
      path += '.';
    }
    path += ops_[op_].name.view();
    f.field = std::move(path);
    reason = reason_;
  }

  // What the frame built, as the budget reckons it.
  std::size_t built() const noexcept { return built_; }

 private:
  std::size_t here() const noexcept { return static_cast<std::size_t>(p_ - frame_); }
  std::size_t left() const noexcept { return static_cast<std::size_t>(end_ - p_); }

  // A text, a list or an embedded record at p_.
  bool composite(std::uint32_t k, const Op& op, quil::Record& out) {
    switch (op.code) {
      case Code::s: {
        if (left() < 4) return short_read(k, 4);
        const std::size_t n = load_be32(p_);
        if (left() - 4 < n) return short_read(k, 4);
        const std::size_t at = here();
        const std::uint8_t* t = p_ + 4;
        if (!valid_utf8(t, n)) {
          return fail(k, FaultKind::bad_text, at,
                      "text of " + std::to_string(n) + " bytes is not UTF-8");
        }
        if (const std::size_t cost = text_bytes(n); cost && !charge(k, Built::text, cost, at, n))
          return false;
        p_ = t + n;
        out.emplace(op.name, arena_.text({reinterpret_cast<const char*>(t), n}));
        return true;
      }
      case Code::list: {
        if (left() < 4) return short_read(k, 4);
        const auto n = static_cast<std::int32_t>(load_be32(p_));
        const std::size_t at = here();
        p_ += 4;
        const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
        if (count > 0) {
          const auto need = static_cast<std::uint64_t>(n) * op.min_element;
          if (need > left()) {
            return fail(k, FaultKind::short_body, at,
                        "list count " + std::to_string(n) + " needs at least " +
                            std::to_string(need) + " bytes, " + std::to_string(left()) + " left");
          }
        }
        // The list and every element's record and field storage, charged before any of it
        // is made.
        const std::size_t fields = op.last - op.first;
        const std::size_t cost = quil::Array::bytes(count) + count * record_bytes(fields);
        if (!charge(k, Built::list, cost, at, count)) return false;
        // A block for the list and about what its elements hold, if the current one is full.
        arena_.expect(cost + (left() - count * op.min_element) * kBuiltPerByte);
        quil::ArrayRef items = arena_.array(quil::Flavour::plain, nullptr, std::nullopt, count);
        quil::Values& slots = items->items();
        for (std::size_t e = 0; e < count; ++e) {
          quil::RecordRef rec = arena_.record(quil::Flavour::plain, untyped_, fields);
          if (!level(op.first, op.last, *rec)) {
            path_.push_back({k, static_cast<std::int32_t>(e)});
            return false;
          }
          slots.emplace_back(std::move(rec));
        }
        out.emplace(op.name, std::move(items));
        return true;
      }
      case Code::record: {
        if (!charge(k, Built::record, record_bytes(op.last - op.first), here(), 0)) return false;
        quil::RecordRef rec = arena_.record(quil::Flavour::plain, untyped_, op.last - op.first);
        if (!level(op.first, op.last, *rec)) {
          path_.push_back({k, -1});
          return false;
        }
        out.emplace(op.name, std::move(rec));
        return true;
      }
      default:
        return true;  // scalars are read by level()
    }
  }

  [[gnu::noinline]] bool short_read(std::uint32_t k, std::size_t width) {
    const Op& op = ops_[k];
    std::string what = op.code == Code::list ? "count of list" : "field";
    return fail(k, FaultKind::short_body, here(),
                what + " (" + std::string(to_string(op.code == Code::list ? Code::i : op.code)) +
                    ", " + std::to_string(width) + (op.code == Code::s ? "+" : "") +
                    " bytes) runs past the end of the frame, " + std::to_string(left()) + " left");
  }
  enum class Built { fields, list, text, record };

  // Counts `cost` bytes against the budget for op k: the reply's fields (k is the first), a list
  // of n elements, a text of n bytes or an embedded record. Past the budget the frame fails.
  bool charge(std::uint32_t k, Built built, std::size_t cost, std::size_t at, std::size_t n) {
    if (cost <= budget_ - built_) [[likely]] {
      built_ += cost;
      return true;
    }
    return over_budget(k, built, cost, at, n);
  }
  [[gnu::noinline]] bool over_budget(std::uint32_t k, Built built, std::size_t cost, std::size_t at,
                                     std::size_t n) {
    const bool fields = built == Built::fields;
    const std::string what = built == Built::list     ? "list of " + std::to_string(n) + " elements"
                             : built == Built::text   ? "text of " + std::to_string(n) + " bytes"
                             : built == Built::record ? std::string("embedded record")
                                                      : std::string("the reply's fields");
    const std::string past =
        store_bound_ ? "past the " + std::to_string(budget_) + " bytes that the store bound of " +
                           std::to_string(store_bound_) + " leaves to this reply"
                     : "past the budget of " + std::to_string(budget_) + " bytes a frame may build";
    return fail(k, FaultKind::over_budget, at,
                what + (fields ? " take " : " takes ") + std::to_string(cost) +
                    " bytes of records, " + std::to_string(built_) + " built before it: " + past);
  }
  bool fail(std::uint32_t k, FaultKind kind, std::size_t at, std::string reason) {
    op_ = k;
    kind_ = kind;
    offset_ = at;
    reason_ = std::move(reason);
    return false;
  }

  const Op* ops_;
  const std::uint8_t* frame_;
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  quil::Arena& arena_;
  const quil::Name untyped_;  // the type of every record made: none
  std::size_t budget_;
  std::size_t store_bound_;
  std::size_t built_ = 0;
  std::vector<std::pair<std::uint32_t, std::int32_t>> path_;  // (list or record op, element)
  std::uint32_t op_ = 0;
  FaultKind kind_ = FaultKind::short_body;
  std::size_t offset_ = 0;
  std::string reason_;
};

std::string frame_name(const Fault& f, const Reply* r) {
  std::string s = "frame";
  if (f.mod) s.append(" ").append(std::to_string(*f.mod));
  if (f.act) s.append(".").append(std::to_string(*f.act));
  if (r)
    s.append(" (")
        .append(r->module_key.view())
        .append(".")
        .append(r->action_key.view())
        .append(")");
  return s;
}

}  // namespace

LogSink set_log_sink(LogSink sink) { return std::exchange(log_sink(), std::move(sink)); }

// ---- GameAction

GameAction::GameAction(UserData& store, ActionCallBack& listener, const Catalogue& catalogue)
    : store_(store),
      listener_(listener),
      catalogue_(catalogue),
      per_reply_(catalogue.replies().size()) {
  // What each reply's plan takes at the least (the bytes of its body, and of its records when
  // its lists are empty), and the most bytes of records that a byte of an element of its
  // outermost lists makes at the least (a byte of text makes one).
  const std::vector<Op>& ops = catalogue.ops();
  std::size_t ignored = 0;
  const auto least = [&](const auto& self, std::uint32_t first, std::uint32_t last,
                         std::uint32_t& body, std::size_t& per_byte) -> std::size_t {
    std::size_t bytes = record_bytes(last - first);
    for (std::uint32_t k = first; k < last; ++k) {
      const Op& op = ops[k];
      switch (op.code) {
        case Code::record:
          bytes += self(self, op.first, op.last, body, per_byte);
          break;
        case Code::list: {
          body += 4;
          std::uint32_t element_body = 0;
          const std::size_t element = quil::Array::bytes(1) - quil::Array::bytes(0) +
                                      self(self, op.first, op.last, element_body, ignored);
          per_byte = std::max(per_byte, (element + op.min_element - 1) / op.min_element);
          break;
        }
        case Code::s:
          body += 4;
          break;
        default:
          body += kWidth[static_cast<int>(op.code)];
      }
    }
    return bytes;
  };
  for (std::size_t r = 0; r < per_reply_.size(); ++r) {
    const Reply& reply = catalogue.replies()[r];
    PerReply& plan = per_reply_[r];
    plan.fixed_bytes = least(least, reply.first, reply.last, plan.min_body, plan.per_byte);
  }

  const auto& mods = catalogue.modules();
  bool fits = store.root()->size() == mods.size();
  for (std::size_t k = 0; fits && k < mods.size(); ++k)
    fits = (*store.root())[k].name == mods[k].key;
  if (!fits) throw error("GameAction: the UserData store was not made for this catalogue");
  if (const LogSink& sink = log_sink()) sink("GameAction:ctor");
}

void GameAction::set_max_frame(std::size_t bytes) {
  if (bytes < kHeader)
    throw error("frame bound of " + std::to_string(bytes) + " bytes is below the 12-byte header");
  max_frame_ = bytes;
}

std::size_t GameAction::held_bytes() noexcept { return stream().held.size(); }

void GameAction::reset_buffer() noexcept {
  Stream& s = stream();
  s.held.release();
  s.need = 0;
  s.consumed = 0;
  s.dropping = false;
}

void GameAction::fault(Fault f) const {
  if (hook_) hook_(f);
}

void GameAction::parsePackets(std::span<const std::uint8_t> data) {
  Stream& s = stream();
  // The common case of a small chunk: it joins a held frame that it does not complete (and
  // that this decoder's bound admits: decoders of one thread may have different bounds).
  if (s.need > s.held.size() + data.size() && s.need <= max_frame_) {
    s.held.append_reserved(data.data(), data.size());
    return;
  }
  parse(data);
}

// parsePackets past its common case: out of line, so that the common case stays small.
[[gnu::noinline]] void GameAction::parse(std::span<const std::uint8_t> data) {
  Stream& s = stream();
  if (s.dropping) return;
  try {
    std::size_t used = 0;  // bytes of the chunk that went to complete the held frame
    if (!s.held.empty()) {
      // Only as much of the chunk joins the held bytes as their frame needs (its length field
      // first, then the rest of it).
      Held& held = s.held;
      const auto top_up = [&](std::size_t want) {
        const std::size_t n = std::min(want - held.size(), data.size() - used);
        held.append(data.data() + used, n);
        used += n;
      };
      if (held.size() < 4) {
        top_up(4);
        if (held.size() < 4) return;
      }
      s.know_length(max_frame_);
      if (s.need) {
        top_up(s.need);
        if (held.size() < s.need) return;  // still incomplete: the whole chunk has joined it
      }
      // The frame is whole (or its length is bad). The buffer is empty while it is read; its
      // storage comes back after.
      Held joined;
      joined.swap(held);
      s.need = 0;
      run(joined.view());
      if (s.dropping) return;
      joined.clear();
      if (held.empty()) held.swap(joined);
    }
    const std::span<const std::uint8_t> rest = data.subspan(used);
    const std::size_t keep = run(rest);
    if (!s.dropping && keep < rest.size()) s.hold(rest.subspan(keep), max_frame_);
  } catch (...) {
    // A listener's exception: the frames after its own are lost, so the stream is out of frame.
    s.held.clear();
    s.need = 0;
    s.dropping = true;
    throw;
  }
}

// Decodes the whole frames of `input` and returns where the bytes to hold start (the size of
// the input if there are none, or if the rest was dropped).
std::size_t GameAction::run(std::span<const std::uint8_t> input) {
  Stream& s = stream();
  std::size_t pos = 0;
  const std::size_t n = input.size();
  while (n - pos >= 4) {
    const std::uint8_t* const head = input.data() + pos;
    const auto pack_len = static_cast<std::int32_t>(load_be32(head));
    if (pack_len < 8 || static_cast<std::uint64_t>(pack_len) + 4 > max_frame_) [[unlikely]] {
      Fault f{FaultKind::bad_length, {}, {}, pack_len, 0, {}, {}};
      f.message = "frame length " + std::to_string(pack_len) + " at byte " +
                  std::to_string(s.consumed) + " of the stream" +
                  (pack_len < 8 ? " is below 8"
                                : " makes a frame above the bound of " +
                                      std::to_string(max_frame_) + " bytes") +
                  "; the rest of the stream is dropped";
      s.dropping = true;
      fault(std::move(f));
      return n;
    }
    const std::size_t frame = static_cast<std::size_t>(pack_len) + 4;
    if (n - pos < frame) break;
    const auto mod = static_cast<std::int32_t>(load_be32(head + 4));
    const auto act = static_cast<std::int32_t>(load_be32(head + 8));
    quil::RecordRef record;
    if (const Reply* reply = catalogue_.find(mod, act)) {
      // The frame's records share the blocks of one arena, the first sized for what the reply
      // builds at the least and about what the rest of its body holds: they live on while any
      // of them is held.
      PerReply& plan = per_reply_[static_cast<std::size_t>(reply - catalogue_.replies().data())];
      const std::size_t body = frame - kHeader;
      const std::size_t fields = reply->last - reply->first;
      quil::Arena arena(plan.fixed_bytes +
                        (body > plan.min_body ? body - plan.min_body : 0) * plan.per_byte);
      record = arena.record(quil::Flavour::plain, {}, fields);
      // The store bound may leave the reply less than the build budget: what the replies of
      // the other actions keep counts against it, the one this frame's reply replaces does not.
      std::size_t budget = max_build_;
      if (const std::size_t others = stored_ - plan.kept;
          max_store_ - std::min(others, max_store_) < budget) [[unlikely]]
        budget = store_budget(plan);
      Walker w(catalogue_.ops(), head, head + kHeader, head + frame, arena, budget,
               budget < max_build_ ? max_store_ : 0);
      if (w.top(reply->first, reply->last, *record)) [[likely]] {
        store(*reply, record);
        stored_ = stored_ - plan.kept + w.built();
        plan.kept = w.built();
        plan.kept_record = record.get();
      } else {
        Fault f{FaultKind::short_body, mod, act, pack_len, 0, {}, {}};
        std::string reason;
        w.report(f, reason);
        f.message = frame_name(f, reply) + ", byte " + std::to_string(f.offset) + ", field `" +
                    f.field + "`: " + reason;
        record = quil::Record::make();
        fault(std::move(f));
      }
    } else {
      record = quil::Record::make();
    }
    s.consumed += frame;
    listener_.EventCallBack(mod, act, record);
    pos += frame;
  }
  return pos;
}

// What the store bound leaves to the reply of `plan`, at most the build budget. The total is
// counted again first: a reply that the client took out of the store, or put another record in
// place of, no longer counts.
[[gnu::noinline]] std::size_t GameAction::store_budget(const PerReply& plan) noexcept {
  stored_ = 0;
  const std::vector<Reply>& replies = catalogue_.replies();
  for (std::size_t r = 0; r < per_reply_.size(); ++r) {
    PerReply& p = per_reply_[r];
    if (!p.kept_record) continue;
    const quil::Record& table = store_.table(replies[r].module);
    if (p.slot < table.size() && table[p.slot].name == replies[r].action_key &&
        table[p.slot].value.if_record() == p.kept_record) {
      stored_ += p.kept;
    } else {
      p.kept = 0;
      p.kept_record = nullptr;
    }
  }
  const std::size_t others = stored_ - plan.kept;
  return others < max_store_ ? std::min(max_store_ - others, max_build_) : 0;
}

// Stands a decoded reply in its module's table under its action key. Fields of a record are
// never removed, so the place the key was found at last time is tried first.
void GameAction::store(const Reply& reply, const quil::RecordRef& record) {
  quil::Record& table = store_.table(reply.module);
  const auto index = static_cast<std::size_t>(&reply - catalogue_.replies().data());
  std::uint32_t& slot = per_reply_[index].slot;
  if (slot < table.size() && table[slot].name == reply.action_key) {
    table[slot].value = record;
    return;
  }
  table.set(reply.action_key, record);
  for (std::size_t k = table.size(); k-- > 0;)
    if (table[k].name == reply.action_key) {
      slot = static_cast<std::uint32_t>(k);
      break;
    }
}

}  // namespace courtkit::gen
