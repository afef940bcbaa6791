/*
 * Holds a level-up claim against the last saved board and then against the time since the previous
 * level-up. The answer points to one of two constant texts of this file, so the caller must not
 * free it; null means that neither check objected.
 */
#include "server/rules/plausibility.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "protocol/json_fields.h"

namespace server::rules {

namespace {

const LocalText kBoardBehind{"当前车位上没有可以升到此等级的车辆，请重新启动游戏。",
                             "Your saved cars cannot reach this level yet. Please restart the "
                             "game."};
const LocalText kTooFast{"升级太快了，请稍后再试。",
                         "That level-up came too soon. Please try again in a moment."};

int HighestIn(const nlohmann::json& board, std::string_view list, std::string_view member) {
  const auto* items = protocol::json_fields::FindMember(board, list);
  if (!items || !items->is_array()) return -1;
  int best = -1;
  for (const auto& item : *items) {
    if (!item.is_object()) continue;
    const auto* index = protocol::json_fields::FindMember(item, member);
    if (index && index->is_number_integer()) best = std::max(best, index->get<int>());
  }
  return best;
}

}  // namespace

int HighestLevelOnBoard(std::string_view board_text) {
  if (!protocol::json_fields::NestingWithin(board_text)) return -1;
  // With exceptions off, malformed text gives a discarded value, which is no object and so ends in
  // -1.
  const auto board = nlohmann::json::parse(board_text, nullptr, false);
  if (!board.is_object()) return -1;
  return std::max(HighestIn(board, "listCars", "index"), HighestIn(board, "listBoxes", "BoxIndex"));
}

const LocalText* ImplausibleLevelUp(store::Tx& tx, const PlausibilityRules& rules, std::int64_t uid,
                                    std::string_view board_text, std::int64_t created_at, int level,
                                    std::int64_t now_ms) {
  // With a slack of 4, a claim to level 10 needs a 6 on the board, and levels up to 4 skip the
  // check. An unreadable board counts as -1 and fails.
  if (rules.board_levels_below > 0 && level - rules.board_levels_below > 0 &&
      HighestLevelOnBoard(board_text) < level - rules.board_levels_below) {
    return &kBoardBehind;
  }
  const auto previous =
      tx.QueryOne("SELECT MAX(time) FROM rules_rewards WHERE uid = ? AND kind = 'level_up'", {uid});
  // MAX over no rows still returns a row, holding NULL, so both cases fall back to created_at,
  // which must be in seconds too.
  const std::int64_t since = previous && !previous->IsNull(0) ? previous->Int(0) : created_at;
  // With 1000 and 500, level 3 waits 1000 + 500 * 2 = 2000 ms.
  const std::int64_t wait = std::int64_t{rules.level_up_base_ms} +
                            std::int64_t{rules.level_up_ms_per_level} * std::max(0, level - 1);
  // Times are kept in whole seconds: the previous one may be up to a second later than stored,
  // so this errs on the player's side.
  if (now_ms - since * 1000 < wait) return &kTooFast;
  return nullptr;
}

}  // namespace server::rules
