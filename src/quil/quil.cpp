#include "courtkit/quil.h"

#include <cassert>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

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

// ---- Record ----

namespace {
constexpr std::size_t kIndexFrom = 24;  // below this, a linear scan of interned pointers wins
}

struct Record::Index {
  std::unordered_map<const void*, std::uint32_t> pos;
};

Record::Record(Flavour flavour, Name type) noexcept : flavour_(flavour), type_(type) {}
Record::~Record() = default;

RecordRef Record::make(Flavour flavour, Name type, std::size_t reserve) {
  auto r = std::make_shared<Record>(flavour, type);
  if (reserve) r->fields_.reserve(reserve);
  return r;
}

std::ptrdiff_t Record::index_of(Name name) const {
  if (!index_ && fields_.size() >= kIndexFrom) {
    index_ = std::make_unique<Index>();
    index_->pos.reserve(fields_.size() * 2);
    for (std::size_t i = 0; i < fields_.size(); ++i)
      index_->pos.emplace(fields_[i].name.id(), static_cast<std::uint32_t>(i));
  }
  if (index_) {
    auto it = index_->pos.find(name.id());
    return it == index_->pos.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
  }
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
  if (index_) index_->pos.emplace(name.id(), static_cast<std::uint32_t>(fields_.size() - 1));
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

RecordRef deep_copy(const Record& r) {
  RecordRef out = Record::make(r.flavour(), r.type(), r.size());
  for (const Field& f : r) out->append(f.name, deep_copy(f.value));
  return out;
}

Value deep_copy(const Value& v) {
  if (Record* r = v.if_record()) return Value(deep_copy(*r));
  if (Array* a = v.if_array()) {
    ArrayRef out = Array::make(a->flavour(), a->prototype() ? deep_copy(*a->prototype()) : nullptr,
                               a->key());
    out->items().reserve(a->size());
    for (const Value& item : a->items()) out->push_back(deep_copy(item));
    return Value(out);
  }
  return v;
}

}  // namespace courtkit::quil
