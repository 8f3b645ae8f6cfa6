// Loading a table module: one walk of its JSON file, checked against the module's form in
// schema.cpp, building the root's row arrays and then its id indexes.

#include <fcntl.h>
#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "courtkit/tables.h"
#include "schema.h"

namespace courtkit::tables {

namespace od = simdjson::ondemand;
using detail::FieldDef;
using detail::Ids;
using detail::Kind;
using detail::ModuleDef;
using detail::TableDef;
using quil::Array;
using quil::ArrayRef;
using quil::Name;
using quil::Record;
using quil::RecordRef;
using quil::Value;

namespace {

std::string join(std::span<const std::string_view> words) {
  std::string out;
  for (auto w : words) {
    if (!out.empty()) out += ", ";
    out += w;
  }
  return out;
}

struct Resolved {
  const ModuleDef* def;
  std::string_view folder;
};

Resolved resolve(std::string_view module) {
  const std::string head = "table module " + quote(module) + ": ";
  const auto slash = module.rfind('/');
  if (slash == std::string_view::npos) throw error(head + "expected <folder>/<module>");
  const auto folder = module.substr(0, slash);
  const auto name = module.substr(slash + 1);
  const auto folders = detail::folder_names();
  if (std::find(folders.begin(), folders.end(), folder) == folders.end())
    throw error(head + "no table set " + quote(folder) + " (the sets are " + join(folders) + ")");
  for (const ModuleDef& m : detail::module_defs()) {
    if (m.name != name) continue;
    if (std::find(m.folders.begin(), m.folders.end(), folder) == m.folders.end())
      throw error(head + "table set '" + std::string(folder) + "' carries no " + std::string(name) +
                  " module (it stands in " + join(m.folders) + ")");
    return {&m, folder};
  }
  std::vector<std::string_view> names;
  for (const ModuleDef& m : detail::module_defs()) names.push_back(m.name);
  throw error(head + "no table module " + quote(name) + " (the modules are " + join(names) + ")");
}

std::string_view kind_name(od::json_type t) {
  switch (t) {
    case od::json_type::array:
      return "a list";
    case od::json_type::object:
      return "a record";
    case od::json_type::number:
      return "a number";
    case od::json_type::string:
      return "a text";
    case od::json_type::boolean:
      return "true or false";
    case od::json_type::null:
      return "null";
  }
  return "a value";
}

// A text of the file quoted in a message: whole when short, else its start and its length, so
// that a key of megabytes is not echoed whole; escaped either way.
std::string quoted_start(std::string_view name, char open = '\'', char close = '\'') {
  constexpr std::size_t kWhole = 64, kStart = 32;
  if (name.size() <= kWhole) return quote(name, open, close);
  std::size_t cut = kStart;  // at the start of a UTF-8 sequence
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return open + escaped(name.substr(0, cut)) + "..." + close + " of " +
         std::to_string(name.size()) + " bytes";
}

// The reward entry fields and the forms they make (the bits of detail::Form).
constexpr std::string_view kEntryFields[] = {"itemid", "id", "kind", "count", "type"};
enum : unsigned { kItemid = 1, kId = 2, kKind = 4, kCount = 8, kType = 16 };
constexpr struct {
  unsigned fields;
  detail::Form form;
  std::string_view text;
} kForms[] = {
    {kItemid | kKind | kCount, detail::kItemKindCount, "{itemid, kind, count}"},
    {kCount | kId, detail::kCountId, "{count, id}"},
    {kKind | kCount | kId, detail::kKindCountId, "{kind, count, id}"},
    {kItemid | kCount, detail::kItemCount, "{itemid, count}"},
    {kItemid | kType, detail::kItemType, "{itemid, type}"},
};

// About how many bytes of rows a module builds for each byte of its JSON: the first arena block
// is sized by it (later ones double).
constexpr std::size_t kBuiltPerByte = 2;

// Whether a key, as it stands in the file (`raw`: after its opening quote), is `name`, a name
// that needs no escape. The text is padded, and names are shorter than the padding, so reading
// name.size() + 1 bytes stays inside it. A key written with escapes is not matched here.
// Names are a few bytes: compared in line, not by a call to memcmp.
bool raw_key_is(const char* raw, std::string_view name) noexcept {
  for (std::size_t i = 0; i < name.size(); ++i)
    if (raw[i] != name[i]) return false;
  return raw[name.size()] == '"';
}

// What the loads of one thread reuse: the parser (its buffers keep the capacity of the largest
// file so far), the padded buffer a file is read into, the values of the lists being read, and
// the names of index keys.
struct Reused {
  od::parser parser;
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0;  // of `buffer`, padding included
  std::vector<Value> items;  // a stack: each list being read holds the top from its start
  std::vector<Name> id_names;  // id n -> Name(index_key(n)) where made, else the empty name
};

Reused& reused() {
  thread_local Reused r;
  return r;
}

// The name of index key `id`, made once per thread.
Name id_name(std::int64_t id) {
  constexpr std::int64_t kCached = std::int64_t{1} << 16;
  if (id < 0 || id >= kCached) return Name(index_key(id));
  auto& names = reused().id_names;
  const auto n = static_cast<std::size_t>(id);
  if (n >= names.size()) names.resize(n + 1);
  if (names[n].empty()) names[n] = Name(index_key(id));
  return names[n];
}

class Loader {
 public:
  Loader(std::string module, std::filesystem::path content_dir, std::filesystem::path file)
      : module_(std::move(module)),
        content_dir_(std::move(content_dir)),
        file_(std::move(file)),
        path_(file_.string()),
        reused_(reused()),
        items_(reused_.items) {
    for (auto f : kEntryFields) entry_names_.emplace_back(f);
    jump_names_ = {Name("type"), Name("val")};
  }
  // The values of lists left half read by a failure go with the load.
  ~Loader() { items_.clear(); }

