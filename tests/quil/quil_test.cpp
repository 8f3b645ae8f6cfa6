/*
 * Checks the dynamic value model at compile time and at run time: interned names, typed values,
 * reference-counted records and arrays, enumerations, arenas, deep copies and JSON output. Static
 * assertions fix which conversions must not compile, and the tests after them cover what is
 * refused at run time with courtkit::error, often down to the exact message. Records and arrays
 * are shared through handles, so many checks compare handles for identity or read use counts to
 * show who still owns what. Later tests build long chains, cycles and shared records with the
 * helpers here, then write, copy and destroy them, partly on small stacks and on several threads.
 */
#include "courtkit/quil.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "courtkit/json.h"

using namespace courtkit::quil;
namespace json = courtkit::json;

// The text of b is joined at run time, so its equal id must come from the name table and not from
// the compiler merging equal literals.
TEST(Name, InternsEqualStringsToOnePointer) {
  Name a("chenghao"), b(std::string("cheng") + "hao"), c("Chenghao");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.id(), b.id());
  EXPECT_FALSE(a == c);  // case twins are distinct names
  EXPECT_TRUE(Name().empty());
  // A lookup finds only what is already interned and adds nothing itself. This check therefore
  // holds only while no other code in the test program makes a name of the same text.
  EXPECT_FALSE(Name::lookup("never-interned-anywhere-xyz"));
  ASSERT_TRUE(Name::lookup("chenghao"));
  EXPECT_EQ(*Name::lookup("chenghao"), a);
}

TEST(Value, KindsAndCheckedAccess) {
  // 180943752000 does not fit in 32 bits, so a narrowing step anywhere on the way would show. The
  // text "NULL" must stay a text and not turn into nil.
  Value nil, i(std::int64_t{180943752000}), d(0.5), s("NULL");
  EXPECT_TRUE(nil.is_nil());
  EXPECT_EQ(i.as_int(), 180943752000);
  EXPECT_EQ(i.as_double(), 180943752000.0);
  EXPECT_EQ(d.as_double(), 0.5);
  EXPECT_EQ(s.as_string(), "NULL");
  // Conversion goes one way: as_double accepts an integer, but as_int refuses a double as well as
  // a text. The if_ form answers a wrong kind with null instead of throwing.
  EXPECT_THROW(s.as_int(), courtkit::error);
  EXPECT_THROW(d.as_int(), courtkit::error);
  EXPECT_FALSE(i.if_string());
  // Equality does not cross kinds, so zero, the empty text and nil all differ from one another.
  EXPECT_FALSE(Value(0) == Value(""));
  EXPECT_FALSE(Value(0) == Value());
}

namespace {
// Whether a bool gets into a value by any of the ways values are made (R: a record pointer).
template <class R>
constexpr bool kTakesBool = (requires(R r) { r->set(Name(), true); }) ||
                            (requires(R r) { r->append(Name(), true); }) ||
                            (requires(R r) { r->emplace(Name(), true); }) ||
                            (requires(R r) { initSet(*r, Name(), true); }) ||
                            (requires(R r) { initLiteSet(*r, Name(), true); });
}  // namespace
// A bool converts to integers by itself, so without this refusal true could slip in as 1. The
// record type goes through a template parameter because an invalid expression in a requires clause
// yields false only inside a template; elsewhere it is a compile error. For arrays, the type of a
// member taking a Value is enough, since calling it with a bool would need the implicit
// conversion.
static_assert(!std::is_constructible_v<Value, bool> && !std::is_convertible_v<bool, Value>);
static_assert(!kTakesBool<Record*> && !std::is_invocable_v<void (Array::*)(Value), Array&, bool>);
// nullptr makes nil wherever a value is made; nothing makes a value that holds a null pointer.
static_assert(std::is_nothrow_constructible_v<Value, std::nullptr_t> &&
              std::is_convertible_v<std::nullptr_t, Value>);
