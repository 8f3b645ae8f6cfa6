// GameAction: framing, dispatch and the one decoding loop over compiled reply plans.

#include <algorithm>
#include <cstdio>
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
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  };
  return sink;
}

// The state of the byte stream between calls: one per thread, shared by every GameAction of
// that thread.
struct Stream {
  std::vector<std::uint8_t> held;  // the partial-packet buffer: the start of an incomplete frame
  std::uint64_t consumed = 0;      // bytes of the whole frames read since the last reset
  bool dropping = false;           // out of frame since a bad length: all input is dropped
};

Stream& stream() {
  thread_local Stream s;
  return s;
}

bool valid_utf8(std::string_view s) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* e = p + s.size();
  while (p < e) {
    const unsigned c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int n;
    unsigned cp, min;
    if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07, min = 0x10000;
    } else {
      return false;
    }
    if (e - p <= n) return false;
    for (int k = 1; k <= n; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += n + 1;
  }
  return true;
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

// Walks a plan over a frame body, building records in `arena`, within a budget of bytes.
class Walker {
 public:
  Walker(const std::vector<Op>& ops, ByteArrayErl& r, quil::Arena& arena, std::size_t budget)
      : ops_(ops.data()), r_(r), arena_(arena), budget_(budget) {}

  // The reply's fields, into the reply's record (made with room for them). Every other level
  // goes into a record its parent charged.
  bool top(std::uint32_t first, std::uint32_t last, quil::Record& out) {
    if (first < last && !charge(first, Built::fields, record_bytes(last - first), r_.pos() - 1, 0))
      return false;
    return level(first, last, out);
  }

  bool level(std::uint32_t first, std::uint32_t last, quil::Record& out) {
    out.reserve(last - first);
    for (std::uint32_t k = first; k < last; ++k) {
      const Op& op = ops_[k];
      switch (op.code) {
        case Code::b: {
          const auto v = r_.readByte();
          if (r_.failed()) return short_read(k, 1);
          out.emplace(op.name, v);
          break;
        }
        case Code::h: {
          const auto v = r_.readShort();
          if (r_.failed()) return short_read(k, 2);
          out.emplace(op.name, v);
          break;
        }
        case Code::i: {
          const auto v = r_.readInt();
          if (r_.failed()) return short_read(k, 4);
          out.emplace(op.name, v);
          break;
        }
        case Code::l: {
          const auto v = r_.readLongLong();
          if (r_.failed()) return short_read(k, 8);
          out.emplace(op.name, v);
          break;
        }
        case Code::s: {
          std::string t = r_.readStringUInt();
          if (r_.failed()) return short_read(k, 4);
          const std::size_t at = r_.pos() - 1 - t.size() - 4;
          if (!valid_utf8(t)) {
            return fail(k, FaultKind::bad_text, at,
                        "text of " + std::to_string(t.size()) + " bytes is not UTF-8");
          }
          if (const std::size_t cost = text_bytes(t.size());
              cost && !charge(k, Built::text, cost, at, t.size()))
            return false;
          out.append(op.name, arena_.text(t));
          break;
        }
        case Code::list: {
          const std::int32_t n = r_.readInt();
          if (r_.failed()) return short_read(k, 4);
          const std::size_t at = r_.pos() - 5;
          const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
          if (count > 0) {
            const auto need = static_cast<std::uint64_t>(n) * op.min_element;
            if (need > r_.available()) {
              return fail(k, FaultKind::short_body, at,
                          "list count " + std::to_string(n) + " needs at least " +
                              std::to_string(need) + " bytes, " + std::to_string(r_.available()) +
                              " left");
            }
          }
          // The list and every element's record and field storage, charged before any of it
          // is made.
          const std::size_t fields = op.last - op.first;
          const std::size_t cost = quil::Array::bytes(count) + count * record_bytes(fields);
          if (!charge(k, Built::list, cost, at, count)) return false;
          // A block for the list and about what its elements hold, if the current one is full.
          arena_.expect(cost + (r_.available() - count * op.min_element) * kBuiltPerByte);
          quil::ArrayRef items = arena_.array(quil::Flavour::plain, nullptr, std::nullopt, count);
          if (count > 0) {
            for (std::int32_t e = 0; e < n; ++e) {
              quil::RecordRef rec = arena_.record(quil::Flavour::plain, {}, fields);
              if (!level(op.first, op.last, *rec)) {
                path_.push_back({k, e});
                return false;
              }
              items->items().emplace_back(std::move(rec));
            }
          }
          out.append(op.name, std::move(items));
          break;
        }
        case Code::record: {
          if (!charge(k, Built::record, record_bytes(op.last - op.first), r_.pos() - 1, 0))
            return false;
          quil::RecordRef rec = arena_.record(quil::Flavour::plain, {}, op.last - op.first);
          if (!level(op.first, op.last, *rec)) {
            path_.push_back({k, -1});
            return false;
          }
          out.append(op.name, std::move(rec));
          break;
        }
      }
    }
    return true;
  }

