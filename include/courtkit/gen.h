#pragma once
// gen: the decoder of the server's message stream (module "src/gen/GameAction").
//
// The transport hands every chunk of received bytes to GameAction::parsePackets. The decoder cuts
// the bytes into frames
//
//   PackLen:s32  ModId:s32  ActionId:s32  body (PackLen - 8 bytes)
//
// (PackLen counts the bytes after itself), decodes each whole frame of a known module and action
// by that reply's layout into a fresh record, stores it in the UserData store under
// <module key>.<action key> and then announces the frame, known or not, through
// ActionCallBack::EventCallBack with that very record. Frame k is stored and announced before
// the first byte of frame k+1 is read. The bytes of an incomplete last frame wait in the
// partial-packet buffer until the next chunk.
//
// The records of one frame are made in one quil::Arena: the listener and the store may keep any
// of them for as long as they like, and a record kept keeps the memory of its frame's blocks
// (about as much as the frame built) until the last record of the frame goes. So the store,
// which keeps the latest reply of every action, holds up to the build budget for each reply of
// the catalogue: 345 x 64 MiB, about 21.6 GiB, with the built-in catalogue and the defaults.
// GameAction::set_max_store bounds what they build together.
//
// The partial-packet buffer belongs to the calling thread: every GameAction of one thread shares
// it, so the decoders of a thread serve one byte stream at a time, while decoders on other
// threads have buffers of their own. The transport empties it with reset_buffer() when it opens
// a new connection.
//
// Reply layouts are data (reply_layouts.def, compiled into the library), compiled once into flat
// plans and walked by one decoding loop. Every read is checked against the frame's end.
//
// Malformed streams:
//  - a frame whose PackLen is below 8, or whose length (PackLen + 4) is above the frame bound
//    (16 MiB by default), cannot be resynchronised: the stream is out of frame. The held bytes
//    and all later input are dropped until reset_buffer(), nothing of them is stored or
//    announced, and the error hook is told once (the transport should drop the connection);
//  - a known frame whose body is shorter than its layout reads (a list count promising more
//    elements than the bytes left included), whose text is not UTF-8, or which would build more
//    than the build budget (64 MiB of records by default) or than the store bound leaves to it,
//    is skipped by its length: nothing is stored, the listener gets an empty record as for a
//    frame that is not decoded, and the error hook is told.
// Nothing is reserved from an unchecked count, and the held bytes never exceed the frame bound.
// What is announced, stored and told does not depend on how the stream is cut into chunks.
//
// The end of a stream: if held_bytes() is not 0 when the input ends, the input ended inside a
// frame (its first held_bytes() bytes arrived) and that frame is lost.
//
// Threads: a Catalogue is immutable once made (builtin() is safe to call from any thread) and
// may be shared. A GameAction, its UserData store, its listener and the records they hold belong
// to one thread at a time; give each thread its own. held_bytes() and reset_buffer() act on the
// calling thread's buffer. The listener and the error hook run on the thread that calls
// parsePackets. set_log_sink must not run while another thread constructs a GameAction, and a
// sink used by decoders on several threads must itself be thread-safe (the default one is).
//
// Numbering: list elements count from 0 in the C++ API (quil::Array), in wire order.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "courtkit/error.h"
#include "courtkit/quil.h"

namespace courtkit::gen {

// ---- The byte reader ("app.network.ByteArrayErl")

// A reader over loaded bytes: big-endian, with no gap or alignment between reads. readByte is an
// unsigned 8-bit integer, readShort unsigned 16-bit, readInt signed 32-bit, readLongLong signed
// 64-bit, readStringUInt an unsigned 32-bit byte length followed by that many bytes of text.
//
// Positions count from 1: setPos(1) puts the next read on the first loaded byte.
//
// No read goes past the loaded bytes (or the limit, if one is set): a read that does not fit
// consumes nothing, gives 0 or the empty text and marks the reader failed(); later reads fail
// too until setPos() or clear().
//
// writeBuf does not copy: the bytes must outlive the reader's use of them.
class ByteArrayErl {
 public:
  ByteArrayErl() noexcept = default;

  void writeBuf(std::span<const std::uint8_t> bytes) noexcept;
  // Moves the read position (1-based), lifts the limit and the failed mark; a position beyond
  // the loaded bytes plus one fails.
  void setPos(std::size_t pos) noexcept;
  void clear() noexcept;

  std::uint8_t readByte() noexcept;
  std::uint16_t readShort() noexcept;
  std::int32_t readInt() noexcept;
  std::int64_t readLongLong() noexcept;
  std::string readStringUInt();

  // The position of the next read (1-based).
  std::size_t pos() const noexcept { return pos_ + 1; }
  // Bytes left to read before the limit.
  std::size_t available() const noexcept { return limit_ - pos_; }
  // Reads stop `n` bytes after the current position (clamped to the loaded bytes).
  void set_limit(std::size_t n) noexcept;
  bool failed() const noexcept { return failed_; }
  std::size_t size() const noexcept { return bytes_.size(); }