  RecordRef run(const ModuleDef& def) {
    items_.clear();
    read_file();
    check_text();
    od::object root_obj;
    if (auto err =
            reused_.parser.iterate(text_.data(), text_.size(), reused_.capacity).get(doc_))
      malformed(err, true);
    at_ = text_.data();
    arena_.expect(text_.size() * kBuiltPerByte);
    if (auto err = doc_.get_object().get(root_obj)) {
      if (err == simdjson::INCORRECT_TYPE) fail("the file must hold one record of tables");
      malformed(err);
    }

    std::vector<ArrayRef> arrays(def.tables.size());
    std::vector<RecordRef> indexes(def.tables.size());
    for (auto item : root_obj) {
      od::field field;
      std::string_view key;
      if (auto err = std::move(item).get(field)) malformed(err);
      table_ = {};
      at_ = key_location(field);
      if (auto err = field.unescaped_key().get(key)) malformed(err);
      std::size_t t = 0;
      while (t < def.tables.size() && def.tables[t].name != key) ++t;
      if (t == def.tables.size()) {
        std::vector<std::string_view> names;
        for (const TableDef& ts : def.tables) names.push_back(ts.name);
        fail("unknown table " + quoted_start(key) + " (the module holds " + join(names) + ")");
      }
      if (arrays[t]) fail("table '" + std::string(key) + "' given twice");
      arrays[t] = read_table(field.value(), def.tables[t]);
      if (def.tables[t].indexed) indexes[t] = build_index();
    }
    table_ = {};
    if (const char* rest = nullptr; !doc_.current_location().get(rest)) {
      at_ = rest;
      fail("unexpected content after the record of tables");
    }
    at_ = nullptr;  // what follows concerns the whole file
    for (std::size_t t = 0; t < def.tables.size(); ++t)
      if (!arrays[t]) fail("table '" + std::string(def.tables[t].name) + "' is missing");

    RecordRef root = arena_.record(quil::Flavour::plain, {}, def.tables.size() * 2);
    for (std::size_t t = 0; t < def.tables.size(); ++t) {
      const TableDef& ts = def.tables[t];
      root->append(Name(ts.name), Value(arrays[t]));
      if (ts.indexed)
        root->append(Name(std::string(ts.name) + "_index"), Value(std::move(indexes[t])));
    }
    return root;
  }

 private:
  // ---- errors ----

  const char* location() {
    const char* p = nullptr;
    if (doc_.current_location().get(p)) return text_.data() + text_.size();
    return p;
  }

  // A field's key, from its opening quote.
  static const char* key_location(od::field& f) { return f.key().raw() - 1; }

  struct LineCol {
    std::size_t line = 1, col = 1;
  };
  LineCol line_col(const char* at) const {
    LineCol lc;
    for (const char* p = text_.data(); p < at; ++p) {
      if (*p == '\n') {
        ++lc.line;
        lc.col = 1;
      } else if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) {
        ++lc.col;  // columns count characters, not the bytes of a UTF-8 sequence
      }
    }
    return lc;
  }
  // Where an earlier part of the text stands, in a message about a later one.
  std::string line_and_column(const char* at) const {
    const LineCol lc = line_col(at);
    return "line " + std::to_string(lc.line) + ", column " + std::to_string(lc.col);
  }

  [[noreturn]] void fail(const std::string& what) const {
    std::string msg = escaped(path_) + ": ";
    if (at_) {
      const LineCol lc = line_col(at_);
      msg = text_place(path_, lc.line, lc.col) + ": ";
    }
    if (!table_.empty()) {
      msg += "table '" + std::string(table_) + "'";
      if (row_ >= 0) msg += " row " + std::to_string(row_);
      if (!field_.empty()) msg += " field '" + std::string(field_) + "'";
      msg += ": ";
    }
    throw error(msg + what);
  }

  // A fault of the whole text, at a place found by looking at the text.
  [[noreturn]] void fail_at(const char* at, const std::string& what) {
    table_ = {};
    at_ = at;
    fail(what);
  }