  // Fills the fault's kind, offset within the body, field path and reason.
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

 private:
  bool short_read(std::uint32_t k, std::size_t width) {
    const Op& op = ops_[k];
    std::string what = op.code == Code::list ? "count of list" : "field";
    return fail(k, FaultKind::short_body, r_.pos() - 1,
                what + " (" + std::string(to_string(op.code == Code::list ? Code::i : op.code)) +
                    ", " + std::to_string(width) + (op.code == Code::s ? "+" : "") +
                    " bytes) runs past the end of the frame, " + std::to_string(r_.available()) +
                    " left");
  }
  enum class Built { fields, list, text, record };

  // Counts `cost` bytes against the budget for op k: the reply's fields (k is the first), a list
  // of n elements, a text of n bytes or an embedded record. Past the budget the frame fails.
  bool charge(std::uint32_t k, Built built, std::size_t cost, std::size_t at, std::size_t n) {
    if (cost <= budget_ - built_) {
      built_ += cost;
      return true;
    }
    const std::string what = built == Built::list     ? "list of " + std::to_string(n) + " elements"
                             : built == Built::text   ? "text of " + std::to_string(n) + " bytes"
                             : built == Built::record ? std::string("embedded record")
                                                      : std::string("the reply's fields");
    return fail(k, FaultKind::over_budget, at,
                what + " takes " + std::to_string(cost) + " bytes of records, " +
                    std::to_string(built_) + " built before it: past the budget of " +
                    std::to_string(budget_) + " bytes a frame may build");
  }
  bool fail(std::uint32_t k, FaultKind kind, std::size_t at, std::string reason) {
    op_ = k;
    kind_ = kind;
    offset_ = at;
    reason_ = std::move(reason);
    return false;
  }

  const Op* ops_;
  ByteArrayErl& r_;
  quil::Arena& arena_;
  std::size_t budget_;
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

bool decode_into(const Catalogue& catalogue, const Reply& reply, ByteArrayErl& r,
                 quil::Arena& arena, quil::Record& out, Fault& fault, std::size_t body_start,
                 std::size_t budget) {
  Walker w(catalogue.ops(), r, arena, budget);
  if (w.top(reply.first, reply.last, out)) return true;
  std::string reason;
  w.report(fault, reason);
  fault.offset = fault.offset - body_start + kHeader;
  fault.mod = reply.mod;
  fault.act = reply.act;
  fault.message = frame_name(fault, &reply) + ", byte " + std::to_string(fault.offset) +
                  ", field `" + fault.field + "`: " + reason;
  return false;
}

}  // namespace

LogSink set_log_sink(LogSink sink) { return std::exchange(log_sink(), std::move(sink)); }

// ---- GameAction

GameAction::GameAction(UserData& store, ActionCallBack& listener, const Catalogue& catalogue)
    : store_(store), listener_(listener), catalogue_(catalogue) {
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
  s.held.clear();
  s.held.shrink_to_fit();
  s.consumed = 0;
  s.dropping = false;
}

void GameAction::fault(Fault f) const {
  if (hook_) hook_(f);
}

