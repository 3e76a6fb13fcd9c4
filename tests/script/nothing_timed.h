// What one CheckTimedEvents logs when nothing applies (an empty chat, no event list on screen, no
// field-boss minute), for the tests of the routines that call it between their steps.
#pragma once

#include <cstdint>
#include <vector>

#include "scene_fixture.h"

namespace qelvo::test {

// How long such a check takes.
constexpr int64_t kNothingTimedMs = 300;

// The check's lines when it starts `at` ms into the run.
inline Trace NothingTimed(int64_t at) {
  const int64_t end = at + kNothingTimedMs;
  return {Logged(at, "查看是否有定时活动。。如没有将继续当前运行程序。。"),
          Logged(end, "查看当前："),
          Logged(end, "判断您当前配置选中BOSS是否有可击杀。如没有将继续当前运行程序。。。"),
          Logged(end, "当前没有可执行定时活动。。。将继续当前运行程序。。。。。")};
}

// `a` followed by `b`.
inline Trace Then(Trace a, const Trace& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace qelvo::test