  [[noreturn]] void malformed(simdjson::error_code err, bool whole_text = false) {
    const std::string_view text = text_;
    switch (err) {
      case simdjson::UTF8_ERROR:
        if (const BadUtf8 bad = first_bad_utf8(text); bad.at)
          fail_at(bad.at, "invalid UTF-8 (byte " + bad.why + "): table files are UTF-8 text");
        break;
      case simdjson::UNCLOSED_STRING:
      case simdjson::UNESCAPED_CHARS:
      case simdjson::INCOMPLETE_ARRAY_OR_OBJECT: {
        const Structure st = structure(text);
        if (st.stray && (!st.control || st.stray < st.control))
          fail_at(st.stray, "a '\\' outside a text: escapes are written only inside texts");
        if (st.control)
          fail_at(st.control, "a control character (byte " + hex(*st.control) +
                                  ") inside a text: write it as an escape such as \\n");
        if (st.open_text)
          fail_at(st.open_text, st.line_break
                                    ? "this text is not closed on its line (a closing '\"' is "
                                      "missing; a line break inside a text is written \\n)"
                                    : "the file ends inside this text (a closing '\"' is missing, "
                                      "or the file is cut short)");
        if (st.escape) fail_at(st.escape, st.escape_fault);
        if (!st.open.empty()) {
          const char* opener = st.open.back();
          fail_at(text.data() + text.size(),
                  "the file ends inside the " + std::string(*opener == '{' ? "record" : "list") +
                      " opened on " + line_and_column(opener) + ": a closing '" +
                      (*opener == '{' ? "}" : "]") + "' is missing, or the file is cut short");
        }
        break;
      }
      case simdjson::STRING_ERROR:
        // Every text before the one that failed was read whole: the first bad escape is its own.
        if (const Structure st = structure(text); st.escape) {
          at_ = st.escape;
          fail(st.escape_fault);
        }
        break;
      case simdjson::EMPTY:
        fail_at(text.data(), "the file holds no JSON, only blanks");
      default:
        break;
    }
    if (whole_text) at_ = nullptr;  // the first pass over the text failed: no place to ask
    else at_ = location();
    if (at_) {
      // The parser names no reason for a value that no JSON value starts like.
      if (const std::string_view token = token_at(at_); foreign_number(token))
        fail(number_fault(token));
    }
    fail(std::string("malformed JSON: ") + simdjson::error_message(err));
  }

  // ---- the file and its text ----

  void read_file() {
    const std::string head =
        escaped(path_) + ": cannot read table module " + escaped(module_) + ": ";
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      const int e = errno;
      std::error_code ec;
      if (e == ENOENT && !std::filesystem::is_directory(content_dir_, ec))
        throw error(head + "no such file (there is no content folder " +
                    quote(content_dir_.string()) + ")");
      throw error(head + open_failure(e));
    }
    struct Closer {
      int fd;
      ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw error(head + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw error(head + "it is a folder, not a file");
    if (S_ISFIFO(st.st_mode)) throw error(head + "it is a FIFO, not a file");
    if (!S_ISREG(st.st_mode)) throw error(head + "it is not a regular file");
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > kMaxFileBytes)
      throw error(head + "the file holds " + std::to_string(size) + " bytes, more than the " +
                  too_large());
    // Room for one byte more than the file holds, where the read that finds its end lands.
    reserve(static_cast<std::size_t>(size) + 1, 0, head);
    // Read to the end, not to the size first seen: a file may grow meanwhile, or (as the files of
    // /proc do) hold more than its size says. One byte past the bound tells a file beyond it.
    std::size_t got = 0;
    for (;;) {
      const std::size_t room =
          std::min(reused_.capacity - simdjson::SIMDJSON_PADDING, kMaxFileBytes + 1);
      if (got == room) {
        if (got > kMaxFileBytes)
          throw error(head + "the file grew, while it was read, past the " + too_large());
        reserve(std::min(got * 2, kMaxFileBytes + 1), got, head);
        continue;
      }
      const ssize_t n = ::read(fd, reused_.buffer.get() + got, room - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw error(head + std::strerror(errno));
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    char* buf = reused_.buffer.get();
    std::memset(buf + got, 0, simdjson::SIMDJSON_PADDING);
    text_ = std::string_view(buf, got);
  }

  static std::string too_large() {
    return std::to_string(kMaxFileBytes) + " bytes (" + std::to_string(kMaxFileBytes >> 20) +
           " MiB) that a table file may hold";
  }

  // A buffer of at least `bytes` and the padding, holding the first `keep` bytes of the one before.
  void reserve(std::size_t bytes, std::size_t keep, const std::string& head) {
    if (reused_.capacity >= bytes + simdjson::SIMDJSON_PADDING) return;
    // Grown with room to spare, so that a run of files of growing size reallocates seldom.
    const std::size_t cap = bytes + bytes / 4 + simdjson::SIMDJSON_PADDING;
    if (!keep) {  // nothing to carry over: the old buffer goes first
      reused_.buffer.reset();
      reused_.capacity = 0;
    }
    std::unique_ptr<char[]> grown(new (std::nothrow) char[cap]);
    if (!grown) throw error(head + "not enough memory");
    if (keep) std::memcpy(grown.get(), reused_.buffer.get(), keep);
    reused_.buffer = std::move(grown);
    reused_.capacity = cap;
  }

  static std::string open_failure(int e) {
    switch (e) {
      case ENOENT:
        return "no such file";
      case EACCES:
        return "permission denied (the file, or a folder on its path, may not be read)";
      case ELOOP:
        return "a loop of symbolic links";
      case ENOTDIR:
        return "a part of its path is not a folder";
      default:
        return std::strerror(e);
    }
  }

  // What a JSON parser would misreport: a byte-order mark, UTF-16, a NUL.
  void check_text() {
    const std::string_view text = text_;
    if (text.empty()) fail_at(text.data(), "the file is empty");
    if (text.starts_with("\xEF\xBB\xBF"))
      fail_at(text.data(), "the file starts with a byte-order mark: table files are UTF-8 "
                           "without one");
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
      fail_at(text.data(), "the file is UTF-16 (it starts with a UTF-16 byte-order mark): table "
                           "files are UTF-8");
    const auto nul = text.find('\0');
    if (nul == std::string_view::npos) return;
    if (nul < 2 && text.size() >= 2 && (text[0] == '\0') != (text[1] == '\0'))
      fail_at(text.data(), "the file is UTF-16 (every other byte is a NUL): table files are UTF-8");
    fail_at(text.data() + nul, "a NUL byte: table files are text and hold none");
  }

  // The first byte that makes the text invalid UTF-8, and why; at null for a valid text. The
  // text up to that byte is the start of some valid text: a sequence cut short is named at the
  // byte that cuts it, or at its lead byte where the file ends inside it.
  struct BadUtf8 {
    const char* at = nullptr;
    std::string why;
  };
  static BadUtf8 first_bad_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    auto at = [](const unsigned char* b) { return reinterpret_cast<const char*>(b); };
    for (; p < end; ++p) {
      const unsigned char lead = *p;
      if (lead < 0x80) continue;
      if (lead < 0xC0) return {at(p), hex(lead) + ", a continuation byte with no lead byte"};
      if (lead < 0xC2) return {at(p), hex(lead) + ", which starts only overlong forms"};
      if (lead > 0xF4) return {at(p), hex(lead) + ", which UTF-8 never uses"};
      const int length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      // The second byte's range narrows after four lead bytes.
      unsigned char lo = 0x80, hi = 0xBF;
      std::string_view beyond;
      if (lead == 0xE0) lo = 0xA0, beyond = "an overlong form";
      if (lead == 0xED) hi = 0x9F, beyond = "an encoded surrogate";
      if (lead == 0xF0) lo = 0x90, beyond = "an overlong form";
      if (lead == 0xF4) hi = 0x8F, beyond = "beyond U+10FFFF";
      const unsigned char* const first = p;
      for (int k = 1; k < length; ++k) {
        if (++p == end)
          return {at(first), hex(lead) + ", which starts a sequence that the file cuts short"};
        const unsigned char c = *p;
        if (c < 0x80 || c > 0xBF)
          return {at(p), hex(c) + ", where the sequence that " + hex(lead) +
                             " starts needs a continuation byte"};
        if (k == 1 && (c < lo || c > hi))
          return {at(p), hex(c) + " after " + hex(lead) + ", " + std::string(beyond)};
      }
    }
    return {};
  }

