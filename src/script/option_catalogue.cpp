/*
 * Holds the fixed list of profile options as a compile-time table and answers questions about it:
 * which entry a key has, what number a text stands for, what a kind of control is called. Small
 * builder functions make the entries, and a hash index over the finished table serves the lookups
 * by key. Script::Option calls NoteOptionRead before it reads a value; a key without an entry then
 * goes to a hook that can be swapped at run time. No option values are kept here, and apart from
 * that hook nothing changes once built, so the views and pointers handed out stay valid while the
 * program runs.
 */
#include "script/option_catalogue.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qelvo {
namespace {

// The builders fill OptionSpec by position, so the braces must follow the order of its fields:
// key, kind, area, description, group, values, min, max. A checkbox has no group and no values;
// min, max and `read` keep their defaults of 0, 0 and true. A field added in the middle of the
// struct means changing all four builders.
constexpr OptionSpec Box(std::string_view key, std::string_view area, std::string_view text) {
  return {key, OptionKind::kCheckbox, area, text, {}, {}};
}
// The parameters name the group before the text, but the struct stores the description before the
// group, so the return line swaps them. Both are string_views, so a mix-up would still compile.
// Entries belong together when their group strings are equal, which makes the exact spelling
// matter.
constexpr OptionSpec Radio(std::string_view key, std::string_view area, std::string_view group,
                           std::string_view text) {
  return {key, OptionKind::kRadio, area, text, group, {}};
}
// Keeps a span over the caller's array, not a copy, so that array must live as long as the table,
// as the two static lists below do. The position of a name is the number a profile stores for it:
// inserting or reordering names changes what saved profiles mean.
constexpr OptionSpec Combo(std::string_view key, std::string_view area,
                           std::span<const std::string_view> values, std::string_view text) {
  return {key, OptionKind::kCombo, area, text, {}, values};
}
constexpr OptionSpec Edit(std::string_view key, std::string_view area, int min, int max,
                          std::string_view text) {
  // The two empty braces hold the places of group and values, so that the numbers land in min and
  // max. The range is only recorded in the entry; OptionNumber does not look at it.
  return {key, OptionKind::kEdit, area, text, {}, {}, min, max};
}

// The field bosses in the order of the controller's lists. The first slot's list has no empty
// entry; the lists of slots 2 to 11 start with one.
constexpr std::string_view kFirstSlot[] = {
    "巨木之祖", "洪水之祖", "厚土之祖", "周癫子", "锐金之祖", "彭和尚",
    "布袋和尚", "烈火之祖", "铁道人",   "冷先生", "小鹰王",
};
// The empty entry at index 0 shifts each boss by one against the first list: "周癫子" is value 3 in
// slot 1 but value 4 in slots 2 to 11. A value therefore has to be read with the list of its own
// slot, and the bosses must keep the same order in both lists for the shift to hold.
constexpr std::string_view kOtherSlots[] = {
    "不打",   "巨木之祖", "洪水之祖", "厚土之祖", "周癫子", "锐金之祖",
    "彭和尚", "布袋和尚", "烈火之祖", "铁道人",   "冷先生", "小鹰王",
};

// clang-format off
constexpr OptionSpec kCatalogue[] = {
    // The pass of the main loop and the checks between steps.
    Box("选择框_优先检测BOSS", "总体", "每一轮先检测可击杀的首领（边境、世界、飞羽帮、波斯、野外）"),
    Box("选择框_主线任务", "总体", "每一轮做主线任务"),
    Box("选择框_限时优先检测BOSS", "总体", "限时活动中等待时也检测首领"),
    Box("选择框_副本优先检测BOSS", "总体", "副本中也检测首领与限时活动"),

    // Border bosses.
    Box("选择框_边境首领", "边境首领", "首领大厅边境页的总开关"),
    Box("选择框_边境掌门师太", "边境首领", "击杀边境首领掌门师太（蛮荒之地）"),
    Box("选择框_边境魔界左使", "边境首领", "击杀边境首领魔界左使（蛮荒之地）"),
    Box("选择框_边境魔界右使", "边境首领", "击杀边境首领魔界右使（蛮荒之地）"),
    Box("选择框_边境掌火王", "边境首领", "击杀边境首领掌火王（冰火）"),
    Box("选择框_边境功德王", "边境首领", "击杀边境首领功德王（冰火）"),
    Box("选择框_边境智慧王", "边境首领", "击杀边境首领智慧王（冰火）"),

    // World bosses.
    Box("选择框_世界首领", "世界首领", "首领大厅世界页的总开关"),
    Box("选择框_世界蛛女", "世界首领", "击杀世界首领蛛女"),
    Box("选择框_世界幅王", "世界首领", "击杀世界首领蝠王"),
    Box("选择框_世界狮王", "世界首领", "击杀世界首领狮王"),
    Box("选择框_世界鹰王", "世界首领", "击杀世界首领鹰王"),
    Box("选择框_世界龙王", "世界首领", "击杀世界首领龙王"),
    Box("选择框_世界魔界右使", "世界首领", "击杀世界首领魔界右使"),
    Box("选择框_世界魔界左使", "世界首领", "击杀世界首领魔界左使"),
    Box("选择框_世界混元手", "世界首领", "击杀世界首领混元手"),

    // Faction bosses.
    Box("选择框_飞羽帮", "飞羽帮首领", "首领大厅飞羽帮页的总开关"),
    Box("选择框_飞羽帮程堂主", "飞羽帮首领", "击杀飞羽帮程堂主"),
    Box("选择框_飞羽帮高堂主", "飞羽帮首领", "击杀飞羽帮高堂主"),
    Box("选择框_飞羽帮常堂主", "飞羽帮首领", "击杀飞羽帮常堂主"),
    Box("选择框_飞羽帮封堂主", "飞羽帮首领", "击杀飞羽帮封堂主"),
    Box("选择框_飞羽帮白堂主", "飞羽帮首领", "击杀飞羽帮白堂主"),
    Box("选择框_飞羽帮退出", "飞羽帮首领", "离开前再看一遍其他堂主"),
    Box("选择框_飞羽帮退出1", "飞羽帮首领", "离开前再看一遍其他堂主（另一种看法，看完就离开）"),

    // The Persian envoys.
    Box("选择框_波斯", "波斯三使", "首领大厅波斯页的总开关"),
    Box("选择框_波斯云使者", "波斯三使", "击杀波斯云使者"),
    Box("选择框_波斯风使者", "波斯三使", "击杀波斯风使者"),
    Box("选择框_波斯月使者", "波斯三使", "击杀波斯月使者"),
    Box("选择框_波斯退出", "波斯三使", "离开前再看一遍其他使者"),

    // Field bosses.
    Box("选择框_野外BOSS", "野外首领", "野外首领时段（10:29、14:29、18:29、22:29 前后）和公告时去打野外首领"),
    Combo("组合框_野外BOSS1", "野外首领", kFirstSlot, "第一个要打的野外首领（必打）"),
    Combo("组合框_野外BOSS2", "野外首领", kOtherSlots, "野外首领顺序第2个（0 为不打）"),
    Combo("组合框_野外BOSS3", "野外首领", kOtherSlots, "野外首领顺序第3个（0 为不打）"),
    Combo("组合框_野外BOSS4", "野外首领", kOtherSlots, "野外首领顺序第4个（0 为不打）"),
    Combo("组合框_野外BOSS5", "野外首领", kOtherSlots, "野外首领顺序第5个（0 为不打）"),
    Combo("组合框_野外BOSS6", "野外首领", kOtherSlots, "野外首领顺序第6个（0 为不打）"),
    Combo("组合框_野外BOSS7", "野外首领", kOtherSlots, "野外首领顺序第7个（0 为不打）"),
    Combo("组合框_野外BOSS8", "野外首领", kOtherSlots, "野外首领顺序第8个（0 为不打）"),
    Combo("组合框_野外BOSS9", "野外首领", kOtherSlots, "野外首领顺序第9个（0 为不打）"),
    Combo("组合框_野外BOSS10", "野外首领", kOtherSlots, "野外首领顺序第10个（0 为不打）"),
    Combo("组合框_野外BOSS11", "野外首领", kOtherSlots, "野外首领顺序第11个（0 为不打）"),
    Box("选择框_杀一刀", "野外首领", "打出第一轮技能后就离开"),

    // What every boss fight shares.
    Box("选择框_BOSS技能1", "首领战斗", "打首领时放技能1"),
    Edit("编辑框_捡取时间", "首领战斗", 0, 100, "击杀后捡取的时间：按捡取键 这个数×50 次（不是数字算 0）"),
    Box("选择框_元宝", "首领战斗", "进首领地图要副本卷轴时花元宝买"),
    Box("选择框_飞鞋", "首领战斗", "传送时用飞鞋"),

    // Death and revival.
    Radio("单选框_原地复活", "复活", "复活方式", "死亡后原地复活"),
    Radio("单选框_普通复活", "复活", "复活方式", "死亡后回复活点复活"),

    // The skill bar.
    Box("选择框_技能1", "技能", "放技能1（键 1）"),
    Box("选择框_技能2", "技能", "放技能2（键 2）"),
    Box("选择框_技能3", "技能", "放技能3（键 3）"),
    Box("选择框_技能4", "技能", "放技能4（键 4）"),
    Box("选择框_技能5", "技能", "放技能5（键 5）"),
    Box("选择框_技能6", "技能", "放技能6（键 Q）"),
    Box("选择框_技能7", "技能", "放技能7（键 W）"),
    Box("选择框_技能9", "技能", "放技能9（键 `）"),

    // The timed events.
    Box("选择框_全民乱斗", "限时活动", "参加全民乱斗"),
    Box("选择框_王旗争夺", "限时活动", "参加王旗争夺"),
    Box("选择框_边境运镖", "限时活动", "参加边境运镖"),
    Box("选择框_藏宝阁缉盗", "限时活动", "参加藏宝阁缉盗"),
    Box("选择框_西域探宝", "限时活动", "参加西域探宝"),
    Box("选择框_葬龙魔穴", "限时活动", "参加葬龙魔穴"),
    Box("选择框_宝刀争霸战", "限时活动", "星期日参加宝刀争霸战"),
    Box("选择框_密令争夺战", "限时活动", "星期五参加密令争夺战"),
    Box("选择框_祭旗", "限时活动", "参加祭旗"),
    Box("选择框_魔教秘境", "限时活动", "参加魔教秘境"),
    Box("选择框_3倍", "限时活动", "魔教秘境中选3倍"),
    Box("选择框_4倍", "限时活动", "魔教秘境中选4倍"),
    Box("选择框_5倍", "限时活动", "魔教秘境中选5倍"),
    Box("选择框_6倍", "限时活动", "魔教秘境中选6倍"),
    Box("选择框_势力争夺战", "限时活动", "星期三参加势力争夺战（也回答争夺的弹窗）"),
    Radio("单选框_势力争夺45级", "限时活动", "势力争夺线路", "势力争夺战去45级南林树海"),
    Radio("单选框_势力争夺60级", "限时活动", "势力争夺线路", "势力争夺战去60级十万毒沼"),
    Radio("单选框_势力争夺75级", "限时活动", "势力争夺线路", "势力争夺战去75级百兵军墓"),
    Radio("单选框_势力争夺90级", "限时活动", "势力争夺线路", "势力争夺战去90级流焰凶域"),
    Radio("单选框_势力争夺105级", "限时活动", "势力争夺线路", "势力争夺战去105级"),

    // The palace event.
    Box("选择框_楼兰地宫", "楼兰地宫", "参加楼兰地宫（15:01 起）"),
    Radio("单选框_楼兰十万毒沼", "楼兰地宫", "楼兰地宫层", "楼兰地宫进60级十万毒沼"),
    Radio("单选框_楼兰蛮荒之地", "楼兰地宫", "楼兰地宫层", "楼兰地宫进70级蛮荒之地"),
    Radio("单选框_楼兰百兵军墓", "楼兰地宫", "楼兰地宫层", "楼兰地宫进75级百兵军墓"),
    Radio("单选框_楼兰流焰凶牢", "楼兰地宫", "楼兰地宫层", "楼兰地宫进90级流焰凶牢"),
    Radio("单选框_楼兰雪山顶", "楼兰地宫", "楼兰地宫层", "楼兰地宫进105级雪山顶"),
    Radio("单选框_楼兰古城巨蝎", "楼兰地宫", "楼兰十万毒沼怪物", "十万毒沼层打古城巨蝎"),
    Radio("单选框_楼兰洪水侍", "楼兰地宫", "楼兰十万毒沼怪物", "十万毒沼层打洪水侍"),
    Radio("单选框_楼兰巨蝎龙蝇", "楼兰地宫", "楼兰十万毒沼怪物", "十万毒沼层打巨蝎龙蝇"),
    Radio("单选框_楼兰祭火长老", "楼兰地宫", "楼兰十万毒沼怪物", "十万毒沼层打祭火长老"),
    Radio("单选框_楼兰亡灵战士", "楼兰地宫", "楼兰蛮荒之地怪物", "蛮荒之地层打亡灵战士"),
    Radio("单选框_楼兰亡灵长枪兵", "楼兰地宫", "楼兰蛮荒之地怪物", "蛮荒之地层打亡灵长枪兵"),
    Radio("单选框_楼兰牛头冥卫", "楼兰地宫", "楼兰蛮荒之地怪物", "蛮荒之地层打牛头冥卫"),
    Radio("单选框_楼兰精英冥卫", "楼兰地宫", "楼兰蛮荒之地怪物", "蛮荒之地层打精英冥卫"),
    Radio("单选框_楼兰锐金侍", "楼兰地宫", "楼兰百兵军墓怪物", "百兵军墓层打锐金侍"),
    Radio("单选框_楼兰光明铠士", "楼兰地宫", "楼兰百兵军墓怪物", "百兵军墓层打光明铠士"),
    Radio("单选框_楼兰古城机关兽", "楼兰地宫", "楼兰百兵军墓怪物", "百兵军墓层打古城机关兽"),
    Radio("单选框_楼兰锐金校尉", "楼兰地宫", "楼兰百兵军墓怪物", "百兵军墓层打锐金校尉"),
    Radio("单选框_楼兰上古剑魂", "楼兰地宫", "楼兰流焰凶牢怪物", "流焰凶牢层打上古剑魂"),
    Radio("单选框_楼兰烈火剑将", "楼兰地宫", "楼兰流焰凶牢怪物", "流焰凶牢层打烈火剑将"),
    Radio("单选框_楼兰岩浆兽", "楼兰地宫", "楼兰流焰凶牢怪物", "流焰凶牢层打岩浆兽"),
    Radio("单选框_楼兰巨斧魔灵", "楼兰地宫", "楼兰流焰凶牢怪物", "流焰凶牢层打巨斧魔灵"),
    Radio("单选框_楼兰天鹰勇士", "楼兰地宫", "楼兰雪山顶怪物", "雪山顶层打天鹰勇士"),
    Radio("单选框_楼兰拜火圣徒", "楼兰地宫", "楼兰雪山顶怪物", "雪山顶层打拜火圣徒"),
    Radio("单选框_楼兰天绝护法", "楼兰地宫", "楼兰雪山顶怪物", "雪山顶层打天绝护法"),
    Radio("单选框_楼兰虎骑", "楼兰地宫", "楼兰雪山顶怪物", "雪山顶层打虎骑"),

    // The daily task list.
    Box("选择框_日常任务", "日常任务", "做日常环任务"),
    Box("选择框_帮会任务", "日常任务", "做帮会环任务"),
    Box("选择框_边境任务", "日常任务", "做边境任务"),
    Box("选择框_讨伐", "日常任务", "做讨伐"),
    Box("选择框_组队副本", "日常任务", "做组队副本"),
    Box("选择框_击退五行阵", "日常任务", "组队副本击退五行阵"),
    Box("选择框_拦截飞羽帮", "日常任务", "组队副本拦截飞羽帮"),
    Box("选择框_荒沙血路", "日常任务", "组队副本荒沙血路"),
    Box("选择框_栈道天险", "日常任务", "组队副本栈道天险"),
    Box("选择框_炬林杀阵", "日常任务", "组队副本炬林杀阵"),
    Box("选择框_圣火故辉", "日常任务", "组队副本圣火故辉"),
    Box("选择框_进阶副本", "日常任务", "做进阶副本"),
    Box("选择框_单人副本", "日常任务", "做单人副本"),
    Box("选择框_蝠王巢", "日常任务", "单人副本蝠王巢"),
    Box("选择框_狮王座", "日常任务", "单人副本狮王座"),
    Box("选择框_鹰王宇", "日常任务", "单人副本鹰王宇"),
    Box("选择框_龙王宫", "日常任务", "单人副本龙王宫"),
    Box("选择框_冥域水牢", "日常任务", "单人副本冥域水牢"),
    Box("选择框_每日签到", "日常任务", "每日签到"),
    Box("选择框_百兵任务", "日常任务", "做百兵任务"),
    Box("选择框_膜拜", "日常任务", "膜拜"),
    Box("选择框_比武", "日常任务", "比武"),

    // The farming modes.
    Radio("单选框_野外挂机", "挂机", "挂机方式", "没事做时在野外挂机"),
    Radio("单选框_炼魂", "挂机", "挂机方式", "没事做时去炼魂"),
    Radio("单选框_冰火岛挂机", "挂机", "挂机方式", "没事做时在冰火岛挂机"),
    Radio("单选框_冰火岛挂机1", "挂机", "冰火岛挂机点", "冰火岛挂机点1"),
    Radio("单选框_冰火岛挂机2", "挂机", "冰火岛挂机点", "冰火岛挂机点2"),
    Radio("单选框_冰火岛挂机3", "挂机", "冰火岛挂机点", "冰火岛挂机点3"),
    Radio("单选框_十万毒沼", "炼魂", "炼魂地图", "炼魂去十万毒沼"),
    Radio("单选框_百兵军墓", "炼魂", "炼魂地图", "炼魂去百兵军墓"),
    Radio("单选框_流焰凶牢", "炼魂", "炼魂地图", "炼魂去流焰凶牢"),
    Radio("单选框_雪山顶", "炼魂", "炼魂地图", "炼魂去雪山顶"),
    Radio("单选框_蛮荒之地", "炼魂", "炼魂地图", "炼魂去蛮荒之地"),
    Radio("单选框_古城巨蝎", "炼魂", "十万毒沼怪物", "十万毒沼炼魂打古城巨蝎"),
    Radio("单选框_祭火长老", "炼魂", "十万毒沼怪物", "十万毒沼炼魂打祭火长老"),
    Radio("单选框_洪水之祖", "炼魂", "十万毒沼怪物", "十万毒沼炼魂打洪水之祖"),
    Radio("单选框_洪水侍", "炼魂", "十万毒沼怪物", "十万毒沼炼魂打洪水侍"),
    Radio("单选框_巨型龙蝇", "炼魂", "十万毒沼怪物", "十万毒沼炼魂打巨型龙蝇"),
    Radio("单选框_锐金侍", "炼魂", "百兵军墓怪物", "百兵军墓炼魂打锐金侍"),
    Radio("单选框_古城机关兽", "炼魂", "百兵军墓怪物", "百兵军墓炼魂打古城机关兽"),
    Radio("单选框_蛛女", "炼魂", "百兵军墓怪物", "百兵军墓炼魂打蛛女"),
    Radio("单选框_锐金校尉", "炼魂", "百兵军墓怪物", "百兵军墓炼魂打锐金校尉"),
    Radio("单选框_光明铠士", "炼魂", "百兵军墓怪物", "百兵军墓炼魂打光明铠士"),
    Radio("单选框_上古剑魂", "炼魂", "流焰凶牢怪物", "流焰凶牢炼魂打上古剑魂"),
    Radio("单选框_岩浆兽", "炼魂", "流焰凶牢怪物", "流焰凶牢炼魂打岩浆兽"),
    Radio("单选框_狮王", "炼魂", "流焰凶牢怪物", "流焰凶牢炼魂打狮王"),
    Radio("单选框_巨斧魔灵", "炼魂", "流焰凶牢怪物", "流焰凶牢炼魂打巨斧魔灵"),
    Radio("单选框_烈火剑将", "炼魂", "流焰凶牢怪物", "流焰凶牢炼魂打烈火剑将"),
    Radio("单选框_天鹰勇士", "炼魂", "雪山顶怪物", "雪山顶炼魂打天鹰勇士"),
    Radio("单选框_虎骑", "炼魂", "雪山顶怪物", "雪山顶炼魂打虎骑"),
    Radio("单选框_鹰王", "炼魂", "雪山顶怪物", "雪山顶炼魂打鹰王"),
    Radio("单选框_拜火圣徒", "炼魂", "雪山顶怪物", "雪山顶炼魂打拜火圣徒"),
    Radio("单选框_天绝护法", "炼魂", "雪山顶怪物", "雪山顶炼魂打天绝护法"),
    Radio("单选框_亡灵战士", "炼魂", "蛮荒之地怪物", "蛮荒之地炼魂打亡灵战士"),
    Radio("单选框_精英冥犬", "炼魂", "蛮荒之地怪物", "蛮荒之地炼魂打精英冥犬"),
    Radio("单选框_魔教右使", "炼魂", "蛮荒之地怪物", "蛮荒之地炼魂打魔教右使"),
    Radio("单选框_牛头冥卫", "炼魂", "蛮荒之地怪物", "蛮荒之地炼魂打牛头冥卫"),
    Radio("单选框_亡灵长枪兵", "炼魂", "蛮荒之地怪物", "蛮荒之地炼魂打亡灵长枪兵"),
};
// clang-format on

std::atomic<UnknownOptionHook> unknown_hook{nullptr};

}  // namespace