// Unsigned types narrower than 64 bits always fit.
static_assert(std::is_nothrow_constructible_v<Value, std::uint32_t> &&
              std::is_nothrow_constructible_v<Value, std::int64_t>);

TEST(Value, NullPointersMakeNilOrAreRefused) {
  const RecordRef rec = Record::make();
  const ArrayRef arr = Array::make();
  rec->set(Name("a"), nullptr);
  rec->append(Name("b"), RecordRef());
  rec->emplace(Name("c"), ArrayRef());
  initSet(*rec, Name("d"), EnumValue{});
  arr->push_back(nullptr);
  // The last five entries read back what the five calls above stored: one field each by set,
  // append, emplace and initSet, and one array item.
  const Value nulls[] = {nullptr,       RecordRef(),   ArrayRef(),    EnumValue{}, rec->get("a"),
                         rec->get("b"), rec->get("c"), rec->get("d"), (*arr)[0]};
  for (const Value& v : nulls) {
    // The difference of addresses is the index into nulls, so a failure names its entry. This
    // works because v is a reference to the element and not a copy.
    SCOPED_TRACE(&v - nulls);
    EXPECT_TRUE(v.is_nil());
    EXPECT_EQ(v, Value());
    EXPECT_EQ(json::to_string(v), "null");
    EXPECT_EQ(json::to_string(v, {json::Style::tagged, -1}), "null");
    EXPECT_TRUE(deep_copy(v).is_nil());
  }
  EXPECT_EQ(json::to_string(rec), R"({"a":null,"b":null,"c":null,"d":null})");

  const char* none = nullptr;
  // FAIL records the failure and returns from the test, so the handler below sees only a real
  // courtkit::error.
  try {
    Value v(none);
    FAIL() << "a null C string made a value";
  } catch (const courtkit::error& e) {
    EXPECT_STREQ(e.what(), "a null const char* is no text (nil is Value())");
  }
  EXPECT_THROW(rec->set(Name("e"), none), courtkit::error);
  // The refused set must leave the record as it was. A null result from find means the field is
  // absent, which differs from a field that holds nil.
  EXPECT_EQ(rec->find(Name("e")), nullptr);
  EXPECT_EQ(Value("").as_string(), "");  // an empty text is still a text
}

TEST(Value, IntegersOfEveryTypeKeepTheirValueOrAreRefused) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* what;
    // A function and not a finished Value, so that the conversion runs inside the loop. A refused
    // number then throws within EXPECT_THROW and not while the table is being built.
    std::function<Value()> make;
    std::int64_t want;  // 0 with `refused`
    bool refused = false;
  } cases[] = {
      {"uint8 max", [] { return Value(std::uint8_t{255}); }, 255},
      {"uint16 max", [] { return Value(std::uint16_t{65535}); }, 65535},
      {"uint32 max", [] { return Value(std::numeric_limits<std::uint32_t>::max()); }, 4294967295},
      {"int64 min", [] { return Value(std::numeric_limits<std::int64_t>::min()); },
       std::numeric_limits<std::int64_t>::min()},
      {"uint64 at the int64 max", [] { return Value(std::uint64_t{kMax}); }, kMax},
      {"size_t", [] { return Value(std::size_t{7}); }, 7},
      {"uint64 2^63", [] { return Value(std::uint64_t{1} << 63); }, 0, true},
      {"uint64 max", [] { return Value(std::numeric_limits<std::uint64_t>::max()); }, 0, true},
      {"unsigned long long past the int64 max",
       [] { return Value(static_cast<unsigned long long>(kMax) + 1); }, 0, true},
  };
  // The border lies at 9223372036854775807: given as uint64 it is kept, while one more, 2^63, is
  // refused. A plain cast would have turned that one into the lowest negative int64.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.refused) {
      EXPECT_THROW(c.make(), courtkit::error);
      continue;
    }
    const Value v = c.make();
    ASSERT_TRUE(v.is_int());
    EXPECT_EQ(v.as_int(), c.want);
  }
  try {
    Value(std::uint64_t{1} << 63);
    FAIL();
  } catch (const courtkit::error& e) {
    EXPECT_STREQ(e.what(), "integer 9223372036854775808 is out of the 64-bit signed range");
  }
}