  // The texts and brackets of a text that did not parse, seen as the parser sees them: a '\'
  // escapes the byte after it, inside a text or not.
  struct Structure {
    const char* control = nullptr;    // the first control character inside a text
    const char* stray = nullptr;      // the first '\' outside a text
    const char* escape = nullptr;     // the first escape in a text that is not one of JSON's
    std::string escape_fault;         // ... and what is wrong with it
    const char* open_text = nullptr;  // the opening quote of a text not closed
    bool line_break = false;          // ... before the end of its line, not of the file
    std::vector<const char*> open;    // the brackets not closed at the end
  };
  static Structure structure(std::string_view text) {
    Structure st;
    const char* text_start = nullptr;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (text_start) {
        if (c == '\\') {
          std::size_t length = 2;
          if (std::string why = escape_fault(text.substr(i), length); !why.empty() && !st.escape) {
            st.escape = text.data() + i;
            st.escape_fault = std::move(why);
          }
          i += length - 1;
        } else if (c == '"') {
          text_start = nullptr;
        } else if (static_cast<unsigned char>(c) < 0x20 && !st.control && c != '\n') {
          st.control = text.data() + i;
        } else if (c == '\n' && !st.control) {
          // A text never holds a line break: one that does was not closed on its line.
          st.open_text = text_start;
          st.line_break = true;
          return st;
        }
        continue;
      }
      if (c == '\\') {
        if (!st.stray) st.stray = text.data() + i;
        ++i;
        continue;
      }
      if (c == '"') text_start = text.data() + i;
      if (c == '{' || c == '[') st.open.push_back(text.data() + i);
      if ((c == '}' || c == ']') && !st.open.empty()) st.open.pop_back();
    }
    st.open_text = text_start;
    return st;
  }