std::span<const OptionSpec> OptionCatalogue() {
  return kCatalogue;
}

// The match is exact and includes the control prefix, so "日常任务" alone gives nullptr while
// "选择框_日常任务" is found. The index is built on the first call; the language makes that
// initialisation happen once even when threads race for it, and afterwards it is only read. The
// pointer returned points into the table itself, so the caller must not free it.
const OptionSpec* FindOption(std::string_view key) {
  // The script asks at every read: an index by key, made once.
  static const std::unordered_map<std::string_view, const OptionSpec*> index = [] {
    // The map's keys are views of the string literals in the table, so no text is copied and none
    // can dangle.
    std::unordered_map<std::string_view, const OptionSpec*> m;
    // The first entry of a key is the one found.
    for (const OptionSpec& o : kCatalogue) m.emplace(o.key, &o);
    return m;
  }();
  const auto at = index.find(key);
  return at != index.end() ? at->second : nullptr;
}

// Reads the whole text or nothing: "12" gives 12, "-3" gives -3, while "12a", " 12" and an empty
// text give 0. A caller cannot tell a written 0 from a text that failed. The limits of the
// option's entry are not applied, so "250" gives 250 even for a field listed as 0 to 100.
int64_t OptionNumber(std::string_view value) {
  int64_t n = 0;
  const char* end = value.data() + value.size();
  const auto [at, error] = std::from_chars(value.data(), end, n);
  // Both tests are needed. from_chars reports an error for a text with no leading number or one
  // too big for int64_t, but it accepts "12a", setting n to 12 and stopping at the "a"; only the
  // comparison with `end` turns that into 0.
  if (error != std::errc() || at != end) return 0;
  return n;
}

