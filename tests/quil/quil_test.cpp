#include "courtkit/quil.h"

#include <gtest/gtest.h>

using namespace courtkit::quil;

TEST(Name, InternsEqualStringsToOnePointer) {
  Name a("chenghao"), b(std::string("cheng") + "hao"), c("Chenghao");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.id(), b.id());
  EXPECT_FALSE(a == c);  // case twins are distinct names
  EXPECT_TRUE(Name().empty());
  EXPECT_FALSE(Name::lookup("never-interned-anywhere-xyz"));
  ASSERT_TRUE(Name::lookup("chenghao"));
  EXPECT_EQ(*Name::lookup("chenghao"), a);
}

TEST(Value, KindsAndCheckedAccess) {
  Value nil, i(std::int64_t{180943752000}), d(0.5), s("NULL");
  EXPECT_TRUE(nil.is_nil());
  EXPECT_EQ(i.as_int(), 180943752000);
  EXPECT_EQ(i.as_double(), 180943752000.0);
  EXPECT_EQ(d.as_double(), 0.5);
  EXPECT_EQ(s.as_string(), "NULL");
  EXPECT_THROW(s.as_int(), courtkit::error);
  EXPECT_THROW(d.as_int(), courtkit::error);
  EXPECT_EQ(i.if_string(), nullptr);
  EXPECT_FALSE(Value(0) == Value(""));
  EXPECT_FALSE(Value(0) == Value());
}

TEST(Record, ReferenceSemanticsAndFieldOrder) {
  RecordRef r = Record::make(Flavour::data, Name("ItemInfo"));
  initSet(*r, Name("kind"), 1);
  initSet(*r, Name("count"), 1);
  initSet(*r, Name("id"), 0);
  Value holder1(r), holder2 = holder1;
  holder2.if_record()->set(Name("count"), 5);
  EXPECT_EQ(holder1.as_record()->get("count").as_int(), 5);
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ((*r)[0].name.view(), "kind");
  EXPECT_EQ((*r)[2].name.view(), "id");
  r->set(Name("kind"), 7);  // replacing keeps the place
  EXPECT_EQ((*r)[0].value.as_int(), 7);
  EXPECT_EQ(r->find("missing"), nullptr);
  try {
    r->get("missing");
    FAIL();
  } catch (const courtkit::error& e) {
    EXPECT_STREQ(e.what(), "no field 'missing' in record ItemInfo");
  }
}

TEST(Record, LargeRecordsFindEveryFieldAfterIndexing) {
  RecordRef r = Record::make();
  for (int i = 0; i < 500; ++i) r->set(Name("id_" + std::to_string(i)), i);
  r->set(Name("id_7"), 70);  // replace after the index exists
  EXPECT_EQ(r->size(), 500u);
  for (int i = 0; i < 500; ++i)
    EXPECT_EQ(r->get("id_" + std::to_string(i)).as_int(), i == 7 ? 70 : i) << i;
}

TEST(Array, PrototypeKeyFreshElementsAndLookup) {
  RecordRef proto = Record::make(Flavour::data, Name("FightList"));
  initSet(*proto, Name("f"), 0);
  initSet(*proto, Name("id"), 0);
  ArrayRef keyed = makeDataArray(proto, Name("id"));
  EXPECT_EQ(keyed->flavour(), Flavour::data);
  ASSERT_TRUE(keyed->key());
  EXPECT_EQ(keyed->key()->view(), "id");

  RecordRef a = keyed->append_fresh(), b = keyed->append_fresh();
  EXPECT_NE(a, b);
  EXPECT_NE(a, proto);
  a->set(Name("id"), 11);
  b->set(Name("id"), 12);
  EXPECT_EQ(proto->get("id").as_int(), 0);  // the prototype stays as made
  EXPECT_EQ(keyed->find_by_key(12), b);
  EXPECT_EQ(keyed->find_by_key(13), nullptr);

  ArrayRef lite = makeLiteArray(Record::make(Flavour::data));
  EXPECT_EQ(lite->flavour(), Flavour::lite);
  EXPECT_FALSE(lite->key());
  EXPECT_EQ(lite->prototype()->flavour(), Flavour::data);
  EXPECT_THROW(lite->find_by_key(1), courtkit::error);
  EXPECT_THROW(Array::make()->append_fresh(), courtkit::error);
}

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
  outer->append(Name("list"), makeLiteArray(Record::make(Flavour::data, Name("P"))));
  outer->append(Name("state"), (*e)[1]);
  RecordRef copy = deep_copy(*outer);
  EXPECT_EQ(copy->type(), outer->type());
  EXPECT_EQ(copy->flavour(), Flavour::lite);
  EXPECT_NE(copy->get("in").as_record(), inner);
  EXPECT_NE(copy->get("list").as_array(), outer->get("list").as_array());
  EXPECT_NE(copy->get("list").as_array()->prototype(), outer->get("list").as_array()->prototype());
  EXPECT_EQ(copy->get("list").as_array()->prototype()->flavour(), Flavour::data);
  EXPECT_EQ(copy->get("state").as_enum().enumeration, e);
}

TEST(Library, MetaTypeAndTypeAreStableRecords) {
  EXPECT_EQ(&metaType(), &metaType());
  EXPECT_EQ(metaType().as_record()->get("data").as_string(), "data");
  EXPECT_EQ(TYPE().as_record()->get("record").as_string(), "record");
}
