#include "courtkit/quil.h"

#include <algorithm>
#include <cassert>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "walk.h"

namespace courtkit::quil {

// ---- Name ----

namespace {

struct NamePool {
  std::mutex mu;
  std::deque<std::string> store;  // stable addresses
  std::unordered_map<std::string_view, const std::string*> map;
  const std::string* empty;
  NamePool() {
    empty = &store.emplace_back();
    map.emplace(std::string_view(*empty), empty);
  }
};

NamePool& pool() {
  static NamePool* p = new NamePool;  // never destroyed: names outlive static destructors
  return *p;
}

}  // namespace

Name::Name() noexcept : p_(pool().empty) {}

Name::Name(std::string_view s) {
  NamePool& np = pool();
  std::lock_guard lock(np.mu);
  if (auto it = np.map.find(s); it != np.map.end()) {
    p_ = it->second;
    return;
  }
  const std::string* stored = &np.store.emplace_back(s);
  np.map.emplace(std::string_view(*stored), stored);
  p_ = stored;
}

std::optional<Name> Name::lookup(std::string_view s) {
  NamePool& np = pool();
  std::lock_guard lock(np.mu);
  auto it = np.map.find(s);
  if (it == np.map.end()) return std::nullopt;
  return Name(it->second);
}

std::string_view to_string(Flavour f) noexcept {
  switch (f) {
    case Flavour::data: return "data";
    case Flavour::lite: return "lite";
    case Flavour::plain: break;
  }
  return "plain";
}

std::string_view to_string(Value::Kind k) noexcept {
  switch (k) {
    case Value::Kind::nil: return "nil";
    case Value::Kind::integer: return "integer";
    case Value::Kind::number: return "number";
    case Value::Kind::string: return "string";
    case Value::Kind::enumeration: return "enum";
    case Value::Kind::record: return "record";
    case Value::Kind::array: return "array";
  }
  return "nil";
}

// ---- Value ----

namespace {
[[noreturn]] void wrong_kind(Value::Kind want, Value::Kind have) {
  throw error("value is " + std::string(to_string(have)) + ", not " + std::string(to_string(want)));
}
}  // namespace

void detail::int_out_of_range(std::uint64_t i) {
  throw error("integer " + std::to_string(i) + " is out of the 64-bit signed range");
}

void detail::null_c_string() { throw error("a null const char* is no text (nil is Value())"); }

std::int64_t Value::as_int() const {
  if (auto p = if_int()) return *p;
  wrong_kind(Kind::integer, kind());
}
double Value::as_double() const {
  if (auto p = if_double()) return *p;
  if (auto p = if_int()) return static_cast<double>(*p);
  wrong_kind(Kind::number, kind());
}
std::string_view Value::as_string() const {
  if (kind_ == Kind::string) return text();
  wrong_kind(Kind::string, kind());
}
EnumValue Value::as_enum() const {
  if (kind_ == Kind::enumeration) return EnumValue{e_, index_};
  wrong_kind(Kind::enumeration, kind());
}
const RecordRef& Value::as_record() const {
  if (kind_ == Kind::record) return r_;
  wrong_kind(Kind::record, kind());
}
const ArrayRef& Value::as_array() const {
  if (kind_ == Kind::array) return a_;
  wrong_kind(Kind::array, kind());
}

std::string_view EnumValue::name() const {
  return enumeration ? std::string_view(enumeration->value_name(index)) : std::string_view();
}

// ---- Memory ----
//
// A thing made by an Arena stands in a block whose first 8 bytes count the things of the block
// that are still alive, plus a bias while the Arena still makes things in it; the last of them
// to go frees the block. Everything else is a heap block of its own.

namespace {

using BlockCount = std::atomic<std::uint32_t>;
// Above the most things a block can hold (kMaxBlock / 8).
constexpr std::uint32_t kBias = std::uint32_t{1} << 30;

void free_memory(void* p, std::uint16_t block) noexcept {
  if (block == 0) {
    ::operator delete(p);
    return;
  }
  auto* count = reinterpret_cast<BlockCount*>(static_cast<char*>(p) - std::size_t{block} * 8);
  // 1: this was the block's last thing, and its arena has moved on; nobody else counts.
  if (count->load(std::memory_order_acquire) == 1 ||
      count->fetch_sub(1, std::memory_order_acq_rel) == 1) {
    count->~BlockCount();
    ::operator delete(static_cast<void*>(count));
  }
}

}  // namespace

Arena::Arena(std::size_t expected) noexcept
    : next_size_(expected ? std::min(expected + kHead, kMaxBlock) : 1024) {}

Arena::~Arena() { retire(); }

void Arena::retire() noexcept {
  if (!head_) return;
  auto* count = reinterpret_cast<BlockCount*>(head_);
  const std::uint32_t unused = kBias - made_;
  if (count->fetch_sub(unused, std::memory_order_acq_rel) == unused) {
    count->~BlockCount();
    ::operator delete(static_cast<void*>(head_));
  }
  head_ = next_ = end_ = nullptr;
  made_ = 0;
}

void* Arena::refill(std::size_t bytes, std::uint16_t& block) {
  if (bytes > kMaxBlock - kHead) {
    block = 0;
    return ::operator new(bytes);
  }
  const std::size_t size = std::min(std::max(next_size_, bytes + kHead), kMaxBlock);
  char* fresh = static_cast<char*>(::operator new(size));
  retire();
  ::new (static_cast<void*>(fresh)) BlockCount(kBias);
  head_ = fresh;
  next_ = fresh + kHead;
  end_ = fresh + size;
  next_size_ = std::min(2 * size, kMaxBlock);
  return allocate(bytes, block);
}

namespace detail {

Ref<Text> make_text(std::string_view s) {
  if (s.size() > UINT32_MAX) throw std::length_error("quil: text too long");
  auto* t = ::new (::operator new(Text::bytes(s.size()))) Text;
  t->size = static_cast<std::uint32_t>(s.size());
  std::memcpy(const_cast<char*>(t->chars()), s.data(), s.size());
  return Ref<Text>::adopt(t);
}

void destroy(const Record* p) noexcept {
  auto* r = const_cast<Record*>(p);
  const std::uint16_t block = r->block_;
  r->~Record();
  free_memory(r, block);
}

void destroy(const Array* p) noexcept {
  auto* a = const_cast<Array*>(p);
  const std::uint16_t block = a->block_;
  a->~Array();
  free_memory(a, block);
}

void destroy(const Enum* p) noexcept { delete const_cast<Enum*>(p); }

void destroy(const Text* p) noexcept {
  auto* t = const_cast<Text*>(p);
  const std::uint16_t block = t->block_;
  t->~Text();
  free_memory(t, block);
}

}  // namespace detail

// ---- Teardown ----
//
// Destroying a record drops its fields, and a field may hold the last reference to another
// record, and so on: destroyed recursively, a long chain would overflow the stack. Up to a
// fixed nesting, records and arrays die recursively as usual (the common, shallow case); the one
// that would go deeper gathers what it holds in a list and drops it item by item, and while that
// list is open every record or array that dies on the thread hands its own records and arrays
// to it instead of dropping them itself.

namespace {

constexpr unsigned kNestedTeardowns = 64;

struct Teardown {
  std::vector<Value>* pending = nullptr;
  unsigned nesting = 0;
};
thread_local Teardown t_teardown;

bool is_tree(const Value& v) noexcept { return v.is_record() || v.is_array(); }

void hand_over(Value&& v, std::vector<Value>& to) noexcept {
  try {
    to.push_back(std::move(v));
  } catch (...) {
    // Out of memory: `v` keeps its tree, which then dies in place.
  }
}

// `drop()` destroys what the dying object holds; `give(list)` hands its records and arrays over.
template <class Drop, class Give>
void tear_down(Drop drop, Give give) noexcept {
  Teardown& t = t_teardown;
  if (t.pending) {
    give(*t.pending);
    return;
  }
  if (t.nesting < kNestedTeardowns) {
    ++t.nesting;
    drop();
    --t.nesting;
    return;
  }
  std::vector<Value> pending;
  give(pending);
  t.pending = &pending;
  while (!pending.empty()) {
    Value v = std::move(pending.back());
    pending.pop_back();
  }  // each `v` dies here, handing what it held to `pending` if it was the last holder
  t.pending = nullptr;
}

}  // namespace

Record::~Record() {
  delete[] index_;
  if (std::none_of(begin(), end(), [](const Field& f) { return is_tree(f.value); })) return;
  tear_down([this] { fields_.clear(); },
            [this](std::vector<Value>& to) {
              for (Field& f : fields_)
                if (is_tree(f.value)) hand_over(std::move(f.value), to);
            });
}

Array::~Array() {
  if (!prototype_ && std::none_of(items_.begin(), items_.end(), is_tree)) return;
  tear_down(
      [this] {
        prototype_.reset();
        items_.clear();
      },
      [this](std::vector<Value>& to) {
        if (prototype_) hand_over(Value(std::move(prototype_)), to);
        for (Value& v : items_)
          if (is_tree(v)) hand_over(std::move(v), to);
      });
}

// ---- Walk guard ----

void detail::refuse_walk(const char* walk, const std::vector<Node>& path) {
  // A record or array that is its own ancestor closes a cycle: report the one nearest the top.
  const auto id = [](const Node& n) {
    return n.record ? static_cast<const void*>(n.record) : static_cast<const void*>(n.array);
  };
  std::vector<std::pair<const void*, std::size_t>> seen;  // node, depth
  for (std::size_t i = 0; i < path.size(); ++i) seen.emplace_back(id(path[i]), i + 1);
  std::sort(seen.begin(), seen.end());
  std::size_t entry_depth = 0, length = 0;
  for (std::size_t i = 1; i < seen.size(); ++i) {
    if (seen[i].first == seen[i - 1].first && (!length || seen[i - 1].second < entry_depth)) {
      entry_depth = seen[i - 1].second;
      length = seen[i].second - seen[i - 1].second;
    }
  }
  std::string what = walk;
  if (!length)
    throw error(what + ": the value nests records and arrays deeper than " +
                std::to_string(max_depth) + " levels");
  const Record* entry = path[entry_depth - 1].record;
  if (!entry)
    what += ": an array";
  else if (entry->type().empty())
    what += ": a record";
  else
    what += ": record " + entry->type().str();
  throw error(what + " holds itself " + std::to_string(length) +
              (length == 1 ? " level" : " levels") + " down (the references form a cycle)");
}

// ---- Record ----

namespace {

std::size_t hash_name(const void* id) noexcept {
  auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(id));
  h *= 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h >> 32);
}

}  // namespace