 private:
  bool take(std::size_t n) noexcept;

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;    // 0-based
  std::size_t limit_ = 0;  // 0-based end of readable bytes
  bool failed_ = false;
};

// ---- The reply catalogue

enum class Code : std::uint8_t { b, h, i, l, s, list, record };
std::string_view to_string(Code c) noexcept;

// One step of a compiled layout. A list or embedded record holds its element layout as the
// range [first, last) of the catalogue's ops; named records are written out in place.
struct Op {
  Code code;
  quil::Name name;
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  // For a list: the fewest bytes one element can take (at least 1).
  std::uint32_t min_element = 0;
};

struct Reply {
  std::int32_t mod = 0;
  std::int32_t act = 0;
  quil::Name module_key;
  quil::Name action_key;
  std::uint32_t module = 0;  // index into Catalogue::modules()
  std::uint32_t first = 0;   // the body layout: ops [first, last)
  std::uint32_t last = 0;
  std::uint32_t line = 0;  // where the reply stands in its layout file
};

struct Module {
  std::int32_t mod = 0;
  quil::Name key;
  std::uint32_t first_reply = 0;  // replies [first_reply, last_reply), by ActionId
  std::uint32_t last_reply = 0;
};

class Catalogue {
 public:
  // The built-in catalogue of the forty protocol modules, compiled on first use.
  static const Catalogue& builtin();
  // Compiles a layout file. Throws courtkit::error naming `file`, line and column.
  static Catalogue compile(std::string_view text, std::string_view file = "<layouts>");

  // The reply of a pair; nullptr if the pair is not decoded.
  const Reply* find(std::int32_t mod, std::int32_t act) const noexcept;
  const Module* find_module(std::int32_t mod) const noexcept;
  const Module* find_module(std::string_view key) const noexcept;

  const std::vector<Module>& modules() const noexcept { return modules_; }
  const std::vector<Reply>& replies() const noexcept { return replies_; }
  const std::vector<Op>& ops() const noexcept { return ops_; }

 private:
  // The replies of a module by ActionId - lo, in acts_ from `first` (size 0: none, or too
  // sparse, and then they are searched).
  struct ActIndex {
    std::int32_t lo = 0;
    std::uint32_t size = 0;
    std::uint32_t first = 0;
  };

  std::vector<Module> modules_;  // in file order
  std::vector<Reply> replies_;   // grouped by module, by ActionId within a module
  std::vector<Op> ops_;
  std::vector<std::int32_t> by_mod_;  // ModId -> module index, -1 if none (ModId < size)
  std::vector<ActIndex> act_index_;   // per module
  std::vector<std::int32_t> acts_;    // reply index, -1 if none
};

// ---- The store, the listener, the hooks

// UserData ("app.gen.UserData"): one table per module key, present from construction; each
// action's latest reply stands in its module's table under the action key.
class UserData {
 public:
  explicit UserData(const Catalogue& catalogue = Catalogue::builtin());

  // The table of a module key; null if there is none.
  quil::RecordRef find(std::string_view module_key) const noexcept;
  // The table of a module key; throws courtkit::error if there is none.
  const quil::RecordRef& get(std::string_view module_key) const;
  // The latest reply of a pair of keys; null if none has arrived.
  quil::RecordRef reply(std::string_view module_key, std::string_view action_key) const;
  // The root: a record of the module tables, in catalogue order.
  const quil::RecordRef& root() const noexcept { return root_; }
  // The table of the catalogue's module at `index`.
  quil::Record& table(std::size_t index) const noexcept { return *tables_[index]; }

 private:
  quil::RecordRef root_;
  std::vector<quil::RecordRef> tables_;
};

// ActionCallBack: told of every whole frame, with the record stored for it (empty for a frame
// that is not decoded).
class ActionCallBack {
 public:
  virtual ~ActionCallBack() = default;
  virtual void EventCallBack(std::int32_t ModId, std::int32_t ActionId,
                             const quil::RecordRef& Result) = 0;
};

// The log facility that receives the decoder's one line, "GameAction:ctor". By default it writes
// the line to stderr; set_log_sink returns the previous sink. An empty sink drops the line.
using LogSink = std::function<void(std::string_view line)>;
LogSink set_log_sink(LogSink sink);

enum class FaultKind : std::uint8_t {
  bad_length,   // PackLen below 8 or the frame above the bound: the rest of the stream is dropped
  short_body,   // a read past the frame's end, or a list count larger than the bytes left
  bad_text,     // a text that is not UTF-8
  over_budget,  // the frame would build more than the build budget, or than the store bound leaves
};
std::string_view to_string(FaultKind k) noexcept;

struct Fault {
  FaultKind kind;
  std::optional<std::int32_t> mod;  // the ids, where they were read
  std::optional<std::int32_t> act;
  std::int64_t pack_len = 0;
  std::size_t offset = 0;  // byte offset within the frame where the fault was found
  std::string field;       // the field path, e.g. "role_infos[1].equip_list" (0-based elements)
  std::string message;     // one line naming the frame, reply, field and offset
};
using ErrorHook = std::function<void(const Fault&)>;

inline constexpr std::size_t kDefaultMaxFrame = 16u << 20;
// The default build budget: 64 MiB of records for one frame. With the default frame bound, the
// worst frame (records up to the budget, then a text that fills the frame) takes about 80 MiB in
// all, its held bytes included; a frame that is one list of one-byte elements is refused at its
// count, before anything is built.
inline constexpr std::size_t kDefaultMaxBuild = 64u << 20;
// No store bound: the store keeps the latest reply of every action, whatever they built.
inline constexpr std::size_t kNoStoreBound = SIZE_MAX;

class GameAction {
 public:
  // Writes "GameAction:ctor" to the log sink. The store and the listener must outlive the
  // object.
  GameAction(UserData& store, ActionCallBack& listener,
             const Catalogue& catalogue = Catalogue::builtin());

