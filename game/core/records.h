// The player's records as the game server sends and stores them: the player record, the board
// (`SaveObject`, written as the text "gameInfo") and the car shop (`StoreCar` entries, written
// as the text "goodsInfo"). Field names are the JSON member names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace game {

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

// The player record as the server sends it.
struct UserInfo {
  int uid = 0;
  std::string tpName;
  std::string tpIcon;
  int loginState = 0;
  int userLevel = 0;
  int bullion = 0;
  std::string coins;
  std::int64_t lastSaveTime = 0;
  std::int64_t nowTime = 0;
  std::string token;
  std::string WechatQrcode;
  int useCarId = 0;
  int SpeedCountDown = 0;
  std::string earningsSpeeds;
  std::string inviteCode;
  int luckyBox = 0;

  bool operator==(const UserInfo&) const = default;
};

// One car on the board: its level index and the number of its parking space.
struct CarObject {
  int index = 0;
  int parkingIndex = 0;
  bool operator==(const CarObject&) const = default;
};

// One gift box on the board: the car index it was created with and its parking space.
struct BoxObject {
  int BoxIndex = 0;
  int parkingIndex = 0;
  bool operator==(const BoxObject&) const = default;
};

// The board.
struct SaveObject {
  std::vector<CarObject> listCars;
  std::vector<BoxObject> listBoxes;
  bool operator==(const SaveObject&) const = default;
};

// One shop entry; element i of the shop list sells car index i.
struct StoreCar {
  int id = 0;
  int index = 0;
  std::optional<std::string> name;
  int level = 0;
  int VideoTimes = 0;
  bool operator==(const StoreCar&) const = default;
};

// The shop. The list may be absent when the server sent none.
struct SaveStoreCarObject {
  std::optional<std::vector<StoreCar>> listStoreCar = std::vector<StoreCar>{};
};

// The outcome of reading a record from a text: `value` is absent when the text was empty, the
// JSON null or unusable; `error` describes what was wrong (unusable text, skipped entries,
// members of the wrong kind) and is empty when the text was clean.
template <typename T>
struct ReadResult {
  std::optional<T> value;
  std::string error;
};

// The board text "gameInfo": compact JSON, members in the order "listCars", "listBoxes"; cars
// as {"index","parkingIndex"}, boxes as {"BoxIndex","parkingIndex"}.
std::string WriteGameInfo(const SaveObject& board);
// Reads a board text; also accepts an already parsed JSON value (the server may send the board
// as an object instead of a string). Entries that are not objects or whose members are of the
// wrong kind are skipped and reported.
ReadResult<SaveObject> ReadGameInfo(std::string_view text);
ReadResult<SaveObject> ReadGameInfoValue(const nlohmann::json& value);

// The shop text "goodsInfo": the compact JSON array of the entries with members "id", "index",
// "name" (null when absent), "level", "VideoTimes". No text for an absent list.
std::optional<std::string> WriteGoodsInfo(const std::optional<std::vector<StoreCar>>& list);
ReadResult<std::vector<StoreCar>> ReadGoodsInfo(std::string_view text);
ReadResult<std::vector<StoreCar>> ReadGoodsInfoValue(const nlohmann::json& value);

// The player record from a JSON object; absent for null or a value that is not an object.
ReadResult<UserInfo> ReadUserInfo(const nlohmann::json& value);
// The player record as a JSON object with the members in declaration order.
nlohmann::ordered_json UserInfoToJson(const UserInfo& info);

}  // namespace game
