// Replies decoded field by field: hand-built frames against the servers' documented layouts.
// Every frame is fed whole and in small chunks.

#include "stream.h"

namespace gentest {
namespace {

// Writes a body and, in the same order, the JSON the decoder must make of it. Scalars get
// distinct values that show their width and signedness: b above 127, h above 32767, l beyond
// 32 bits, i and l negative every other field.
class W {
 public:
  // The wire side of the expectation. f and list write to it and to json_ together, so the two
  // stay in the same field order; rec adds nothing of its own here, because an embedded record has
  // no bytes beyond its fields.
  Body body;

  // Scalars, as "name:c, name:c".
  void f(std::string_view fields) {
    // Takes one "name:c" item per pass. Items are split at a comma followed by a space, and both
    // characters are skipped, hence the + 2. Layout strings continued over several source lines
    // are joined by the compiler, so each piece but the last must end in ", ". With a bare comma,
    // "a:i,b:h" would count as the single item a, and b would be missing from both the body and
    // the JSON.
    while (!fields.empty()) {
      const auto comma = fields.find(", ");
      const std::string_view item = fields.substr(0, comma);
      fields = comma == std::string_view::npos ? "" : fields.substr(comma + 2);
      const auto colon = item.find(':');
      key(item.substr(0, colon));
      // Counted before the value is made, so the first scalar of a W has k_ = 1. Every value below
      // derives from k_, which lets a failing comparison show which field was read in another's
      // place.
      ++k_;
      switch (item[colon + 1]) {
        // Stays within 128 to 255, so the top bit is set and a signed read would come out
        // negative: k_ = 1 gives 129, k_ = 127 gives 255, k_ = 128 gives 128 again.
        case 'b':
          body.b(static_cast<std::uint8_t>(128 + k_ % 128)), num(128 + k_ % 128);
          break;
        // k_ = 1 gives 32769, which a signed 16-bit read would turn into -32767. The value fits 16
        // bits up to k_ = 32767.
        case 'h':
          body.h(static_cast<std::uint16_t>(32768 + k_)), num(32768 + k_);
          break;
        // Odd fields are negative: k_ = 1 gives -1001, k_ = 2 gives 2002. The JSON number comes
        // from the same v as the wire value, so v has to fit 32 bits for the two to agree.
        case 'i': {
          const std::int64_t v = (k_ % 2 ? -1 : 1) * 1001 * k_;
          body.i(static_cast<std::int32_t>(v)), num(v);
          break;
        }
        // The magnitude is near 2^40, so reading only four bytes would lose the value and shift
        // what follows. k_ = 1 gives -1099511627777, k_ = 2 gives 1099511627774.
        case 'l': {
          const std::int64_t v = (std::int64_t{1} << 40) * (k_ % 2 ? -1 : 1) - k_;
          body.l(v), num(v);
          break;
        }
        // Every third field ends in a space and a three-byte UTF-8 character, so that text length
        // is tested in bytes, not characters: at k_ = 3 the text is four characters but six bytes.
        // Other fields are plain, such as "t1".
        case 's': {
          std::string t = "t";
          t += std::to_string(k_);
          if (k_ % 3 == 0) t += " \xE5\xAE\x98";
          body.s(t);
          courtkit::json::write_string(json_, t);
          break;
        }
        // The failure is not fatal and the loop goes on. The key is already in json_ without a
        // value, and nothing went into the body for this field.
        default:
          ADD_FAILURE() << "bad code in " << item;
      }
    }
  }
  // A list of `n` elements: the count on the wire, then each element.
  template <class Elem>
  void list(std::string_view name, std::int32_t n, Elem elem) {
    // The count is written even when n is 0. An empty list is then four zero bytes on the wire and
    // [] in the JSON, and elem is not called.
    body.n(n);
    key(name);
    json_ += '[';
    for (std::int32_t e = 0; e < n; ++e) {
      json_ += e ? ",{" : "{";
      // Each element is an object of its own, so its first key must not get a comma. elem receives
      // the index, which some tests use to give the elements different shapes.
      first_ = true;
      elem(e);
      json_ += '}';
    }
    json_ += ']';
    // The enclosing object now has at least this list as a member, so its next key needs a comma.
    // Keys written inside an element clear the flag as well; this line covers elements that wrote
    // none.
    first_ = false;
  }
  // An embedded record: no count.
  template <class Elem>
  void rec(std::string_view name, Elem elem) {
    // The record shows up in the JSON only, as a nested object. On the wire its fields follow the
    // previous ones directly, so a decoder that expected a count here would take the first four
    // bytes of the record for it.
    key(name);
    json_ += '{';
    first_ = true;
    elem();
    json_ += '}';
    first_ = false;
  }
  // The outermost braces are added here because json_ holds only the members. A W with no fields
  // gives {}.
  std::string json() const { return "{" + json_ + "}"; }