  // What is wrong with the escape that `s` starts with (at its '\\'), or nothing; `length`
  // receives the bytes it spans (a surrogate pair is one escape of twelve).
  static std::string escape_fault(std::string_view s, std::size_t& length) {
    length = 2;
    if (s.size() < 2) return {};  // the file ends here: the text is not closed
    const char c = s[1];
    if (std::string_view("\"\\/bfnrt").find(c) != std::string_view::npos) return {};
    if (c != 'u') {
      const bool shown = c > ' ' && c < 0x7F;
      return std::string(shown ? "an unknown escape \\" + std::string(1, c)
                               : "a '\\' followed by byte " + hex(c)) +
             ": a text escapes only \" \\ / b f n r t and u";
    }
    auto code = [](std::string_view u, std::size_t& digits) {
      unsigned value = 0;
      for (digits = 0; digits < 4 && 2 + digits < u.size(); ++digits) {
        const char d = u[2 + digits];
        const unsigned v = d >= '0' && d <= '9'   ? unsigned(d - '0')
                           : d >= 'a' && d <= 'f' ? unsigned(d - 'a' + 10)
                           : d >= 'A' && d <= 'F' ? unsigned(d - 'A' + 10)
                                                  : 16;
        if (v == 16) break;
        value = value * 16 + v;
      }
      return value;
    };
    std::size_t digits = 0;
    const unsigned unit = code(s, digits);
    if (digits < 4)
      return "a short escape " + std::string(s.substr(0, 2 + digits)) +
             ": \\u takes four hex digits";
    length = 6;
    if (unit < 0xD800 || unit > 0xDFFF) return {};
    if (unit < 0xDC00 && s.size() >= 12 && s[6] == '\\' && s[7] == 'u') {
      const unsigned low = code(s.substr(6), digits);
      if (digits == 4 && low >= 0xDC00 && low <= 0xDFFF) {
        length = 12;
        return {};
      }
    }
    return "a lone surrogate escape " + std::string(s.substr(0, 6)) +
           ": a character beyond U+FFFF is written as a pair of them, \\ud800 to \\udbff then "
           "\\udc00 to \\udfff";
  }

  static std::string hex(char c) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const auto u = static_cast<unsigned char>(c);
    return std::string("0x") + digits[u >> 4] + digits[u & 15];
  }

  template <class T>
  T get(simdjson::simdjson_result<T> r) {
    T out;
    if (auto err = std::move(r).get(out)) malformed(err);
    return out;
  }
  // The value a result holds, in place: the walk's values and fields are not copied out of
  // their results (copies of them stall on store forwarding in the hot loops).
  template <class T>
  T& held(simdjson::simdjson_result<T>& r) {
    if (auto err = r.error()) [[unlikely]] malformed(err);
    return r.value_unsafe();
  }

  od::json_type type_of(od::value& v) { return get(v.type()); }

  // Value errors are found before the value is consumed: the parser still stands on it.
  [[noreturn]] void wrong_kind(std::string_view wanted, od::value& v) {
    at_ = location();
    fail("expected " + std::string(wanted) + ", found " + std::string(kind_name(type_of(v))));
  }

  // ---- values ----

  // The readers of values read in line; what they make of a fault is out of line.
  std::int64_t read_int(od::value& v) {
    std::int64_t out = 0;
    if (!v.get_int64().get(out)) [[likely]] return out;
    int_fault(v);
  }
  [[noreturn, gnu::noinline]] void int_fault(od::value& v) {
    if (type_of(v) != od::json_type::number) wrong_kind("a whole number", v);
    at_ = location();
    // The number's own text tells why: not JSON's, a fraction, an exponent, or beyond 64 bits.
    const std::string_view token = number_text(v);
    if (std::string why = number_fault(token); !why.empty()) fail(why);
    if (token.find_first_of("eE") != std::string_view::npos)
      fail("expected a whole number, found a number with an exponent");
    if (token.find('.') != std::string_view::npos)
      fail("expected a whole number, found a fraction");
    fail("whole number out of the 64-bit range");
  }

  double read_double(od::value& v) {
    double out = 0;
    if (!v.get_double().get(out)) [[likely]] return out;
    double_fault(v);
  }
  [[noreturn, gnu::noinline]] void double_fault(od::value& v) {
    if (type_of(v) != od::json_type::number) wrong_kind("a number", v);
    at_ = location();
    if (std::string why = number_fault(number_text(v)); !why.empty()) fail(why);
    malformed(v.get_double().error());
  }

  static std::string_view number_text(od::value& v) {
    const std::string_view token = v.raw_json_token();
    return token.substr(0, token.find_last_not_of(" \t\r\n") + 1);
  }