// Shows that copying a Value copies a handle and not the record, and that fields stay in the order
// in which they were first set.
TEST(Record, ReferenceSemanticsAndFieldOrder) {
  RecordRef r = Record::make(Flavour::data, Name("ItemInfo"));
  initSet(*r, Name("kind"), 1);
  initSet(*r, Name("count"), 1);
  initSet(*r, Name("id"), 0);
  Value holder1(r), holder2 = holder1;
  // The write goes through the second holder and is read through the first: count goes from 1 to 5
  // for both, since they refer to one record.
  holder2.if_record()->set(Name("count"), 5);
  EXPECT_EQ(holder1.as_record()->get("count").as_int(), 5);
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ((*r)[0].name.view(), "kind");
  EXPECT_EQ((*r)[2].name.view(), "id");
  r->set(Name("kind"), 7);  // replacing keeps the place
  EXPECT_EQ((*r)[0].value.as_int(), 7);
  // There are two ways to ask for a field: find answers a missing one with null, while get throws
  // and names both the field and the record's type.
  EXPECT_EQ(r->find("missing"), nullptr);
  try {
    r->get("missing");
    FAIL();
  } catch (const courtkit::error& e) {
    EXPECT_STREQ(e.what(), "no field 'missing' in record ItemInfo");
  }
}

namespace {
// Whether a field's name can be changed through a writable record: it cannot, since large
// records find their fields through an index of the names they were set with.
template <class R>
constexpr bool kRenamable = (requires(R r) { (*r)[0].name = Name(); }) ||
                            (requires(R r) { r->begin()->name = Name(); });
// Values stay assignable in place, because changing one does not disturb the lookup by name.
template <class R>
constexpr bool kValueWritable = (requires(R r) { (*r)[0].value = Value(); });
}  // namespace
static_assert(!kRenamable<Record*> && kValueWritable<Record*>);

TEST(Record, LargeRecordsFindEveryFieldAfterIndexing) {
  RecordRef r = Record::make();
  for (int i = 0; i < 500; ++i) r->set(Name("id_" + std::to_string(i)), i);
  // If the lookup missed the existing field, this would append a second id_7 and the size checked
  // below would be 501.
  r->set(Name("id_7"), 70);  // replace after the index exists
  (*r)[9].value = 90;        // and write through the accessor
  EXPECT_EQ(r->size(), 500u);
  for (int i = 0; i < 500; ++i)
    EXPECT_EQ(r->get("id_" + std::to_string(i)).as_int(), i == 7 ? 70 : i == 9 ? 90 : i) << i;
}

TEST(Array, PrototypeKeyFreshElementsAndLookup) {
  RecordRef proto = Record::make(Flavour::data, Name("FightList"));
  initSet(*proto, Name("f"), 0);
  initSet(*proto, Name("id"), 0);
  // The prototype describes one element and is not an element itself. The key names the field by
  // which elements are looked up.
  ArrayRef keyed = makeDataArray(proto, Name("id"));
  EXPECT_EQ(keyed->flavour(), Flavour::data);
  ASSERT_TRUE(keyed->key());
  EXPECT_EQ(keyed->key()->view(), "id");

  // Each call makes a new record from the prototype, appends it and returns its handle. The ids
  // set below must therefore reach neither the other element nor the prototype.
  RecordRef a = keyed->append_fresh(), b = keyed->append_fresh();
  EXPECT_NE(a, b);
  EXPECT_NE(a, proto);
  a->set(Name("id"), 11);
  b->set(Name("id"), 12);
  EXPECT_EQ(proto->get("id").as_int(), 0);  // the prototype stays as made
  // The lookup compares the id field of the elements: 12 finds b, and 13 matches none and gives
  // null.
  EXPECT_EQ(keyed->find_by_key(12), b);
  EXPECT_EQ(keyed->find_by_key(13), nullptr);

  ArrayRef lite = makeLiteArray(Record::make(Flavour::data));
  EXPECT_EQ(lite->flavour(), Flavour::lite);
  EXPECT_FALSE(lite->key());
  EXPECT_EQ(lite->prototype()->flavour(), Flavour::data);
  // Without a key the lookup throws, which keeps a wrong call apart from a plain miss. In the same
  // way, an array without a prototype cannot make a fresh element.
  EXPECT_THROW(lite->find_by_key(1), courtkit::error);
  EXPECT_THROW(Array::make()->append_fresh(), courtkit::error);
}

