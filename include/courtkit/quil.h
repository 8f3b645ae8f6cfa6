#pragma once
// quil: the data-table library ("quilmvc.quilData").
//
// Dynamic values with reference semantics, as the scripting layer has them: a Value holds
// nothing, a 64-bit integer, a double, a string, an enumeration value, or a shared reference to
// a Record or an Array. Two holders of one record see the same record; deep_copy() copies.
//
// A Record keeps its fields in the order they were first set. Field names are interned Names,
// so comparing and copying them never allocates.
//
// Numbering: the scripting layer counts list elements and enumeration values from 1. The C++
// API counts array elements from 0 (Array::operator[], items()); enumeration values keep their
// 1-based index because it is part of the data (Enum::at(1) is the first value).
//
// Threads: a record or array tree that no thread changes may be read from any number of threads
// at once: every const member, find() included, json::write and deep_copy only read. Changing a
// record or array (set, append, items(), a non-const find or operator[] used to write) needs the
// tree to itself: no other thread may read or change it meanwhile. Separate trees are
// independent. Holders of one record on several threads may copy and drop their Values freely
// (the reference counts are atomic). Names may be made and looked up from any thread, and an
// Enum never changes once created.
//
// Cycles and depth: a record may be made to hold itself, directly or through other records and
// arrays (set a field to a record that contains this one). Such a cycle is never freed, since
// the references are counted, and json::write and deep_copy refuse it with a courtkit::error;
// break it by resetting a field before the last holder lets go. They also refuse a value whose
// records and arrays nest deeper than max_depth levels. Destroying a tree of any depth is safe:
// below a few dozen levels the teardown goes on in a loop, not deeper into the stack.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "courtkit/error.h"

namespace courtkit::quil {

// An interned string. Equal names share one pointer; the pool lives for the whole program.
class Name {
 public:
  Name() noexcept;  // the empty name
  explicit Name(std::string_view s);
  // The interned name if `s` was ever interned, without interning it.
  static std::optional<Name> lookup(std::string_view s);

  std::string_view view() const noexcept { return *p_; }
  const std::string& str() const noexcept { return *p_; }
  bool empty() const noexcept { return p_->empty(); }
  const void* id() const noexcept { return p_; }

  friend bool operator==(Name a, Name b) noexcept { return a.p_ == b.p_; }

 private:
  explicit Name(const std::string* p) noexcept : p_(p) {}
  const std::string* p_;
};

// What kind of table a record or array is. `plain` is a table of no data-table flavour: decoded
// replies, design table rows, index tables.
enum class Flavour : std::uint8_t { plain, data, lite };
std::string_view to_string(Flavour f) noexcept;

// The deepest nesting of records and arrays that json::write and deep_copy accept. Counted
// from 1 for the outermost record or array; an array's prototype is one level below the array.
inline constexpr std::size_t max_depth = 512;

class Record;
class Array;
class Enum;
using RecordRef = std::shared_ptr<Record>;
using ArrayRef = std::shared_ptr<Array>;
using EnumRef = std::shared_ptr<const Enum>;

// One value of an enumeration: the enumeration object and a 1-based index into it.
struct EnumValue {
  EnumRef enumeration;
  std::int32_t index = 1;
  std::string_view name() const;
  friend bool operator==(const EnumValue& a, const EnumValue& b) noexcept {
    return a.enumeration == b.enumeration && a.index == b.index;
  }
};

class Value {
 public:
  enum class Kind : std::uint8_t { nil, integer, number, string, enumeration, record, array };

  Value() noexcept = default;
  template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
  Value(I i) noexcept : v_(static_cast<std::int64_t>(i)) {}
  Value(double d) noexcept : v_(d) {}
  Value(std::string s) noexcept : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(EnumValue e) noexcept : v_(std::move(e)) {}
  Value(RecordRef r) noexcept : v_(std::move(r)) {}
  Value(ArrayRef a) noexcept : v_(std::move(a)) {}

  Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
  bool is_nil() const noexcept { return kind() == Kind::nil; }
  bool is_int() const noexcept { return kind() == Kind::integer; }
  bool is_double() const noexcept { return kind() == Kind::number; }
  bool is_string() const noexcept { return kind() == Kind::string; }
  bool is_enum() const noexcept { return kind() == Kind::enumeration; }
  bool is_record() const noexcept { return kind() == Kind::record; }
  bool is_array() const noexcept { return kind() == Kind::array; }

  // Checked access: throws courtkit::error when the value is of another kind.
  std::int64_t as_int() const;
  double as_double() const;  // an integer or a double
  const std::string& as_string() const;
  const EnumValue& as_enum() const;
  const RecordRef& as_record() const;
  const ArrayRef& as_array() const;

  // Quiet access: nullptr when the value is of another kind.
  const std::int64_t* if_int() const noexcept { return std::get_if<std::int64_t>(&v_); }
  const double* if_double() const noexcept { return std::get_if<double>(&v_); }
  const std::string* if_string() const noexcept { return std::get_if<std::string>(&v_); }
  const EnumValue* if_enum() const noexcept { return std::get_if<EnumValue>(&v_); }
  Record* if_record() const noexcept;
  Array* if_array() const noexcept;

  // Scalars compare by value, records and arrays by identity.
  friend bool operator==(const Value& a, const Value& b) noexcept { return a.v_ == b.v_; }

