/*
 * Turns the text of record definitions into a Schema whose references are indices. A lexer with
 * one token of lookahead feeds a parser, which appends every source's records and enumerations to
 * two shared lists with their names still unresolved. compile() then rejects repeated names,
 * numbers enumerations and types, resolves each field's default, and finally looks for types that
 * hold themselves. Resolving waits until all sources are read, so a field may refer to a type
 * defined later or in another file. The first error found is thrown with its file, line and
 * column.
 */
#include "schema.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <tuple>

#include "courtkit/error.h"

namespace courtkit::orvan::detail {

namespace {

// ---- lexer ----

enum class Tok : std::uint8_t { ident, string, number, punct, end };

// The text is a view into the source, so a token is good only as long as the source text is.
struct Token {
  Tok kind = Tok::end;
  std::string_view text;  // for a string: the contents without the quotes
  int line = 1;
  int col = 1;
  bool at_line_start = false;  // first token of its line, in column 1
};

bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Holds one token of lookahead in tok_. The constructor reads the first token, so peek() is valid
// at once, and a bad first character already throws there.
class Lexer {
 public:
  Lexer(std::string_view file, std::string_view text) : file_(file), s_(text) { advance(); }

  const Token& peek() const { return tok_; }
  // Returns a copy, because advance() overwrites tok_. A reference obtained from peek() shows the
  // following token after this call.
  Token take() {
    Token t = tok_;
    advance();
    return t;
  }

  [[noreturn]] void fail(const Token& at, const std::string& msg) const {
    fail_at(at.line, at.col, msg);
  }
  [[noreturn]] void fail_at(int line, int col, const std::string& msg) const {
    throw error_at(file_, static_cast<std::size_t>(line), static_cast<std::size_t>(col), msg);
  }
  std::string_view file() const { return file_; }