// With two members the valid indexes are 1 and 2, so 0 and 3 test the first step outside on either
// side.
TEST(Enum, IndexedFromOneAndShared) {
  EnumRef e = Enum::create("orvan.ServerState", {"a", "b"});
  EnumValue first = (*e)[1];
  EXPECT_EQ(first.name(), "a");
  EXPECT_EQ(first.enumeration, e);
  EXPECT_EQ(Value(first), Value((*e)[1]));
  EXPECT_FALSE(Value(first) == Value((*e)[2]));
  EXPECT_THROW((*e)[0], courtkit::error);
  EXPECT_THROW((*e)[3], courtkit::error);
}

TEST(DeepCopy, SharesNothingButEnumerations) {
  EnumRef e = Enum::create("E", {"x"});
  RecordRef inner = Record::make(Flavour::lite, Name("In"));
  inner->append(Name("v"), 1);
  RecordRef outer = Record::make(Flavour::lite, Name("Out"));
  outer->append(Name("in"), inner);
  // This array has no items, so its prototype is the only thing below it that a copy could wrongly
  // share.
  outer->append(Name("list"), makeLiteArray(Record::make(Flavour::data, Name("P"))));
  outer->append(Name("state"), (*e)[1]);
  RecordRef copy = deep_copy(*outer);
  EXPECT_EQ(copy->type(), outer->type());
  EXPECT_EQ(copy->flavour(), Flavour::lite);
  EXPECT_NE(copy->get("in").as_record(), inner);
  EXPECT_NE(copy->get("list").as_array(), outer->get("list").as_array());
  EXPECT_NE(copy->get("list").as_array()->prototype(), outer->get("list").as_array()->prototype());
  EXPECT_EQ(copy->get("list").as_array()->prototype()->flavour(), Flavour::data);
  // The enumeration is compared as a handle: the copied state refers to e itself and not to a copy
  // of it.
  EXPECT_EQ(copy->get("state").as_enum().enumeration, e);
}

TEST(Value, TextsHeldInlineAndInBlocksCompareByContent) {
  const std::string at_limit(Value::kInlineText, 'a'), past(Value::kInlineText + 1, 'a');
  Arena arena;
  // The lengths run from empty, through the last that fits inline and the first that does not, to
  // 5006 bytes: 5000 letters and two characters of three bytes each.
  for (const std::string& s : {std::string(), at_limit, past, std::string(5000, 'z') + "称号"}) {
    SCOPED_TRACE(s.size());
    const Value heap(s), made = arena.text(s);
    EXPECT_EQ(heap.as_string(), s);
    EXPECT_EQ(made.as_string(), s);
    EXPECT_EQ(heap, made);
    // Moves the text out of copy and then assigns to copy again, so a moved-from value must still
    // be assignable, for inline texts and for those in blocks.
    Value copy = made, moved = std::move(copy);
    copy = moved;
    EXPECT_EQ(copy, made);
    EXPECT_EQ(moved.as_string(), s);
  }
  EXPECT_FALSE(Value(at_limit) == Value(past));
  EXPECT_FALSE(Value(1) == Value(1.0));
}

