// The player's records as the game uses them. The records themselves (the player record, the
// board `SaveObject` carried as "gameInfo", the shop `StoreCar` entries carried as
// "goodsInfo") and their readers and writers are shared with the server and live in
// protocol/game_records.h; this header names them in the game's namespace and adds the
// login state the game derives from the player record.
#pragma once

#include "protocol/game_records.h"

namespace game {

using protocol::BoxObject;
using protocol::CarObject;
using protocol::ReadResult;
using protocol::SaveObject;
using protocol::StoreCar;
using protocol::UserInfo;

using protocol::ReadGameInfo;
using protocol::ReadGameInfoValue;
using protocol::ReadGoodsInfo;
using protocol::ReadGoodsInfoValue;
using protocol::ReadUserInfo;
using protocol::UserInfoToJson;
using protocol::WriteGameInfo;
using protocol::WriteGoodsInfo;

// Login state of the account. The game itself sets only NotLogin, LoginSuccess and Banned.
enum class AccountState : int {
  NotLogin = -999,
  Kick = -1,
  LoginFailure = 0,
  LoginSuccess = 1,
  OutsideLimits = 2,
  Banned = 3,
  LoginedOnAnotherEquipment = 4,
  EquipmentIsLoginedWithAnotherAccount = 5,
  RebindTimesOverrunTheUpperLimit = 6,
};

// 0 → NotLogin, 1 → LoginSuccess, any other value → Banned.
AccountState AccountStateFromLoginState(int loginState);

// The shop. The list may be absent when the server sent none.
struct SaveStoreCarObject {
  std::optional<std::vector<StoreCar>> listStoreCar = std::vector<StoreCar>{};
};

}  // namespace game
