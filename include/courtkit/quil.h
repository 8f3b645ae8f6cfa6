#pragma once
// quil: the data-table library ("quilmvc.quilData").
//
// Dynamic values with reference semantics, as the scripting layer has them: a Value holds
// nothing, a 64-bit integer, a double, a text, an enumeration value, or a counted reference to
// a Record or an Array. Two holders of one record see the same record; deep_copy() copies.
//
// A Record keeps its fields in the order they were first set. Field names are interned Names,
// so comparing and copying them never allocates.
//
// Numbering: the scripting layer counts list elements and enumeration values from 1. The C++
// API counts array elements from 0 (Array::operator[], items()); enumeration values keep their
// 1-based index because it is part of the data (Enum::at(1) is the first value).
//
// Null pointers: a Value never holds one. nullptr, a null RecordRef or ArrayRef and an EnumValue
// of no enumeration each make nil (as Value() does), wherever a Value is made from them (set,
// append, emplace, initSet, push_back); a null const char* throws courtkit::error, since it is
// no text and an empty text is not nothing.
//
// Memory: a Value is 16 bytes. Texts of up to Value::kInlineText bytes are held in the Value;
// longer ones in an immutable block that copies of the Value share. A record is one block: its
// head and the storage of as many fields as it was made for (Record::make, Arena::record); an
// array likewise holds the items it was made for after its head. A record or array that grows
// past that moves its fields or items to storage of their own.
//
// Arenas: an Arena makes the records, arrays and texts of one tree (a built state tree, a
// decoded frame, a loaded table module) side by side in shared blocks of memory. What the
// references do is unchanged: every record, array and text still lives exactly as long as its
// last holder and is then destroyed, and deep_copy makes independent ones. What a block
// changes is when memory goes back to the allocator: a block is freed when the last object
// made in it is destroyed (and its Arena is gone). So holding one record of such a tree keeps
// alive the record, everything it holds, and the memory of the blocks those objects stand in
// (at most Arena::kMaxBlock bytes each, often the whole tree's) - not the other records of the
// tree, which are destroyed as soon as nothing holds them.
//
// Threads: a record or array tree that no thread changes may be read from any number of threads
// at once: every const member, find() included, json::write and deep_copy only read. Changing a
// record or array (set, append, items(), a non-const find or operator[] used to write) needs the
// tree to itself: no other thread may read or change it meanwhile. Separate trees are
// independent. Holders of one record on several threads may copy and drop their Values freely
// (the reference counts, and the counts of an arena's blocks, are atomic). Names may be made and
// looked up from any thread, and an Enum never changes once created. An Arena belongs to the
// thread that makes things with it; what it made may then go anywhere.
//
// Cycles and depth: a record may be made to hold itself, directly or through other records and
// arrays (set a field to a record that contains this one). Such a cycle is never freed, since
// the references are counted, and json::write and deep_copy refuse it with a courtkit::error;
// break it by resetting a field before the last holder lets go. They also refuse a value whose
// records and arrays nest deeper than max_depth levels. Neither goes deeper into the thread's
// stack as the value nests: each keeps its way down in memory of its own, so at max_depth it
// takes the stack it takes for one record, and both run on a thread with a stack of 128 KiB
// (what game engines often give their worker threads). Destroying a tree of any depth is safe,
// on such a stack too: below a few dozen levels the teardown goes on in a loop, not deeper into
// the stack.

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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
// The stack they take does not grow with the nesting (see "Cycles and depth" above).
inline constexpr std::size_t max_depth = 512;

class Record;
class Array;
class Enum;
class Arena;
class Value;