// The index is one block: [0] the slot mask, then an open-addressed table of field positions
// plus one (0 marks a free slot), at most half full. It keeps no names: a slot's name is its
// field's.
struct Record::Index {
  static void place(std::uint32_t* index, const Field* fields, std::size_t pos) noexcept {
    const std::size_t mask = index[0];
    std::uint32_t* slots = index + 1;
    std::size_t s = hash_name(fields[pos].name.id()) & mask;
    while (slots[s]) s = (s + 1) & mask;
    slots[s] = static_cast<std::uint32_t>(pos + 1);
  }

  // Adds fields[pos], the last field, growing the table when needed. All fields before it are
  // in, or none if `index` is null: then it makes the table of them all. On failure nothing
  // changes.
  static void insert(std::uint32_t*& index, const Field* fields, std::size_t pos) {
    const std::size_t cap = index ? std::size_t{index[0]} + 1 : 0;
    if (2 * (pos + 1) > cap) {
      std::size_t grown = cap ? cap : 2 * detail::kIndexFrom;
      while (2 * (pos + 1) > grown) grown *= 2;
      auto* bigger = new std::uint32_t[grown + 1]();
      bigger[0] = static_cast<std::uint32_t>(grown - 1);
      for (std::size_t i = 0; i < pos; ++i) place(bigger, fields, i);
      delete[] index;
      index = bigger;
    }
    place(index, fields, pos);
  }