  // What keeps the text of a number from being a JSON number, or nothing. Numbers as other
  // languages write them (+1, .5, NaN, Infinity) are named as such.
  static std::string number_fault(std::string_view t) {
    const std::string shown = " " + quoted_start(t, '(', ')');
    if (is_nonfinite(t)) return "not a number" + shown + ": JSON has no NaN or infinities";
    if (t.starts_with('+'))
      return "a number with a '+' sign" + shown + ": JSON numbers are written without one";
    std::size_t i = t.starts_with('-') ? 1 : 0;
    auto digit = [t](std::size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };
    auto digits = [&] {
      while (digit(i)) ++i;
    };
    if (i < t.size() && t[i] == '.')
      return "a number without digits before its '.'" + shown + ": JSON writes a 0 before it";
    if (!digit(i)) {
      if (t == "-") return "a lone minus sign: not a number";
      return i ? "a minus sign without digits" + shown : "malformed number" + shown;
    }
    if (t[i] == '0' && digit(i + 1))
      return "a number with a leading zero" + shown + ": JSON numbers are written without one";
    digits();
    if (i < t.size() && t[i] == '.') {
      ++i;
      if (!digit(i)) return "a number without digits after its '.'" + shown;
      digits();
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
      ++i;
      if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
      if (!digit(i)) return "a number without digits in its exponent" + shown;
      digits();
    }
    if (i < t.size()) return "malformed number" + shown;
    return {};
  }
  // NaN or an infinity as other languages write them, with or without a sign.
  static bool is_nonfinite(std::string_view t) {
    if (t.starts_with('-') || t.starts_with('+')) t.remove_prefix(1);
    auto is = [t](std::string_view word) {
      return t.size() == word.size() && std::equal(t.begin(), t.end(), word.begin(),
                                                   [](char a, char b) { return (a | 0x20) == b; });
    };
    return is("nan") || is("inf") || is("infinity");
  }
  // Whether a value that the parser could not read is a number of another language's form: it
  // starts with '+' or '.', or it is NaN or an infinity. (One that starts with '-' it reads as a
  // number, whose fault number_fault names.)
  static bool foreign_number(std::string_view t) {
    return t.starts_with('+') || t.starts_with('.') || is_nonfinite(t);
  }
  // The value that starts at `at`: up to the next blank or punctuation of JSON.
  std::string_view token_at(const char* at) const {
    const char* const end = text_.data() + text_.size();
    const char* p = at;
    while (p < end && std::string_view(" \t\r\n,:]}").find(*p) == std::string_view::npos) ++p;
    return {at, static_cast<std::size_t>(p - at)};
  }

  // A view of the text in the parser's buffer: it stands until the next file is parsed.
  std::string_view read_text(od::value& v, std::string_view wanted = "a text") {
    std::string_view out;
    if (!v.get_string().get(out)) [[likely]] return out;
    text_fault(v, wanted);
  }
  [[noreturn, gnu::noinline]] void text_fault(od::value& v, std::string_view wanted) {
    if (type_of(v) != od::json_type::string) wrong_kind(wanted, v);
    malformed(v.get_string().error());
  }

  od::array read_list(od::value& v, std::string_view wanted) {
    if (type_of(v) != od::json_type::array) wrong_kind(wanted, v);
    return get(v.get_array());
  }

  // An array of the values that stand on items_ from `base`, which it takes, made with room
  // for exactly them.
  ArrayRef take_items(std::size_t base) {
    const std::size_t n = items_.size() - base;
    ArrayRef out = arena_.array(quil::Flavour::plain, nullptr, std::nullopt, n);
    quil::Values& to = out->items();
    for (std::size_t i = base; i < items_.size(); ++i) to.emplace_back(std::move(items_[i]));
    items_.resize(base);
    return out;
  }

  ArrayRef read_int_list(od::value& v) {
    const std::size_t base = items_.size();
    for (auto el : read_list(v, "a list of whole numbers"))
    {
      items_.emplace_back(read_int(held(el)));
    }
    return take_items(base);
  }

  // The field of `key` among `names` (raw matches first: rows mostly list their fields in the
  // table's order, so `hint` is tried first), or names.size(). `unescaped` receives the key's
  // text when it had to be unescaped, for messages.
  template <class NameOf>
  std::size_t match_key(od::field& f, std::size_t count, NameOf name_of, std::size_t hint,
                        std::string_view& unescaped) {
    const char* raw = f.key().raw();
    if (hint < count && raw_key_is(raw, name_of(hint))) return hint;
    for (std::size_t i = 0; i < count; ++i)
      if (raw_key_is(raw, name_of(i))) return i;
    // Written with escapes, or not a field of these.
    unescaped = get(f.unescaped_key());
    for (std::size_t i = 0; i < count; ++i)
      if (name_of(i) == unescaped) return i;
    return count;
  }

  RecordRef read_entry(od::value& v, std::uint8_t forms) {
    if (type_of(v) != od::json_type::object) wrong_kind("a reward entry record", v);
    const char* entry_at = location();
    RecordRef entry = arena_.record(quil::Flavour::plain, {}, 3);
    unsigned seen = 0;
    for (auto item : get(v.get_object())) {
      od::field& f = held(item);
      at_ = key_location(f);
      std::string_view key;
      const std::size_t i = match_key(
          f, std::size(kEntryFields), [](std::size_t k) { return kEntryFields[k]; }, 0, key);
      if (i == std::size(kEntryFields))
        fail("unknown field " + quoted_start(key) + " in a reward entry");
      key = kEntryFields[i];
      if (seen & (1u << i)) fail("field '" + std::string(key) + "' given twice in a reward entry");
      seen |= 1u << i;
      od::value& fv = f.value();
      if (i == 4)  // type
        entry->append(entry_names_[i], arena_.text(read_text(fv, "an amount formula")));
      else
        entry->append(entry_names_[i], Value(read_int(fv)));
    }
    at_ = entry_at;
    std::string allowed;
    for (const auto& form : kForms) {
      if (!(forms & form.form)) continue;
      if (seen == form.fields) {
        // Stage tables repeat one formula on every row: check each text once.
        const std::optional<std::string_view> formula =
            seen & kType ? entry->find(entry_names_[4])->if_string() : std::nullopt;
        if (formula && *formula != checked_formula_) {
          try {
            parse_formula(*formula);
          } catch (const error& e) {
            fail(e.what());
          }
          checked_formula_ = *formula;
        }
        return entry;
      }
      allowed += allowed.empty() ? "" : " or ";
      allowed += form.text;
    }
    std::string have;
    for (std::size_t i = 0; i < std::size(kEntryFields); ++i)
      if (seen & (1u << i)) have += (have.empty() ? "" : ", ") + std::string(kEntryFields[i]);
    fail("a reward entry of {" + have + "}: this list takes " + allowed);
  }