namespace detail {

// The head of every object a Value refers to: records, arrays, enumerations and long texts.
struct Counted {
  mutable std::atomic<std::uint32_t> refs_{1};
  // The distance back to the head of the arena block the object stands in, in 8-byte units;
  // 0 for an object that is a heap block of its own.
  std::uint16_t block_ = 0;
  Flavour flavour_ = Flavour::plain;  // records and arrays
  std::uint8_t flags_ = 0;
};

// A text longer than a Value holds inline: the head, the size, then the bytes.
struct Text : Counted {
  std::uint32_t size = 0;
  const char* chars() const noexcept { return reinterpret_cast<const char*>(this + 1); }
  std::string_view view() const noexcept { return {chars(), size}; }
  static constexpr std::size_t bytes(std::size_t n) noexcept { return sizeof(Counted) + 4 + n; }
};

// Records of this many fields or more keep an index of their field names. Smaller ones are
// searched in order: the scan of interned pointers costs a few nanoseconds more per lookup than
// the index would, and the many small records that are only filled (decoded replies) do not pay
// for one. A power of two.
inline constexpr std::size_t kIndexFrom = 32;

// Reference counting, one overload per kind of object (defined below, once they are complete).
void ref_retain(const Record* p) noexcept;
void ref_retain(const Array* p) noexcept;
void ref_retain(const Enum* p) noexcept;
void ref_retain(const Text* p) noexcept;
void ref_release(const Record* p) noexcept;
void ref_release(const Array* p) noexcept;
void ref_release(const Enum* p) noexcept;
void ref_release(const Text* p) noexcept;
long ref_count(const Counted* c) noexcept;
// Destroys an object whose last reference went, and gives its memory back.
void destroy(const Record* p) noexcept;
void destroy(const Array* p) noexcept;
void destroy(const Enum* p) noexcept;
void destroy(const Text* p) noexcept;

// The integer types a Value is made from: all but bool. Those whose every value is a
// std::int64_t are taken as they are; the unsigned 64-bit ones are checked.
template <class I>
inline constexpr bool is_int = std::is_integral_v<I> && !std::is_same_v<I, bool>;
template <class I>
inline constexpr bool fits_int64 = is_int<I> &&
                                   (std::is_signed_v<I> ? sizeof(I) <= 8 : sizeof(I) < 8);
[[noreturn]] void int_out_of_range(std::uint64_t i);
template <class I>
std::int64_t to_int64(I i) {
  static_assert(std::is_unsigned_v<I> && sizeof(I) == 8);
  if (i > static_cast<std::uint64_t>(INT64_MAX)) [[unlikely]]
    int_out_of_range(i);
  return static_cast<std::int64_t>(i);
}
[[noreturn]] void null_c_string();
inline std::string_view c_string(const char* s) {
  if (!s) [[unlikely]]
    null_c_string();
  return s;
}

}  // namespace detail

// A counted reference to a record, an array, an enumeration or a text: what std::shared_ptr
// offers of the same, with the count in the object. Copies share the object; the last one to go
// destroys it.
template <class T>
class Ref {
 public:
  using element_type = T;

  constexpr Ref() noexcept = default;
  constexpr Ref(std::nullptr_t) noexcept {}
  Ref(const Ref& o) noexcept : p_(o.p_) {
    if (p_) detail::ref_retain(p_);
  }
  Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ~Ref() {
    if (p_) detail::ref_release(p_);
  }
  Ref& operator=(const Ref& o) noexcept {
    Ref(o).swap(*this);
    return *this;
  }
  Ref& operator=(Ref&& o) noexcept {
    Ref(std::move(o)).swap(*this);
    return *this;
  }
  Ref& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }

  T* get() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // How many references share the object (0 for none): for tests and diagnostics.
  long use_count() const noexcept;
  void reset() noexcept { Ref().swap(*this); }
  void swap(Ref& o) noexcept { std::swap(p_, o.p_); }

  // A reference to `p`, which the caller's reference now belongs to.
  static Ref adopt(T* p) noexcept {
    Ref r;
    r.p_ = p;
    return r;
  }
  // A further reference to `p`.
  static Ref share(T* p) noexcept {
    if (p) detail::ref_retain(p);
    return adopt(p);
  }

  friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.p_ == b.p_; }
  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

