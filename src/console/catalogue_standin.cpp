// The stand-in catalogue (console/catalogue.h): a few options of each kind.
#include "console/catalogue.h"

#ifdef QELVO_CONSOLE_STANDIN_CATALOGUE
namespace qelvo {
namespace {

// The combo entry below holds only a span over this array, so the array must live as long as
// kOptions does.
constexpr std::string_view kFieldBosses[] = {"不打", "第一个首领", "第二个首领"};
// The values are positional: after the description come the group that radio entries share, the
// list of a combo, then min and max. Entries that stop earlier get 0, 0 and read = true.
const OptionSpec kOptions[] = {
    {"选择框_优先检测BOSS", OptionKind::kCheckbox, "主循环", "先看有没有可杀的首领", {}, {}},
    {"选择框_主线任务", OptionKind::kCheckbox, "主循环", "做主线任务", {}, {}},
    {"选择框_边境掌门师太", OptionKind::kCheckbox, "边境首领", "杀掌门师太", {}, {}},
    {"单选框_原地复活", OptionKind::kRadio, "死亡与复活", "原地复活", "复活方式", {}},
    {"单选框_普通复活", OptionKind::kRadio, "死亡与复活", "复活点复活", "复活方式", {}},
    {"单选框_野外挂机", OptionKind::kRadio, "挂机", "野外挂机", "挂机方式", {}},
    {"单选框_冰火岛挂机", OptionKind::kRadio, "挂机", "冰火岛挂机", "挂机方式", {}},
    {"单选框_炼魂", OptionKind::kRadio, "挂机", "炼魂", "挂机方式", {}},
    {"组合框_野外BOSS1", OptionKind::kCombo, "野外首领", "第一个野外首领", {}, kFieldBosses},
    {"编辑框_捡取时间", OptionKind::kEdit, "拾取", "捡取的时间", {}, {}, 0, 60},
    {"选择框_魔教秘境", OptionKind::kCheckbox, "定时活动", "参加魔教秘境", {}, {}},
};

}  // namespace

std::span<const OptionSpec> OptionCatalogue() {
  return kOptions;
}
// Compares the key byte for byte. The pointer leads into the static table and stays valid; an
// unknown key gives null.
const OptionSpec* FindOption(std::string_view key) {
  for (const OptionSpec& o : kOptions)
    if (o.key == key) return &o;
  return nullptr;
}

}  // namespace qelvo
#endif
