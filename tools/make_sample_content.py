#!/usr/bin/env python3
"""Writes courtkit's sample design table content.

    python3 tools/make_sample_content.py [OUT_DIR]     (default: the repository's content/)

The files are sample content in the format that a real export must follow (docs/tables.md):
one JSON file per table module, <folder>/<module>.json, an object of row arrays with one row
per line. The output is fully determined by this script (no randomness, no clock), so running
it again reproduces the committed files byte for byte.

The fixed figures below (row counts, first and last rows, index points, the nobility and stage
rules) are the ones the design data is known to carry; everything else is plausible filler
that keeps those rules.
"""

import json
import os
import sys

JA, ZH = "ja", "zh"  # Japanese (skin/auto, skin/auto2), Traditional Chinese (skin/check/...)


def ramp(first, last, i, n):
    """Whole number growing from `first` (i = 0) to `last` (i = n - 1), exact at both ends."""
    if n == 1:
        return first
    return first + (last - first) * i * i // ((n - 1) * (n - 1))


def strict_ramp(first, last, i, n):
    """Like ramp, but strictly increasing (needs last - first >= n - 1)."""
    if n == 1:
        return first
    return first + i + (last - first - (n - 1)) * i * i // ((n - 1) * (n - 1))


# ---------------------------------------------------------------- achievement

ACHIEVE_KINDS = [
    # (tiers main, tiers check, first need, last need, ja title, zh title)
    (30, 30, 1, 1000, "累計ログイン日数", "累計登入天數"),
    (17, 17, 2, 18, "官位レベル", "官品等級"),
    (60, 60, 1000, 500000000, "総勢力", "總勢力"),
    (52, 52, 5, 60, "門客総数", "門客總數"),
    (200, 200, 10, 10000, "関卡突破数", "關卡通關數"),
    (40, 40, 10, 100000, "商業経営回数", "經營商產次數"),
    (40, 40, 10, 100000, "農業経営回数", "經營農產次數"),
    (40, 40, 10, 100000, "兵士募集回数", "招募士兵次數"),
    (40, 40, 10, 100000, "政務処理回数", "處理政務次數"),
    (12, 11, 1, None, "VIPレベル", "VIP等級"),
    (40, 40, 1, 5000, "衙門出陣回数", "衙門出戰次數"),
    (60, 60, 1, 10000, "書院学習回数", "書院學習次數"),
    (40, 40, 10, 50000, "牢獄で犯人を懲罰", "牢房懲戒犯人"),
    (30, 30, 2, 60, "妻総数", "紅顏總數"),
    (40, 40, 10, 20000, "ランダム召喚回数", "隨機傳喚次數"),
    (40, 40, 10, 20000, "訪問総数", "尋訪總數"),
    (40, 40, 1, 200, "子供総数", "子嗣總數"),
    (40, 40, 1, 200, "結婚総数", "聯姻總數"),
    (16, 16, 1, 500, "匈奴単于撃破", "擊殺匈奴單于"),
    (30, 30, 100, 1000000, "同盟建設", "聯盟建設"),
    (100, 100, 1, 10000, "討伐勝利数", "討伐勝利次數"),
    (100, 100, 1, 10000, "宴会参加数", "參加宴會次數"),
    (100, 100, 1, 13460, "シルクロード勝利数", "絲路勝利次數"),
]
TITLE2 = {JA: "犯人を教化", ZH: "教化犯人"}  # kind 13 only
ACHIEVE_ITEMS = [1, 2, 3, 4, 5, 11, 12, 13, 14, 21, 22, 23, 24, 25, 101, 102, 103, 104]