  static std::ptrdiff_t find(const std::uint32_t* index, const Field* fields, Name name) noexcept {
    const std::size_t mask = index[0];
    const std::uint32_t* slots = index + 1;
    for (std::size_t s = hash_name(name.id()) & mask; slots[s]; s = (s + 1) & mask)
      if (fields[slots[s] - 1].name == name) return static_cast<std::ptrdiff_t>(slots[s] - 1);
    return -1;
  }
};

RecordRef Record::make(Flavour flavour, Name type, std::size_t fields) {
  if (fields >= Slots<Field>::kMax) throw std::length_error("quil: too many fields");
  void* p = ::operator new(bytes(fields));
  return RecordRef::adopt(::new (p) Record(flavour, type, fields));
}

std::ptrdiff_t Record::index_of(Name name) const {
  if (index_) return Index::find(index_, fields_.data(), name);
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].name == name) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

Value& Record::set(Name name, Value v) {
  if (auto i = index_of(name); i >= 0) {
    fields_[static_cast<std::size_t>(i)].value = std::move(v);
    return fields_[static_cast<std::size_t>(i)].value;
  }
  return append(name, std::move(v));
}

Value& Record::append_indexed(Name name, Value&& v) {
  Field& f = fields_.emplace_back(name, std::move(v));
  try {
    if (index_ || fields_.size() >= detail::kIndexFrom)
      Index::insert(index_, fields_.data(), fields_.size() - 1);
  } catch (...) {
    fields_.pop_back();  // the index must name every field
    throw;
  }
  return f.value;
}

