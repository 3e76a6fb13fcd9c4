// The handlers of the timed events, one per event. Each plays its event to the end and then hands
// back to the task list; the palace event returns instead, and the escort ends through the border
// map's leave step.
#pragma once

#include "script/script.h"

namespace qelvo {

void RunPalaceEvent(Script& s);         // 楼兰地宫
void FarmInPalace(Script& s);           // the palace's farming loop, until 15:30
void RunFlagSacrifice(Script& s);       // 祭旗
void RunBannerContest(Script& s);       // 王旗争夺
void RunFreeForAll(Script& s);          // 全民乱斗
void RunSabreContest(Script& s);        // 宝刀争霸战
void RunFactionWar(Script& s);          // 势力争夺战
void RunSecretOrderContest(Script& s);  // 密令争夺战
void RunCultRealm(Script& s);           // 魔教秘境
void RunTreasureHunt(Script& s);        // 西域探宝
void RunThiefHunt(Script& s);           // 藏宝阁缉盗
void RunDragonLair(Script& s);          // 葬龙魔穴
void LeaveDragonLair(Script& s);        // marks the lair done and leaves it
void RunBorderEscort(Script& s);        // 边境运镖
void TalkToEscortNpcs(Script& s);       // the escort's talks before the cart starts
void DriveEscort(Script& s);            // follows the cart to its end

}  // namespace qelvo
