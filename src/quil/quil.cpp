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

std::int64_t Value::as_int() const {
  if (auto p = if_int()) return *p;
  wrong_kind(Kind::integer, kind());
}
double Value::as_double() const {
  if (auto p = if_double()) return *p;
  if (auto p = if_int()) return static_cast<double>(*p);
  wrong_kind(Kind::number, kind());
}
const std::string& Value::as_string() const {
  if (auto p = if_string()) return *p;
  wrong_kind(Kind::string, kind());
}
const EnumValue& Value::as_enum() const {
  if (auto p = if_enum()) return *p;
  wrong_kind(Kind::enumeration, kind());
}
const RecordRef& Value::as_record() const {
  if (auto p = std::get_if<RecordRef>(&v_)) return *p;
  wrong_kind(Kind::record, kind());
}
const ArrayRef& Value::as_array() const {
  if (auto p = std::get_if<ArrayRef>(&v_)) return *p;
  wrong_kind(Kind::array, kind());
}
Record* Value::if_record() const noexcept {
  auto p = std::get_if<RecordRef>(&v_);
  return p ? p->get() : nullptr;
}
Array* Value::if_array() const noexcept {
  auto p = std::get_if<ArrayRef>(&v_);
  return p ? p->get() : nullptr;
}

std::string_view EnumValue::name() const {
  return enumeration ? std::string_view(enumeration->value_name(index)) : std::string_view();
}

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
  if (std::none_of(fields_.begin(), fields_.end(), [](const Field& f) { return is_tree(f.value); }))
    return;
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

void detail::Level::refuse(const char* walk) const {
  // A record or array that is its own ancestor closes a cycle: report the one nearest the top.
  std::vector<std::pair<const void*, std::size_t>> path;  // node, depth
  for (const Level* l = this; l; l = l->up_) path.emplace_back(l->node(), l->depth_);
  std::sort(path.begin(), path.end());
  std::size_t entry_depth = 0, length = 0;
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (path[i].first == path[i - 1].first && (!length || path[i - 1].second < entry_depth)) {
      entry_depth = path[i - 1].second;
      length = path[i].second - path[i - 1].second;
    }
  }
  std::string what = walk;
  if (!length)
    throw error(what + ": the value nests records and arrays deeper than " +
                std::to_string(max_depth) + " levels");
  const Level* entry = this;
  while (entry->depth_ != entry_depth) entry = entry->up_;
  if (!entry->record_)
    what += ": an array";
  else if (entry->record_->type().empty())
    what += ": a record";
  else
    what += ": record " + entry->record_->type().str();
  throw error(what + " holds itself " + std::to_string(length) +
              (length == 1 ? " level" : " levels") + " down (the references form a cycle)");
}

// ---- Record ----

namespace {

// Records of fewer fields are searched in order: the scan of interned pointers costs a few
// nanoseconds more per lookup than the index would, and the many small records that are only
// filled (decoded replies) do not pay for one. A power of two.
constexpr std::size_t kIndexFrom = 32;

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
  static void place(std::uint32_t* index, const std::vector<Field>& fields,
                    std::size_t pos) noexcept {
    const std::size_t mask = index[0];
    std::uint32_t* slots = index + 1;
    std::size_t s = hash_name(fields[pos].name.id()) & mask;
    while (slots[s]) s = (s + 1) & mask;
    slots[s] = static_cast<std::uint32_t>(pos + 1);
  }

  // Adds fields[pos], the last field, growing the table when needed. All fields before it are
  // in, or none if `index` is null: then it makes the table of them all. On failure nothing
  // changes.
  static void insert(std::unique_ptr<std::uint32_t[]>& index, const std::vector<Field>& fields,
                     std::size_t pos) {
    const std::size_t cap = index ? std::size_t{index[0]} + 1 : 0;
    if (2 * (pos + 1) > cap) {
      std::size_t grown = cap ? cap : 2 * kIndexFrom;
      while (2 * (pos + 1) > grown) grown *= 2;
      std::unique_ptr<std::uint32_t[]> bigger(new std::uint32_t[grown + 1]());
      bigger[0] = static_cast<std::uint32_t>(grown - 1);
      for (std::size_t i = 0; i < pos; ++i) place(bigger.get(), fields, i);
      index = std::move(bigger);
    }
    place(index.get(), fields, pos);
  }

