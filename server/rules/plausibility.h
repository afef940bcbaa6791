// Plausibility rules: limits on claims that a real game could not have made, chosen so that a
// real player never meets them (the [rules.plausibility] table).
#pragma once

#include <cstdint>
#include <string_view>

#include "server/rules/local_text.h"
#include "server/store/store.h"

namespace server::rules {

struct PlausibilityRules {
  // Car levels here are the 0-based indexes of the protocol ("carLevel", "userLevel").
  // A level-up to car level L needs a car (or a gift box) of level L - board_levels_below or
  // higher on the last saved board. The game saves after every level-up, so its board holds
  // level L - 1 then; the slack covers saves that were lost. 0 turns the check off.
  int board_levels_below = 4;
  // A level-up to car level L comes at least level_up_base_ms + level_up_ms_per_level * (L - 1)
  // milliseconds after the previous one (the first one after the player was created). Every
  // level-up needs at least one merge of two cars, which takes a real player longer.
  int level_up_base_ms = 1000;
  int level_up_ms_per_level = 500;
  // Invitation rewards are paid once the invitee's best car reaches this level (the 0-based
  // index that "userLevel" counts; the player sees it as level index + 1; 0: at once).
  int invite_min_level = 5;

  bool operator==(const PlausibilityRules&) const = default;
};

// The highest car level on a board text (a gift box counts with the level of its car), or -1
// for a board without cars or one that cannot be read.
int HighestLevelOnBoard(std::string_view board_text);

// Why a level-up of player `uid` to car level `level` is not plausible, or nullptr when it is:
// `board_text` is the player's last saved board, `created_at` when the player started.
const LocalText* ImplausibleLevelUp(store::Tx& tx, const PlausibilityRules& rules, std::int64_t uid,
                                    std::string_view board_text, std::int64_t created_at, int level,
                                    std::int64_t now_ms);

}  // namespace server::rules
