// What a killed boss leaves on the ground, as every boss hunt looks for it: the coloured names of
// rare drops and three lists of item templates, all in the same part of the screen.
#pragma once

#include <string_view>

#include "automation/primitives.h"

namespace qelvo::loot {

inline constexpr Region kArea{129, 111, 846, 474};
inline constexpr std::string_view kColours =
    "933bed-000000|ff63ff-000000|fffe8b-000000|ff5afd-000000|fa45e7-000000|ffc167-000000|"
    "ff69f9-000000|ff4fff-000000|fc6f86-000000";
inline constexpr std::string_view kList1 =
    "残卷.bmp|残卷1.bmp|绑元.bmp|绑元1.bmp|绑元2.bmp|绑元3.bmp|卷轴.bmp|副本卷轴.bmp|强化石.bmp|"
    "强化石1.bmp|帽.bmp|我.bmp|我左.bmp|我右.bmp";
inline constexpr std::string_view kList2 =
    "橙色我.bmp|橙色我1.bmp|黄金1.bmp|黄金2.bmp|黄金3.bmp|橙色我左.bmp|橙色我右.bmp|我1.bmp|我3."
    "bmp|我4.bmp|我5.bmp|我6.bmp|我7.bmp|我8.bmp";
inline constexpr std::string_view kList3 =
    "残卷.bmp|残卷1.bmp|绑元.bmp|绑元1.bmp|绑元2.bmp|绑元3.bmp|卷轴.bmp|副本卷轴.bmp|强化石.bmp|"
    "强化石1.bmp|帽.bmp";

}  // namespace qelvo::loot
