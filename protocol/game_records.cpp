#include "protocol/game_records.h"

#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace protocol {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
namespace fields = json_fields;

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

// ---- lenient member readers: a missing member or a JSON null leaves `out` unchanged and
// returns true; a member of a usable kind is stored and returns true; anything else returns
// false ----

const json* Find(const json& object, std::string_view name) {
  return fields::FindMember(object, name);
}

bool ReadMember(const json& object, std::string_view name, int& out) {
  const json* member = Find(object, name);
  if (member == nullptr || member->is_null()) return true;
  return fields::ToInt(*member, out);
}

bool ReadMember(const json& object, std::string_view name, std::int64_t& out) {
  const json* member = Find(object, name);
  if (member == nullptr || member->is_null()) return true;
  return fields::ToInt64(*member, out);
}

// A text also accepts an integer or a flag, written as its JSON text.
bool ReadMember(const json& object, std::string_view name, std::string& out) {
  const json* member = Find(object, name);
  if (member == nullptr || member->is_null()) return true;
  if (member->is_string()) {
    out = member->get<std::string>();
    return true;
  }
  if (member->is_number_integer() || member->is_boolean()) {
    out = member->dump();
    return true;
  }
  return false;
}

// As for a text, but a JSON null stores "absent".
bool ReadMember(const json& object, std::string_view name, std::optional<std::string>& out) {
  const json* member = Find(object, name);
  if (member == nullptr) return true;
  if (member->is_null()) {
    out.reset();
    return true;
  }
  std::string text;
  if (!ReadMember(object, name, text)) return false;
  out = std::move(text);
  return true;
}

// Reads every member of the flat record `out` from `object`; the names of the members of the
// wrong kind are collected in `bad`, comma-separated. True when there were none.
template <fields::Record T>
bool ReadFlat(const json& object, T& out, std::string& bad) {
  bool clean = true;
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              if (!ReadMember(object, field.name, out.*(field.member))) {
                if (!bad.empty()) bad += ", ";
                bad += field.name;
                clean = false;
              }
            }(),
            ...);
      },
      T::Members());
  return clean;
}

// Parses a text that should hold a JSON object or array. Empty, blank and "null" texts give a
// null value and no error.
json ParseText(std::string_view text, std::string_view what, std::string& error) {
  if (IsBlank(text)) return nullptr;
  if (!fields::NestingWithin(text)) {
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
// entry that is not an object or whose members are not integers is skipped and reported.
template <class Entry>
void ReadBoardList(const json& board, std::string_view member, const char* entryName,
                   std::vector<Entry>& list, std::string& error) {
  const json* entries = Find(board, member);
  if (entries == nullptr || entries->is_null()) return;
  if (!entries->is_array()) {
    AddError(error, "gameInfo " + std::string(member) + " is not an array");
    return;
  }
  for (std::size_t i = 0; i < entries->size(); ++i) {
    const json& item = (*entries)[i];
    Entry entry;
    std::string bad;
    if (!item.is_object() || !ReadFlat(item, entry, bad)) {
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
  const auto members = SaveObject::Members();
  SaveObject board;
  ReadBoardList(value, std::get<0>(members).name, "car", board.listCars, result.error);
  ReadBoardList(value, std::get<1>(members).name, "box", board.listBoxes, result.error);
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
    std::string bad;
    if (!ReadFlat(entry, car, bad)) {
      AddError(result.error,
               "goodsInfo entry " + std::to_string(i) + " has members of the wrong kind");
    }
    list.push_back(std::move(car));
  }
  result.value = std::move(list);
  return result;
}

}  // namespace

std::string WriteGameInfo(const SaveObject& board) {
  return Compact(fields::Write(board));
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

std::string WriteGoodsInfo(const std::vector<StoreCar>& list) {
  return Compact(fields::WriteValue(list));
}

std::optional<std::string> WriteGoodsInfo(const std::optional<std::vector<StoreCar>>& list) {
  if (!list.has_value()) return std::nullopt;
  return WriteGoodsInfo(*list);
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
  if (value.is_string()) {
    return ReadGoodsInfo(std::string_view(value.get_ref<const std::string&>()));
  }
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
  if (!ReadFlat(value, info, bad)) result.error = "userInfo members of the wrong kind: " + bad;
  result.value = std::move(info);
  return result;
}

ordered_json UserInfoToJson(const UserInfo& info) {
  return fields::Write(info);
}

}  // namespace protocol