const Value* Record::find(Name name) const {
  auto i = index_of(name);
  return i < 0 ? nullptr : &fields_[static_cast<std::size_t>(i)].value;
}
Value* Record::find(Name name) {
  auto i = index_of(name);
  return i < 0 ? nullptr : &fields_[static_cast<std::size_t>(i)].value;
}
const Value* Record::find(std::string_view name) const {
  auto n = Name::lookup(name);
  return n ? find(*n) : nullptr;
}

const Value& Record::get(Name name) const {
  if (auto v = find(name)) return *v;
  throw error("no field '" + name.str() + "' in " +
              (type_.empty() ? std::string("record") : "record " + type_.str()));
}
const Value& Record::get(std::string_view name) const {
  if (auto v = find(name)) return *v;
  throw error("no field '" + std::string(name) + "' in " +
              (type_.empty() ? std::string("record") : "record " + type_.str()));
}

// ---- Array ----

ArrayRef Array::make(Flavour flavour, RecordRef prototype, std::optional<Name> key,
                     std::size_t items) {
  if (items >= Values::kMax) throw std::length_error("quil: too many items");
  void* p = ::operator new(bytes(items));
  return ArrayRef::adopt(::new (p) Array(flavour, std::move(prototype), key, items));
}

RecordRef Array::append_fresh() {
  if (!prototype_) throw error("array has no prototype to make an element from");
  RecordRef r = deep_copy(*prototype_);
  items_.emplace_back(r);
  return r;
}

RecordRef Array::find_by_key(const Value& key) const {
  if (!key_) throw error("array has no key");
  for (const Value& item : items_) {
    Record* r = item.if_record();
    if (!r) continue;
    if (const Value* k = r->find(*key_); k && *k == key) return item.as_record();
  }
  return nullptr;
}

// ---- Enum ----

EnumRef Enum::create(std::string name, std::vector<std::string> values) {
  return EnumRef::adopt(new Enum(std::move(name), std::move(values)));
}

EnumValue Enum::at(std::int32_t index) const {
  value_name(index);  // range check
  return EnumValue{EnumRef::share(this), index};
}

const std::string& Enum::value_name(std::int32_t index) const {
  if (index < 1 || static_cast<std::size_t>(index) > values_.size())
    throw error("enumeration " + name_ + " has no value " + std::to_string(index));
  return values_[static_cast<std::size_t>(index) - 1];
}

// ---- the library's calls ----

ArrayRef makeDataArray(RecordRef proto, std::optional<Name> key, Arena* arena) {
  if (arena) return arena->array(Flavour::data, std::move(proto), key, 0);
  return Array::make(Flavour::data, std::move(proto), key);
}
ArrayRef makeLiteArray(RecordRef proto, Arena* arena) {
  if (arena) return arena->array(Flavour::lite, std::move(proto), std::nullopt, 0);
  return Array::make(Flavour::lite, std::move(proto), std::nullopt);
}

namespace {
Value names_record(std::initializer_list<std::string_view> names) {
  RecordRef r = Record::make(Flavour::plain, {}, names.size());
  for (auto n : names) r->append(Name(n), Value(n));
  return Value(r);
}
}  // namespace

const Value& metaType() {
  static const Value v = names_record({"data", "lite", "plain"});
  return v;
}
const Value& TYPE() {
  static const Value v =
      names_record({"nil", "integer", "number", "string", "enum", "record", "array"});
  return v;
}

// ---- deep copy ----
//
// A first walk checks the value (cycles, depth) and adds up the bytes of the records and arrays
// of the copy; the second makes them in one arena of that size. Texts and enumerations are
// shared, not copied. In the second walk a record or array is made, and joins the copy of the
// one that holds it, when the walk enters it; it is filled as the walk goes through it.

