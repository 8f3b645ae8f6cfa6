// The compiler of reply layout files into flat decoding plans.

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "courtkit/gen.h"

extern const char courtkit_reply_layouts[];
extern const std::size_t courtkit_reply_layouts_size;

namespace courtkit::gen {

std::string_view to_string(Code c) noexcept {
  switch (c) {
    case Code::b:
      return "b";
    case Code::h:
      return "h";
    case Code::i:
      return "i";
    case Code::l:
      return "l";
    case Code::s:
      return "s";
    case Code::list:
      return "list";
    case Code::record:
      return "record";
  }
  return "?";
}

namespace {

// Exclusive bound on a ModId. It also bounds by_mod_, which has a slot for each id up to the
// highest one declared.
constexpr std::int32_t kMaxModId = 1 << 16;

// One item of a layout as written: a scalar, a list, an embedded record or a record name.
struct Item {
  // A ref carries only its name and place; flatten() puts the record's fields where it stood and
  // never reads its `code`.
  enum class Kind { scalar, list, embed, ref } kind = Kind::scalar;
  std::string name;
  Code code = Code::i;
  std::vector<Item> children;
  std::uint32_t line = 0, col = 0;
};

// One field after record names are written out.
struct Node {
  // `children` is filled for lists and embedded records only. The place is kept so that emit() can
  // still point at the source when a check fails.
  Code code;
  std::string name;
  std::vector<Node> children;
  std::uint32_t line, col;
};

bool is_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_ident(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }

// Works in two phases. The first reads the text line by line into pending modules and records_,
// leaving record names unresolved; the second flattens each reply and emits its ops. A reply may
// therefore use a record defined further down. A fault in either phase throws with its line and
// column.
class Compiler {
 public:
  Compiler(std::string_view text, std::string_view file) : text_(text), file_(file) {}

  void run(std::vector<Module>& modules, std::vector<Reply>& replies, std::vector<Op>& ops);

 private:
  struct PendingReply {
    std::int32_t act;
    std::string key;
    std::vector<Item> layout;
    std::uint32_t line, col;
  };
  struct PendingModule {
    std::int32_t mod;
    std::string key;
    std::vector<PendingReply> replies;
  };
  struct RecordDef {
    std::vector<Item> layout;
    std::uint32_t line, col;
  };

  [[noreturn]] void fail(std::uint32_t line, std::uint32_t col, const std::string& what) const {
    throw error_at(file_, line, col, what);
  }
  [[noreturn]] void fail_here(const std::string& what) const {
    // p_ counts from 0 and columns from 1.
    fail(line_no_, static_cast<std::uint32_t>(p_ + 1), what);
  }

  // Lexing within the current line.
  void skip_spaces() {
    while (p_ < line_.size() && (line_[p_] == ' ' || line_[p_] == '\t')) ++p_;
  }
  bool at_end() const { return p_ >= line_.size(); }
  std::string ident(const char* what) {
    skip_spaces();
    if (at_end() || !is_ident_start(line_[p_])) fail_here(std::string("expected ") + what);
    std::size_t b = p_;
    while (p_ < line_.size() && is_ident(line_[p_])) ++p_;
    return std::string(line_.substr(b, p_ - b));
  }
  std::int32_t number(const char* what) {
    skip_spaces();
    std::size_t b = p_;
    while (p_ < line_.size() && line_[p_] >= '0' && line_[p_] <= '9') ++p_;
    std::int32_t v = 0;
    // Only digits were collected, so a minus sign is refused, and a value above 2147483647 fails
    // through `ec`. p_ goes back first so that the message points at the start of the number.
    auto [ptr, ec] = std::from_chars(line_.data() + b, line_.data() + p_, v);
    if (b == p_ || ec != std::errc() || ptr != line_.data() + p_) {
      p_ = b;
      fail_here(std::string("expected ") + what);
    }
    return v;
  }
  void expect(char c) {
    skip_spaces();
    if (at_end() || line_[p_] != c) fail_here(std::string("expected '") + c + "'");
    ++p_;
  }
  void expect_end() {
    skip_spaces();
    if (!at_end()) fail_here("unexpected text after the item");
  }

  std::vector<Item> layout(char close);
  Item item();

  void flatten(const std::vector<Item>& items, std::vector<Node>& out);
  std::uint32_t emit(const std::vector<Node>& level, std::vector<Op>& ops, std::uint32_t& min_size);

