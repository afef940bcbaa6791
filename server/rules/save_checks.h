// Shape and range checks of the game state that a save carries: the board text "gameInfo", the
// shop text "goodsInfo" and the decimal coin texts. A text that passes is stored as the
// protocol's writers write it (protocol/game_records.h), which is the text the game sends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/decimal_text.h"
#include "protocol/game_records.h"

namespace server::rules {

using protocol::kMaxDecimalDigits;
using protocol::kMaxShopLevel;
inline constexpr int kMaxVideoTimes = 100'000;
inline constexpr std::size_t kMaxShopNameBytes = 64;

// Digits only, at least one, at most kMaxDecimalDigits; no sign, blank or point.
using protocol::IsDecimalText;

// Checks a board text: an object with the arrays "listCars" (objects with "index" 0..87 and
// "parkingIndex" 0..11) and "listBoxes" (objects with "BoxIndex" 0..87 and "parkingIndex"),
// a missing array counting as empty, and at most one item per parking space. On success
// `compact` holds the text to store; otherwise `error` says what is wrong.
bool CheckBoardText(std::string_view text, std::string& compact, std::string& error);

// Checks a shop text: an array of exactly 88 objects, entry i with "index" i, an integer "id",
// a "name" text (at most kMaxShopNameBytes) or null, "level" 1..kMaxShopLevel and "VideoTimes"
// 0..kMaxVideoTimes. On success `compact` holds the text to store and `levels` the purchase
// level of every entry.
bool CheckShopText(std::string_view text, std::string& compact, std::vector<int>& levels,
                   std::string& error);

// The purchase levels of a stored shop text, or an empty list when it is not readable.
std::vector<int> ShopLevels(std::string_view text);

// The purchases a save reveals: the sum over the shop entries of how much their purchase level
// rose since the previous save. A fall (which no purchase causes) counts as zero.
int64_t PurchasesBetween(const std::vector<int>& before, const std::vector<int>& after);

}  // namespace server::rules