 private:
  std::variant<std::monostate, std::int64_t, double, std::string, EnumValue, RecordRef, ArrayRef> v_;
};

std::string_view to_string(Value::Kind k) noexcept;

struct Field {
  Name name;
  Value value;
};

class Record {
 public:
  explicit Record(Flavour flavour = Flavour::plain, Name type = {}) noexcept;
  static RecordRef make(Flavour flavour = Flavour::plain, Name type = {}, std::size_t reserve = 0);

  Flavour flavour() const noexcept { return flavour_; }
  void set_flavour(Flavour f) noexcept { flavour_ = f; }
  // The record's type name: its maker's name without the prefix; empty for plain tables.
  Name type() const noexcept { return type_; }
  void set_type(Name t) noexcept { type_ = t; }

  // Sets a field: replaces the value in place if the name is there, else appends it.
  Value& set(Name name, Value v);
  // Appends a field whose name the caller knows to be new (builders). Checked in debug builds.
  Value& append(Name name, Value v);

  const Value* find(Name name) const;
  Value* find(Name name);
  const Value* find(std::string_view name) const;
  // Throws courtkit::error naming the field and the record's type.
  const Value& get(Name name) const;
  const Value& get(std::string_view name) const;

  std::size_t size() const noexcept { return fields_.size(); }
  bool empty() const noexcept { return fields_.empty(); }
  void reserve(std::size_t n) { fields_.reserve(n); }
  const Field& operator[](std::size_t i) const noexcept { return fields_[i]; }
  Field& operator[](std::size_t i) noexcept { return fields_[i]; }
  auto begin() const noexcept { return fields_.begin(); }
  auto end() const noexcept { return fields_.end(); }
  auto begin() noexcept { return fields_.begin(); }
  auto end() noexcept { return fields_.end(); }

 private:
  std::ptrdiff_t index_of(Name name) const;

  Flavour flavour_;
  Name type_;
  std::vector<Field> fields_;
  // Name -> position for records of 32 fields or more (index tables): made by the append
  // that reaches that size and kept up to date by every append after it, so that lookups,
  // const ones included, never change the record. Smaller records are searched in order.
  struct Index;
  std::unique_ptr<std::uint32_t[]> index_;

 public:
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  ~Record();
};

class Array {
 public:
  Array(Flavour flavour, RecordRef prototype, std::optional<Name> key) noexcept
      : flavour_(flavour), prototype_(std::move(prototype)), key_(key) {}
  static ArrayRef make(Flavour flavour = Flavour::plain, RecordRef prototype = nullptr,
                       std::optional<Name> key = std::nullopt);

  Flavour flavour() const noexcept { return flavour_; }
  // The element prototype: a data-table record for arrays of the state model, null elsewhere.
  const RecordRef& prototype() const noexcept { return prototype_; }
  // The key field name elements are found by, if the array has one.
  const std::optional<Name>& key() const noexcept { return key_; }

  std::vector<Value>& items() noexcept { return items_; }
  const std::vector<Value>& items() const noexcept { return items_; }
  std::size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  const Value& operator[](std::size_t i) const noexcept { return items_[i]; }  // 0-based
  Value& operator[](std::size_t i) noexcept { return items_[i]; }
  void push_back(Value v);

  // Appends a deep copy of the prototype and returns it. Throws if there is no prototype.
  RecordRef append_fresh();
  // The first element record whose key field equals `key`; null if none. Throws if the array
  // has no key.
  RecordRef find_by_key(const Value& key) const;

 private:
  Flavour flavour_;
  RecordRef prototype_;
  std::optional<Name> key_;
  std::vector<Value> items_;

 public:
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;
  ~Array();
};

// A named enumeration of value names. Values are indexed from 1.
class Enum : public std::enable_shared_from_this<Enum> {
 public:
  // `new` of `Enum`: the enumeration's name, then its value names in order.
  static EnumRef create(std::string name, std::vector<std::string> values);

  const std::string& name() const noexcept { return name_; }
  std::size_t size() const noexcept { return values_.size(); }
  // The value at a 1-based index; throws courtkit::error outside 1..size().
  EnumValue at(std::int32_t index) const;
  EnumValue operator[](std::int32_t index) const { return at(index); }
  const std::string& value_name(std::int32_t index) const;

  Enum(std::string name, std::vector<std::string> values)
      : name_(std::move(name)), values_(std::move(values)) {}

 private:
  std::string name_;
  std::vector<std::string> values_;
};

// ---- The library's calls, as the state model makes them ----

// Turns a fresh table into a data-table record in place.
void makeDataTable(Record& obj) noexcept;
// Sets up one field of a data-table record with its default.
void initSet(Record& obj, Name name, Value def);
// An array on a data-table prototype, with a key field name or none.
ArrayRef makeDataArray(RecordRef proto, std::optional<Name> key = std::nullopt);
void makeLiteTable(Record& obj) noexcept;
void initLiteSet(Record& obj, Name name, Value def);
// A lite array: never a key.
ArrayRef makeLiteArray(RecordRef proto);

// `metaType`: a record naming the record flavours ("data", "lite", "plain").
const Value& metaType();
// `TYPE`: a record naming the kinds of value ("nil", "integer", "number", "string", "enum",
// "record", "array").
const Value& TYPE();

// A copy that shares no record or array with the original (enumeration objects are shared).
// A record or array met twice is copied twice. Throws courtkit::error, making nothing, for a
// value that holds itself or nests deeper than max_depth.
Value deep_copy(const Value& v);
RecordRef deep_copy(const Record& r);

}  // namespace courtkit::quil