  // The shared records.
  void player_item() {
    // All 28 fields have fixed widths, 80 bytes in total. The fields go into whichever object is
    // open, so the caller decides whether the item is embedded with rec, listed, or flattened
    // among other fields.
    f("id:i, player_id:l, backpack_type_id:h, player_role_id:i, hero_id:h, bind_hero_id:h, "
      "item_id:h, color:b, is_new:b, strengthen_times:b, main_attr_id:h, main_attr_base_val:i, "
      "main_attr_stre_val:i, lesser_attr_id1:h, lesser_attr_base_val1:i, "
      "lesser_attr_stre_val1:i, lesser_attr_id2:h, lesser_attr_base_val2:i, "
      "lesser_attr_stre_val2:i, lesser_attr_id3:h, lesser_attr_base_val3:i, "
      "lesser_attr_stre_val3:i, lesser_attr_id4:h, lesser_attr_base_val4:i, "
      "lesser_attr_stre_val4:i, reset_position1:b, reset_position2:b, no_save_position:b");
  }
  // The scalars before the first list take 60 bytes, each list has a four-byte count, and two flag
  // bytes stand between the lists. A role therefore takes 70 + 3 * deploys + 80 * equips bytes: 70
  // for (0, 0), 316 for (2, 3).
  void role_info(std::int32_t deploys, std::int32_t equips) {
    f("player_id:l, vip_lv:b, using_title_id:h, player_role_id:i, hero_id:h, level:h, exp:i, "
      "color:b, star:b, up_times:b, first_lv:b, second_lv:b, third_lv:b, war_attr_id1:b, "
      "war_attr_val1:i, war_attr_id2:b, war_attr_val2:i, war_attr_id3:b, war_attr_val3:i, "
      "war_attr_id4:b, war_attr_val4:i, war_attr_id5:b, war_attr_val5:i, war_attr_id6:b, "
      "war_attr_val6:i, is_new:b");
    list("deploy_info", deploys, [&](int) { f("deploy_type:b, deploy_id:b, position:b"); });
    f("is_init:b, is_training:b");
    list("equip_list", equips, [&](int) { player_item(); });
  }
  // Ten bytes an element. Here hero_id and level are four bytes wide, unlike the two-byte fields
  // of the same names in role_info.
  void deploy_roles(std::int32_t n) {
    list("deploy_roles", n, [&](int) { f("pos:b, hero_id:i, star:b, level:i"); });
  }
  void award_items(std::int32_t n) {
    list("items", n, [&](int) { f("id:i, color:b, num:i"); });
  }
  // Six four-byte fields, so 24 bytes a buff after the count.
  void buffs(std::int32_t n) {
    list("buff_list", n,
         [&](int) { f("id:i, round:i, heal_dec:i, heal_inc:i, life:i, atk_pos:i"); });
  }

 private:
  // Names are copied without escaping, so they must be plain identifiers. The comma depends on
  // first_, which describes the innermost open object.
  void key(std::string_view name) {
    if (!first_) json_ += ',';
    first_ = false;
    json_ += '"';
    json_.append(name);
    json_ += "\":";
  }
  // Takes 64 bits so that one function serves every width; callers pass the value with the sign
  // the decoder is expected to give it.
  void num(std::int64_t v) { json_ += std::to_string(v); }