  // Decodes a chunk of received bytes, of any length. The listener runs inside this call; an
  // exception it throws leaves parsePackets, and the stream is then out of frame, as after a bad
  // length: the later frames, the held bytes and all later input are dropped until
  // reset_buffer(), so the transport should drop the connection.
  void parsePackets(std::span<const std::uint8_t> data);

  // Told of every fault of the stream; none by default.
  void set_error_hook(ErrorHook hook) { hook_ = std::move(hook); }
  // The largest frame accepted, its length field included (at least 12 bytes).
  void set_max_frame(std::size_t bytes);
  std::size_t max_frame() const noexcept { return max_frame_; }
  // The build budget: the most one frame may build, in bytes as the decoder reckons its records,
  // lists and texts (quil::Record::bytes, quil::Array::bytes and the bytes of texts too long to
  // be held inline; the reply's record included). A frame that would build more is refused
  // (over_budget): a list, with its element records, is counted before any of it is made and a
  // text as soon as it is read, so what a frame holds at once stays within the budget plus one
  // text (and the unused end of its last arena block).
  // Each element of a list of one-byte elements takes 80 bytes: 16 in the list, 64 for its
  // record and field.
  void set_max_build(std::size_t bytes) noexcept { max_build_ = bytes; }
  std::size_t max_build() const noexcept { return max_build_; }
  // The store bound: the most that the replies this decoder stored may build together, counted
  // as the build budget counts a frame, for each reply that still stands where the decoder put
  // it (one the client took out of the store, or put another record in place of, no longer
  // counts; records a listener keeps are its own). The reply a frame replaces does not count
  // against it. A frame whose reply would take the total past the bound is refused as one over
  // the build budget is (over_budget), as soon as what it builds passes what is left: nothing
  // is stored and the earlier reply of its action stays. A frame within both bounds is stored
  // as without a store bound. None by default (kNoStoreBound): the store then holds at most one
  // reply per reply of the catalogue, each up to the build budget (345 x 64 MiB, about
  // 21.6 GiB, with the built-in catalogue and the defaults).
  void set_max_store(std::size_t bytes) noexcept { max_store_ = bytes; }
  std::size_t max_store() const noexcept { return max_store_; }

  // The calling thread's partial-packet buffer: how many bytes it holds (the start of an
  // incomplete frame; 0 after a bad length), and emptying it, which also brings a stream that
  // is out of frame back to reading frames.
  static std::size_t held_bytes() noexcept;
  static void reset_buffer() noexcept;

 private:
  void parse(std::span<const std::uint8_t> data);
  std::size_t run(std::span<const std::uint8_t> input);
  void store(const Reply& reply, const quil::RecordRef& record);
  void fault(Fault f) const;

  UserData& store_;
  ActionCallBack& listener_;
  const Catalogue& catalogue_;
  ErrorHook hook_;
  std::size_t max_frame_ = kDefaultMaxFrame;
  std::size_t max_build_ = kDefaultMaxBuild;
  std::size_t max_store_ = kNoStoreBound;
  std::size_t stored_ = 0;  // what the replies this decoder stored built, by the last count
  // Per reply: where its key last stood in its module's table, the record stored there last and
  // what it built, and what the first block of a frame's records is sized from: the fewest bytes
  // its body takes, the bytes its records take when its lists are empty, and the most bytes of
  // records that a byte of an element of its outermost lists makes at the least.
  struct PerReply {
    std::uint32_t slot = UINT32_MAX;
    const quil::Record* kept_record = nullptr;  // compared, never read
    std::size_t kept = 0;
    std::uint32_t min_body = 0;
    std::size_t fixed_bytes = 0;
    std::size_t per_byte = 1;
  };
  std::vector<PerReply> per_reply_;

  std::size_t store_budget(const PerReply& plan) noexcept;
};

}  // namespace courtkit::gen