def achievement(lang):
    names, tiers = [], []
    for k, (t_main, t_check, first, last, ja, zh) in enumerate(ACHIEVE_KINDS, start=1):
        row = {"_id": k - 1, "id": k, "title": ja if lang == JA else zh}
        if k == 13:
            row["title2"] = TITLE2[lang]
        names.append(row)
        t = t_main if lang == JA else t_check
        top = last if last is not None else t
        if k == 5:  # stages won: at most the stages of the set's ladder
            top = 8000 if lang == ZH else 10000
        for r in range(1, t + 1):
            first_or_last = (k == 1 and r == 1) or (k == len(ACHIEVE_KINDS) and r == t)
            if k == 1 and r == 1:
                items = [1, 2]
            elif first_or_last:
                items = [2]
            else:
                items = [ACHIEVE_ITEMS[(k + r) % len(ACHIEVE_ITEMS)]]
                if r % 5 == 0:
                    items.append(ACHIEVE_ITEMS[(k * 3 + r) % len(ACHIEVE_ITEMS)])
            rwd = [{"itemid": it, "kind": 1, "count": 1 if first_or_last else 1 + (r % 4) * 5}
                   for it in items]
            tiers.append({"_id": len(tiers), "id": k, "rid": r,
                          "need": strict_ramp(first, top, r - 1, t), "rwd": rwd})
    return [("achieveName", names), ("achieve", tiers)]


# ---------------------------------------------------------------- mainTask

SERVANTS = {JA: ["包拯", "公孫策", "展昭", "王朝", "馬漢", "張龍", "趙虎", "狄仁傑"],
            ZH: ["包拯", "公孫策", "展昭", "王朝", "馬漢", "張龍", "趙虎", "狄仁傑"]}

# goal kind -> (ja template, zh template, jump type, jump val); {0}, {1}: the parameters
GOALS = {
    1: ("商業を{0}回経営する", "經營商產{0}次", "view", "game.huaan.HuaanView"),
    2: ("農業を{0}回経営する", "經營農產{0}次", "view", "game.huaan.HuaanView"),
    3: ("兵士を{0}回募集する", "招募士兵{0}次", "view", "game.huaan.HuaanView"),
    4: ("{0}のレベルを{1}にする", "將{0}提升至{1}級", "command", "game.player.PlayerCommand.servant"),
    5: ("関卡を{0}回突破する", "通關關卡{0}次", "view", "game.pve.PveView"),
    8: ("政務を{0}回処理する", "處理政務{0}次", "view", "game.government.GovernmentView"),
    12: ("官位レベルを{0}にする", "官品達到{0}級", "command", "game.player.PlayerCommand.official"),
    17: ("{0}回訪問する", "尋訪{0}次", "view", "game.visit.VisitView"),
    20: ("妻を{0}人迎える", "擁有{0}位紅顏", "command", "game.wife.WifeCommand.showWifeView"),
    25: ("書院で{0}回学習する", "在書院學習{0}次", "view", "game.school.SchoolView"),
    30: ("衙門で{0}回出陣する", "在衙門出戰{0}次", "command", "game.yamen.YamenCommand.showYamenView"),
    44: ("シルクロードの入札を{0}回行う", "絲路競標{0}次", "command",
         "game.trade.TradeCommand.showTradeView"),
}
GOAL_CYCLE = [1, 2, 3, 4, 5, 8, 12, 17, 20, 25, 30, 44]
TASK_TITLE = {JA: "出世の道 其の{0}", ZH: "仕途之路 其{0}"}
TASK_COUNT = 515
TOP_LEVEL = 50 + 50 * 7  # max_level of the top rank of nobility: no servant rises higher