// The names are also the prefixes that the catalogue's keys carry before the underscore, as in
// "编辑框_捡取时间" for an edit field.
std::string_view OptionKindName(OptionKind kind) {
  switch (kind) {
    case OptionKind::kCheckbox:
      return "选择框";
    case OptionKind::kRadio:
      return "单选框";
    case OptionKind::kCombo:
      return "组合框";
    case OptionKind::kEdit:
      return "编辑框";
  }
  // Reached only by a value outside the enumerators. With no default case in the switch, compilers
  // that warn about unhandled enumerators can point here when a kind is added.
  return "";
}

// Replaces the hook for the whole process, not for one run; nullptr turns the reports off again.
// The store is atomic, so it may happen while another thread is reading options.
void SetUnknownOptionHook(UnknownOptionHook hook) {
  unknown_hook.store(hook);
}

// Only reports and never blocks the read: when the hook returns, Script::Option goes on to ask its
// source for the unknown key as well. An exception thrown by the hook would leave through
// Script::Option before that happens.
void NoteOptionRead(std::string_view key) {
  if (FindOption(key) != nullptr) return;
  // The hook is loaded once into a local, so a concurrent reset to nullptr cannot come between the
  // test and the call.
  if (UnknownOptionHook hook = unknown_hook.load()) hook(key);
}

}  // namespace qelvo
