#include "server/rules/save_checks.h"

#include <algorithm>
#include <array>
#include <tuple>

#include <nlohmann/json.hpp>

#include "protocol/game_records.h"
#include "server/rules/config.h"

namespace server::rules {
namespace {

using Json = nlohmann::json;

// An integer member within [min, max], or false with `error` set.
bool IntMember(const Json& object, std::string_view name, int min, int max,
               const std::string& where, int& out, std::string& error) {
  const std::string key(name);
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
  if (!protocol::json_fields::NestingWithin(text)) {
    error = std::string(what) + " is nested too deeply";
    return false;
  }
  out = Json::parse(text.begin(), text.end(), nullptr, false);
  if (out.is_discarded()) {
    error = std::string(what) + " is not JSON";
    return false;
  }
  return true;
}

// The name of member N of a protocol record.
template <std::size_t N, class Record>
constexpr std::string_view MemberName() {
  return std::get<N>(Record::Members()).name;
}

// Reads one board list (cars or boxes) into `list`, marking the spaces it takes; false with
// `error` set at the first entry that is not an object, lacks a member, is out of range or
// takes a space already taken.
template <class Entry>
bool ReadBoardList(const Json& board, std::string_view name,
                   std::array<bool, kParkingSpaces>& taken, std::vector<Entry>& list,
                   std::string& error) {
  // Entries are {<level member>, "parkingIndex"}, in that order.
  constexpr std::string_view kLevel = MemberName<0, Entry>();
  constexpr std::string_view kSpace = MemberName<1, Entry>();
  auto it = board.find(name);
  if (it == board.end() || it->is_null()) return true;
  if (!it->is_array()) {
    error = "the board's \"" + std::string(name) + "\" is not an array";
    return false;
  }
  for (std::size_t i = 0; i < it->size(); ++i) {
    const Json& item = (*it)[i];
    const std::string where = std::string(name) + "[" + std::to_string(i) + "]";
    if (!item.is_object()) {
      error = where + " is not an object";
      return false;
    }
    int level = 0, space = 0;
    if (!IntMember(item, kLevel, 0, kMaxCarIndex, where, level, error) ||
        !IntMember(item, kSpace, 0, kParkingSpaces - 1, where, space, error)) {
      return false;
    }
    if (taken[space]) {
      error = "parking space " + std::to_string(space) + " holds more than one item";
      return false;
    }
    taken[space] = true;
    list.push_back({level, space});
  }
  return true;
}

}  // namespace

bool CheckBoardText(std::string_view text, std::string& compact, std::string& error) {
  Json board;
  if (!ParseJson(text, board, "the board", error)) return false;
  if (!board.is_object()) {
    error = "the board is not an object";
    return false;
  }
  std::array<bool, kParkingSpaces> taken{};
  protocol::SaveObject out;
  if (!ReadBoardList(board, MemberName<0, protocol::SaveObject>(), taken, out.listCars, error) ||
      !ReadBoardList(board, MemberName<1, protocol::SaveObject>(), taken, out.listBoxes, error)) {
    return false;
  }
  compact = protocol::WriteGameInfo(out);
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
  using Car = protocol::StoreCar;
  const std::string kId(MemberName<0, Car>());
  const std::string kIndex(MemberName<1, Car>());
  const std::string kName(MemberName<2, Car>());
  const std::string kLevel(MemberName<3, Car>());
  const std::string kVideoTimes(MemberName<4, Car>());
  std::vector<Car> out;
  out.reserve(kCarCount);
  std::vector<int> found;
  found.reserve(kCarCount);
  for (int i = 0; i < kCarCount; ++i) {
    const Json& e = shop[i];
    const std::string where = "shop entry " + std::to_string(i);
    if (!e.is_object()) {
      error = where + " is not an object";
      return false;
    }
    Car car;
    if (!IntMember(e, kId, INT32_MIN, INT32_MAX, where, car.id, error) ||
        !IntMember(e, kIndex, i, i, where, car.index, error) ||
        !IntMember(e, kLevel, 1, kMaxShopLevel, where, car.level, error) ||
        !IntMember(e, kVideoTimes, 0, kMaxVideoTimes, where, car.VideoTimes, error)) {
      return false;
    }
    auto n = e.find(kName);
    if (n != e.end() && !n->is_null()) {
      if (!n->is_string() || n->get_ref<const std::string&>().size() > kMaxShopNameBytes) {
        error = where + ".\"" + kName + "\" is not a text of at most " +
                std::to_string(kMaxShopNameBytes) + " bytes";
        return false;
      }
      car.name = n->get<std::string>();
    }
    found.push_back(car.level);
    out.push_back(std::move(car));
  }
  compact = protocol::WriteGoodsInfo(out);
  levels = std::move(found);
  return true;
}

namespace {

// The levels of a shop text in the compact form this server stores ("level" the fourth member
// of each entry): read by scanning for the member, without building the JSON value. In valid
// JSON the bytes `,"level":` only occur as a member name, since a quote inside a text is
// always escaped. Empty when the text is not in that form (the caller then parses it).
std::vector<int> ScanCompactShopLevels(std::string_view text) {
  static constexpr std::string_view kMember = R"(,"level":)";
  std::vector<int> levels;
  levels.reserve(static_cast<std::size_t>(kCarCount));
  for (std::size_t at = text.find(kMember); at != std::string_view::npos;
       at = text.find(kMember, at)) {
    at += kMember.size();
    std::int64_t value = 0;
    std::size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 8) {
      value = value * 10 + (text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || at >= text.size() || text[at] != ',' || value < 1 || value > kMaxShopLevel) {
      return {};
    }
    levels.push_back(static_cast<int>(value));
  }
  if (levels.size() != static_cast<std::size_t>(kCarCount)) return {};
  return levels;
}

}  // namespace

std::vector<int> ShopLevels(std::string_view text) {
  if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
    if (std::vector<int> levels = ScanCompactShopLevels(text); !levels.empty()) return levels;
  }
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