  ArrayRef read_rewards(od::value& v, std::uint8_t forms) {
    const std::size_t base = items_.size();
    for (auto el : read_list(v, "a list of reward entries"))
      items_.emplace_back(read_entry(held(el), forms));
    return take_items(base);
  }

  RecordRef read_jump(od::value& v) {
    if (type_of(v) != od::json_type::object) wrong_kind("a jump target record", v);
    const char* jump_at = location();
    std::optional<std::string_view> type, val;
    for (auto item : get(v.get_object())) {
      od::field& f = held(item);
      at_ = key_location(f);
      std::string_view key;
      const std::size_t i = match_key(
          f, 2, [this](std::size_t k) { return jump_names_[k].view(); }, 0, key);
      std::optional<std::string_view>* slot = i == 0 ? &type : i == 1 ? &val : nullptr;
      if (!slot) fail("unknown field " + quoted_start(key) + " in a jump target");
      key = jump_names_[i].view();
      if (*slot) fail("field '" + std::string(key) + "' given twice in a jump target");
      od::value& fv = f.value();
      *slot = read_text(fv);
    }
    at_ = jump_at;
    if (!type || !val) fail("a jump target needs both 'type' and 'val'");
    try {
      split_jump(*type, *val);
    } catch (const error& e) {
      fail(e.what());
    }
    RecordRef out = arena_.record(quil::Flavour::plain, {}, 2);
    out->append(jump_names_[0], arena_.text(*type));
    out->append(jump_names_[1], arena_.text(*val));
    return out;
  }

  Value read_value(od::value& v, const FieldDef& f) {
    switch (f.kind) {
      case Kind::integer:
        return Value(read_int(v));
      case Kind::fraction:
        return Value(read_double(v));
      case Kind::text:
        return arena_.text(read_text(v));
      case Kind::templ: {
        at_ = location();
        const std::string_view s = read_text(v, "a text with one %d");
        try {
          fill_template(s, 0);
        } catch (const error& e) {
          fail(e.what());
        }
        return arena_.text(s);
      }
      case Kind::int_list:
        return Value(read_int_list(v));
      case Kind::rewards:
        return Value(read_rewards(v, f.forms));
      case Kind::jump:
        return Value(read_jump(v));
    }
    return {};
  }

  // ---- rows and tables ----

  ArrayRef read_table(od::value& v, const TableDef& t) {
    table_ = t.name;
    row_ = -1;
    field_ = {};
    names_.clear();
    std::size_t key_field = 0, rid_field = t.fields.size();
    for (std::size_t i = 0; i < t.fields.size(); ++i) {
      names_.emplace_back(t.fields[i].name);
      if (t.fields[i].name == t.key) key_field = i;
      if (t.fields[i].name == "rid") rid_field = i;
    }
    const std::size_t base = items_.size();
    keys_.clear();
    std::int64_t prev_key = 0, prev_rid = 0;
    for (auto el : read_list(v, "a list of rows")) {
      row_ = static_cast<std::int64_t>(items_.size() - base);
      field_ = {};
      at_ = location();
      const char* row_at = at_;
      od::value& rv = held(el);
      if (type_of(rv) != od::json_type::object) wrong_kind("a row record", rv);
      RecordRef row = arena_.record(quil::Flavour::plain, {}, t.fields.size());
      std::uint64_t seen = 0;
      std::int64_t id = 0, key = 0, rid = 0;
      std::size_t next = 0;  // rows mostly list their fields in the table's order
      for (auto item : get(rv.get_object())) {
        od::field& f = held(item);
        field_ = {};
        at_ = key_location(f);
        std::string_view name;
        const std::size_t i = match_key(
            f, t.fields.size(), [&t](std::size_t k) { return t.fields[k].name; }, next, name);
        if (i == t.fields.size()) fail("unknown field " + quoted_start(name));
        next = i + 1;
        field_ = t.fields[i].name;
        if (seen & (std::uint64_t{1} << i)) fail("field given twice");
        seen |= std::uint64_t{1} << i;
        od::value& fv = f.value();
        Value& val = row->append(names_[i], read_value(fv, t.fields[i]));
        if (i == 0) id = *val.if_int();  // `_id` leads every field list
        if (i == key_field) key = *val.if_int();
        if (i == rid_field) rid = *val.if_int();
      }
      field_ = {};
      at_ = row_at;
      for (std::size_t i = 0; i < t.fields.size(); ++i)
        if (!t.fields[i].optional && !(seen & (std::uint64_t{1} << i)))
          fail("missing field '" + std::string(t.fields[i].name) + "'");
      if (id != row_)
        fail("_id " + std::to_string(id) + " out of order: expected " + std::to_string(row_) +
             ", the row's position");
      check_key(t, key, rid, prev_key, prev_rid);
      prev_key = key;
      prev_rid = rid;
      items_.emplace_back(std::move(row));
      keys_.push_back(key);
    }
    row_ = -1;
    field_ = {};
    return take_items(base);
  }