void GameAction::parsePackets(std::span<const std::uint8_t> data) {
  Stream& s = stream();
  if (s.dropping) return;
  try {
    std::size_t used = 0;  // bytes of the chunk that went to complete the held frame
    if (!s.held.empty()) {
      // Only as much of the chunk joins the held bytes as their frame needs (its length field
      // first, then the rest of it). The buffer keeps its storage from frame to frame.
      std::vector<std::uint8_t>& held = s.held;
      const auto top_up = [&](std::size_t want) {
        const std::size_t n = std::min(want - held.size(), data.size() - used);
        held.insert(held.end(), data.data() + used, data.data() + used + n);
        used += n;
      };
      if (held.size() < 4) top_up(4);
      if (held.size() < 4) return;
      const std::int64_t pack_len = static_cast<std::int32_t>(detail::load_be32(held.data()));
      const auto frame = static_cast<std::uint64_t>(pack_len) + 4;
      if (pack_len >= 8 && frame <= max_frame_) {
        if (held.size() < frame) {
          held.reserve(static_cast<std::size_t>(frame));
          top_up(static_cast<std::size_t>(frame));
        }
        if (held.size() < frame) return;  // still incomplete: the whole chunk has joined it
      }
      // The frame is whole (or its length is bad). The buffer is empty while it is read; its
      // storage comes back after.
      std::vector<std::uint8_t> joined = std::move(held);
      held.clear();
      run(joined);
      if (s.dropping) return;
      joined.clear();
      if (held.empty() && held.capacity() < joined.capacity()) held.swap(joined);
    }
    const std::span<const std::uint8_t> rest = data.subspan(used);
    const std::size_t keep = run(rest);
    if (!s.dropping && keep < rest.size())
      s.held.assign(rest.begin() + static_cast<std::ptrdiff_t>(keep), rest.end());
  } catch (...) {
    // A listener's exception: the frames after its own are lost, so the stream is out of frame.
    s.held.clear();
    s.dropping = true;
    throw;
  }
}

// Decodes the whole frames of `input` and returns where the bytes to hold start (the size of
// the input if there are none, or if the rest was dropped).
std::size_t GameAction::run(std::span<const std::uint8_t> input) {
  Stream& s = stream();
  ByteArrayErl r;
  r.writeBuf(input);
  std::size_t pos = 0;
  const std::size_t n = input.size();
  for (;;) {
    const std::size_t rest = n - pos;
    if (rest < 4) break;
    r.setPos(pos + 1);
    const std::int32_t pack_len = r.readInt();
    if (pack_len < 8 || static_cast<std::uint64_t>(pack_len) + 4 > max_frame_) {
      Fault f{FaultKind::bad_length, {}, {}, pack_len, 0, {}, {}};
      f.message = "frame length " + std::to_string(pack_len) + " at byte " +
                  std::to_string(s.consumed) + " of the stream" +
                  (pack_len < 8 ? " is below 8"
                                : " makes a frame above the bound of " +
                                      std::to_string(max_frame_) + " bytes") +
                  "; the rest of the stream is dropped";
      s.dropping = true;
      fault(std::move(f));
      pos = n;
      break;
    }
    const std::size_t frame = static_cast<std::size_t>(pack_len) + 4;
    if (rest < frame) break;
    const std::int32_t mod = r.readInt();
    const std::int32_t act = r.readInt();
    quil::RecordRef record;
    if (const Reply* reply = catalogue_.find(mod, act)) {
      r.set_limit(frame - kHeader);
      Fault f{FaultKind::short_body, mod, act, pack_len, 0, {}, {}};
      // The frame's records share the blocks of one arena, the first sized for the reply's
      // own record: they live on while any of them is held.
      const std::size_t fields = reply->last - reply->first;
      quil::Arena arena(record_bytes(fields));
      record = arena.record(quil::Flavour::plain, {}, fields);
      if (decode_into(catalogue_, *reply, r, arena, *record, f, pos + kHeader, max_build_)) {
        store_.table(reply->module).set(reply->action_key, record);
      } else {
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
  r.clear();
  return pos;
}

}  // namespace courtkit::gen