TEST(Arena, AKeptRecordOutlivesItsTreeAndTheRestOfTheTreeGoes) {
  const RecordRef outside = Record::make();  // held by a record of the tree, to see it go
  RecordRef kept;
  Value kept_text;
  {
    // Locals go in reverse order: other, leaf, root and then the arena. The record behind other is
    // still held by root at first, so it goes, and lets go of outside, when root does.
    Arena arena;
    RecordRef root = arena.record(Flavour::data, Name("Root"), 2);
    RecordRef leaf = arena.record(Flavour::data, Name("Leaf"), 2);
    leaf->append(Name("v"), 7);
    leaf->append(Name("text"), arena.text(std::string(100, 'x')));
    RecordRef other = arena.record(Flavour::plain, {}, 1);
    other->append(Name("outside"), outside);
    root->append(Name("leaf"), leaf);
    root->append(Name("other"), other);
    // One count is the local handle and the other is the field just appended to other.
    EXPECT_EQ(outside.use_count(), 2);
    kept = leaf;
    kept_text = leaf->get("text");
  }  // the arena, the root and `other` are gone; `leaf` and its text live on in their block
  EXPECT_EQ(outside.use_count(), 1);
  EXPECT_EQ(kept.use_count(), 1);
  EXPECT_EQ(json::to_string(Value(kept)), R"({"v":7,"text":")" + std::string(100, 'x') + R"("})");
  EXPECT_EQ(kept_text.as_string(), std::string(100, 'x'));
  // The copy must own its storage, since the next line drops the last handle to the original
  // record.
  RecordRef copy = deep_copy(*kept);
  kept.reset();
  EXPECT_EQ(copy->get("v").as_int(), 7);
}

namespace {
// "f7" and the like (appended, not prefixed, which g++ 12 warns of wrongly).
std::string numbered(const char* prefix, std::size_t i) {
  std::string s = prefix;
  s += std::to_string(i);
  return s;
}
}  // namespace

// The record is made with room for 2 fields and the array with room for 1, and both then take 100.
// Growing must keep the order, the lookup by name and the handles already given out.
TEST(Arena, RecordsAndArraysGrowPastWhatTheyWereMadeFor) {
  Arena arena;
  RecordRef r = arena.record(Flavour::plain, {}, 2);
  ArrayRef a = arena.array(Flavour::plain, nullptr, std::nullopt, 1);
  for (std::size_t i = 0; i < 100; ++i) {  // past the block's room, and past indexing at 32 fields
    r->append(Name(numbered("f", i)), i);
    a->push_back(Value(r));
  }
  // Replaces a field after growth, which is why the loop below expects -40 at 40 and the plain
  // index everywhere else.
  r->set(Name("f40"), -40);
  ASSERT_EQ(r->size(), 100u);
  for (std::size_t i = 0; i < 100; ++i) {
    EXPECT_EQ((*r)[i].name.view(), numbered("f", i));
    EXPECT_EQ(r->get(numbered("f", i)).as_int(), i == 40 ? -40 : static_cast<std::int64_t>(i));
  }
  EXPECT_EQ(a->size(), 100u);
  // The local handle and the 100 array items make 101. A handle leaked or lost while the array
  // grew would change the sum.
  EXPECT_EQ(r.use_count(), 101);
  // A thing larger than a block gets a block of its own.
  const std::size_t many = Arena::kMaxBlock / sizeof(Field) + 1;
  // The division rounds down and one is added, so the fields alone take more bytes than the
  // largest block.
  RecordRef big = arena.record(Flavour::plain, {}, many);
  for (std::size_t i = 0; i < many; ++i) big->append(Name(numbered("id_", i)), i);
  EXPECT_EQ(big->size(), many);
}

TEST(Library, MetaTypeAndTypeAreStableRecords) {
  // Equal addresses show that each call returns a reference to the same object and does not build
  // a new one.
  EXPECT_EQ(&metaType(), &metaType());
  EXPECT_EQ(metaType().as_record()->get("data").as_string(), "data");
  EXPECT_EQ(TYPE().as_record()->get("record").as_string(), "record");
}

