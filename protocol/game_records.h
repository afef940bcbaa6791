// The player's records that both the game and the server read and write: the player record
// ("userInfo", "loginUser"), the board (`SaveObject`, carried as the text "gameInfo"), the car
// shop (`StoreCar` entries, carried as the text "goodsInfo") and the board's limits. Each
// record lists its members once, in JSON order, through `Members()` (json_fields.h); the
// writers below produce the exact texts both ends store and compare.
//
// The readers are the game's: lenient, as every answer is read (names in any letter case,
// unknown members ignored, integers also as numeric texts, texts also as numbers or flags).
// The server checks what a save sends more strictly (server/rules/save_checks.h) and stores
// the text these writers produce.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/json_fields.h"

namespace protocol {

// ---- the board's limits ----
// Car levels 0..kMaxCarIndex, one shop entry per level.
inline constexpr int kCarCount = 88;
inline constexpr int kMaxCarIndex = kCarCount - 1;
// Parking spaces 0..kParkingSpaces-1; each holds at most one car or gift box.
inline constexpr int kParkingSpaces = 12;
// The highest purchase level of a shop entry. The server refuses a save above it and the game
// refuses a shop list above it: the price of a car grows with its level, and a level near 2^31
// would make a number no memory can hold.
inline constexpr int kMaxShopLevel = 1'000'000;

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

  static constexpr auto Members() {
    using T = UserInfo;
    using json_fields::Field;
    return std::make_tuple(Field("uid", &T::uid), Field("tpName", &T::tpName),
                           Field("tpIcon", &T::tpIcon), Field("loginState", &T::loginState),
                           Field("userLevel", &T::userLevel), Field("bullion", &T::bullion),
                           Field("coins", &T::coins), Field("lastSaveTime", &T::lastSaveTime),
                           Field("nowTime", &T::nowTime), Field("token", &T::token),
                           Field("WechatQrcode", &T::WechatQrcode), Field("useCarId", &T::useCarId),
                           Field("SpeedCountDown", &T::SpeedCountDown),
                           Field("earningsSpeeds", &T::earningsSpeeds),
                           Field("inviteCode", &T::inviteCode), Field("luckyBox", &T::luckyBox));
  }
  bool operator==(const UserInfo&) const = default;
};

// One car on the board: its level index and the number of its parking space.
struct CarObject {
  int index = 0;
  int parkingIndex = 0;

  static constexpr auto Members() {
    return std::make_tuple(json_fields::Field("index", &CarObject::index),
                           json_fields::Field("parkingIndex", &CarObject::parkingIndex));
  }
  bool operator==(const CarObject&) const = default;
};

// One gift box on the board: the car index it was created with and its parking space.
struct BoxObject {
  int BoxIndex = 0;
  int parkingIndex = 0;

  static constexpr auto Members() {
    return std::make_tuple(json_fields::Field("BoxIndex", &BoxObject::BoxIndex),
                           json_fields::Field("parkingIndex", &BoxObject::parkingIndex));
  }
  bool operator==(const BoxObject&) const = default;
};

// The board.
struct SaveObject {
  std::vector<CarObject> listCars;
  std::vector<BoxObject> listBoxes;

  static constexpr auto Members() {
    return std::make_tuple(json_fields::Field("listCars", &SaveObject::listCars),
                           json_fields::Field("listBoxes", &SaveObject::listBoxes));
  }
  bool operator==(const SaveObject&) const = default;
};

// One shop entry; element i of the shop list sells car index i.
struct StoreCar {
  int id = 0;
  int index = 0;
  std::optional<std::string> name;
  int level = 0;
  int VideoTimes = 0;

  static constexpr auto Members() {
    using T = StoreCar;
    using json_fields::Field;
    return std::make_tuple(Field("id", &T::id), Field("index", &T::index), Field("name", &T::name),
                           Field("level", &T::level), Field("VideoTimes", &T::VideoTimes));
  }
  bool operator==(const StoreCar&) const = default;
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
// "name" (null when absent), "level", "VideoTimes".
std::string WriteGoodsInfo(const std::vector<StoreCar>& list);
// No text for an absent list.
std::optional<std::string> WriteGoodsInfo(const std::optional<std::vector<StoreCar>>& list);
ReadResult<std::vector<StoreCar>> ReadGoodsInfo(std::string_view text);
ReadResult<std::vector<StoreCar>> ReadGoodsInfoValue(const nlohmann::json& value);

// The player record from a JSON object; absent for null or a value that is not an object.
ReadResult<UserInfo> ReadUserInfo(const nlohmann::json& value);
// The player record as a JSON object with the members in declaration order.
nlohmann::ordered_json UserInfoToJson(const UserInfo& info);

}  // namespace protocol