using RecordRef = Ref<Record>;
using ArrayRef = Ref<Array>;
using EnumRef = Ref<const Enum>;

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
  // Texts of up to this many bytes are held in the Value itself.
  static constexpr std::size_t kInlineText = 14;

  Value() noexcept : i_(0) {}
  // An integer of a type whose every value fits in 64 signed bits.
  template <class I, std::enable_if_t<detail::fits_int64<I>, int> = 0>
  Value(I i) noexcept : kind_(Kind::integer), i_(static_cast<std::int64_t>(i)) {}
  // An unsigned 64-bit integer: throws courtkit::error above the largest std::int64_t.
  template <class I, std::enable_if_t<detail::is_int<I> && !detail::fits_int64<I>, int> = 0>
  Value(I i) : kind_(Kind::integer), i_(detail::to_int64(i)) {}
  // A bool is no value of the library (it would become a number).
  Value(bool) = delete;
  Value(double d) noexcept : kind_(Kind::number), d_(d) {}
  Value(std::string_view s);
  Value(const std::string& s) : Value(std::string_view(s)) {}
  // A C string: throws courtkit::error for a null pointer, which is no text.
  Value(const char* s) : Value(detail::c_string(s)) {}
  // A null pointer holds nothing: nullptr, a RecordRef or ArrayRef that is null and an
  // EnumValue of no enumeration each make nil, as Value() does.
  Value(std::nullptr_t) noexcept : Value() {}
  Value(EnumValue e) noexcept
      : kind_(e.enumeration ? Kind::enumeration : Kind::nil),
        index_(e.enumeration ? e.index : 0),
        e_(std::move(e.enumeration)) {}
  Value(RecordRef r) noexcept : kind_(r ? Kind::record : Kind::nil), r_(std::move(r)) {}
  Value(ArrayRef a) noexcept : kind_(a ? Kind::array : Kind::nil), a_(std::move(a)) {}

  Value(const Value& o) noexcept;
  Value(Value&& o) noexcept;
  Value& operator=(const Value& o) noexcept;
  Value& operator=(Value&& o) noexcept;
  ~Value();

  Kind kind() const noexcept { return kind_; }
  bool is_nil() const noexcept { return kind_ == Kind::nil; }
  bool is_int() const noexcept { return kind_ == Kind::integer; }
  bool is_double() const noexcept { return kind_ == Kind::number; }
  bool is_string() const noexcept { return kind_ == Kind::string; }
  bool is_enum() const noexcept { return kind_ == Kind::enumeration; }
  bool is_record() const noexcept { return kind_ == Kind::record; }
  bool is_array() const noexcept { return kind_ == Kind::array; }

  // Checked access: throws courtkit::error when the value is of another kind. A text is seen
  // through a view, valid while this Value holds the text where it stands (a short text is in
  // the Value, and the fields of a record that grows move).
  std::int64_t as_int() const;
  double as_double() const;  // an integer or a double
  std::string_view as_string() const;
  EnumValue as_enum() const;
  const RecordRef& as_record() const;
  const ArrayRef& as_array() const;

  // Quiet access: nothing when the value is of another kind.
  const std::int64_t* if_int() const noexcept { return kind_ == Kind::integer ? &i_ : nullptr; }
  const double* if_double() const noexcept { return kind_ == Kind::number ? &d_ : nullptr; }
  std::optional<std::string_view> if_string() const noexcept {
    if (kind_ != Kind::string) return std::nullopt;
    return text();
  }
  std::optional<EnumValue> if_enum() const noexcept;
  Record* if_record() const noexcept { return kind_ == Kind::record ? r_.get() : nullptr; }
  Array* if_array() const noexcept { return kind_ == Kind::array ? a_.get() : nullptr; }

  // Scalars and texts compare by value (an integer never equals a double), records and arrays
  // by identity.
  friend bool operator==(const Value& a, const Value& b) noexcept;

 private:
  friend class Arena;
  static constexpr std::uint8_t kLongText = 0xFF;

  explicit Value(Ref<detail::Text> t) noexcept
      : kind_(Kind::string), len_(kLongText), t_(std::move(t)) {}

  // An inline text fills the bytes after kind_ and len_.
  char* inline_chars() noexcept { return reinterpret_cast<char*>(this) + 2; }
  const char* inline_chars() const noexcept { return reinterpret_cast<const char*>(this) + 2; }
  std::string_view text() const noexcept {
    return len_ == kLongText ? t_->view() : std::string_view(inline_chars(), len_);
  }
  bool counted() const noexcept {
    return kind_ >= Kind::enumeration || (kind_ == Kind::string && len_ == kLongText);
  }
  void copy_from(const Value& o) noexcept;
  void take_from(Value& o) noexcept;
  void drop() noexcept;

  Kind kind_ = Kind::nil;
  std::uint8_t len_ = 0;  // a text: its length if held inline, else kLongText
  [[maybe_unused]] std::uint16_t spare_ = 0;
  std::int32_t index_ = 0;  // an enumeration value: its 1-based index
  union {
    std::int64_t i_;
    double d_;
    RecordRef r_;
    ArrayRef a_;
    EnumRef e_;
    Ref<detail::Text> t_;
  };
};
static_assert(sizeof(Value) == 16);