  static std::ptrdiff_t find(const std::uint32_t* index, const std::vector<Field>& fields,
                             Name name) noexcept {
    const std::size_t mask = index[0];
    const std::uint32_t* slots = index + 1;
    for (std::size_t s = hash_name(name.id()) & mask; slots[s]; s = (s + 1) & mask)
      if (fields[slots[s] - 1].name == name) return static_cast<std::ptrdiff_t>(slots[s] - 1);
    return -1;
  }
};

Record::Record(Flavour flavour, Name type) noexcept : flavour_(flavour), type_(type) {}

RecordRef Record::make(Flavour flavour, Name type, std::size_t reserve) {
  auto r = std::make_shared<Record>(flavour, type);
  if (reserve) r->fields_.reserve(reserve);
  return r;
}

std::ptrdiff_t Record::index_of(Name name) const {
  if (index_) return Index::find(index_.get(), fields_, name);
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

Value& Record::append(Name name, Value v) {
  assert(index_of(name) < 0 && "field set twice");
  fields_.push_back(Field{name, std::move(v)});
  try {
    if (index_ || fields_.size() >= kIndexFrom) Index::insert(index_, fields_, fields_.size() - 1);
  } catch (...) {
    fields_.pop_back();  // the index must name every field
    throw;
  }
  return fields_.back().value;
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

ArrayRef Array::make(Flavour flavour, RecordRef prototype, std::optional<Name> key) {
  return std::make_shared<Array>(flavour, std::move(prototype), key);
}

void Array::push_back(Value v) { items_.push_back(std::move(v)); }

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
  return std::make_shared<const Enum>(std::move(name), std::move(values));
}

EnumValue Enum::at(std::int32_t index) const {
  value_name(index);  // range check
  return EnumValue{shared_from_this(), index};
}

const std::string& Enum::value_name(std::int32_t index) const {
  if (index < 1 || static_cast<std::size_t>(index) > values_.size())
    throw error("enumeration " + name_ + " has no value " + std::to_string(index));
  return values_[static_cast<std::size_t>(index) - 1];
}

// ---- the library's calls ----

void makeDataTable(Record& obj) noexcept { obj.set_flavour(Flavour::data); }
void makeLiteTable(Record& obj) noexcept { obj.set_flavour(Flavour::lite); }
void initSet(Record& obj, Name name, Value def) { obj.append(name, std::move(def)); }
void initLiteSet(Record& obj, Name name, Value def) { obj.append(name, std::move(def)); }

ArrayRef makeDataArray(RecordRef proto, std::optional<Name> key) {
  return Array::make(Flavour::data, std::move(proto), key);
}
ArrayRef makeLiteArray(RecordRef proto) {
  return Array::make(Flavour::lite, std::move(proto), std::nullopt);
}

namespace {
Value names_record(std::initializer_list<std::string_view> names) {
  RecordRef r = Record::make();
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

namespace {

RecordRef copy_record(const Record& r, const detail::Level* up);

Value copy_value(const Value& v, const detail::Level* up) {
  if (const Record* r = v.if_record()) return Value(copy_record(*r, up));
  if (const Array* a = v.if_array()) {
    const detail::Level here(a, up, "deep_copy");
    ArrayRef out = Array::make(
        a->flavour(), a->prototype() ? copy_record(*a->prototype(), &here) : nullptr, a->key());
    out->items().reserve(a->size());
    for (const Value& item : a->items()) out->push_back(copy_value(item, &here));
    return Value(out);
  }
  return v;
}

RecordRef copy_record(const Record& r, const detail::Level* up) {
  const detail::Level here(&r, up, "deep_copy");
  RecordRef out = Record::make(r.flavour(), r.type(), r.size());
  for (const Field& f : r) out->append(f.name, copy_value(f.value, &here));
  return out;
}

}  // namespace

RecordRef deep_copy(const Record& r) { return copy_record(r, nullptr); }
Value deep_copy(const Value& v) { return copy_value(v, nullptr); }

}  // namespace courtkit::quil
