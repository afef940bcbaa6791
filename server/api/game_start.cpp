/*
 * Builds a guest record in memory from the configured rules and gathers the rule-decided values of
 * the start-up answer, reading the flying gifts through the caller's transaction.
 */
#include "server/api/game_start.h"

#include "server/rules/progress.h"

namespace server::api {

core::Player NewGuest(const rules::RulesConfig& rules, int language_code) {
  core::Player p;
  p.user_level = rules.new_player.user_level;
  p.coins = rules.new_player.coins;
  p.earnings_speeds = "0";
  p.use_car_id = -1;
  p.game_info = rules::NewPlayerGameInfo(rules.new_player);
  p.goods_info = rules::NewPlayerGoodsInfo(rules.new_player, language_code);
  return p;
}

StartUpMembers StartUpRules(store::Tx& tx, const rules::RulesConfig& rules,
                            const core::Player& player, std::int64_t now) {
  StartUpMembers m;
  m.is_new_user = rules::IsNewUser(player.user_level);
  // Looked up by player.uid, which NewGuest leaves unset, so a fresh guest needs its uid first.
  m.box_num = rules::FlyingGiftsLeft(tx, rules, player.uid, now);
  m.is_view_exchange = rules.new_player.view_exchange ? 1 : 0;
  return m;
}

}  // namespace server::api