std::string_view to_string(Value::Kind k) noexcept;

// A field of a record. Its name is fixed once the field is set: records of many fields find
// their fields through an index of the names (see detail::kIndexFrom).
struct Field {
  const Name name;
  Value value;
};

// The fields of a record or the items of an array: a vector whose first storage may be the tail
// of the record's or array's own block. Growing past it moves the elements to storage of their
// own, as std::vector does.
template <class T>
class Slots {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  std::size_t capacity() const noexcept { return cap_; }
  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  T* begin() noexcept { return data_; }
  T* end() noexcept { return data_ + size_; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + size_; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  T& front() noexcept { return data_[0]; }
  const T& front() const noexcept { return data_[0]; }
  T& back() noexcept { return data_[size_ - 1]; }
  const T& back() const noexcept { return data_[size_ - 1]; }

  void reserve(std::size_t n) {
    if (n > cap_) grow(n);
  }
  void push_back(const T& v) { emplace_back(v); }
  void push_back(T&& v) { emplace_back(std::move(v)); }
  template <class... A>
  T& emplace_back(A&&... a) {
    if (size_ < cap_) [[likely]] {
      T* p = ::new (static_cast<void*>(data_ + size_)) T{std::forward<A>(a)...};
      ++size_;
      return *p;
    }
    // The new element is made before the old ones move: it may be made from one of them.
    const std::size_t n = next_capacity();
    T* fresh = static_cast<T*>(::operator new(n * sizeof(T)));
    T* p;
    try {
      p = ::new (static_cast<void*>(fresh + size_)) T{std::forward<A>(a)...};
    } catch (...) {
      ::operator delete(fresh);
      throw;
    }
    move_to(fresh, n);
    ++size_;
    return *p;
  }
  void pop_back() noexcept { data_[--size_].~T(); }
  void clear() noexcept {
    for (std::size_t i = size_; i > 0; --i) data_[i - 1].~T();
    size_ = 0;
  }

  Slots(const Slots&) = delete;
  Slots& operator=(const Slots&) = delete;

 private:
  friend class Record;
  friend class Array;
  static constexpr std::size_t kMax = std::size_t{1} << 31;

  Slots(T* tail, std::size_t cap) noexcept : data_(tail), cap_(static_cast<std::uint32_t>(cap)) {}
  ~Slots() {
    clear();
    if (heap_) ::operator delete(data_);
  }
  std::size_t next_capacity() const {
    if (cap_ >= kMax / 2) {
      if (size_ + 1 >= kMax) throw std::length_error("quil: too many elements");
      return kMax - 1;
    }
    return cap_ < 4 ? 4 : 2 * std::size_t{cap_};
  }
  void grow(std::size_t n) {
    if (n >= kMax) throw std::length_error("quil: too many elements");
    move_to(static_cast<T*>(::operator new(n * sizeof(T))), n);
  }
  void move_to(T* fresh, std::size_t cap) noexcept {
    for (std::size_t i = 0; i < size_; ++i) {
      ::new (static_cast<void*>(fresh + i)) T(std::move(data_[i]));
      data_[i].~T();
    }
    if (heap_) ::operator delete(data_);
    data_ = fresh;
    cap_ = static_cast<std::uint32_t>(cap);
    heap_ = 1;
  }

  T* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t cap_ : 31 = 0;
  std::uint32_t heap_ : 1 = 0;  // data_ is storage of its own, not the owner's tail
};

using Values = Slots<Value>;

class Record : public detail::Counted {
 public:
  // A record on a heap block of its own, with room for `fields` fields in it.
  static RecordRef make(Flavour flavour = Flavour::plain, Name type = {}, std::size_t fields = 0);
  // The bytes of one record block with room for `fields` fields.
  static constexpr std::size_t bytes(std::size_t fields) noexcept;

  Flavour flavour() const noexcept { return flavour_; }
  void set_flavour(Flavour f) noexcept { flavour_ = f; }
  // The record's type name: its maker's name without the prefix; empty for plain tables.
  Name type() const noexcept { return type_; }
  void set_type(Name t) noexcept { type_ = t; }