 private:
  void advance() {
    // True only while nothing but newlines and whole-line comments lie between the start of a line
    // and the token. This flag is what separates a new definition from a continuation line.
    bool line_start = pos_ == 0 || s_[pos_ - 1] == '\n';
    for (;;) {
      if (pos_ >= s_.size()) {
        tok_ = Token{Tok::end, {}, line_, col(), false};
        return;
      }
      char c = s_[pos_];
      if (c == '\n') {
        ++pos_;
        ++line_;
        // col() counts from here, so it must move with every newline.
        line_begin_ = pos_;
        line_start = true;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
        // One blank is enough to make the line a continuation. A carriage return counts as a blank
        // too, which is harmless at the end of a line because the newline after it sets the flag
        // again.
        line_start = false;
      } else if (c == '#') {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
    Token t;
    t.line = line_;
    t.col = col();
    t.at_line_start = line_start;
    const std::size_t b = pos_;
    const char c = s_[pos_];
    if (ident_char(c) && !std::isdigit(static_cast<unsigned char>(c))) {
      while (pos_ < s_.size() && ident_char(s_[pos_])) ++pos_;
      t.kind = Tok::ident;
      t.text = s_.substr(b, pos_ - b);
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      while (pos_ < s_.size() && ident_char(s_[pos_])) ++pos_;
      // The whole run of letters and digits becomes one token, so 12ab is a single bad number for
      // parse_field() to report and not a 12 followed by a name.
      t.kind = Tok::number;
      t.text = s_.substr(b, pos_ - b);
    } else if (c == '"') {
      ++pos_;
      while (pos_ < s_.size() && s_[pos_] != '"' && s_[pos_] != '\n') ++pos_;
      // A string has to close on its own line, and there are no escapes: a backslash is an
      // ordinary character and the next quote ends the string. The error points at the opening
      // quote.
      if (pos_ >= s_.size() || s_[pos_] != '"') fail_at(t.line, t.col, "unterminated string");
      t.kind = Tok::string;
      t.text = s_.substr(b + 1, pos_ - b - 1);
      ++pos_;
    } else if (c == ':' || c == ';' || c == ',' || c == '=' || c == '(' || c == ')') {
      ++pos_;
      t.kind = Tok::punct;
      t.text = s_.substr(b, 1);
    } else {
      const auto u = static_cast<unsigned char>(c);
      std::string shown(1, c);
      // Bytes outside printable ASCII are shown in hex so that the message stays readable: byte
      // 0xe9 gives hex[14] and hex[9], so \xe9. Of a longer UTF-8 character only the first byte is
      // shown.
      if (u < 0x20 || u >= 0x7f) {
        static constexpr char hex[] = "0123456789abcdef";
        shown = {'\\', 'x', hex[u >> 4], hex[u & 15]};
      }
      fail_at(t.line, t.col, "unexpected character '" + shown + "'");
    }
    tok_ = t;
  }
  // Columns start at 1 and count bytes, so a tab is one column.
  int col() const { return static_cast<int>(pos_ - line_begin_) + 1; }

  std::string_view file_;
  std::string_view s_;
  std::size_t pos_ = 0;
  std::size_t line_begin_ = 0;
  int line_ = 1;
  Token tok_;
};

// ---- parse tree (names unresolved) ----

struct Where {
  std::string_view file;
  int line = 0;
  int col = 0;
  std::string str() const {
    return text_place(file, static_cast<std::size_t>(line), static_cast<std::size_t>(col));
  }
};

// The kind says which members count: number for an integer, text for the others, key only for an
// array.
struct RawField {
  std::string_view name;
  Where at;
  DefaultKind kind = DefaultKind::integer;
  std::int64_t number = 0;
  std::string_view text;  // string contents, or the referenced type / enumeration name
  // Where the default stands, or for an array or enumeration default the name it refers to, so
  // that an unknown name is reported at the name itself.
  Where ref_at;
  std::optional<std::string_view> key;
};

struct RawType {
  std::string_view name;
  Where at;
  std::vector<RawField> fields;
};

struct RawEnum {
  std::string_view name;
  Where at;
  std::vector<std::string> values;
};

// The limit is also spelled out in the message in parse_field(); change both together.
constexpr std::int64_t kMaxNumber = 10000;

// The two lists belong to the caller and are only appended to, so running one parser per source
// gathers all definitions in source order.
class Parser {
 public:
  Parser(const Source& src, std::vector<RawType>& types, std::vector<RawEnum>& enums)
      : lx_(src.file, src.text), types_(types), enums_(enums) {}

  void run() {
    while (lx_.peek().kind != Tok::end) {
      const Token& t = lx_.peek();
      if (!t.at_line_start)
        lx_.fail(t, "a definition starts in column 1; continuation lines start with a space");
      if (t.kind != Tok::ident) lx_.fail(t, "expected a record or enumeration name");
      Token name = lx_.take();
      // The word enum is special only when a name follows it in the same definition. In "enum: a =
      // 1" a colon follows, so that defines a record called enum.
      if (name.text == "enum" && lx_.peek().kind == Tok::ident && !lx_.peek().at_line_start)
        parse_enum();
      else
        parse_record(name);
    }
  }

 private:
  Where where(const Token& t) const { return Where{lx_.file(), t.line, t.col}; }

  // The next token, which must belong to the current definition (not start the next one).
  const Token& inside(const char* what) {
    const Token& t = lx_.peek();
    if (t.kind == Tok::end || t.at_line_start)
      lx_.fail(t, std::string("expected ") + what +
                      (t.kind == Tok::end ? " before the end of the file"
                                          : " (continuation lines start with a space)"));
    return t;
  }
  // Goes through inside(), so a missing sign is reported at the end of the definition and never
  // matched against the first token of the next one.
  void expect_punct(char c, const char* what) {
    const Token& t = inside(what);
    if (t.kind != Tok::punct || t.text[0] != c) lx_.fail(t, std::string("expected ") + what);
    lx_.take();
  }
  Token expect_ident(const char* what) {
    const Token& t = inside(what);
    if (t.kind != Tok::ident) lx_.fail(t, std::string("expected ") + what);
    return lx_.take();
  }
  void expect_word(std::string_view w) {
    std::string quoted(1, '\'');
    quoted.append(w).push_back('\'');
    const Token& t = inside(quoted.c_str());
    if (t.kind != Tok::ident || t.text != w) lx_.fail(t, "expected " + quoted);
    lx_.take();
  }
  // The end of a definition has no sign of its own: it is the end of the file or a token in column
  // 1.
  bool at_end_of_definition() const {
    return lx_.peek().kind == Tok::end || lx_.peek().at_line_start;
  }
  bool at_punct(char c) const {
    const Token& t = lx_.peek();
    return !at_end_of_definition() && t.kind == Tok::punct && t.text[0] == c;
  }

  // run() has already taken the word enum and seen that a name follows. The loop demands a name
  // before it looks for a comma, so an enumeration has at least one value and a trailing comma is
  // an error. compile() relies on the first when it takes an enumeration's first value.
  void parse_enum() {
    Token name = lx_.take();
    RawEnum e{name.text, where(name), {}};
    expect_punct(':', "':' after the enumeration name");
    for (;;) {
      Token v = expect_ident("a value name");
      e.values.emplace_back(v.text);
      if (!at_punct(',')) break;
      lx_.take();
    }
    if (!at_end_of_definition()) lx_.fail(lx_.peek(), "expected ',' or the end of the enumeration");
    enums_.push_back(std::move(e));
  }

  void parse_record(const Token& name) {
    RawType r{name.text, where(name), {}};
    expect_punct(':', "':' after the record name");
    // A record without fields has to say so with "(no fields)". A bare name and colon fails in
    // parse_field(), so a forgotten body is not taken for an empty record.
    if (at_punct('(')) {
      lx_.take();
      expect_word("no");
      expect_word("fields");
      expect_punct(')', "')'");
      if (!at_end_of_definition()) lx_.fail(lx_.peek(), "expected the end of the record");
      types_.push_back(std::move(r));
      return;
    }
    for (;;) {
      r.fields.push_back(parse_field());
      if (at_end_of_definition()) break;
      expect_punct(';', "';' between fields");
      if (at_end_of_definition()) break;  // a trailing ';'
    }
    types_.push_back(std::move(r));
  }

  RawField parse_field() {
    Token name = expect_ident("a field name");
    RawField f;
    f.name = name.text;
    f.at = where(name);
    expect_punct('=', "'=' after the field name");
    // This refers to the lexer's current token and changes with the next take(), so each branch
    // tests it first and afterwards uses only what take() returned.
    const Token& t = inside("a default");
    f.ref_at = where(t);
    if (t.kind == Tok::number) {
      Token n = lx_.take();
      std::int64_t v = 0;
      // Three things are refused: a value too large for 64 bits, through ec; trailing letters as
      // in 12ab, where p stops after the 2; and a value above the limit. A minus sign never gets
      // this far, since the lexer rejects it.
      auto [p, ec] = std::from_chars(n.text.data(), n.text.data() + n.text.size(), v);
      if (ec != std::errc() || p != n.text.data() + n.text.size() || v > kMaxNumber)
        lx_.fail(n, "bad default '" + std::string(n.text) +
                        "': a number default is a whole number from 0 to 10000");
      f.kind = DefaultKind::integer;
      f.number = v;
    } else if (t.kind == Tok::string) {
      f.kind = DefaultKind::string;
      f.text = lx_.take().text;
    } else if (t.kind == Tok::ident && t.text == "array") {
      // The words array and first are taken as keywords here before any type name is considered,
      // so a type with either name could not be used as a plain record default.
      lx_.take();
      expect_word("of");
      Token elem = expect_ident("the element record type");
      f.kind = DefaultKind::array;
      f.text = elem.text;
      f.ref_at = where(elem);
      // The key is optional. Without it f.key stays empty, which is not the same as an empty key:
      // that is refused below.
      if (!at_end_of_definition() && lx_.peek().kind == Tok::ident && lx_.peek().text == "keyed") {
        lx_.take();
        expect_word("by");
        const Token& k = inside("the key in double quotes");
        if (k.kind != Tok::string || k.text.empty())
          lx_.fail(k, "expected the key in double quotes");
        f.key = lx_.take().text;
      }
    } else if (t.kind == Tok::ident && t.text == "first") {
      lx_.take();
      expect_word("value");
      expect_word("of");
      Token e = expect_ident("an enumeration name");
      f.kind = DefaultKind::enumeration;
      f.text = e.text;
      f.ref_at = where(e);
    } else if (t.kind == Tok::ident) {
      // Any other word is taken for a record type. Whether it exists, or is really an enumeration,
      // is known only once all sources are read, so compile() checks it.
      f.kind = DefaultKind::record;
      f.text = lx_.take().text;
    } else {
      lx_.fail(t, "bad default '" + std::string(t.text) +
                      "': expected a number, a string, a record type, 'array of' or 'first "
                      "value of'");
    }
    return f;
  }

  Lexer lx_;
  std::vector<RawType>& types_;
  std::vector<RawEnum>& enums_;
};

// The bytes one build of `type` makes, its nested types' already known. Saturates rather than
// wraps for definitions that would build more than memory holds.
std::size_t tree_bytes(const Schema& s, std::uint32_t type) {
  // With n and the nested size both held to a quarter of the range, one more field cannot overflow
  // before the next min(). Without the cap, 70 types that each hold the next one twice would
  // double the size past 64 bits.
  constexpr std::size_t kCap = SIZE_MAX / 4;
  auto fields = s.fields_of(type);
  std::size_t n = quil::Record::bytes(fields.size());
  for (const FieldPlan& f : fields) {
    // An array field costs the empty array itself and, through the next test, one full build of
    // its element type as the prototype.
    if (f.kind == DefaultKind::array) n += quil::Array::bytes(0);
    if (f.kind == DefaultKind::record || f.kind == DefaultKind::array)
      n += std::min(s.types[f.ref].tree_bytes, kCap);
    n = std::min(n, kCap);
  }
  return n;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, and a plain char may be negative, hence the cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// For errors found after parsing, when there is no lexer left to supply the position.
[[noreturn]] void fail(const Where& at, const std::string& msg) {
  throw error(at.str() + ": " + msg);
}

// Rejects a record type that holds itself, directly or through nested records or array
// prototypes: its maker would never return. Types are finished children first, so each one's
// tree_bytes is worked out there from its children's.
void check_cycles(Schema& s, const std::vector<RawType>& raw) {
  // White is not yet visited, grey is on the stack with fields still to check, black is finished
  // and has its tree_bytes.
  enum Mark : std::uint8_t { white, grey, black };
  std::vector<Mark> mark(s.types.size(), white);
  struct Frame {
    std::uint32_t type;
    std::uint32_t next;
  };
  // An explicit stack in place of recursion, so a long chain of nested types does not use up the
  // call stack.
  std::vector<Frame> stack;
  for (std::uint32_t root = 0; root < s.types.size(); ++root) {
    if (mark[root] != white) continue;
    stack.push_back({root, 0});
    mark[root] = grey;
    while (!stack.empty()) {
      Frame& fr = stack.back();
      auto fields = s.fields_of(fr.type);
      if (fr.next == fields.size()) {
        mark[fr.type] = black;
        // Every type this one refers to is black by now, so their tree_bytes are final and can be
        // added up.
        s.types[fr.type].tree_bytes = tree_bytes(s, fr.type);
        stack.pop_back();
        continue;
      }
      // The position moves on before anything is pushed: push_back may move the frames, and fr
      // must not be used after that.
      const std::uint32_t fi = fr.next++;
      const FieldPlan& f = fields[fi];
      if (f.kind != DefaultKind::record && f.kind != DefaultKind::array) continue;
      // A grey type is still open further down the stack, so reaching it again closes a loop. With
      // "A: b = B" and "B: a = A", A and then B turn grey, and field a of B is the one reported.
      if (mark[f.ref] == grey) {
        // The field index serves both lists, because compile() fills the plans in the order of the
        // raw fields.
        const RawField& rf = raw[fr.type].fields[fi];
        fail(rf.ref_at, "record type '" + std::string(s.types[f.ref].name.view()) +
                            "' holds itself (through field '" + std::string(rf.name) + "' of '" +
                            std::string(raw[fr.type].name) + "')");
      }
      // A black type needs no second visit: several types may share one nested type, and that is
      // not a cycle.
      if (mark[f.ref] == white) {
        mark[f.ref] = grey;
        stack.push_back({f.ref, 0});
      }
    }
  }
}

}  // namespace

Schema compile(std::span<const Source> sources, std::string_view enum_prefix) {
  std::vector<RawType> raw;
  std::vector<RawEnum> raw_enums;
  for (const Source& src : sources) Parser(src, raw, raw_enums).run();

  Schema s;
  {
    // Every name once, record types and enumerations together; a repeat is reported where it
    // stands in the texts.
    std::vector<std::pair<std::string_view, const Where*>> all;
    // Pointers into raw and raw_enums are kept from here on, so neither list may grow any more.
    for (const RawType& t : raw) all.emplace_back(t.name, &t.at);
    for (const RawEnum& e : raw_enums) all.emplace_back(e.name, &e.at);
    // Sources rank by their place in the given list, not by name.
    auto file_rank = [&](std::string_view f) {
      for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i].file == f) return i;
      return sources.size();
    };
    std::sort(all.begin(), all.end(), [&](const auto& a, const auto& b) {
      const Where &x = *a.second, &y = *b.second;
      return std::tuple(file_rank(x.file), x.line, x.col) <
             std::tuple(file_rank(y.file), y.line, y.col);
    });
    std::unordered_map<std::string_view, const Where*> defined;
    for (const auto& [name, at] : all) {
      // emplace keeps the earlier entry, so it points at the first definition when the name is
      // already there.
      auto [it, fresh] = defined.emplace(name, at);
      if (!fresh)
        fail(*at,
             "'" + std::string(name) + "' is defined twice (first at " + it->second->str() + ")");
    }
  }

