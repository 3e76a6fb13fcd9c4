#include "script/guards/shield.h"

#include "script/guards/popups.h"

namespace qelvo {

void EnableShield(Script& s) {
  // The settings button can be covered by a pop-up, and the page can be slow to show.
  FindResult word;
  do {
    ClearPopups(s);
    ClickAt(s, 898, 57);
    Delay(s, 500);
    word = FindStrFast(s, {738, 65, 809, 208}, "屏蔽", "ffcd9a-030303", 0.9f);
    s.Log("屏蔽中。。。。。");
  } while (!seen(word));

  Delay(s, 500);
  // A green tick means the shield is already on; a click would switch it off.
  const FindResult tick = FindColor(s, {733, 80, 765, 111}, "29ff00-030303|28f500-000000", 1.0f);
  if (!found(tick)) ClickAt(s, 751, 94);

  Delay(s, 100);
  ClickAt(s, 861, 89);
  Delay(s, 100);
  ClickAt(s, 896, 81);
}

}  // namespace qelvo
