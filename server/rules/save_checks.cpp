#include "server/rules/save_checks.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "server/rules/config.h"

namespace server::rules {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// An integer member within [min, max], or false with `error` set.
bool IntMember(const Json& object, const char* key, int min, int max, const std::string& where,
               int& out, std::string& error) {
  auto it = object.find(key);
  if (it == object.end()) {
    error = where + " has no \"" + key + "\"";
    return false;
  }
  if (!it->is_number_integer()) {
    error = where + ".\"" + key + "\" is not an integer";
    return false;
  }
  const int64_t v = it->is_number_unsigned()
                        ? static_cast<int64_t>(std::min<uint64_t>(it->get<uint64_t>(), INT64_MAX))
                        : it->get<int64_t>();
  if (v < min || v > max) {
    error = where + ".\"" + key + "\" is " + std::to_string(v) + ", outside " +
            std::to_string(min) + " to " + std::to_string(max);
    return false;
  }
  out = static_cast<int>(v);
  return true;
}

bool ParseJson(std::string_view text, Json& out, const char* what, std::string& error) {
  out = Json::parse(text.begin(), text.end(), nullptr, false);
  if (out.is_discarded()) {
    error = std::string(what) + " is not JSON";
    return false;
  }
  return true;
}

}  // namespace

bool IsDecimalText(std::string_view text) {
  return !text.empty() && text.size() <= kMaxDecimalDigits &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool CheckBoardText(std::string_view text, std::string& compact, std::string& error) {
  Json board;
  if (!ParseJson(text, board, "the board", error)) return false;
  if (!board.is_object()) {
    error = "the board is not an object";
    return false;
  }
  std::array<bool, kParkingSpaces> taken{};
  OrderedJson out;
  out["listCars"] = OrderedJson::array();
  out["listBoxes"] = OrderedJson::array();
  struct List {
    const char* name;
    const char* index_key;
  };
  for (const List list : {List{"listCars", "index"}, List{"listBoxes", "BoxIndex"}}) {
    auto it = board.find(list.name);
    if (it == board.end() || it->is_null()) continue;
    if (!it->is_array()) {
      error = std::string("the board's \"") + list.name + "\" is not an array";
      return false;
    }
    for (std::size_t i = 0; i < it->size(); ++i) {
      const Json& item = (*it)[i];
      const std::string where = std::string(list.name) + "[" + std::to_string(i) + "]";
      if (!item.is_object()) {
        error = where + " is not an object";
        return false;
      }
      int index = 0, space = 0;
      if (!IntMember(item, list.index_key, 0, kMaxCarIndex, where, index, error) ||
          !IntMember(item, "parkingIndex", 0, kParkingSpaces - 1, where, space, error)) {
        return false;
      }
      if (taken[space]) {
        error = "parking space " + std::to_string(space) + " holds more than one item";
        return false;
      }
      taken[space] = true;
      out[list.name].push_back({{list.index_key, index}, {"parkingIndex", space}});
    }
  }
  compact = out.dump();
  return true;
}

bool CheckShopText(std::string_view text, std::string& compact, std::vector<int>& levels,
                   std::string& error) {
  Json shop;
  if (!ParseJson(text, shop, "the shop", error)) return false;
  if (!shop.is_array()) {
    error = "the shop is not an array";
    return false;
  }
  if (shop.size() != static_cast<std::size_t>(kCarCount)) {
    error = "the shop has " + std::to_string(shop.size()) + " entries instead of " +
            std::to_string(kCarCount);
    return false;
  }
  OrderedJson out = OrderedJson::array();
  std::vector<int> found;
  found.reserve(kCarCount);
  for (int i = 0; i < kCarCount; ++i) {
    const Json& e = shop[i];
    const std::string where = "shop entry " + std::to_string(i);
    if (!e.is_object()) {
      error = where + " is not an object";
      return false;
    }
    int id = 0, index = 0, level = 0, video = 0;
    if (!IntMember(e, "id", INT32_MIN, INT32_MAX, where, id, error) ||
        !IntMember(e, "index", i, i, where, index, error) ||
        !IntMember(e, "level", 1, kMaxShopLevel, where, level, error) ||
        !IntMember(e, "VideoTimes", 0, kMaxVideoTimes, where, video, error)) {
      return false;
    }
    OrderedJson name = nullptr;
    auto n = e.find("name");
    if (n != e.end() && !n->is_null()) {
      if (!n->is_string() || n->get_ref<const std::string&>().size() > kMaxShopNameBytes) {
        error = where + ".\"name\" is not a text of at most " + std::to_string(kMaxShopNameBytes) +
                " bytes";
        return false;
      }
      name = n->get<std::string>();
    }
    out.push_back(
        {{"id", id}, {"index", index}, {"name", name}, {"level", level}, {"VideoTimes", video}});
    found.push_back(level);
  }
  compact = out.dump();
  levels = std::move(found);
  return true;
}

std::vector<int> ShopLevels(std::string_view text) {
  std::string compact, error;
  std::vector<int> levels;
  if (!CheckShopText(text, compact, levels, error)) return {};
  return levels;
}

int64_t PurchasesBetween(const std::vector<int>& before, const std::vector<int>& after) {
  int64_t total = 0;
  const std::size_t n = std::min(before.size(), after.size());
  for (std::size_t i = 0; i < n; ++i) total += std::max(0, after[i] - before[i]);
  return total;
}

}  // namespace server::rules