  // Sets a field: replaces the value in place if the name is there, else appends it.
  Value& set(Name name, Value v);
  // Appends a field whose name the caller knows to be new (builders), made in place. Checked in
  // debug builds.
  Value& append(Name name, const Value& v);
  Value& append(Name name, Value&& v);
  // The same, with the value made in the field from what a Value is made from.
  template <class... A, std::enable_if_t<std::is_constructible_v<Value, A...>, int> = 0>
  Value& emplace(Name name, A&&... a);

  const Value* find(Name name) const;
  Value* find(Name name);
  const Value* find(std::string_view name) const;
  // Throws courtkit::error naming the field and the record's type.
  const Value& get(Name name) const;
  const Value& get(std::string_view name) const;

  std::size_t size() const noexcept { return fields_.size(); }
  bool empty() const noexcept { return fields_.empty(); }
  std::size_t capacity() const noexcept { return fields_.capacity(); }
  void reserve(std::size_t n) { fields_.reserve(n); }
  const Field& operator[](std::size_t i) const noexcept { return fields_[i]; }
  Field& operator[](std::size_t i) noexcept { return fields_[i]; }
  const Field* begin() const noexcept { return fields_.begin(); }
  const Field* end() const noexcept { return fields_.end(); }
  Field* begin() noexcept { return fields_.begin(); }
  Field* end() noexcept { return fields_.end(); }

  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;

 private:
  friend class Arena;
  friend void detail::destroy(const Record* p) noexcept;

  Record(Flavour flavour, Name type, std::size_t fields) noexcept
      : type_(type), fields_(fields ? reinterpret_cast<Field*>(this + 1) : nullptr, fields) {
    flavour_ = flavour;
  }
  ~Record();
  bool fits_next() const noexcept {
    return fields_.size_ < fields_.cap_ && fields_.size_ + 1 < detail::kIndexFrom;
  }
  Value& append_indexed(Name name, Value&& v);
  std::ptrdiff_t index_of(Name name) const;

  Name type_;
  Slots<Field> fields_;
  // Name -> position for records of kIndexFrom fields or more (index tables): made by the
  // append that reaches that size and kept up to date by every append after it, so that
  // lookups, const ones included, never change the record. Smaller records are searched in
  // order.
  struct Index;
  std::uint32_t* index_ = nullptr;
};

class Array : public detail::Counted {
 public:
  // An array on a heap block of its own, with room for `items` items in it.
  static ArrayRef make(Flavour flavour = Flavour::plain, RecordRef prototype = nullptr,
                       std::optional<Name> key = std::nullopt, std::size_t items = 0);
  static constexpr std::size_t bytes(std::size_t items) noexcept;

  Flavour flavour() const noexcept { return flavour_; }
  // The element prototype: a data-table record for arrays of the state model, null elsewhere.
  const RecordRef& prototype() const noexcept { return prototype_; }
  // The key field name elements are found by, if the array has one.
  const std::optional<Name>& key() const noexcept { return key_; }

  Values& items() noexcept { return items_; }
  const Values& items() const noexcept { return items_; }
  std::size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  const Value& operator[](std::size_t i) const noexcept { return items_[i]; }  // 0-based
  Value& operator[](std::size_t i) noexcept { return items_[i]; }
  void push_back(Value v) { items_.push_back(std::move(v)); }

  // Appends a deep copy of the prototype and returns it. Throws if there is no prototype.
  RecordRef append_fresh();
  // The first element record whose key field equals `key`; null if none. Throws if the array
  // has no key.
  RecordRef find_by_key(const Value& key) const;

  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;

 private:
  friend class Arena;
  friend void detail::destroy(const Array* p) noexcept;

  Array(Flavour flavour, RecordRef prototype, std::optional<Name> key, std::size_t items) noexcept
      : prototype_(std::move(prototype)),
        key_(key),
        items_(items ? reinterpret_cast<Value*>(this + 1) : nullptr, items) {
    flavour_ = flavour;
  }
  ~Array();

