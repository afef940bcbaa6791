#include "game/core/records.h"

#include <string>
#include <utility>
#include <vector>

#include "game/core/json_read.h"
#include "protocol/json_fields.h"

namespace game {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

std::string Compact(const ordered_json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void AddError(std::string& errors, const std::string& message) {
  if (!errors.empty()) errors += "; ";
  errors += message;
}

bool IsBlank(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// Parses a text that should hold a JSON object or array. Empty, blank and "null" texts give a
// null value and no error.
json ParseText(std::string_view text, std::string_view what, std::string& error) {
  if (IsBlank(text)) return nullptr;
  if (!protocol::json_fields::NestingWithin(text)) {
    AddError(error, std::string(what) + " is nested too deeply");
    return nullptr;
  }
  json parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded()) {
    AddError(error, std::string(what) + " is not valid JSON");
    return nullptr;
  }
  return parsed;
}

// Reads the board list `member` into `list`: an absent or null member leaves it empty; an
// entry that is not an object or whose two members are not integers is skipped and reported.
template <class Entry>
void ReadBoardList(const json& board, const char* member, const char* entryName,
                   const char* indexMember, int Entry::*index, std::vector<Entry>& list,
                   std::string& error) {
  const json* entries = json_read::FindMember(board, member);
  if (entries == nullptr || entries->is_null()) return;
  if (!entries->is_array()) {
    AddError(error, std::string("gameInfo ") + member + " is not an array");
    return;
  }
  for (std::size_t i = 0; i < entries->size(); ++i) {
    const json& item = (*entries)[i];
    Entry entry;
    if (!item.is_object() || !json_read::ReadInt(item, indexMember, entry.*index) ||
        !json_read::ReadInt(item, "parkingIndex", entry.parkingIndex)) {
      AddError(error, std::string("gameInfo ") + entryName + " " + std::to_string(i) +
                          " skipped: malformed");
      continue;
    }
    list.push_back(entry);
  }
}

ReadResult<SaveObject> ReadBoardObject(const json& value) {
  ReadResult<SaveObject> result;
  if (!value.is_object()) {
    result.error = "gameInfo is not a JSON object";
    return result;
  }
  SaveObject board;
  ReadBoardList(value, "listCars", "car", "index", &CarObject::index, board.listCars, result.error);
  ReadBoardList(value, "listBoxes", "box", "BoxIndex", &BoxObject::BoxIndex, board.listBoxes,
                result.error);
  result.value = std::move(board);
  return result;
}

ReadResult<std::vector<StoreCar>> ReadShopArray(const json& value) {
  ReadResult<std::vector<StoreCar>> result;
  if (!value.is_array()) {
    result.error = "goodsInfo is not a JSON array";
    return result;
  }
  std::vector<StoreCar> list;
  list.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const json& entry = value[i];
    StoreCar car;
    if (!entry.is_object()) {
      // The list is addressed by position, so an unusable entry keeps its place with the
      // initial values instead of shifting every later car onto the wrong index.
      AddError(result.error, "goodsInfo entry " + std::to_string(i) + " is not an object");
      car.index = static_cast<int>(i);
      list.push_back(std::move(car));
      continue;
    }
    bool ok = json_read::ReadInt(entry, "id", car.id);
    ok = json_read::ReadInt(entry, "index", car.index) && ok;
    ok = json_read::ReadOptionalString(entry, "name", car.name) && ok;
    ok = json_read::ReadInt(entry, "level", car.level) && ok;
    ok = json_read::ReadInt(entry, "VideoTimes", car.VideoTimes) && ok;
    if (!ok) {
      AddError(result.error,
               "goodsInfo entry " + std::to_string(i) + " has members of the wrong kind");
    }
    list.push_back(std::move(car));
  }
  result.value = std::move(list);
  return result;
}

}  // namespace

AccountState AccountStateFromLoginState(int loginState) {
  switch (loginState) {
    case 0:
      return AccountState::NotLogin;
    case 1:
      return AccountState::LoginSuccess;
    default:
      return AccountState::Banned;
  }
}

std::string WriteGameInfo(const SaveObject& board) {
  ordered_json cars = ordered_json::array();
  for (const auto& car : board.listCars) {
    ordered_json entry;
    entry["index"] = car.index;
    entry["parkingIndex"] = car.parkingIndex;
    cars.push_back(std::move(entry));
  }
  ordered_json boxes = ordered_json::array();
  for (const auto& box : board.listBoxes) {
    ordered_json entry;
    entry["BoxIndex"] = box.BoxIndex;
    entry["parkingIndex"] = box.parkingIndex;
    boxes.push_back(std::move(entry));
  }
  ordered_json root;
  root["listCars"] = std::move(cars);
  root["listBoxes"] = std::move(boxes);
  return Compact(root);
}