  std::string json_;
  // True while the innermost open object has no key yet. One flag is enough for any depth: list
  // and rec set it on entry and clear it on leaving.
  bool first_ = true;
  // Runs on through lists and nested records and is not reset, so elements of one list carry
  // different values and an element decoded twice or skipped is noticed.
  int k_ = 0;
};

// The record the stream of one frame gives, as JSON; checks it against what `w` expects.
void expect_decoded(std::int32_t mod, std::int32_t act, const W& w) {
  // The whole line is compared as text, so a missing, extra, renamed or reordered field fails as
  // surely as a wrong value. The check is not fatal, and the remaining frames of a test still run.
  const std::string l = decode_one(frame(mod, act, w.body));
  EXPECT_EQ(l, "{\"mod\":" + std::to_string(mod) + ",\"act\":" + std::to_string(act) +
                   ",\"record\":" + w.json() + "}");
}

// Replies of scalar fields only.
struct Flat {
  std::int32_t mod, act;
  const char* fields;
};
void expect_flat(const std::vector<Flat>& cases) {
  for (const Flat& c : cases) {
    // The rows have no names, so the layout string identifies the one that failed.
    SCOPED_TRACE(c.fields);
    // A new W for each row restarts k_, so a row's values do not depend on its place in the table:
    // {12, 6, "winner:i"} expects -1001 wherever it stands.
    W w;
    w.f(c.fields);
    expect_decoded(c.mod, c.act, w);
  }
}

// ---- Shared records

TEST(SharedRecords, RoleInfoWithEmptyAndFullLists) {
  W w;  // role.role_list
  // The role with empty lists comes first. If an empty list consumed anything beyond its count,
  // the second role would start at the wrong byte and nearly all of its values would differ.
  w.list("role_infos", 2, [&](int e) { e ? w.role_info(2, 3) : w.role_info(0, 0); });
  expect_decoded(4, 0, w);
}

TEST(SharedRecords, AssaultRoleReadsPositionAfterTheWholeRole) {
  W w;  // role.get_assault_role_info
  w.list("roles", 2, [&](int) {
    // The role ends with a list, so position is found only after three whole items have been read.
    // There are two elements because a wrong end of the first also displaces the second.
    w.rec("role", [&] { w.role_info(1, 3); });
    w.f("position:b");
  });
  expect_decoded(4, 8, w);
}

TEST(SharedRecords, PlayerItemEmbeddedListedAndFlattened) {
  W strengthen;  // equip.strengthen_equip
  strengthen.f("result:i");
  strengthen.rec("player_item", [&] { strengthen.player_item(); });
  expect_decoded(5, 4, strengthen);

  W backpack;  // equip.backpack
  backpack.list("player_items", 2, [&](int) { backpack.player_item(); });
  expect_decoded(5, 0, backpack);

  // player_item is called without rec, so its fields share the element's object with type and
  // value: 80 + 1 + 4 = 85 bytes an element and no nested braces.
  W test;  // my_test.point_list: the item's fields, then type and value, in one element
  test.list("flist", 2, [&](int) {
    test.player_item();
    test.f("type:b, value:i");
  });
  expect_decoded(59, 0, test);
}

TEST(SharedRecords, DeployRoleAndAwardItem) {
  W fr;  // friend.get_fight_report
  fr.list("reports", 2, [&](int) {
    fr.f(
        "id:i, friend_id:l, friend_name:s, friend_lv:i, winner_id:l, gender:b, head:i, "
        "fight_type:b, time:i, report_id:i");
    fr.deploy_roles(2);
  });
  expect_decoded(8, 20, fr);

  W sw;  // mission.sweep_mission_quick with SweepAwardRecord
  sw.f("result:i");
  sw.list("sweep_award", 2, [&](int) {
    sw.f("times:b, coins:i, exp:i");
    sw.award_items(2);
  });
  expect_decoded(2, 9, sw);

  // Differs from the sweep reply above in two places: main_exp stands before exp in each element,
  // and left_time follows the list.
  W el;  // elite_mission.sweep_mission_notify with EliteSweepAwardRecord
  el.f("result:i");
  el.list("sweep_award", 1, [&](int) {
    el.f("times:b, coins:i, main_exp:i, exp:i");
    el.award_items(1);
  });
  el.f("left_time:i");
  expect_decoded(24, 9, el);
}

// ---- Modules 0 to 5

TEST(Replies0To5, Login) {
  W w;
  w.f("result:i, id:l, nickname:s, main_id:i, sex:b, vip_exp:i, town_id:i, x:i, y:i, "
      "town_key:i, mission_area_id:i, mission_key:i, elite_mission_key:i, game_function_key:i, "
      "ingot:i, coins:l, power:i, military:i, max_power:i, time:i, icon:h, level:i, exp:i, "
      "exp_slot:i, mobi:i, army_group_id:i, army_group_name:s, army_group_job_id:i, "
      "use_title_id:i");
  // The scalars above use k_ up to 29, so the two elements hold the texts of k_ = 30 to 33, with
  // the UTF-8 ending on the 30th and 33rd.
  w.list("guide_info", 2, [&](int) { w.f("guide_type:s, guide_sign:s"); });
  expect_decoded(0, 0, w);
}

TEST(Replies0To5, MissionInfoNestsFourLevels) {
  W w;  // mission.get_player_mission_info
  w.list("mission_info_list", 2, [&](int) {
    w.f("mission_id:i, star:i, complete:b, keepers:b, cur_mine:i, is_rob:b");
    w.list("mission_area", 1, [&](int) {
      w.f("mission_area_id:i");
      w.list("mission_area_item_list", 1,
             [&](int) { w.f("player_mission_area_item_id:i, mission_area_item_id:i"); });
      // Sends a zero count and expects []. No element is built, so this case says nothing about
      // the layout of a monster team.
      w.list("mission_area_monster_team_list", 0, [&](int) {});
      w.list("mission_area_trigger_list", 2, [&](int) {
        w.f("player_mission_area_trigger_id:i, mission_area_trigger_id:i, state:b");
        w.list("require_item_list", 1, [&](int) { w.f("item_id:i, need:i, got:i"); });
        w.list("require_monster_list", 2, [&](int) { w.f("monster_id:i, need:i, got:i"); });
      });
    });
  });
  // Back at the top level after all the nesting. These values come out right only if each inner
  // list ended exactly where it should.
  w.list("star_gift_list", 2, [&](int) { w.f("type:i, is_get:b"); });
  expect_decoded(2, 0, w);
}

TEST(Replies0To5, LikeNamedFieldsKeepTheirOwnReaders) {
  // The rows pair equal names with different widths: role_lv is four bytes in 4.2 and two in 4.3.
  // Choosing a reader by field name alone would fail one of them.
  expect_flat({
      {4, 2, "result:i, role_lv:i, role_exp:i"},               // role.up_level
      {4, 3, "result:i, role_star:b, role_lv:h, role_exp:i"},  // role.up_star
      {4, 11, "result:i, item_id:h, count:h"},                 // role.reset_skill
      {0, 8, "game_funtion_id:h"},                             // player.notify_function_open
      {2, 1, "enter_result:i, src_item_id:i, des_item_id:i, item_color:b, item_value:i"},
      {2, 8, "result:i, sweep_token:i, need_power:b"},  // mission.open_sweep
      {3, 0, "war_report:s"},                           // war.get_war_report
  });

  W town;  // town.get_town_player: vip_lv is i, icon_id h
  town.list("info", 2, [&](int) {
    town.f(
        "player_id:l, x:i, y:i, nickname:s, vip_lv:i, army_name:s, army_job_id:i, "
        "title_id:i, sex:b, icon_id:h, arena_score:i, is_friend:b, player_lv:i");
  });
  expect_decoded(1, 1, town);

  W move;  // town.other_move reads player_id before the list
  move.f("player_id:l");
  move.list("info", 2, [&](int) { move.f("x:i, y:i"); });
  expect_decoded(1, 3, move);

  W state;  // mission.get_sweep_state opens with state, not a status
  state.f("state:i, sweep_mission:i, sweep_times:i, complete_times:i, count_down:i");
  state.list("sweep_award", 1, [&](int) {
    state.f("times:b, coins:i, exp:i");
    state.award_items(0);
  });
  expect_decoded(2, 19, state);

  W del;  // equip.notify_equip_del: one-field records, not bare numbers
  del.list("player_equips", 3, [&](int) { del.f("player_item_id:i"); });
  expect_decoded(5, 8, del);

  W deploy;  // role.get_deploy_role_info
  deploy.f("deploy_id:b, deploy_lv:b");
  deploy.list("role_infos", 1, [&](int) { deploy.role_info(1, 0); });
  expect_decoded(4, 6, deploy);
}

// ---- Modules 6 to 12

TEST(Replies6To12, WarStartNestsWarArgsFightersAndBuffs) {
  W w;  // pk.war_start
  // A fighter is 26 four-byte fields and a buff list: 104 + 4 + 24 * buffs bytes. player_id is
  // four bytes here, not the eight it has in role_info. With n = 0 the buffs argument has no
  // effect.
  auto fighters = [&](std::string_view name, std::int32_t n, std::int32_t buffs) {
    w.list(name, n, [&](int) {
      w.f("player_id:i, player_role_id:i, level:i, role_id:i, pos:i, attack:i, src_attack:i, "
          "defense:i, src_defense:i, health:i, src_health:i, speed:i, src_speed:i, "
          "speed_length:i, critical:i, src_critical:i, kill:i, src_kill:i, hit:i, src_hit:i, "
          "dodge:i, src_dodge:i, first_skill:i, second_skill:i, third_skill:i, fourth_skil:i");
      w.buffs(buffs);
    });
  };
  w.f("result:i");
  w.list("war_arg", 2, [&](int e) {
    // The first war_arg fills three of the six lists and the second leaves all six empty. The
    // second is thus 24 bytes of scalars and 24 bytes of zero counts.
    const bool first = e == 0;
    w.f("now_player_id:i, now_pos:i, attack_player_id:i, defense_player_id:i, "
        "attack_deploy_id:i, defense_deploy_id:i");
    fighters("attack_role_war_arg_list", first ? 2 : 0, 0);
    fighters("defense_role_war_arg_list", first ? 1 : 0, 2);
    fighters("src_attack_role_war_arg_list", 0, 0);
    fighters("src_defense_role_war_arg_list", 0, 0);
    fighters("dead_attack_role_war_arg_list", first ? 1 : 0, 1);
    fighters("dead_defense_role_war_arg_list", 0, 0);
  });
  expect_decoded(12, 0, w);
}

TEST(Replies6To12, WarReportHasBuffListsAtTwoLevels) {
  W w;  // pk.war_report
  w.list("report", 2, [&](int) {
    w.f("atk_pos:i, heal_dec:i, heal_inc:i, health:i, round_add:i, skill_base_id:i, "
        "speed_length:i");
    // This list comes before def_report_list, whose elements carry a buff_list too. The equal
    // names must stay in their own objects, one level apart.
    w.buffs(1);
    w.list("def_report_list", 2, [&](int) {
      w.f("def_pos:i, heal_dec:i, heal_inc:i, health:i, is_critical:i, dikang_buff_id:i, "
          "speed_length:i");
      w.buffs(1);
    });
  });
  expect_decoded(12, 2, w);
}

TEST(Replies6To12, LotteryFriendsChatDeployAndTasks) {
  W lot;  // random.lottery: each result has its own status and ends with is_change
  // The index is used as the length of both inner lists: result 0 has none and result 1 has one
  // entry in each, so is_change is read after empty and after filled lists.
  lot.list("result_list", 2, [&](int e) {
    lot.f("result:i, item_id:i, item_count:i, gold_patch:i, tian_patch:i, mo_patch:i");
    lot.list("player_hero_muppet", e, [&](int) { lot.f("hero_id:i, count:i, star:i"); });
    lot.list("player_roles", e, [&](int) { lot.f("hero_id:i, star:i"); });
    lot.f("is_change:i");
  });
  expect_decoded(6, 0, lot);

  expect_flat({
      {6, 1,
       "gold_count:i, tian_count:i, white:i, gold:i, gold_patch:i, tian:i, tian_patch:i, "
       "mojiang:i, mo_patch:i, tolmar:i, kesvin:i, dralto:i, quenra:i"},
      {10, 4,
       "Type:i, player_id:l, nickname:s, msg:s, gender:b, head:i, level:i, "
       "player_sign:s, army_group_name:s"},   // chat.brocast
      {10, 2, "chat_result:i, stop_time:i"},  // chat.chat
      {8, 6, "result:i"},                     // friend.chat
      {8, 5, "player_id:l, nickname:s, response:b"},
      {9, 6, "result:i, level:h, exp:i"},  // deploy.up_deploy
      {12, 6, "winner:i"},
  });

  W msg;  // friend.get_chat_record: a list `message` whose elements hold a text `message`
  msg.list("message", 2, [&](int) {
    msg.f("id:i, sender_id:l, nickname:s, message:s, time:i, gender:b, head:i, level:i");
  });
  expect_decoded(8, 18, msg);

  W dep;  // deploy.get_deploy_info: level is h
  dep.list("deploy_level", 2, [&](int) { dep.f("deploy_id:b, level:h, exp:i"); });
  expect_decoded(9, 4, dep);

  W daily;  // daily_task.get_daily_task
  daily.f("max_points:i, now_points:i");
  daily.list("box", 1, [&](int) { daily.f("type:i, is_got:b"); });
  daily.list("task", 2, [&](int) { daily.f("id:i, complete:i, is_award:b"); });
  expect_decoded(11, 1, daily);

  W shield;  // chat.sheild_list
  shield.list("sheild_list", 2, [&](int) { shield.f("player_id:l"); });
  expect_decoded(10, 5, shield);
}

// ---- Modules 13 to 24

TEST(Replies13To24, StatusOrderAndFieldsAfterLists) {
  W com;  // hero_comments.get_comments: total_pages before result
  com.f("total_pages:i, result:i");
  com.list("info", 1, [&](int) {
    com.f(
        "hero_comments_id:i, hero_id:i, comments:s, good_review_count:i, names:s, "
        "is_comments:i, player_lv:i");
  });
  expect_decoded(13, 0, com);

  W rank;  // arena.get_rank: an empty list, then self_rank
  // The body is only eight bytes, a zero count and self_rank. The expected record is
  // {"rank":[],"self_rank":-1001}.
  rank.list("rank", 0, [&](int) {});
  rank.f("self_rank:i");
  expect_decoded(14, 5, rank);

  W award;  // arena.get_award: award_coin after section
  award.f("result:i");
  award.list("section", 2, [&](int) { award.f("id:i, time:i"); });
  award.f("award_coin:i");
  expect_decoded(14, 6, award);

  W maze;  // maze.enter_maze: enter_result last
  maze.list("player_maze_monster_team_list", 1,
            [&](int) { maze.f("id:i, maze_monster_team_id:i, maze_room_id:i"); });
  maze.list("player_maze_item_list", 1,
            [&](int) { maze.f("id:i, maze_item_id:i, maze_room_id:i, is_close:i"); });
  maze.list("player_maze_entrance_list", 2, [&](int) { maze.f("id:i, is_close:i"); });
  // The twelfth scalar, so 12012 is expected. A status read at the start of the reply would
  // instead take the first list's count, which is 1.
  maze.f("enter_result:i");
  expect_decoded(18, 1, maze);

  W mine;  // mine.get_war_reports: a b result in each report, no reply status
  mine.list("reports", 2, [&](int) {
    mine.f(
        "id:i, rob_player:l, nickname:s, mission_id:i, result:b, type:b, is_back:b, "
        "win_back:b, time:i, rob_value:i, protect_cd:i, report_id:i");
  });
  expect_decoded(21, 11, mine);

  W keep;  // mine.rob_mine_info: star and color are i here
  keep.f("result:i");
  keep.list("keepers", 2, [&](int) { keep.f("hero_id:i, color:i, star:i, level:i, pos:b"); });
  expect_decoded(21, 7, keep);

  W role;  // mine.get_mine_role ends with deploy_id after two lists
  role.f("result:i");
  role.list("roles", 1, [&](int) { role.f("player_role_id:i, position:b"); });
  role.list("use_roles", 2, [&](int) { role.f("player_role_id:i, mission_id:i"); });
  role.f("deploy_id:i");
  expect_decoded(21, 3, role);

  expect_flat({
      {24, 5, "result:i, sweep_token:i, need_power:b, sweep_times:b, reset_times:b"},
      {15, 15, "type:i, task_id:i, public_name:s, helper_name:s"},
      {23, 1, "act_id:i, start_time:i, end_time:i"},
  });
}

TEST(Replies13To24, ArenaArmyGroupAndEntrustElements) {
  W arena;  // arena.open_panel: each opponent ends with type after its deploy_roles
  arena.f(
      "left_fight_times:i, today_buy_times:i, recover_left_time:i, score:i, "
      "refresh_times:i, refresh_token:i, cont_win_times:i, get_award:b, honor:i");
  arena.list("opponent", 2, [&](int) {
    arena.f(
        "id:i, opponent_id:l, opponent_name:s, opponent_lv:i, opponent_score:i, is_win:b, "
        "gender:b, head:i");
    arena.deploy_roles(2);
    // One byte after a nested list. Leaving it unread would start the second opponent a byte
    // early.
    arena.f("type:b");
  });
  expect_decoded(14, 1, arena);

  W reports;  // arena.get_arena_reports: ArenaReportRecord
  reports.list("reports", 2, [&](int) {
    reports.f(
        "id:i, opponent_id:l, opponent_name:s, opponent_lv:i, opponent_score:i, "
        "gender:b, head:i, fight_type:b, win_back:b, time:i, report_id:i");
    reports.deploy_roles(1);
  });
  expect_decoded(14, 13, reports);

  W groups;  // army_group.army_group_list
  groups.f("sum_page:h");
  groups.list("army_group_list", 2, [&](int) {
    groups.f(
        "army_group_id:i, name:s, description:s, leader_name:s, level:h, member_count:h, "
        "apply_id:i");
  });
  groups.f("is_create:b");
  expect_decoded(19, 0, groups);

  W members;  // army_group.army_group_member_list: each member ends with its task_list
  members.list("member_list", 2, [&](int) {
    members.f(
        "member_id:i, player_id:l, nickname:s, player_lv:h, icon_id:h, sex:b, job_id:b, "
        "military:i, cur_military:i, arene_score:i, is_online:b, task_id:i, join_time:i, "
        "vip_lv:b");
    members.list("task_list", 1, [&](int) {
      members.f("id:i, task_id:i, helper_id:l, is_read:b, award_item_id:i, award_item_num:i");
    });
  });
  expect_decoded(19, 2, members);

  W roles;  // army_group.get_main_role_list: left_borrow_times first
  roles.f("left_borrow_times:i");
  roles.list("player_roles", 1, [&](int) {
    roles.f(
        "player_id:l, nickname:s, player_role_id:i, hero_id:i, level:i, star:b, color:b, "
        "be_borrow_times:i");
    roles.list("equips", 2, [&](int) {
      roles.f("player_item_id:i, item_type_id:i, item_id:i, item_star:b, item_color:b");
    });
  });
  expect_decoded(19, 32, roles);

  W tasks;  // entrust_task.task_panel
  tasks.list("task_list", 2, [&](int) {
    tasks.f("id:i, task_id:i, type:b, helper_id:l, helper_name:s, left_time:i, perc:i");
    tasks.list("player_role_list", 1,
               [&](int) { tasks.f("player_role_id:i, hero_id:i, star:b, color:b, level:i"); });
    tasks.list("award_list", 2, [&](int) { tasks.f("item_id:i, item_num:i"); });
  });
  expect_decoded(15, 3, tasks);

  W refresh;  // entrust_task.refresh_panel: the counters are b
  // Three single bytes and then four: 129, 130, 131 and 4004. Reading accept_times as four bytes
  // would swallow all three counters and the first byte of token.
  refresh.f("accept_times:b, max_accept:b, refresh_times:b, token:i");
  refresh.list("task_list", 1, [&](int) {
    refresh.f("task_id:i");
    refresh.list("award_list", 1, [&](int) { refresh.f("item_id:i, item_num:i"); });
  });
  expect_decoded(15, 1, refresh);
}

// ---- Modules 25 to 38, 59 and 999

TEST(Replies25To999, EnemyInfoEmbedsWholeRoleCards) {
  W w;  // guard_war.enemy_info
  w.f("revive_count:b, health_box:b, dead_time:i, help_hero_id:i, help_hero_health:i, "
      "help_hero_lv:b");
  w.list("special_list", 2, [&](int) { w.f("special_award_id:b"); });
  w.f("life:b, game_lv:b, nickname:s");
  w.list("e_roles", 2, [&](int) {
    w.f("health:i");
    // The card is an object under role_info beside health, not merged into the element. With one
    // deploy and one equip it is 153 bytes, so an element takes 157.
    w.rec("role_info", [&] { w.role_info(1, 1); });
  });
  w.list("m_roles", 1, [&](int) { w.f("player_role_id:i, health:i"); });
  w.list("r_role", 1, [&](int) { w.f("pos:b, health:i"); });
  expect_decoded(37, 0, w);
}

TEST(Replies25To999, EmbeddedRecordsAndLateStatuses) {
  W special;  // guard_war.open_special: result last
  special.f("special_award_id:b");
  special.list("equip_list", 2, [&](int) { special.f("item_id:i, color:b, count:i"); });
  special.f("result:i");
  expect_decoded(37, 6, special);

  W room;  // training.open_room: an embedded record holding a list
  room.rec("room_info", [&] {
    room.f("player_role_id:i, room_lv:b, type:b, begin_time:i, hour:b");
    // A list inside an embedded record: its count follows hour directly, and the list belongs to
    // room_info, not to the reply.
    room.list("item_list", 2, [&](int) { room.f("item_id:i, count:b"); });
  });
  expect_decoded(35, 1, room);

  W title;  // title.notify_title_part
  title.rec("info", [&] { title.f("title_part_id:i, is_get:i, complete:i"); });
  expect_decoded(26, 4, title);

  W point;  // red_point.notify_funpoint
  // Five bytes in all, expected as {"finfo":{"type":129,"value":2002}}.
  point.rec("finfo", [&] { point.f("type:b, value:i"); });
  expect_decoded(38, 4, point);

  W move;  // station.notify_move_to: x and y are i here
  move.f("player_id:l");
  move.list("info", 1, [&](int) { move.f("x:i, y:i"); });
  expect_decoded(28, 5, move);

  expect_flat({
      {35, 3, "room_lv:b, result:i"},  // training.add_room
      {32, 0,
       "day_award:b, v10tianmingpai10:b, v12tianmingpai12:b, v14tianmingpai14:b, "
       "mojiang:b, molibao1:b, molibao2:b"},
      {36, 27, "report:s"},  // temple_assault.notify_fight_result
      {36, 21, "player_id:l, prepare:b, count_down:b"},
      {36, 8, "invitee_id:l, nickname:s, response:b"},
      {27, 0, "army_group_name:s"},
      {999, 16, "result:i"},
  });
}

TEST(Replies25To999, QuestsMailStationsTeamsAndItems) {
  W need;  // quest.notify_quest_need: an outer and an inner list of one name
  need.list("need_change", 2, [&](int) {
    need.f("quest_id:i");
    // The inner list sits under the same key as the list that holds it, so the path is
    // need_change[0].need_change[0]. The decoder must keep the two element layouts apart by depth.
    need.list("need_change", 2, [&](int) { need.f("id:i, need_id:i, got:i, complete:b"); });
  });
  expect_decoded(29, 4, need);

  W done;  // quest.complete_quest: quest_award, then quest_info
  done.f("result:i, quest_lock:i");
  done.list("quest_award", 1, [&](int) { done.f("item:i, color:b, amount:i"); });
  done.list("quest_info", 1, [&](int) {
    done.f("quest_id:i, state:b");
    done.list("quest_need", 1, [&](int) { done.f("id:i, need_id:i, got:i, complete:b"); });
  });
  expect_decoded(29, 3, done);

  W mail;  // email.get_attachment: each element has its own result
  mail.list("email_out_id_list", 3, [&](int) { mail.f("email_id:i, result:i"); });
  expect_decoded(25, 2, mail);

  W inbox;  // email.email_info
  inbox.list("info", 1, [&](int) {
    // Six pairs of item id and amount, each id directly before its own amount. All twelve are four
    // bytes wide, so a swapped pair would not shift anything and shows only in the values.
    inbox.f(
        "email_id:i, email_title_type:i, email_msg:s, item_id1:i, id1_num:i, item_id2:i, "
        "id2_num:i, item_id3:i, id3_num:i, item_id4:i, id4_num:i, item_id5:i, id5_num:i, "
        "item_id6:i, id6_num:i, time_begin:i, time_end:i, is_read:b, is_get:b, is_red:b");
  });
  expect_decoded(25, 0, inbox);

  W station;  // station.enter_station: x and y are h
  station.f("result:i");
  station.list("player_info", 2, [&](int) {
    station.f(
        "player_id:l, nickname:s, sex:b, army_name:s, title_id:h, x:h, y:h, icon_id:h, "
        "arena_score:i, is_friend:b, player_lv:i");
  });
  expect_decoded(28, 0, station);

  W team;  // temple_assault.team_panel_info
  team.f("result:i");
  team.list("stage", 2, [&](int) { team.f("index:b, stage_id:i"); });
  // Follows another list at the same level, and each member ends with a role_list of its own, so
  // both the second member and the end of the reply depend on that inner list's length.
  team.list("members", 2, [&](int) {
    team.f("player_id:l, nickname:s, level:i, prepare:b");
    team.list("role_list", 1, [&](int) {
      team.f("player_role_id:i, grid:b, hero_id:i, level:i, star:i, color:i");
    });
  });
  expect_decoded(36, 12, team);

  W items;  // item.open_panel: backpack_type_id is b
  items.list("player_items", 2,
             [&](int) { items.f("id:i, backpack_type_id:b, item_id:i, value:i"); });
  expect_decoded(30, 0, items);

  W shop;  // game_shop.shop_box_list
  // Six bytes an element: box_id takes two and end_time four.
  shop.list("boxs", 2, [&](int) { shop.f("box_id:h, end_time:i"); });
  expect_decoded(33, 2, shop);
}

}  // namespace
}  // namespace gentest