  RecordRef prototype_;
  std::optional<Name> key_;
  Values items_;
};

static_assert(sizeof(Record) % alignof(Field) == 0 && sizeof(Array) % alignof(Value) == 0);
constexpr std::size_t Record::bytes(std::size_t fields) noexcept {
  return sizeof(Record) + fields * sizeof(Field);
}
constexpr std::size_t Array::bytes(std::size_t items) noexcept {
  return sizeof(Array) + items * sizeof(Value);
}

// A named enumeration of value names. Values are indexed from 1.
class Enum : public detail::Counted {
 public:
  // `new` of `Enum`: the enumeration's name, then its value names in order.
  static EnumRef create(std::string name, std::vector<std::string> values);

  const std::string& name() const noexcept { return name_; }
  std::size_t size() const noexcept { return values_.size(); }
  // The value at a 1-based index; throws courtkit::error outside 1..size().
  EnumValue at(std::int32_t index) const;
  EnumValue operator[](std::int32_t index) const { return at(index); }
  const std::string& value_name(std::int32_t index) const;

  Enum(const Enum&) = delete;
  Enum& operator=(const Enum&) = delete;

 private:
  friend void detail::destroy(const Enum* p) noexcept;
  Enum(std::string name, std::vector<std::string> values)
      : name_(std::move(name)), values_(std::move(values)) {}

  std::string name_;
  std::vector<std::string> values_;
};

// Makes the records, arrays and long texts of one tree in shared blocks (see "Arenas" above).
// Each thing made is what Record::make, Array::make or Value would make, with the same
// reference semantics; only its memory comes from the current block. A block is freed when the
// Arena has moved past it (or is destroyed) and the last thing made in it is destroyed.
class Arena {
 public:
  // The largest block; a thing larger than a block gets a heap block of its own.
  static constexpr std::size_t kMaxBlock = std::size_t{512} << 10;

  // `expected`: the bytes the caller expects to make (Record::bytes, Array::bytes and
  // text_bytes of its things), which the first block is sized to; 0 when not known. Later
  // blocks double, up to kMaxBlock.
  explicit Arena(std::size_t expected = 0) noexcept;
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  RecordRef record(Flavour flavour, Name type, std::size_t fields) {
    std::uint16_t block;
    void* p = allocate(Record::bytes(fields), block);
    auto* r = ::new (p) Record(flavour, type, fields);
    r->block_ = block;
    return RecordRef::adopt(r);
  }
  ArrayRef array(Flavour flavour, RecordRef prototype, std::optional<Name> key, std::size_t items) {
    std::uint16_t block;
    void* p = allocate(Array::bytes(items), block);
    auto* a = ::new (p) Array(flavour, std::move(prototype), key, items);
    a->block_ = block;
    return ArrayRef::adopt(a);
  }
  // A text Value; one longer than Value::kInlineText stands in the current block.
  Value text(std::string_view s);
  // Tells the arena that about `bytes` more are to be made now: if they do not fit in the
  // current block, the next block is sized for them.
  void expect(std::size_t bytes) noexcept {
    if (bytes > static_cast<std::size_t>(end_ - next_))
      next_size_ = bytes < kMaxBlock - kHead ? bytes + kHead : kMaxBlock;
  }
  // The bytes a text of `n` bytes takes in an arena or on the heap (0 if held inline).
  static constexpr std::size_t text_bytes(std::size_t n) noexcept {
    return n <= Value::kInlineText ? 0 : detail::Text::bytes(n);
  }

 private:
  static constexpr std::size_t kHead = 8;  // the block's count of live things, padded

  void* allocate(std::size_t bytes, std::uint16_t& block) {
    bytes = (bytes + 7) & ~std::size_t{7};
    if (bytes <= static_cast<std::size_t>(end_ - next_)) [[likely]] {
      void* p = next_;
      block = static_cast<std::uint16_t>((next_ - head_) / 8);
      next_ += bytes;
      ++made_;
      return p;
    }
    return refill(bytes, block);
  }
  void* refill(std::size_t bytes, std::uint16_t& block);
  void retire() noexcept;