  void check_key(const TableDef& t, std::int64_t key, std::int64_t rid, std::int64_t prev,
                 std::int64_t prev_rid) {
    bool fine = key >= 1;
    switch (t.ids) {
      case Ids::position:
        fine = fine && key == row_ + 1;
        break;
      case Ids::ascending:
        fine = fine && key > prev;
        break;
      case Ids::runs:
        fine = fine && key >= prev && rid == (key == prev ? prev_rid + 1 : 1);
        break;
    }
    if (!fine) key_fault(t, key, rid, prev, prev_rid);
  }

  [[noreturn]] void key_fault(const TableDef& t, std::int64_t key, std::int64_t rid,
                              std::int64_t prev, std::int64_t prev_rid) {
    const std::string k(t.key), n = std::to_string(key);
    if (key < 1) fail(k + " " + n + ": ids are whole numbers from 1");
    switch (t.ids) {
      case Ids::position:
        if (key == prev) fail(k + " " + n + " repeated: ids are unique in this table");
        if (key != row_ + 1)
          fail(k + " " + n + " out of order: expected " + std::to_string(row_ + 1) +
               " (ids count 1, 2, 3 ... with the rows)");
        break;
      case Ids::ascending:
        if (key == prev) fail(k + " " + n + " repeated: ids are unique in this table");
        if (key < prev)
          fail(k + " " + n + " out of order: ids ascend, and the row before carries " +
               std::to_string(prev));
        break;
      case Ids::runs:
        if (key < prev)
          fail(k + " " + n +
               " out of order: the rows of one id stand together, in ascending "
               "id, and the row before carries " +
               std::to_string(prev));
        if (key == prev && rid != prev_rid + 1)
          fail("rid " + std::to_string(rid) + " out of order: the run of id " + n +
               " counts on from rid " + std::to_string(prev_rid));
        if (key > prev && rid != 1)
          fail("rid " + std::to_string(rid) + " out of order: the run of id " + n +
               " starts at rid 1");
        break;
    }
    fail("id fault");  // not reached: check_key found one of the above
  }

  // The id index of the table just read: keys_ holds its rows' ids.
  RecordRef build_index() {
    const std::size_t rows = keys_.size();
    std::size_t n = 0;
    for (std::size_t p = 0; p < rows; ++p) n += p + 1 == rows || keys_[p + 1] != keys_[p];
    RecordRef index = arena_.record(quil::Flavour::plain, {}, n);
    for (std::size_t p = 0; p < rows; ++p) {
      // Several rows of one id (achieve) stand together: the index names the last of them.
      if (p + 1 < rows && keys_[p + 1] == keys_[p]) continue;
      index->append(id_name(keys_[p]), Value(static_cast<std::int64_t>(p)));
    }
    return index;
  }

  std::string module_;
  std::filesystem::path content_dir_;
  std::filesystem::path file_;
  std::string path_;
  Reused& reused_;
  std::vector<Value>& items_;
  std::string_view text_;  // the file's text, in reused_.buffer
  // The module's rows, lists and texts share its blocks: one row held keeps its block.
  quil::Arena arena_;
  od::document doc_;
  std::vector<Name> names_;
  std::vector<std::int64_t> keys_;  // the ids of the rows of the table being read
  std::vector<Name> entry_names_;
  std::vector<Name> jump_names_;
  std::string checked_formula_;
  // Where we are, for messages.
  const char* at_ = nullptr;
  std::string_view table_;
  std::int64_t row_ = -1;
  std::string_view field_;
};

}  // namespace

std::span<const std::string_view> modules() { return detail::module_names(); }

std::filesystem::path default_content_dir() {
  if (const char* env = std::getenv("COURTKIT_CONTENT"); env && *env) return env;
  throw error("no content folder: name one, or set COURTKIT_CONTENT to one");
}

std::filesystem::path module_file(std::string_view module,
                                  const std::filesystem::path& content_dir) {
  const Resolved r = resolve(module);
  return content_dir / r.folder / (std::string(r.def->name) + ".json");
}

RecordRef load(std::string_view module, const std::filesystem::path& content_dir) {
  const Resolved r = resolve(module);
  Loader loader(std::string(module), content_dir,
                content_dir / r.folder / (std::string(r.def->name) + ".json"));
  return loader.run(*r.def);
}

std::string index_key(std::int64_t id) { return "id_" + std::to_string(id); }

}  // namespace courtkit::tables