  std::string_view text_, file_;
  std::string_view line_;
  std::size_t p_ = 0;
  std::uint32_t line_no_ = 0;

  std::map<std::string, RecordDef, std::less<>> records_;
  // The records being written out at this moment, from the outermost to the current one; flatten()
  // uses it to notice a cycle.
  std::set<std::string, std::less<>> expanding_;
};

// layout := [item (", " item)*]; ends at `close` (not consumed) or at the end of the line.
std::vector<Item> Compiler::layout(char close) {
  std::vector<Item> items;
  skip_spaces();
  // An empty layout is accepted. Callers at the top level pass '\0' as `close`, so there the
  // layout runs to the end of the line and a stray bracket is an error.
  if (at_end() || line_[p_] == close) return items;
  for (;;) {
    items.push_back(item());
    skip_spaces();
    if (at_end() || line_[p_] == close) break;
    if (line_[p_] != ',') fail_here("expected ',' between fields");
    // Past the comma another item is required, so a trailing comma fails in item() for want of a
    // name.
    ++p_;
  }
  return items;
}

Item Compiler::item() {
  skip_spaces();
  Item it;
  it.line = line_no_;
  it.col = static_cast<std::uint32_t>(p_ + 1);
  it.name = ident("a field or record name");
  skip_spaces();
  // The character after the name decides the kind: `n:i` is a scalar, `xs[...]` a list, `p{...}`
  // an embedded record and a bare `point` a record name. A closing bracket of the wrong sort is
  // accepted here and refused by layout(), which expects its own `close` or a comma.
  if (at_end() || line_[p_] == ',' || line_[p_] == ']' || line_[p_] == '}') {
    it.kind = Item::Kind::ref;
    return it;
  }
  const char c = line_[p_];
  if (c == ':') {
    ++p_;
    skip_spaces();
    // Remembered because ident() moves p_ past the code, while the message should point at its
    // first letter.
    const std::size_t at = p_;
    std::string code = at_end() ? std::string() : ident("a reader code");
    static constexpr std::pair<std::string_view, Code> kCodes[] = {
        {"b", Code::b}, {"h", Code::h}, {"i", Code::i}, {"l", Code::l}, {"s", Code::s}};
    auto found = std::find_if(std::begin(kCodes), std::end(kCodes),
                              [&](const auto& kc) { return kc.first == code; });
    if (found == std::end(kCodes)) {
      p_ = at;
      fail_here("unknown reader code '" + code + "' of field `" + it.name +
                "` (expected b, h, i, l or s)");
    }
    it.code = found->second;
    return it;
  }
  if (c == '[' || c == '{') {
    ++p_;
    const char close = c == '[' ? ']' : '}';
    it.kind = c == '[' ? Item::Kind::list : Item::Kind::embed;
    it.code = c == '[' ? Code::list : Code::record;
    // layout() and item() call each other for nested brackets. The inner layout stops in front of
    // its closing bracket, so expect() both consumes it and reports one that is missing. All of it
    // must fit on one line, since the lexer sees nothing beyond line_.
    it.children = layout(close);
    expect(close);
    return it;
  }
  fail_here("unexpected " + quote(std::string_view(&c, 1)) + " after `" + it.name + "`");
}

// Writes record names out in place.
void Compiler::flatten(const std::vector<Item>& items, std::vector<Node>& out) {
  for (const Item& it : items) {
    if (it.kind == Item::Kind::ref) {
      auto rec = records_.find(it.name);
      if (rec == records_.end()) fail(it.line, it.col, "unknown record `" + it.name + "`");
      // The insert fails when the name is already being expanded, as when `a` names `b` and `b`
      // names `a`; without this the recursion would not end.
      if (!expanding_.insert(it.name).second)
        fail(it.line, it.col, "record `" + it.name + "` contains itself");
      // Appends to the same `out`, so a record's fields join the level that names it, whereas an
      // embedded record opens a level of its own.
      flatten(rec->second.layout, out);
      // Removed again so that the same record may be used later in other places; only nesting
      // inside itself is refused.
      expanding_.erase(it.name);
      continue;
    }
    Node n{it.code, it.name, {}, it.line, it.col};
    if (it.kind != Item::Kind::scalar) flatten(it.children, n.children);
    out.push_back(std::move(n));
  }
}

// Lays one level out as a contiguous run of ops, then each child level after it. Returns the
// index of the level's first op and sets `min_size` to the fewest bytes the level reads.
std::uint32_t Compiler::emit(const std::vector<Node>& level, std::vector<Op>& ops,
                             std::uint32_t& min_size) {
  // Runs on the flattened level, so a name brought in by a record also clashes with one written
  // directly beside it. The same name on different levels is allowed.
  for (std::size_t a = 0; a < level.size(); ++a)
    for (std::size_t b = 0; b < a; ++b)
      if (level[a].name == level[b].name)
        fail(level[a].line, level[a].col,
             "field `" + level[a].name + "` repeats a name of its level (first at " +
                 text_place(file_, level[b].line, level[b].col) + ")");
  // The whole level is pushed before any child, which lets a range of indices describe it. For
  // `a:i, xs[b:h, c:s], d:b` starting at 0, ops 0 to 2 are a, xs and d, and ops 3 and 4 are b and
  // c. xs then gets first 3, last 5 and min_element 2 + 4 = 6, and the level's min_size is 4 + 4 +
  // 1 = 9.
  const auto first = static_cast<std::uint32_t>(ops.size());
  for (const Node& n : level) ops.push_back(Op{n.code, quil::Name(n.name)});
  min_size = 0;
  for (std::size_t k = 0; k < level.size(); ++k) {
    const Node& n = level[k];
    const std::uint32_t at = first + static_cast<std::uint32_t>(k);
    switch (n.code) {
      case Code::b:
        min_size += 1;
        break;
      case Code::h:
        min_size += 2;
        break;
      case Code::i:
        min_size += 4;
        break;
      case Code::l:
        min_size += 8;
        break;
      case Code::s:
        // Only the four bytes of the length prefix are certain, as the string may be empty.
        min_size += 4;
        break;
      case Code::list:
      case Code::record: {
        std::uint32_t child_min = 0;
        const std::uint32_t child = emit(n.children, ops, child_min);
        // The reference is taken after the recursive emit(), which may grow `ops` and move its
        // elements; one taken earlier could dangle.
        Op& op = ops[at];
        op.first = child;
        op.last = child + static_cast<std::uint32_t>(n.children.size());
        if (n.code == Code::list) {
          // Refuses elements that can take up no input, such as `xs[]` or a list holding only an
          // empty embedded record. Past this check min_element is at least 1, so the number of
          // elements is bounded by the bytes they take.
          if (child_min == 0)
            fail(n.line, n.col, "the elements of list `" + n.name + "` read no byte");
          op.min_element = child_min;
          // Counts the list's own four bytes and none for its elements, since it may hold none.
          min_size += 4;
        } else {
          min_size += child_min;
        }
        break;
      }
    }
  }
  return first;
}

void Compiler::run(std::vector<Module>& modules, std::vector<Reply>& replies,
                   std::vector<Op>& ops) {
  std::vector<PendingModule> pending;
  std::size_t start = 0;
  // The comparison includes the end of the text so that a last line without a newline is read.
  // After a final newline this yields one more empty line, which is skipped; `start` then passes
  // the size and the loop ends.
  while (start <= text_.size()) {
    std::size_t end = text_.find('\n', start);
    if (end == std::string_view::npos) end = text_.size();
    line_ = text_.substr(start, end - start);
    // Drops the carriage return of a CRLF line, which the lexer would otherwise take for
    // unexpected text.
    if (!line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
    ++line_no_;
    p_ = 0;
    start = end + 1;
    skip_spaces();
    // '#' opens a comment only as the first character after any blanks; behind an item it is an
    // error.
    if (at_end() || line_[p_] == '#') continue;

    // A letter or underscore starts a keyword line. Anything else is read as a reply, so other
    // stray text fails in number() with "expected a ModId".
    if (is_ident_start(line_[p_])) {
      const std::size_t at = p_;
      const std::string word = ident("a keyword");
      if (word == "record") {
        skip_spaces();
        const auto col = static_cast<std::uint32_t>(p_ + 1);
        std::string name = ident("a record name");
        expect(':');
        // The layout is stored as written. Unknown record names and cycles come to light only in
        // the second phase, when all records are known.
        RecordDef def{layout('\0'), line_no_, col};
        expect_end();
        if (auto old = records_.find(name); old != records_.end())
          fail(def.line, def.col,
               "record `" + name + "` is defined twice (first at line " +
                   std::to_string(old->second.line) + ")");
        records_.emplace(std::move(name), std::move(def));
      } else if (word == "module") {
        PendingModule m;
        skip_spaces();
        const std::size_t num_at = p_;
        m.mod = number("a ModId");
        if (m.mod >= kMaxModId) {
          p_ = num_at;
          fail_here("ModId " + std::to_string(m.mod) + " is out of range");
        }
        m.key = ident("a module key");
        expect_end();
        // Both the id and the key must be new, because each is a lookup key of its own in
        // find_module().
        for (const PendingModule& o : pending) {
          if (o.mod == m.mod) {
            p_ = num_at;
            fail_here("ModId " + std::to_string(m.mod) + " is declared twice");
          }
          if (o.key == m.key) fail_here("module key `" + m.key + "` is declared twice");
        }
        pending.push_back(std::move(m));
      } else {
        p_ = at;
        fail_here("unknown keyword `" + word + "`");
      }
      continue;
    }

    // ModId ActionId action_key: layout
    const std::size_t mod_at = p_;
    const std::int32_t mod = number("a ModId");
    // Only the latest module is open, so its replies must follow its line directly, with at most
    // records, comments or blank lines between; a block cannot be resumed after another module.
    if (pending.empty() || pending.back().mod != mod) {
      p_ = mod_at;
      fail_here("reply of ModId " + std::to_string(mod) + " outside its module's block");
    }
    PendingReply r;
    r.line = line_no_;
    skip_spaces();
    r.col = static_cast<std::uint32_t>(p_ + 1);
    r.act = number("an ActionId");
    r.key = ident("an action key");
    expect(':');
    r.layout = layout('\0');
    expect_end();
    // ActionIds and action keys need be unique only within their module, so only the open one is
    // searched.
    for (const PendingReply& o : pending.back().replies) {
      if (o.act == r.act)
        fail(r.line, r.col, "ActionId " + std::to_string(r.act) + " is declared twice");
      if (o.key == r.key) fail(r.line, r.col, "action key `" + r.key + "` is declared twice");
    }
    pending.back().replies.push_back(std::move(r));
  }

  for (PendingModule& m : pending) {
    // find() relies on this order for its binary search, and compile() takes the first and last
    // reply as the lowest and highest id.
    std::sort(m.replies.begin(), m.replies.end(),
              [](const PendingReply& a, const PendingReply& b) { return a.act < b.act; });
    // last_reply stays 0 until the module's replies have been appended.
    Module mod{m.mod, quil::Name(m.key), static_cast<std::uint32_t>(replies.size()), 0};
    for (const PendingReply& pr : m.replies) {
      std::vector<Node> body;
      flatten(pr.layout, body);
      std::uint32_t min_size = 0;
      Reply r;
      r.mod = m.mod;
      r.act = pr.act;
      r.module_key = mod.key;
      r.action_key = quil::Name(pr.key);
      // The index this module will have once it is pushed, after its replies.
      r.module = static_cast<std::uint32_t>(modules.size());
      // Every reply's ops go into one shared vector. Replies refer to them by index, which stays
      // valid when the vector grows.
      r.first = emit(body, ops, min_size);
      r.last = r.first + static_cast<std::uint32_t>(body.size());
      r.line = pr.line;
      replies.push_back(r);
    }
    mod.last_reply = static_cast<std::uint32_t>(replies.size());
    modules.push_back(mod);
  }
  // Records no reply uses must still be sound.
  for (const auto& [name, def] : records_) {
    std::vector<Node> body;
    // The walk starts inside the record and not at a reference to it, so its name is entered by
    // hand; a record that names itself is then caught at the first reference.
    expanding_.insert(name);
    flatten(def.layout, body);
    expanding_.erase(name);
    // These ops are thrown away: emit() is called for its checks on repeated names and on list
    // elements that read no byte.
    std::vector<Op> scratch;
    std::uint32_t min_size = 0;
    emit(body, scratch, min_size);
  }
}

}  // namespace

Catalogue Catalogue::compile(std::string_view text, std::string_view file) {
  Catalogue c;
  Compiler(text, file).run(c.modules_, c.replies_, c.ops_);
  // With no modules `top` stays -1 and the table gets size 0, so each lookup by id finds nothing.
  std::int32_t top = -1;
  for (const Module& m : c.modules_) top = std::max(top, m.mod);
  c.by_mod_.assign(static_cast<std::size_t>(top + 1), -1);
  for (std::size_t k = 0; k < c.modules_.size(); ++k)
    c.by_mod_[static_cast<std::size_t>(c.modules_[k].mod)] = static_cast<std::int32_t>(k);
  // A module's replies stand in a table by ActionId unless their ids are too sparse for one.
  c.act_index_.resize(c.modules_.size());
  for (std::size_t k = 0; k < c.modules_.size(); ++k) {
    const Module& m = c.modules_[k];
    const std::uint32_t count = m.last_reply - m.first_reply;
    // Must come before the lines below, since an empty module has no first or last reply to read.
    if (count == 0) continue;
    const std::int32_t lo = c.replies_[m.first_reply].act;
    // 64 bits because the distance plus one can exceed the 32-bit range: ids 0 and 2147483647 give
    // 2147483648.
    const std::int64_t span = std::int64_t{c.replies_[m.last_reply - 1].act} - lo + 1;
    // Ten replies allow a span of up to 104: ids 1 to 100 get a table, while ids 1 to 200 do not.
    // A module skipped here keeps its initial entry, and find() falls back to the binary search
    // when the entry's size is 0.
    if (span > 4 * std::int64_t{count} + 64) continue;
    ActIndex& ix = c.act_index_[k];
    ix.lo = lo;
    ix.size = static_cast<std::uint32_t>(span);
    ix.first = static_cast<std::uint32_t>(c.acts_.size());
    // The tables of all modules lie end to end in acts_, and -1 marks an id without a reply.
    c.acts_.resize(c.acts_.size() + ix.size, -1);
    for (std::uint32_t r = m.first_reply; r < m.last_reply; ++r)
      c.acts_[ix.first + static_cast<std::uint32_t>(c.replies_[r].act - lo)] =
          static_cast<std::int32_t>(r);
  }
  return c;
}

const Catalogue& Catalogue::builtin() {
  // Compiled on the first call and kept for the rest of the program. If compile() throws, the
  // error reaches the caller and the next call tries again.
  static const Catalogue c = compile(
      std::string_view(courtkit_reply_layouts, courtkit_reply_layouts_size), "reply_layouts.def");
  return c;
}

const Module* Catalogue::find_module(std::int32_t mod) const noexcept {
  // The sign is tested first, as the cast would turn a negative id into a huge index. The pointer
  // returned leads into modules_, so it must not outlive the catalogue.
  if (mod < 0 || static_cast<std::size_t>(mod) >= by_mod_.size()) return nullptr;
  const std::int32_t k = by_mod_[static_cast<std::size_t>(mod)];
  return k < 0 ? nullptr : &modules_[static_cast<std::size_t>(k)];
}

const Module* Catalogue::find_module(std::string_view key) const noexcept {
  // A linear scan; the compiler refused repeated keys, so at most one module matches.
  for (const Module& m : modules_)
    if (m.key.view() == key) return &m;
  return nullptr;
}

const Reply* Catalogue::find(std::int32_t mod, std::int32_t act) const noexcept {
  const Module* m = find_module(mod);
  if (!m) return nullptr;
  // act_index_ runs parallel to modules_, so the module's offset in its vector selects the entry.
  if (const ActIndex& ix = act_index_[static_cast<std::size_t>(m - modules_.data())]; ix.size) {
    // Subtracted in 64 bits, so an `act` far below `lo` gives a negative offset and not an
    // overflow.
    const std::int64_t at = std::int64_t{act} - ix.lo;
    if (at < 0 || at >= ix.size) return nullptr;
    const std::int32_t r = acts_[ix.first + static_cast<std::size_t>(at)];
    return r < 0 ? nullptr : &replies_[static_cast<std::size_t>(r)];
  }
  const Reply* b = replies_.data() + m->first_reply;
  const Reply* e = replies_.data() + m->last_reply;
  const Reply* r =
      std::lower_bound(b, e, act, [](const Reply& x, std::int32_t a) { return x.act < a; });
  // lower_bound gives the first id not below `act`, which may be a larger one or the end, hence
  // both tests.
  return r != e && r->act == act ? r : nullptr;
}

}  // namespace courtkit::gen