  char* head_ = nullptr;  // the current block
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::uint32_t made_ = 0;  // things made in the current block
  std::size_t next_size_;
};

// ---- reference counting ----

namespace detail {
inline void retain(const Counted* c) noexcept { c->refs_.fetch_add(1, std::memory_order_relaxed); }
inline void ref_retain(const Record* p) noexcept { retain(p); }
inline void ref_retain(const Array* p) noexcept { retain(p); }
inline void ref_retain(const Enum* p) noexcept { retain(p); }
inline void ref_retain(const Text* p) noexcept { retain(p); }
// A count of 1 is the caller's own reference: no other holder is left to change it, so the
// last reference goes without an atomic read-modify-write.
inline bool last_ref(const Counted* c) noexcept {
  return c->refs_.load(std::memory_order_acquire) == 1 ||
         c->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1;
}
inline void ref_release(const Record* p) noexcept {
  if (last_ref(p)) destroy(p);
}
inline void ref_release(const Array* p) noexcept {
  if (last_ref(p)) destroy(p);
}
inline void ref_release(const Enum* p) noexcept {
  if (last_ref(p)) destroy(p);
}
inline void ref_release(const Text* p) noexcept {
  if (last_ref(p)) destroy(p);
}
inline long ref_count(const Counted* c) noexcept {
  return static_cast<long>(c->refs_.load(std::memory_order_relaxed));
}
Ref<Text> make_text(std::string_view s);
}  // namespace detail

// ---- Value's members that need the objects complete ----

inline Value::Value(std::string_view s) : kind_(Kind::string), i_(0) {
  if (s.size() <= kInlineText) {
    len_ = static_cast<std::uint8_t>(s.size());
    if (!s.empty()) std::memcpy(inline_chars(), s.data(), s.size());
  } else {
    len_ = kLongText;
    ::new (&t_) Ref<detail::Text>(detail::make_text(s));
  }
}

// Copies and moves go word by word: the head (kind_ to index_, or the first bytes of an inline
// text) and then the payload, so that each load meets a store of its own size.
inline void Value::copy_from(const Value& o) noexcept {
  std::memcpy(static_cast<void*>(this), static_cast<const void*>(&o), 8);
  switch (o.kind_) {
    case Kind::record:
      ::new (&r_) RecordRef(o.r_);
      return;
    case Kind::array:
      ::new (&a_) ArrayRef(o.a_);
      return;
    case Kind::enumeration:
      ::new (&e_) EnumRef(o.e_);
      return;
    case Kind::string:
      if (o.len_ == kLongText) {
        ::new (&t_) Ref<detail::Text>(o.t_);
        return;
      }
      [[fallthrough]];
    default:  // nil, a number or an inline text
      std::memcpy(static_cast<void*>(&i_), static_cast<const void*>(&o.i_), 8);
      return;
  }
}

inline void Value::take_from(Value& o) noexcept {
  std::memcpy(static_cast<void*>(this), static_cast<const void*>(&o), 8);
  switch (o.kind_) {
    case Kind::record:
      ::new (&r_) RecordRef(std::move(o.r_));
      break;
    case Kind::array:
      ::new (&a_) ArrayRef(std::move(o.a_));
      break;
    case Kind::enumeration:
      ::new (&e_) EnumRef(std::move(o.e_));
      break;
    case Kind::string:
      if (o.len_ == kLongText) {
        ::new (&t_) Ref<detail::Text>(std::move(o.t_));
        break;
      }
      [[fallthrough]];
    default:
      std::memcpy(static_cast<void*>(&i_), static_cast<const void*>(&o.i_), 8);
      return;
  }
  o.drop();  // the moved-from reference is empty; o becomes nil
}

inline void Value::drop() noexcept {
  switch (kind_) {
    case Kind::record:
      r_.~RecordRef();
      break;
    case Kind::array:
      a_.~ArrayRef();
      break;
    case Kind::enumeration:
      e_.~EnumRef();
      break;
    case Kind::string:
      if (len_ == kLongText) t_.~Ref<detail::Text>();
      break;
    default:
      break;
  }
  kind_ = Kind::nil;
  len_ = 0;
  i_ = 0;
}

template <class T>
long Ref<T>::use_count() const noexcept {
  return p_ ? detail::ref_count(p_) : 0;
}

inline std::optional<EnumValue> Value::if_enum() const noexcept {
  if (kind_ != Kind::enumeration) return std::nullopt;
  return EnumValue{e_, index_};
}

inline Value::Value(const Value& o) noexcept { copy_from(o); }
inline Value::Value(Value&& o) noexcept { take_from(o); }
inline Value& Value::operator=(const Value& o) noexcept {
  if (this != &o) {
    Value keep(std::move(*this));  // dropped after the copy: `o` may live inside it
    copy_from(o);
  }
  return *this;
}
inline Value& Value::operator=(Value&& o) noexcept {
  if (this != &o) {
    Value keep(std::move(*this));
    take_from(o);
  }
  return *this;
}
inline Value::~Value() {
  if (counted()) drop();
}

inline bool operator==(const Value& a, const Value& b) noexcept {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Value::Kind::nil:
      return true;
    case Value::Kind::integer:
      return a.i_ == b.i_;
    case Value::Kind::number:
      return a.d_ == b.d_;
    case Value::Kind::string:
      return a.text() == b.text();
    case Value::Kind::enumeration:
      return a.e_ == b.e_ && a.index_ == b.index_;
    case Value::Kind::record:
      return a.r_ == b.r_;
    case Value::Kind::array:
      return a.a_ == b.a_;
  }
  return false;
}

