// The stand-in catalogue (console/catalogue.h): a few options of each kind.
#include "console/catalogue.h"

#ifdef QELVO_CONSOLE_STANDIN_CATALOGUE
namespace qelvo {
namespace {

constexpr std::string_view kFarmModes[] = {"野外挂机", "冰火岛挂机", "炼魂"};
const OptionSpec kOptions[] = {
    {"选择框_优先检测BOSS", OptionKind::kCheckbox, "主循环", "先看有没有可杀的首领", {}, {}},
    {"选择框_主线任务", OptionKind::kCheckbox, "主循环", "做主线任务", {}, {}},
    {"选择框_边境掌门师太", OptionKind::kCheckbox, "边境首领", "杀掌门师太", {}, {}},
    {"单选框_原地复活", OptionKind::kRadio, "死亡与复活", "原地复活", "复活方式", {}},
    {"单选框_复活点复活", OptionKind::kRadio, "死亡与复活", "复活点复活", "复活方式", {}},
    {"组合框_挂机模式", OptionKind::kCombo, "挂机", "没有任务时的挂机方式", {}, kFarmModes},
    {"编辑框_挂机次数", OptionKind::kEdit, "挂机", "挂机的轮数", {}, {}, 0, 999},
    {"选择框_魔教秘境", OptionKind::kCheckbox, "定时活动", "参加魔教秘境", {}, {}},
};

}  // namespace

std::span<const OptionSpec> OptionCatalogue() {
  return kOptions;
}
const OptionSpec* FindOption(std::string_view key) {
  for (const OptionSpec& o : kOptions)
    if (o.key == key) return &o;
  return nullptr;
}

}  // namespace qelvo
#endif