ReadResult<SaveObject> ReadGameInfo(std::string_view text) {
  ReadResult<SaveObject> result;
  json parsed = ParseText(text, "gameInfo", result.error);
  if (parsed.is_null()) return result;
  if (parsed.is_string()) {
    result.error = "gameInfo is not a JSON object";
    return result;
  }
  return ReadBoardObject(parsed);
}

ReadResult<SaveObject> ReadGameInfoValue(const json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return ReadGameInfo(std::string_view(value.get_ref<const std::string&>()));
  return ReadBoardObject(value);
}

std::optional<std::string> WriteGoodsInfo(const std::optional<std::vector<StoreCar>>& list) {
  if (!list.has_value()) return std::nullopt;
  ordered_json entries = ordered_json::array();
  for (const auto& car : *list) {
    ordered_json entry;
    entry["id"] = car.id;
    entry["index"] = car.index;
    if (car.name.has_value()) {
      entry["name"] = *car.name;
    } else {
      entry["name"] = nullptr;
    }
    entry["level"] = car.level;
    entry["VideoTimes"] = car.VideoTimes;
    entries.push_back(std::move(entry));
  }
  return Compact(entries);
}

ReadResult<std::vector<StoreCar>> ReadGoodsInfo(std::string_view text) {
  ReadResult<std::vector<StoreCar>> result;
  json parsed = ParseText(text, "goodsInfo", result.error);
  if (parsed.is_null()) return result;
  if (parsed.is_string()) {
    result.error = "goodsInfo is not a JSON array";
    return result;
  }
  return ReadShopArray(parsed);
}

ReadResult<std::vector<StoreCar>> ReadGoodsInfoValue(const json& value) {
  if (value.is_null()) return {};
  if (value.is_string())
    return ReadGoodsInfo(std::string_view(value.get_ref<const std::string&>()));
  return ReadShopArray(value);
}

ReadResult<UserInfo> ReadUserInfo(const json& value) {
  ReadResult<UserInfo> result;
  if (value.is_null()) return result;
  if (!value.is_object()) {
    result.error = "userInfo is not a JSON object";
    return result;
  }
  UserInfo info;
  std::string bad;
  auto check = [&bad](bool ok, const char* name) {
    if (!ok) {
      if (!bad.empty()) bad += ", ";
      bad += name;
    }
  };
  check(json_read::ReadInt(value, "uid", info.uid), "uid");
  check(json_read::ReadString(value, "tpName", info.tpName), "tpName");
  check(json_read::ReadString(value, "tpIcon", info.tpIcon), "tpIcon");
  check(json_read::ReadInt(value, "loginState", info.loginState), "loginState");
  check(json_read::ReadInt(value, "userLevel", info.userLevel), "userLevel");
  check(json_read::ReadInt(value, "bullion", info.bullion), "bullion");
  check(json_read::ReadString(value, "coins", info.coins), "coins");
  check(json_read::ReadInt64(value, "lastSaveTime", info.lastSaveTime), "lastSaveTime");
  check(json_read::ReadInt64(value, "nowTime", info.nowTime), "nowTime");
  check(json_read::ReadString(value, "token", info.token), "token");
  check(json_read::ReadString(value, "WechatQrcode", info.WechatQrcode), "WechatQrcode");
  check(json_read::ReadInt(value, "useCarId", info.useCarId), "useCarId");
  check(json_read::ReadInt(value, "SpeedCountDown", info.SpeedCountDown), "SpeedCountDown");
  check(json_read::ReadString(value, "earningsSpeeds", info.earningsSpeeds), "earningsSpeeds");
  check(json_read::ReadString(value, "inviteCode", info.inviteCode), "inviteCode");
  check(json_read::ReadInt(value, "luckyBox", info.luckyBox), "luckyBox");
  if (!bad.empty()) result.error = "userInfo members of the wrong kind: " + bad;
  result.value = std::move(info);
  return result;
}

nlohmann::ordered_json UserInfoToJson(const UserInfo& info) {
  ordered_json out;
  out["uid"] = info.uid;
  out["tpName"] = info.tpName;
  out["tpIcon"] = info.tpIcon;
  out["loginState"] = info.loginState;
  out["userLevel"] = info.userLevel;
  out["bullion"] = info.bullion;
  out["coins"] = info.coins;
  out["lastSaveTime"] = info.lastSaveTime;
  out["nowTime"] = info.nowTime;
  out["token"] = info.token;
  out["WechatQrcode"] = info.WechatQrcode;
  out["useCarId"] = info.useCarId;
  out["SpeedCountDown"] = info.SpeedCountDown;
  out["earningsSpeeds"] = info.earningsSpeeds;
  out["inviteCode"] = info.inviteCode;
  out["luckyBox"] = info.luckyBox;
  return out;
}

}  // namespace game