  for (const RawEnum& e : raw_enums) {
    std::unordered_map<std::string_view, bool> seen;
    for (const std::string& v : e.values)
      if (!seen.emplace(v, true).second)
        fail(e.at, "enumeration '" + std::string(e.name) + "' lists the value '" + v + "' twice");
    // The prefix goes only into the name of the enumeration object. The plan and the index keep
    // the name as written, and lookups use that.
    EnumPlan p{quil::Name(e.name),
               quil::Enum::create(std::string(enum_prefix) + std::string(e.name), e.values)};
    // The size before the push is the index the entry is about to get, so this line has to come
    // first.
    s.enum_index.emplace(p.name.view(), static_cast<std::uint32_t>(s.enums.size()));
    s.enums.push_back(std::move(p));
  }
  s.types.reserve(raw.size());
  // All types get their index before any field is resolved, which allows forward references.
  // types[i] always belongs to raw[i]; check_cycles() relies on that as well.
  for (const RawType& t : raw) {
    quil::Name n(t.name);
    s.type_index.emplace(n.view(), static_cast<std::uint32_t>(s.types.size()));
    s.types.push_back(TypePlan{n, 0, 0});
  }

  std::size_t nfields = 0;
  for (const RawType& t : raw) nfields += t.fields.size();
  s.fields.reserve(nfields);
  for (std::size_t ti = 0; ti < raw.size(); ++ti) {
    const RawType& t = raw[ti];
    // The fields of all types lie in one vector and each type owns a stretch of it. Types with 3,
    // 0 and 2 fields start at 0, 3 and 3.
    s.types[ti].first = static_cast<std::uint32_t>(s.fields.size());
    s.types[ti].count = static_cast<std::uint32_t>(t.fields.size());
    std::unordered_map<std::string, std::string_view> names;  // lower-cased -> as written
    for (const RawField& rf : t.fields) {
      // Names are compared in lower case, so hp and HP in one record clash. The spelling kept in
      // the map tells a true repeat from a difference in case.
      auto [it, fresh] = names.emplace(lower(rf.name), rf.name);
      if (!fresh)
        fail(rf.at, it->second == rf.name ? "field '" + std::string(rf.name) + "' of '" +
                                                std::string(t.name) + "' is set twice"
                                          : "field '" + std::string(rf.name) + "' of '" +
                                                std::string(t.name) + "' differs from its field '" +
                                                std::string(it->second) + "' only in case");
      FieldPlan f{quil::Name(rf.name), rf.kind, 0, {}, std::nullopt};
      switch (rf.kind) {
        case DefaultKind::integer:
          f.literal = rf.number;
          break;
        case DefaultKind::string:
          f.literal = quil::Value(rf.text);
          break;
        case DefaultKind::record:
        case DefaultKind::array: {
          auto it = s.type_index.find(rf.text);
          if (it == s.type_index.end()) {
            // Looked up only to word the error: a name that is an enumeration gets its own
            // message.
            const bool is_enum = s.enum_index.count(rf.text) != 0;
            fail(rf.ref_at,
                 (is_enum ? "'" + std::string(rf.text) + "' is an enumeration, not a record type"
                          : "unknown record type '" + std::string(rf.text) + "'") +
                     " (field '" + std::string(rf.name) + "' of '" + std::string(t.name) + "')");
          }
          f.ref = it->second;
          if (rf.key) f.key = quil::Name(*rf.key);
          break;
        }
        case DefaultKind::enumeration: {
          auto it = s.enum_index.find(rf.text);
          if (it == s.enum_index.end())
            fail(rf.ref_at, "unknown enumeration '" + std::string(rf.text) + "' (field '" +
                                std::string(rf.name) + "' of '" + std::string(t.name) + "')");
          f.ref = it->second;
          // The default is fetched once here and stored as the field's literal. The parser does
          // not accept an enumeration without values, so there is one to fetch.
          f.literal = s.enums[it->second].object->at(1);
          break;
        }
      }
      s.fields.push_back(std::move(f));
    }
  }
  // Has to come last: it follows the refs set above, and it also fills in tree_bytes, so it is
  // needed even for definitions known to have no cycle.
  check_cycles(s, raw);
  return s;
}

}  // namespace courtkit::orvan::detail
