// What the game rules contribute to the start-up: the record of a new guest and the members of
// the start-up answer that the rules decide.
#pragma once

#include <cstdint>

#include "server/core/players.h"
#include "server/rules/config.h"
#include "server/store/store.h"

namespace server::api {

// A new guest's record from the rules: starting coins, level, board and shop (named in the
// player's language). Its starting gold, rules.new_player.gold, is for the caller to credit
// through the ledger.
core::Player NewGuest(const rules::RulesConfig& rules, int language_code);

// "isNewUser" (1 until the first level-up), "boxNum" (flying gifts left today) and
// "isViewExchange" of the start-up answer.
struct StartUpMembers {
  int is_new_user = 1;
  int box_num = 0;
  int is_view_exchange = 0;
};
StartUpMembers StartUpRules(store::Tx& tx, const rules::RulesConfig& rules,
                            const core::Player& player, std::int64_t now);

}  // namespace server::api