namespace {

using detail::Node;

// A record's fields and an array's items alike: the value of each.
const Value& value_of(const Field& f) noexcept { return f.value; }
const Value& value_of(const Value& v) noexcept { return v; }

struct SizeFrame {
  Node node;
  std::size_t next;  // the field or item the walk goes on from
};

class Sizer {
 public:
  std::size_t bytes = 0;

  void enter(const Record& r) {
    path_.push({{&r, nullptr}, 0});
    bytes += Record::bytes(r.size());
  }
  void enter(const Array& a) {
    path_.push({{nullptr, &a}, 0});
    bytes += Array::bytes(a.size());
    if (a.prototype()) enter(*a.prototype());
  }
  void enter(const Value& v) {
    if (const Record* r = v.if_record()) return enter(*r);
    if (const Array* a = v.if_array()) return enter(*a);
  }

  void walk() {
    while (!path_.empty()) {
      SizeFrame& f = path_.top();
      const Value* below = f.node.record ? next_tree(*f.node.record, f.next)
                                         : next_tree(f.node.array->items(), f.next);
      if (!below) {
        path_.pop();
        continue;
      }
      enter(*below);
    }
  }

 private:
  // The next record or array among `all` from `next` on, and `next` past it; null if none.
  template <class All>
  static const Value* next_tree(const All& all, std::size_t& next) noexcept {
    for (; next < all.size(); ++next)
      if (is_tree(value_of(all[next]))) return &value_of(all[next++]);
    return nullptr;
  }

  detail::Path<SizeFrame> path_{"deep_copy"};
};

struct CopyFrame {
  Node node;
  Record* record;  // the copy being filled: of node.record
  Array* array;    // or of node.array
  std::size_t next;
};

class Copier {
 public:
  explicit Copier(std::size_t bytes) noexcept : arena_(bytes) {}

  // The copy of `r`, empty yet: walk() fills it.
  RecordRef enter(const Record& r) {
    RecordRef out = arena_.record(r.flavour(), r.type(), r.size());
    path_.push({{&r, nullptr}, out.get(), nullptr, 0});
    return out;
  }
  ArrayRef enter(const Array& a) {
    const Record* proto = a.prototype().get();
    RecordRef proto_out;
    if (proto) proto_out = arena_.record(proto->flavour(), proto->type(), proto->size());
    Record* filled = proto_out.get();
    ArrayRef out = arena_.array(a.flavour(), std::move(proto_out), a.key(), a.size());
    path_.push({{nullptr, &a}, nullptr, out.get(), 0});
    if (proto) path_.push({{proto, nullptr}, filled, nullptr, 0});
    return out;
  }
  Value enter(const Value& v) {
    if (const Record* r = v.if_record()) return Value(enter(*r));
    if (const Array* a = v.if_array()) return Value(enter(*a));
    return v;
  }

  void walk() {
    while (!path_.empty()) {
      CopyFrame& f = path_.top();
      if (const Record* r = f.node.record) {
        Record* out = f.record;
        go_on(f, *r, [out](const Field& from, auto&& v) {
          out->append(from.name, std::forward<decltype(v)>(v));
        });
      } else {
        Values& out = f.array->items();
        go_on(f, f.node.array->items(),
              [&out](const Value&, auto&& v) { out.emplace_back(std::forward<decltype(v)>(v)); });
      }
    }
  }

 private:
  // Copies the fields or items of `all` from `f.next` on with `put(element, value)` up to the
  // next record or array, which it enters; leaves `f` after the last.
  template <class All, class Put>
  void go_on(CopyFrame& f, const All& all, Put put) {
    std::size_t i = f.next;
    for (; i < all.size() && !is_tree(value_of(all[i])); ++i) put(all[i], value_of(all[i]));
    if (i == all.size()) {
      path_.pop();
      return;
    }
    f.next = i + 1;
    put(all[i], enter(value_of(all[i])));  // `f` goes, as the walk enters the value
  }

  Arena arena_;
  detail::Path<CopyFrame> path_{"deep_copy"};
};

}  // namespace

RecordRef deep_copy(const Record& r) {
  Sizer sizer;
  sizer.enter(r);
  sizer.walk();
  Copier copier(sizer.bytes);
  RecordRef out = copier.enter(r);
  copier.walk();
  return out;
}

Value deep_copy(const Value& v) {
  Sizer sizer;
  sizer.enter(v);
  sizer.walk();
  if (sizer.bytes == 0) return v;
  Copier copier(sizer.bytes);
  Value out = copier.enter(v);
  copier.walk();
  return out;
}

}  // namespace courtkit::quil
