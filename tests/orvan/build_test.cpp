#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "courtkit/json.h"
#include "courtkit/orvan.h"

namespace {

using namespace courtkit;
using quil::Flavour;
using quil::Record;
using quil::RecordRef;
using quil::Value;

// Calls fn(record, inside_prototype) for every record below v, v included, array prototypes
// and their subtrees included.
void walk(const Value& v, const std::function<void(const Record&, bool)>& fn, bool proto = false) {
  if (const Record* r = v.if_record()) {
    fn(*r, proto);
    for (const quil::Field& f : *r) walk(f.value, fn, proto);
  } else if (const quil::Array* a = v.if_array()) {
    if (a->prototype()) walk(Value(a->prototype()), fn, true);
    for (const Value& item : a->items()) walk(item, fn, proto);
  }
}

// The value at a dotted path; "name[]" steps into the prototype of the array in `name`.
Value at(const RecordRef& root, std::string_view path) {
  Value cur(root);
  while (!path.empty()) {
    const auto dot = path.find('.');
    std::string_view seg = path.substr(0, dot);
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    const bool proto = seg.ends_with("[]");
    if (proto) seg.remove_suffix(2);
    cur = cur.as_record()->get(seg);
    if (proto) cur = Value(cur.as_array()->prototype());
  }
  return cur;
}

std::string compact(const Value& v) { return json::to_string(v, {json::Style::tagged, -1}); }

RecordRef run(std::string_view maker) { return orvan::get_maker(maker)(); }

// ---- what one build makes ----

struct Figures {
  const char* maker;
  std::size_t data_records, lite_records, record_types;
  std::size_t data_setups, lite_setups;
  std::size_t keyed_id, keyed_other, unkeyed;
  std::size_t enum_values, depth, deepest_paths;  // deepest_paths 0: not checked
  const char* most_frequent;
  std::size_t most_count;
  const char* first_setup;
  const char* last_setup;
};

TEST(Build, FiguresOfOneBuild) {
  const Figures rows[] = {
      {"SCT_SC", 1422, 0, 438, 6429, 0, 399, 0, 182, 1, 7, 14, "ItemInfo", 212, "Scblist.score",
       "SC.user"},
      {"CST_CS", 1, 600, 209, 1, 985, 0, 0, 1, 0, 4, 0, "Null", 193, "CS_WordBoss.wordboss",
       "CS.laofang"},
  };
  for (const Figures& f : rows) {
    SCOPED_TRACE(f.maker);
    const orvan::BuildStats st = orvan::stats_of_build(orvan::get_maker(f.maker));
    EXPECT_EQ(st.data_records, f.data_records);
    EXPECT_EQ(st.lite_records, f.lite_records);
    EXPECT_EQ(st.record_types, f.record_types);
    EXPECT_EQ(st.data_field_setups, f.data_setups);
    EXPECT_EQ(st.lite_field_setups, f.lite_setups);
    EXPECT_EQ(st.arrays_keyed_id, f.keyed_id);
    EXPECT_EQ(st.arrays_keyed_other, f.keyed_other);
    EXPECT_EQ(st.arrays_unkeyed, f.unkeyed);
    EXPECT_EQ(st.enum_values, f.enum_values);
    EXPECT_EQ(st.greatest_depth, f.depth);
    if (f.deepest_paths) {
      EXPECT_EQ(st.deepest_paths, f.deepest_paths);
    }
    EXPECT_EQ(st.most_frequent_type, f.most_frequent);
    EXPECT_EQ(st.most_frequent_count, f.most_count);
    EXPECT_EQ(st.first_setup, f.first_setup);
    EXPECT_EQ(st.last_setup, f.last_setup);
  }
}

// Module records with figures of their own: the 213-key request table, and record types that
// stand under several keys, a record of their own under each.
TEST(Build, FiguresOfModuleRecords) {
  const orvan::BuildStats hd = orvan::stats_of_build(orvan::get_maker("CST_CS_huodong"));
  EXPECT_EQ(hd.lite_records, 307u);
  EXPECT_EQ(hd.data_records, 0u);
  EXPECT_EQ(hd.lite_field_setups, 415u);
  EXPECT_EQ(hd.most_frequent_type, "Null");
  EXPECT_EQ(hd.most_frequent_count, 115u);

  std::map<std::string, std::size_t> per_type;
  walk(Value(orvan::sc::create()), [&](const Record& r, bool) { ++per_type[r.type().str()]; });
  EXPECT_EQ(per_type["Sxshuodong"], 30u);
  EXPECT_EQ(per_type["XianShiAct"], 8u);
  EXPECT_EQ(per_type["FuLiAddwxqq"], 2u);
  EXPECT_EQ(per_type["SC_MsgWin"], 2u);
}

// The first three set-ups of a server-to-client build belong to the Scblist prototype of the
// first key's first field, and that field comes fourth: depth first, field after subtree.
TEST(Build, FieldsAreSetUpAfterTheirSubtree) {
  const RecordRef sc = orvan::sc::create();
  ASSERT_GT(sc->size(), 0u);
  EXPECT_EQ((*sc)[0].name.view(), "nationalDay");
  const Record& nd = *(*sc)[0].value.as_record();
  EXPECT_EQ(nd.type().view(), "SC_NationalDay");
  EXPECT_EQ(nd[0].name.view(), "clublist");
  EXPECT_EQ(compact(nd[0].value),
            R"({"$array":{"key":"id","prototype":{"$type":"Scblist","$flavour":"data",)"
            R"("score":0,"name":"","rid":0},"items":[]}})");
  EXPECT_EQ((*sc)[sc->size() - 1].name.view(), "user");
}

// A walk over the built tree must agree with what the builder counted, and a tree made of
// fresh records only has as many distinct records as records made.
TEST(Build, TreesShareNoRecord) {
  struct Row {
    RecordRef (*create)();
    std::size_t records;
    Flavour outside_prototypes;
  };
  const Row rows[] = {{orvan::sc::create, 1422, Flavour::data},
                      {orvan::cs::create, 601, Flavour::lite}};
  std::set<const Record*> seen_in_other_trees;
  std::set<const quil::Enum*> enums;
  std::vector<RecordRef> alive;  // so that no address is reused by a later build
  for (const Row& row : rows) {
    for (int build = 0; build < 2; ++build) {
      SCOPED_TRACE(testing::Message() << row.records << " build " << build);
      std::set<const Record*> mine;
      std::size_t made = 0, wrong_flavour = 0, shared = 0;
      alive.push_back(row.create());
      walk(Value(alive.back()), [&](const Record& r, bool proto) {
        ++made;
        mine.insert(&r);
        if (seen_in_other_trees.count(&r)) ++shared;
        if (r.flavour() != (proto ? Flavour::data : row.outside_prototypes)) ++wrong_flavour;
        for (const quil::Field& f : r)
          if (const auto e = f.value.if_enum()) enums.insert(e->enumeration.get());
      });
      EXPECT_EQ(made, row.records);
      EXPECT_EQ(mine.size(), row.records);  // no record reached twice
      EXPECT_EQ(shared, 0u);
      EXPECT_EQ(wrong_flavour, 0u);
      seen_in_other_trees.insert(mine.begin(), mine.end());
    }
  }
  // Both server-to-client builds hold the one SomState object of the maker table.
  ASSERT_EQ(enums.size(), 1u);
  EXPECT_EQ(*enums.begin(), orvan::get_maker("SCT_SomState").enumeration().get());
}

TEST(Build, ChangingOneItemInfoLeavesTheOthers) {
  const RecordRef sc = orvan::sc::create();
  const RecordRef other = orvan::sc::create();
  auto item_infos = [](const RecordRef& tree) {
    std::vector<Record*> out;
    walk(Value(tree), [&](const Record& r, bool) {
      if (r.type().view() == "ItemInfo") out.push_back(const_cast<Record*>(&r));
    });
    return out;
  };
  auto at_defaults = [](const std::vector<Record*>& recs) {
    std::size_t n = 0;
    for (const Record* r : recs)
      n += r->size() == 3 && r->get("kind") == Value(1) && r->get("count") == Value(1) &&
           r->get("id") == Value(0);
    return n;
  };
  std::vector<Record*> mine = item_infos(sc);
  ASSERT_EQ(mine.size(), 212u);
  mine[100]->set(quil::Name("count"), 5);
  EXPECT_EQ(at_defaults(mine), 211u);
  EXPECT_EQ(at_defaults(item_infos(other)), 212u);
}

// ---- defaults and shapes worth pinning ----

TEST(Build, DefaultsAndShapes) {
  struct Case {
    const char* maker;
    const char* path;
    const char* json;  // compact tagged JSON of the value
  };
  const Case cases[] = {
      // The one enumeration value, on the prototype of sonList.
      {"SCT_SC", "son.sonList[].state", R"({"$enum":"orvan.SomState","index":1,"name":"tName"})"},
      // The only array of the request tree: no key, a data-table prototype in a lite holder.
      {"CST_CS", "school.set",
       R"({"$type":"Hids","$flavour":"lite","hids":{"$array":{"key":null,"prototype":)"
       R"({"$type":"Hid","$flavour":"data","hid":0},"items":[]}}})"},
      // The same record in its data-table flavour keeps its key.
      {"SCT_Hids", "hids",
       R"({"$array":{"key":"门客ID","prototype":)"
       R"({"$type":"Hid","$flavour":"data","hid":0},"items":[]}})"},
      // Keyed by "id" although Scblist has no id field.
      {"SCT_SC", "xshuodong.xsRank.xsRank",
       R"({"$array":{"key":"id","prototype":{"$type":"Scblist","$flavour":"data","score":0,)"
       R"("name":"","rid":0},"items":[]}})"},
      {"SCT_SC", "user.pvb[].id", "0"},
      // Unkeyed although the element has an id, with defaults of 1.
      {"SCT_SC", "wife.deskCashList",
       R"({"$array":{"key":null,"prototype":{"$type":"BanishDeskCashList","$flavour":"data",)"
       R"("id":1,"cash":1},"items":[]}})"},
      // One ItemInfo, not an array, and an array of them without a key.
      {"SCT_SC", "xghuodong.exchange.list[].items",
       R"({"$type":"ItemInfo","$flavour":"data","kind":1,"count":1,"id":0})"},
      {"SCT_Slovehdlist", "items",
       R"({"$type":"ItemInfo","$flavour":"data","kind":1,"count":1,"id":0})"},
      {"SCT_SC", "shop.giftlist.list[].items",
       R"({"$array":{"key":null,"prototype":{"$type":"ItemInfo","$flavour":"data","kind":1,)"
       R"("count":1,"id":0},"items":[]}})"},
      // No number of a fight member is 0.
      {"SCT_FightMember", "",
       R"({"$type":"FightMember","$flavour":"data","army":1000,"die":1000,"level":1,"name":"",)"
       R"("index":1,"army_type":"npc1","e1":100,"army_max":10000,"itype":1,"user":{"$type":)"
       R"("fUserInfo","$flavour":"data","uid":0,"level":0,"sex":0,"num":0,"name":"","chenghao":0,)"
       R"("id":0,"vip":0,"job":0,"rid":0,"num3":0,"num2":0},"e2":100,"coin":100})"},
      {"SCT_FuserData", "sex", "1"},
      {"SCT_FuserData", "job", "1"},
      {"SCT_membersInfo", "sex", "0"},
      {"SCT_membersInfo", "job", "0"},
      // The four kinds of nothing stay apart.
      {"CST_Null", "", R"({"$type":"Null","$flavour":"lite"})"},
      {"CST_CS", "mail.getMail.mid", R"({"$type":"Null","$flavour":"lite"})"},
      {"CST_CS", "mail.delMails", R"("NULL")"},
      {"CST_CS", "guozijian.addDesk", R"("NULL")"},
      {"CST_CS", "fapei.addDesk", R"("")"},
      {"CST_CS", "mail.redMails.mid", "0"},
      // A number here, a string there; case twins are two types.
      {"SCT_hid", "hid", R"("0")"},
      {"SCT_Hid", "hid", "0"},
      {"SCT_sevenRwd", "id", R"("0")"},
      {"SCT_SC", "user.user.smap", "0"},
      // The records in both trees take the tree's flavour.
      {"SCT_SC", "user.guide", R"({"$type":"UserGuide","$flavour":"data",)"},
      {"CST_CS", "guide.guide", R"({"$type":"UserGuide","$flavour":"lite",)"},
      {"SCT_SC", "wife.win.ooxx", R"({"$type":"wifeId","$flavour":"data","id":0})"},
      {"CST_CS", "wife.xxoo", R"({"$type":"wifeId","$flavour":"lite","id":0})"},
      {"SCT_SC", "wife.win.baby", R"({"$type":"SonId","$flavour":"data","id":0})"},
      {"CST_CS", "son.play", R"({"$type":"SonId","$flavour":"lite","id":0})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.maker) + " " + c.path);
    const std::string got = compact(at(run(c.maker), c.path));
    const std::string want = c.json;
    if (want.back() == ',')  // a prefix
      EXPECT_EQ(got.substr(0, want.size()), want);
    else
      EXPECT_EQ(got, want);
  }
}

TEST(Build, RequestKeysByDefault) {
  const RecordRef cs = orvan::cs::create();
  EXPECT_EQ(cs->size(), 36u);
  std::map<std::string, std::size_t> kinds;
  std::size_t keys = 0;
  for (const quil::Field& module : *cs) {
    for (const quil::Field& key : *module.value.as_record()) {
      ++keys;
      if (const Record* r = key.value.if_record())
        ++kinds[r->type().view() == "Null" ? "Null" : "payload"];
      else
        ++kinds['"' + std::string(key.value.as_string()) + '"'];
    }
  }
  EXPECT_EQ(keys, 474u);
  const std::map<std::string, std::size_t> want = {
      {"payload", 370}, {"Null", 57}, {R"("NULL")", 22}, {R"("")", 25}};
  EXPECT_EQ(kinds, want);
}

// Only three record types stand in both trees; every type stands in one of them.
TEST(Build, TypesOfTheTwoTrees) {
  std::set<std::string> sc_types, cs_types;
  walk(Value(orvan::sc::create()), [&](const Record& r, bool) { sc_types.insert(r.type().str()); });
  walk(Value(orvan::cs::create()), [&](const Record& r, bool) { cs_types.insert(r.type().str()); });
  std::set<std::string> both, all = sc_types;
  for (const std::string& t : cs_types) (sc_types.count(t) ? both : all).insert(t);
  EXPECT_EQ(both, (std::set<std::string>{"SonId", "UserGuide", "wifeId"}));
  EXPECT_EQ(all.size(), orvan::record_types().size());
}

// ---- the maker table ----

TEST(MakerTable, EntriesAndEnumerations) {
  EXPECT_EQ(orvan::record_types().size(), 644u);
  EXPECT_EQ(orvan::record_types()[0], "SC");
  EXPECT_EQ(orvan::record_types()[1], "CS");
  EXPECT_EQ(orvan::enumerations(),
            (std::vector<std::string_view>{"ErrorCode", "ServerState", "SomState"}));

  const orvan::Maker sct = orvan::get_maker("SCT_ItemInfo"), cst = orvan::get_maker("CST_ItemInfo");
  EXPECT_EQ(sct.flavour(), Flavour::data);
  EXPECT_EQ(cst.flavour(), Flavour::lite);
  EXPECT_EQ(compact(Value(cst())),
            R"({"$type":"ItemInfo","$flavour":"lite","kind":1,"count":1,"id":0})");
  EXPECT_NE(sct().get(), sct().get());  // a fresh record every call

  // The makers no entry point calls exist like every other.
  EXPECT_EQ(run("CST_SC")->flavour(), Flavour::lite);
  EXPECT_EQ(run("SCT_CS")->flavour(), Flavour::data);

  struct EnumCase {
    const char* name;
    const char* object_name;
    std::size_t size;
  };
  for (const EnumCase& e : {EnumCase{"ErrorCode", "orvan.ErrorCode", 2},
                            EnumCase{"ServerState", "orvan.ServerState", 7},
                            EnumCase{"SomState", "orvan.SomState", 10}}) {
    SCOPED_TRACE(e.name);
    const orvan::Maker a = orvan::get_maker(std::string("SCT_") + e.name);
    const orvan::Maker b = orvan::get_maker(std::string("CST_") + e.name);
    ASSERT_TRUE(a.is_enumeration());
    EXPECT_EQ(a.enumeration(), b.enumeration());  // one object under both names
    EXPECT_EQ(a.enumeration()->name(), e.object_name);
    EXPECT_EQ(a.enumeration()->size(), e.size);
    EXPECT_THROW(a(), error);
  }
  EXPECT_EQ(orvan::get_maker("SCT_ServerState").enumeration()->value_name(7), "bloken");

  for (const char* missing : {"ItemInfo", "SCT_", "SCT_Nothing", "SCT_iteminfo", "XYZ_ItemInfo"})
    EXPECT_FALSE(orvan::find_maker(missing)) << missing;
  try {
    orvan::get_maker("SCT_Nothing");
    FAIL() << "no error";
  } catch (const error& e) {
    EXPECT_NE(std::string(e.what()).find("'SCT_Nothing'"), std::string::npos) << e.what();
  }
  EXPECT_THROW(orvan::get_maker("SCT_ItemInfo").enumeration(), error);

  // metaType and TYPE are the library's, unchanged.
  EXPECT_EQ(&orvan::metaType(), &quil::metaType());
  EXPECT_EQ(&orvan::TYPE(), &quil::TYPE());
}

}  // namespace