// ---- Record's fast path ----

inline Value& Record::append(Name name, Value&& v) {
  assert(index_of(name) < 0 && "field set twice");
  if (fits_next()) [[likely]] {
    Field* f = ::new (static_cast<void*>(fields_.data_ + fields_.size_)) Field{name, std::move(v)};
    ++fields_.size_;
    return f->value;
  }
  return append_indexed(name, std::move(v));
}

inline Value& Record::append(Name name, const Value& v) {
  assert(index_of(name) < 0 && "field set twice");
  if (fits_next()) [[likely]] {
    Field* f = ::new (static_cast<void*>(fields_.data_ + fields_.size_)) Field{name, v};
    ++fields_.size_;
    return f->value;
  }
  return append_indexed(name, Value(v));
}

template <class... A, std::enable_if_t<std::is_constructible_v<Value, A...>, int>>
Value& Record::emplace(Name name, A&&... a) {
  assert(index_of(name) < 0 && "field set twice");
  if (fits_next()) [[likely]] {
    Field* f = ::new (static_cast<void*>(fields_.data_ + fields_.size_))
        Field{name, Value(std::forward<A>(a)...)};
    ++fields_.size_;
    return f->value;
  }
  return append_indexed(name, Value(std::forward<A>(a)...));
}

inline Value Arena::text(std::string_view s) {
  if (s.size() <= Value::kInlineText) return Value(s);
  std::uint16_t block;
  void* p = allocate(detail::Text::bytes(s.size()), block);
  auto* t = ::new (p) detail::Text;
  t->block_ = block;
  t->size = static_cast<std::uint32_t>(s.size());
  std::memcpy(const_cast<char*>(t->chars()), s.data(), s.size());
  return Value(Ref<detail::Text>::adopt(t));
}

// ---- The library's calls, as the state model makes them ----

// Turns a fresh table into a data-table record in place.
inline void makeDataTable(Record& obj) noexcept { obj.set_flavour(Flavour::data); }
// Sets up one field of a data-table record with its default, made in place.
inline void initSet(Record& obj, Name name, const Value& def) { obj.append(name, def); }
inline void initSet(Record& obj, Name name, Value&& def) { obj.append(name, std::move(def)); }
// An array on a data-table prototype, with a key field name or none; made in `arena` if given.
ArrayRef makeDataArray(RecordRef proto, std::optional<Name> key = std::nullopt,
                       Arena* arena = nullptr);
inline void makeLiteTable(Record& obj) noexcept { obj.set_flavour(Flavour::lite); }
inline void initLiteSet(Record& obj, Name name, const Value& def) { obj.append(name, def); }
inline void initLiteSet(Record& obj, Name name, Value&& def) { obj.append(name, std::move(def)); }
// A lite array: never a key.
ArrayRef makeLiteArray(RecordRef proto, Arena* arena = nullptr);

// `metaType`: a record naming the record flavours ("data", "lite", "plain").
const Value& metaType();
// `TYPE`: a record naming the kinds of value ("nil", "integer", "number", "string", "enum",
// "record", "array").
const Value& TYPE();

// A copy that shares no record or array with the original (enumeration objects and the
// immutable blocks of long texts are shared). A record or array met twice is copied twice. The
// copy is made in one arena sized to it. Throws courtkit::error, making nothing, for a value
// that holds itself or nests deeper than max_depth.
Value deep_copy(const Value& v);
RecordRef deep_copy(const Record& r);

}  // namespace courtkit::quil