// ---- Sharing, cycles and depth ----

namespace {

// A chain of `n` records, each holding the next in field "next"; `via` puts an array between
// two records: its items ("items") or its prototype ("prototype").
RecordRef chain(std::size_t n, const char* via = "") {
  // The top record counts as the first link, so n = 3 gives three records and two "next" fields.
  // The last record has no such field, which is how a walk along the chain knows where to stop.
  const Name link("Link"), next_name("next");
  RecordRef top = Record::make(Flavour::plain, link);
  // A plain pointer to the current tail is enough: by the time the loop moves on, the new record
  // is held by the one before it, directly or through the array.
  Record* at = top.get();
  const std::string how = via;
  for (std::size_t i = 1; i < n; ++i) {
    RecordRef next = Record::make(Flavour::plain, link);
    if (how == "items") {
      ArrayRef a = Array::make();
      a->push_back(next);
      at->append(next_name, a);
    } else if (how == "prototype") {
      at->append(next_name, makeLiteArray(next));
    } else {
      at->append(next_name, next);
    }
    at = next.get();
  }
  return top;
}

// Runs `f` on a thread of its own with a stack of 128 KiB, as game engines give their worker
// threads.
void on_small_stack(std::function<void()> f) {
  // pthreads are used because std::thread has no way to set a stack size. The new thread gets the
  // address of f, which stays valid because the join comes before the return. A failed ASSERT here
  // leaves only this helper and not the calling test.
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, std::size_t{128} << 10), 0);
  pthread_t thread;
  const auto run = [](void* p) -> void* {
    (*static_cast<std::function<void()>*>(p))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &f), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Turns the outcome into text, so a missing error shows up as "no error" in a failed comparison.
// Exceptions of other types pass through.
std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const courtkit::error& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(RecordConcurrency, FourThreadsReadOneLargeRecord) {
  // Fresh records each round, so that any work put off to the first lookup meets all four
  // threads at once.
  for (int round = 0; round < 8; ++round) {
    RecordRef r = Record::make(Flavour::data, Name("Index"));
    constexpr int kFields = 4000;
    for (int i = 0; i < kFields; ++i) r->append(Name("id_" + std::to_string(i)), i);
    RecordRef inner = Record::make();
    inner->append(Name("v"), 1);
    r->append(Name("inner"), inner);
    const Record& shared = *r;
    const std::string want = json::to_string(Value(r));

    std::atomic<int> ready{0}, wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        ++ready;
        // Spins until all four threads have arrived, so that their first lookups fall as close
        // together as possible.
        while (ready < 4) {
        }
        for (int k = 0; k < kFields; ++k) {
          // 7 and 4000 share no factor, so each thread visits every field exactly once. The
          // threads start 1000 fields apart: thread 1 begins at 1000, then 1007.
          const int i = (k * 7 + t * 1000) % kFields;
          const Value* v = shared.find(Name("id_" + std::to_string(i)));
          if (!v || v->as_int() != i) ++wrong;
        }
        if (shared.find("absent") || shared.get("inner").as_record()->get("v").as_int() != 1)
          ++wrong;
        if (json::to_string(Value(deep_copy(shared))) != want) ++wrong;
      });
    }
    // The threads only count mismatches, and the count is judged after all of them have ended.
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, 0) << "round " << round;
  }
}