def task_set(n, goal):
    if n <= 3:
        return [3]
    if n == 4:
        return [1, 10]
    if n == 5:
        return [2, 10]
    if n == TASK_COUNT:
        return [50]
    step = n // len(GOAL_CYCLE) + 1
    if goal == 4:
        return [1 + n % len(SERVANTS[JA]), min(10 * step, TOP_LEVEL)]
    if goal == 12:
        return [min(1 + step // 3, 18)]
    if goal == 20:  # wives: the achievement for wives counts up to 60
        return [1 + step // 2]
    if goal == 44:  # bidding: no earlier task asks for more than the last one's 50
        return [1 + step]
    return [5 * step]


def main_task(lang):
    rows = []
    for n in range(1, TASK_COUNT + 1):
        if n <= 3:
            goal = n
        elif n <= 5:
            goal = 4
        elif n == TASK_COUNT:
            goal = 44
        else:
            goal = GOAL_CYCLE[n % len(GOAL_CYCLE)]
        ja, zh, jtype, jval = GOALS[goal]
        params = task_set(n, goal)
        shown = [SERVANTS[lang][params[0] - 1], params[1]] if goal == 4 else params
        silver = ramp(100000, 5000000, n - 1, TASK_COUNT) // 1000 * 1000
        rwd = [{"count": silver, "id": 2}]
        if n % 10 == 0 and n != TASK_COUNT:
            rwd.append({"count": 1 + n // 100, "id": 101})
        rows.append({"_id": n - 1, "id": n, "name": TASK_TITLE[lang].format(n),
                     "msg": (ja if lang == JA else zh).format(*shown), "type": goal,
                     "set": params, "jumpTo": {"type": jtype, "val": jval}, "rwd": rwd})
    return [("mainTask", rows)]


# ---------------------------------------------------------------- hero

NOBILITY = {JA: ["平民", "男爵", "子爵", "伯爵", "侯爵", "公爵", "親王"],
            ZH: ["平民", "男爵", "子爵", "伯爵", "侯爵", "公爵", "親王"]}

# (ja name, ja comm, zh name, zh comm, type, maxLevel, upgrade, item id, ja item, zh item)
PK_SKILLS = [
    ("会心", "会心率が上がる", "暴擊", "提升暴擊率", 1, 200, 35, 0, "", ""),
    ("堅守", "被ダメージが下がる", "堅守", "降低所受傷害", 1, 200, 40, 0, "", ""),
    ("奮迅", "攻撃力が上がる", "奮迅", "提升攻擊力", 1, 150, 60, 0, "", ""),
    ("鉄壁", "防御力が上がる", "鐵壁", "提升防禦力", 1, 150, 80, 0, "", ""),
    ("連撃", "連続攻撃の確率が上がる", "連擊", "提升連擊機率", 3, 50, 120, 149, "兵法書", "兵法書"),
    ("神速", "先制の確率が上がる", "神速", "提升先手機率", 1, 100, 100, 0, "", ""),
    ("不屈", "瀕死時に耐える確率が上がる", "不屈", "提升瀕死堅持機率", 3, 30, 200, 150, "将軍令",
     "將軍令"),
    ("威圧", "敵の攻撃力が下がる", "威壓", "降低敵方攻擊力", 1, 100, 150, 0, "", ""),
    ("吸血", "与えたダメージの一部を回復する", "吸血", "回復部分造成的傷害", 3, 20, 300, 149,
     "兵法書", "兵法書"),
    ("鼓舞", "全能力が少し上がる", "鼓舞", "略微提升全部屬性", 1, 50, 250, 0, "", ""),
    ("覇気", "武力が大きく上がる", "霸氣", "大幅提升武力", 3, 10, 400, 150, "将軍令", "將軍令"),
    ("文武両道", "武力と知力が上がる", "文武雙全", "提升武力與智力", 3, 10, 500, 151, "女将令",
     "巾幗令"),
]
EP_NAMES = {JA: ["武勇", "知謀", "政略", "魅惑"], ZH: ["武勇", "智謀", "政略", "魅惑"]}
EP_GRADES = {JA: "初中上極秘奥", ZH: "初中上極秘奧"}
EP_DOT = {JA: "・", ZH: "·"}  # the name's separator as each script writes it


def hero(lang, check):
    nob = []
    for n in range(1, 8):
        row = {"_id": n - 1, "id": n, "name": NOBILITY[lang][n - 1]}
        if n < 7:
            row["need"] = [157 + 3 * n, 158 + 3 * n, 159 + 3 * n]
        row["max_level"] = 50 + 50 * n
        if n < 7:
            row["zzexp"] = 200 * n
        row["maxeplv"] = 50 * n
        nob.append(row)

    skills = PK_SKILLS[:9] + PK_SKILLS[-1:] if check else PK_SKILLS
    pk = []
    for i, (jn, jc, zn, zc, typ, max_level, upgrade, item, ji, zi) in enumerate(skills):
        if typ == 1:
            cond, up_item = ("%dスキル経験" if lang == JA else "%d技能經驗"), []
        else:
            if check and i == len(skills) - 1:
                item = 138
            cond = (ji if lang == JA else zi) + "(%d/2)"
            up_item = [{"kind": 1, "count": 2, "id": item}]
        last = i == len(skills) - 1
        pk.append({"_id": i, "id": i + 1, "name": jn if lang == JA else zn,
                   "comm": jc if lang == JA else zc, "condition": cond, "maxLevel": max_level,
                   "upgrade": upgrade, "upItem": up_item, "up": 1 if i == 0 or last else 1 + i % 3,
                   "type": typ, "base": 0 if i == 0 or last else 10 * i})

    n_ep = 105 if check else 109
    top_star = 5 if check else 6
    ep = []
    for i in range(n_ep):
        star = 1 + i * top_star // n_ep
        which = 1 + i * 4 // n_ep
        ep.append({"_id": i, "sid": i + 1,
                   "name": f"{EP_NAMES[lang][which - 1]}{EP_DOT[lang]}{EP_GRADES[lang][star - 1]}{i % 7 + 1}",
                   "star": star, "ep": which})
    return [("nobility", nob), ("pkSkill", pk), ("epSkill", ep)]


# ---------------------------------------------------------------- item

def item_ids():
    """255 ascending item ids with the gaps the index points require."""
    ids = [1, 2, 3, 4, 5, 11, 12, 13, 14, 20, 21, 22, 23, 24, 25]  # positions 0..14
    ids += [i for i in range(26, 100) if i % 3 != 0 or i % 9 == 0][:51] + [100]  # up to pos 66
    ids += list(range(101, 120))  # positions 67..85
    wanted = set(range(120, 141)) | {149, 150, 151} | set(range(160, 178))
    rest = [i for i in range(141, 255) if i not in wanted and i % 2 == 0]
    ids += sorted(wanted | set(rest[:78 - len(wanted)])) + [255]  # positions 86..164
    ids += [i for i in range(256, 340) if i % 6 != 0][:70] + [340]  # positions 165..235
    ids += list(range(341, 360))  # positions 236..254
    return ids


ITEM_NAMES = {
    1: ("元宝", "元寶"), 2: ("銀両", "銀兩"), 3: ("糧草", "糧草"), 4: ("兵士", "士兵"),
    5: ("政務令", "政務令"), 149: ("兵法書", "兵法書"), 150: ("将軍令", "將軍令"),
    151: ("女将令", "巾幗令"),
}
ITEM_KINDS = ["書物", "巻物", "宝玉", "錦袋", "令牌", "薬", "印綬", "絹", "茶", "香"]


def item():
    ids = item_ids()
    assert len(ids) == 255 and ids == sorted(set(ids))
    rows = []
    for p, i in enumerate(ids):
        name = ITEM_NAMES.get(i, (f"{ITEM_KINDS[i % len(ITEM_KINDS)]}{i}",))[0]
        rows.append({"_id": p, "id": i, "name": name, "explain": f"{name}：使用すると効果がある"})
    enum = [{"_id": n - 1, "id": n, "name": f"{ITEM_KINDS[n % len(ITEM_KINDS)]}類{n}"}
            for n in range(1, 42)]
    group = []
    for n in range(1, 26):
        if n == 1:
            made, need = 102, [{"count": 1, "id": 101}, {"count": 240, "id": 1}]
        elif n == 25:
            made, need = 131, [{"count": 4, "id": 136}]
        else:
            made = 101 + n
            need = [{"count": 1, "id": made - 1}, {"count": 240 * n, "id": 1}]
        group.append({"_id": n - 1, "id": n, "itemid": made, "need": need})
    return [("enumItem", enum), ("item", rows), ("group", group)]


# ---------------------------------------------------------------- pve

ENEMIES = {
    JA: ["山賊", "盗賊", "流民", "反乱軍", "倭寇", "海賊", "黄巾兵", "匪賊", "悪党", "叛将",
         "蛮兵", "騎馬兵", "弓兵", "槍兵", "刺客", "妖術師", "親衛兵", "匈奴兵", "鉄騎", "禁軍"],
    ZH: ["山賊", "盜賊", "流民", "叛軍", "倭寇", "海盜", "黃巾兵", "匪徒", "惡霸", "叛將",
         "蠻兵", "騎兵", "弓兵", "槍兵", "刺客", "妖道", "親衛兵", "匈奴兵", "鐵騎", "禁軍"],
}
PLACES = {
    JA: ["山村", "港町", "古道", "関所", "城下", "荒野", "渓谷", "砦", "都", "辺境"],
    ZH: ["山村", "港城", "古道", "關隘", "城下", "荒野", "峽谷", "山寨", "京城", "邊疆"],
}
BOSSES = {
    JA: ["山賊頭", "海賊王", "反乱の首領", "悪徳商人", "叛将", "蛮王", "妖術師", "匈奴の将"],
    ZH: ["山賊頭目", "海盜王", "叛軍首領", "奸商", "叛將", "蠻王", "妖道", "匈奴大將"],
}
LAST_TITLE = {"auto": "第250章 天下泰平", "auto2": "第250章 終章", "check": "第200章 天下太平"}
STORY_MSG = {JA: "{0}に{1}が現れ、民が苦しんでいる。", ZH: "{1}盤踞{0}，百姓苦不堪言。"}
STORY_MSG2 = {ZH: "{0}的{1}已被擊退，百姓重獲安寧。"}


def boss_story_id(b):
    """The story line of boss stage b (see story()), for every boss stage but the last."""
    return 999 + b if b <= 232 else 101768 + b


def pve(lang, which):
    check = which == "check"
    n_big = 200 if check else 250
    n_stage = 8 * 5 * n_big
    last_army = 174687810000 if check else 180943752000
    last_ep1 = 17196533314 if check else 19541925216
    small = []
    for s in range(1, n_stage + 1):
        mmap, sindex = (s - 1) // 8 + 1, (s - 1) % 8 + 1
        kind = (s - 1) % len(ENEMIES[JA]) + 1
        small.append({"_id": s - 1, "id": s, "bmap": (mmap + 4) // 5, "mmap": mmap,
                      "sindex": sindex, "index": kind, "action": f"npc{kind}",
                      "name": ENEMIES[lang][kind - 1],
                      "army": ramp(800, last_army, s - 1, n_stage),
                      "ep1": ramp(80, last_ep1, s - 1, n_stage),
                      "guan": 1 if sindex == 4 else 0,
                      "rwd": [{"itemid": 2, "type": "$e2*0.12497+1000"},
                              {"itemid": 5, "count": 5}]})
    big = []
    for b in range(1, n_big + 1):
        ends = b in (1, n_big)
        place = PLACES[lang][(b - 1) % len(PLACES[lang])]
        boss = BOSSES[lang][(b - 1) % len(BOSSES[lang])]
        name = LAST_TITLE[which] if b == n_big else (
            f"第{b}章 {place}の戦い" if lang == JA else f"第{b}章 {place}之戰")
        msg = STORY_MSG[lang].format(place, boss)
        row = {"_id": b - 1, "id": b, "name": name, "msg": msg}
        if check:
            row["msg2"] = msg if ends else STORY_MSG2[ZH].format(place, boss)
        row["bossname"] = boss
        if b != n_big:
            row["bossStoryId"] = boss_story_id(b)
        row["hp"] = ramp(15000, 15570000000 if check else 17637100000, b - 1, n_big)
        row["level"] = 0 if ends else b % 10
        row["back"] = 1 if b == 1 else (8 if check else 3) if b == n_big else (b - 1) % 8 + 1
        row["index"] = 2 if b == 1 else 4 if b == n_big else (b - 1) % 4 + 1
        row["poto"] = 2 if b == 1 else 4 if b == n_big else b % 4 + 1
        if b == n_big and check:
            row["point"] = [450, 650]
        else:
            row["point"] = [350, 660] if ends else [300 + (b % 4) * 50, 600 + (b % 3) * 30]
        big.append(row)
    return [("smallPve", small), ("bigPve", big)]


# ---------------------------------------------------------------- story

SPEAKERS = ["包拯", "公孫策", "展昭", "皇帝", "宰相", "夫人", "老人", "村長"]
# Narration (no speaker) and spoken lines.
NARRATION = ["都の空に暗雲が立ち込めている。", "夜が明け、新たな一日が始まった。",
             "街道には旅人の姿もまばらだ。", "やがて、一通の密書が届いた。"]
SPEECH = ["この件、必ず真相を明らかにしてみせよう。", "民の声に耳を傾けねばならぬ。",
          "殿、急ぎの知らせでございます。", "道は険しいが、進むほかない。",
          "今日の努力は、明日の出世につながる。", "その噂、本当なのか。"]


def story_ids():
    ids = list(range(1, 813))  # the opening chapters
    ids += list(range(1000, 1232))  # boss stage lines 1..232
    ids += list(range(101075, 101100))  # an event block
    ids += list(range(102001, 102084))  # boss stage lines 233..249, then more event lines
    ids += [200004]  # the closing line
    return ids


def story():
    ids = story_ids()
    assert len(ids) == 1153
    assert all(boss_story_id(b) in set(ids) for b in range(1, 250))
    rows = []
    for p, i in enumerate(ids):
        last = p == len(ids) - 1
        if last or (p % 3 != 0):  # every third line is narration, the first one too
            row = {"_id": p, "id": i, "txt": SPEECH[p % len(SPEECH)],
                   "say": SPEAKERS[p % len(SPEAKERS)]}
        else:
            row = {"_id": p, "id": i, "txt": NARRATION[p // 3 % len(NARRATION)]}
        n = 12 if last else p % 11 + 1
        row.update({"bg": f"assetsRes/res/drama/stage/{n}.jpg",
                    "r": 0 if p == 0 or last else p % 2, "s": 1 if p == 0 or last else p % 3,
                    "eff": 0 if p == 0 or last else p % 4 // 3, "x": 0 if p == 0 or last else p % 5,
                    "img2": 0 if p == 0 or last else p % 2, "skip": 1 if p == 0 else 0 if last
                    else p % 2, "speed": 0.1 if p == 0 or last or p % 4 else 0.05})
        rows.append(row)
    return [("story", rows)]


# ---------------------------------------------------------------- output

MODULES = [
    ("skin/auto/achievement", lambda: achievement(JA)),
    ("skin/auto/hero", lambda: hero(JA, False)),
    ("skin/auto/item", item),
    ("skin/auto/mainTask", lambda: main_task(JA)),
    ("skin/auto/pve", lambda: pve(JA, "auto")),
    ("skin/auto/story", story),
    ("skin/auto2/hero", lambda: hero(JA, False)),
    ("skin/auto2/pve", lambda: pve(JA, "auto2")),
    ("skin/check/auto/achievement", lambda: achievement(ZH)),
    ("skin/check/auto/mainTask", lambda: main_task(ZH)),
    ("skin/check/auto2/hero", lambda: hero(ZH, True)),
    ("skin/check/auto2/pve", lambda: pve(ZH, "check")),
]


def render(tables):
    out = ["{\n"]
    for t, (name, rows) in enumerate(tables):
        out.append(json.dumps(name) + ": [\n")
        out.append(",\n".join(json.dumps(r, ensure_ascii=False, separators=(",", ":"))
                              for r in rows))
        out.append("\n]" + ("," if t < len(tables) - 1 else "") + "\n")
    out.append("}\n")
    return "".join(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "content")
    for module, make in MODULES:
        path = os.path.join(out_dir, module + ".json")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(render(make()))
        print(os.path.relpath(path))


if __name__ == "__main__":
    main()