TEST(RecordConcurrency, HoldersOnSeveralThreadsDropTheRecordsOfOneArena) {
  // The records of one arena block, held on four threads and dropped there while the arena
  // goes on making records in the same block.
  for (int round = 0; round < 8; ++round) {
    auto arena = std::make_unique<Arena>(std::size_t{64} << 10);
    RecordRef root = arena->record(Flavour::plain, {}, 400);
    // Each record ends up with five lasting handles: one in each of the four shares and one in a
    // field of root.
    std::vector<RecordRef> shares[4];
    for (std::size_t i = 0; i < 400; ++i) {
      RecordRef r = arena->record(Flavour::plain, {}, 1);
      r->append(Name("v"), i);
      root->append(Name(numbered("r", i)), r);
      for (auto& s : shares) s.push_back(r);
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Each thread takes over its share by move and is then its only user. Inside the loop, copy
    // outlives the reset of mine[i], so the last handle to a record may be dropped by either.
    for (auto& s : shares)
      threads.emplace_back([&wrong, mine = std::move(s)]() mutable {
        for (std::size_t i = 0; i < mine.size(); ++i) {
          Value copy(mine[i]);
          if (copy.as_record()->get("v").as_int() != static_cast<std::int64_t>(i)) ++wrong;
          mine[i].reset();
        }
      });
    // From here on the main thread competes with the four others. It drops root's handles, makes
    // short-lived records in the same arena and then destroys the arena, while the threads may
    // still be reading records from it.
    root.reset();
    for (int i = 0; i < 400; ++i) arena->record(Flavour::plain, {}, 2);
    arena.reset();
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Cycles, WriteAndDeepCopyRefuseAValueThatHoldsItself) {
  struct Case {
    const char* shape;
    std::function<RecordRef()> make;  // a record on a cycle
    // Cuts the one field that closes the cycle. Reference counts alone would not free the records,
    // since each is still held by the next.
    std::function<void(Record&)> untie;
    // The message without its prefix, which differs between the writer and the copier. An array
    // counts as a level: a record in its own field is 1 level down, and one reached through an
    // array is 2.
    const char* cycle;
    const char* plain = nullptr;  // the plain style's output, where it does not see the cycle
  } cases[] = {
      {"a record in its own field",
       [] {
         RecordRef r = Record::make(Flavour::data, Name("Self"));
         r->append(Name("me"), r);
         return r;
       },
       [](Record& r) { r.set(Name("me"), Value()); }, "record Self holds itself 1 level down"},
      {"two records in each other",
       [] {
         RecordRef a = Record::make(), b = Record::make();
         a->append(Name("b"), b);
         b->append(Name("a"), a);
         return a;
       },
       [](Record& r) { r.set(Name("b"), Value()); }, "a record holds itself 2 levels down"},
      {"a record among an array's items",
       [] {
         RecordRef r = Record::make(Flavour::plain, Name("Row"));
         ArrayRef rows = Array::make();
         r->append(Name("rows"), rows);
         rows->push_back(r);
         return r;
       },
       [](Record& r) { r.set(Name("rows"), Value()); }, "record Row holds itself 2 levels down"},
      {"a record as an array's prototype",
       [] {
         RecordRef r = Record::make(Flavour::data, Name("Proto"));
         r->append(Name("list"), makeDataArray(r));
         return r;
       },
       [](Record& r) { r.set(Name("list"), Value()); }, "record Proto holds itself 2 levels down",
       R"({"x":{"list":[]}})"},  // prototypes are tagged output only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    // The cycle is entered from a record outside it, so the message must name the record that
    // repeats and not Top.
    RecordRef top = Record::make(Flavour::plain, Name("Top"));
    RecordRef on_cycle = c.make();
    top->append(Name("x"), on_cycle);
    for (auto style : {json::Style::plain, json::Style::tagged}) {
      // The writer appends to what is already there. The text put in first shows both that it
      // survives and that a refused value adds nothing after it.
      std::string out = "kept";
      if (style == json::Style::plain && c.plain) {
        json::write(out, Value(top), {style});
        EXPECT_EQ(out, std::string("kept") + c.plain);
        continue;
      }
      EXPECT_EQ(error_of([&] { json::write(out, Value(top), {style}); }),
                std::string("json::write: ") + c.cycle + " (the references form a cycle)");
      EXPECT_EQ(out, "kept");  // nothing of the value is left behind
    }
    // Copying follows prototypes, so the last case is refused here although the plain style writes
    // it without complaint.
    EXPECT_EQ(error_of([&] { deep_copy(*top); }),
              std::string("deep_copy: ") + c.cycle + " (the references form a cycle)");
    c.untie(*on_cycle);  // so that the test frees what it made
  }
}

// Only a record met again below itself is a cycle. One reached by two separate paths is written
// twice and copied twice, so the copy no longer shares it.
TEST(Cycles, ARecordMetTwiceIsNoCycle) {
  RecordRef shared = Record::make();
  shared->append(Name("v"), 1);
  RecordRef r = Record::make();
  r->append(Name("a"), shared);
  r->append(Name("b"), shared);
  EXPECT_EQ(json::to_string(Value(r)), R"({"a":{"v":1},"b":{"v":1}})");
  RecordRef copy = deep_copy(*r);
  EXPECT_NE(copy->get("a").as_record(), copy->get("b").as_record());
}

TEST(Depth, WriteAndDeepCopyStopAtTheDepthLimit) {
  for (const char* via : {"", "items", "prototype"}) {
    SCOPED_TRACE(via);
    // Through an array each link is two levels: a record and the array below it.
    const std::size_t per_link = *via ? 2 : 1;
    RecordRef fits = chain(max_depth / per_link, via);
    // Exactly max_depth levels: a chain through arrays ends in a record, so an array on top.
    Value at_limit(fits);
    // A chain of n records through arrays has n - 1 arrays between them: for n = 3 that is 5
    // levels, and the array put on top makes it 6, twice n.
    if (*via) {
      ArrayRef top = Array::make();
      top->push_back(fits);
      at_limit = top;
    }
    // On a small stack, and the copy is destroyed there too.
    on_small_stack([&] {
      for (auto style : {json::Style::plain, json::Style::tagged})
        for (int indent : {-1, 2}) EXPECT_NO_THROW(json::to_string(at_limit, {style, indent}));
      Value copy;
      ASSERT_NO_THROW(copy = deep_copy(at_limit));
      // The two values differ because they hold different objects, so sameness of content is
      // checked through the tagged text below.
      EXPECT_NE(copy, at_limit);
      EXPECT_EQ(json::to_string(copy, {json::Style::tagged}),
                json::to_string(at_limit, {json::Style::tagged}));
    });

    // One link more than fits. Through arrays, n + 1 records and n arrays make 2n + 1 levels, one
    // past the limit. The tagged style is used because the plain one does not go down into
    // prototypes.
    RecordRef deep = chain(max_depth / per_link + 1, via);
    const std::string why =
        "the value nests records and arrays deeper than " + std::to_string(max_depth) + " levels";
    EXPECT_EQ(error_of([&] { json::to_string(Value(deep), {json::Style::tagged}); }),
              "json::write: " + why);
    EXPECT_EQ(error_of([&] { deep_copy(*deep); }), "deep_copy: " + why);
  }
}

TEST(Depth, DestroyingAVeryDeepChainDoesNotOverflowTheStack) {
  // Deeper than an 8 MiB stack holds when every level is a nested destructor call.
  for (const char* via : {"", "items", "prototype"}) {
    // A link through an array nests two objects, so half the number of links gives about the same
    // depth.
    RecordRef r = chain(*via ? 200'000 : 400'000, via);
    r.reset();
  }
  // The teardown drops only what nothing else holds: the lower half of this chain lives on.
  RecordRef r = chain(2000, "items");
  RecordRef middle = r;
  // Follows 1000 links and takes a handle at each, so middle ends on the 1001st record of 2000.
  for (int i = 0; i < 1000; ++i) middle = middle->get("next").as_array()->items()[0].as_record();
  r.reset();
  // The array above held the other handle, so a count of 1 shows that the upper half really went.
  EXPECT_EQ(middle.use_count(), 1);
  // Counts middle itself first and then one for each "next" found: 1 + 999 gives the 1000 records
  // left.
  int links = 1;
  for (const Record* at = middle.get(); at->find("next"); ++links)
    at = at->get("next").as_array()->items()[0].if_record();
  EXPECT_EQ(links, 1000);
}
