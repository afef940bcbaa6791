// The game-state paths: loading and saving the board and shop, level-ups, speed-ups, flying
// gifts, the country list and the install attribution.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "protocol/network_url.h"
#include "protocol/records.h"
#include "server/api/handler_support.h"
#include "server/api/handlers.h"
#include "server/rules/config.h"
#include "server/rules/plausibility.h"
#include "server/rules/player_records.h"
#include "server/rules/progress.h"
#include "server/rules/save_checks.h"
#include "server/rules/texts.h"

namespace server::api {
namespace {

using nlohmann::ordered_json;
using rules::TaskEvent;
namespace texts = rules::texts;

constexpr std::size_t kMaxAttributionBytes = 2048;

core::Answer UserGameInfo(core::Context& ctx) {
  core::Player p = LoadPlayer(ctx);
  // A player always has a board and a full shop; one that somehow lost them gets the starting
  // ones, since the game cannot build its shop without the list.
  std::string board =
      p.game_info.empty() ? rules::NewPlayerGameInfo(ctx.rules.new_player) : p.game_info;
  std::string shop = p.goods_info && !p.goods_info->empty()
                         ? *p.goods_info
                         : rules::NewPlayerGoodsInfo(ctx.rules.new_player, ctx.language_code);
  protocol::UserGameInfoData data;
  data.nextReward = rules::NextRewardText(ctx.rules.level_up, p.user_level);
  data.boxReward = ctx.rules.flying_gift.reward_seconds;
  data.gameInfo = std::move(board);
  data.goodsInfo = std::move(shop);
  return core::Answer::Ok(protocol::ToJson(data));
}

// A save's texts are parsed and checked before its transaction; inside it only the player's
// stored shop is read and the new state written.
core::Handler PrepareSaveGameInfo(core::Context& ctx) {
  auto game = std::make_shared<core::SavedGame>();
  auto levels = std::make_shared<std::vector<int>>();
  std::string error;
  if (!rules::CheckBoardText(ctx.String("gameInfo"), game->game_info, error)) {
    throw core::BadInput("gameInfo: " + error);
  }
  bool has_shop = false;
  if (auto shop = ctx.OptString("goodsInfo")) {
    std::string compact;
    if (!rules::CheckShopText(*shop, compact, *levels, error)) {
      throw core::BadInput("goodsInfo: " + error);
    }
    game->goods_info = std::move(compact);
    has_shop = true;
  }
  game->use_car_id = static_cast<int>(ctx.Int("useCarId", -1, rules::kParkingSpaces - 1));
  game->coins = ctx.Decimal("coin");
  game->earnings_speeds = ctx.Decimal("earningsSpeed");
  if (!rules::IsDecimalText(game->coins)) throw core::BadInput("coin: too many digits");
  if (!rules::IsDecimalText(game->earnings_speeds)) {
    throw core::BadInput("earningsSpeed: too many digits");
  }
  // The game's countdown keeps running below zero while no speed-up runs; nothing is left then.
  game->speed_count_down = static_cast<int>(std::max<std::int64_t>(0, ctx.Int("speedCountDown")));
  game->lucky_box = static_cast<int>(ctx.Int("boxNum", 0, 1'000'000));

  return [game, levels, has_shop](core::Context& ctx) {
    core::Player p = LoadPlayer(ctx);
    core::SavedGame saved = *game;
    // A save without a shop list keeps the stored one: the game cannot start without it.
    if (!has_shop) saved.goods_info = p.goods_info;
    if (!levels->empty() && p.goods_info) {
      RecordTaskEvent(ctx, TaskEvent::kPurchase,
                      rules::PurchasesBetween(rules::ShopLevels(*p.goods_info), *levels));
    }
    ctx.players().SaveGame(ctx.uid, saved, ctx.now);
    return core::Answer::Ok();
  };
}

core::Answer UpdateLevel(core::Context& ctx) {
  core::Player p = LoadPlayer(ctx);
  const int level = static_cast<int>(ctx.Int("carLevel", 1, rules::kMaxCarIndex));
  const bool doubled = ctx.Bool("isDouble");
  if (level <= p.user_level) return core::Answer::Refuse(0, ctx.Text(texts::kLevelAlreadyClaimed));
  if (level != p.user_level + 1) return core::Answer::Refuse(0, ctx.Text(texts::kLevelNotReached));
  if (const rules::LocalText* why = rules::ImplausibleLevelUp(
          ctx.tx, ctx.rules.plausibility, ctx.uid, p.game_info, p.created_at, level, ctx.now_ms)) {
    return core::Answer::Refuse(0, ctx.Text(*why));
  }

  const rules::LevelReward reward = rules::LevelRewardFor(ctx.rules.level_up, level);
  const std::int64_t gold = std::int64_t{reward.plain} + (doubled ? reward.extra : 0);
  if (gold > 0) {
    ctx.ledger().Credit(ctx.uid, gold, "level_up", ctx.uuid,
                        "level " + std::to_string(level + 1) + (doubled ? " (video)" : ""));
  }
  ctx.players().SetUserLevel(ctx.uid, level);
  RecordReward(ctx, "level_up", level, doubled ? 1 : 0, gold);
  PayInvitationAt(ctx, level);
  RecordTaskEvent(ctx, TaskEvent::kLevelUp);
  return core::Answer::Ok(protocol::ToJson(protocol::UpdateLevelData{
      rules::NextRewardText(ctx.rules.level_up, level), ctx.rules.flying_gift.reward_seconds}));
}

core::Answer UserSpeedInfo(core::Context& ctx) {
  const rules::SpeedUpRules& r = ctx.rules.speed_up;
  protocol::UserSpeedInfoData data;
  data.speedInfo = {r.gold_price, r.per_day,
                    rules::DailyUsed(ctx.tx, ctx.rules, ctx.uid, rules::kSpeedUpCounter, ctx.now),
                    r.gold_seconds, r.video_seconds};
  return core::Answer::Ok(protocol::ToJson(data));
}

core::Answer UseSpeed(core::Context& ctx) {
  core::Player p = LoadPlayer(ctx);
  const int type = static_cast<int>(ctx.Int("type", 1, 2));
  const rules::SpeedUpRules& r = ctx.rules.speed_up;
  if (rules::DailyUsed(ctx.tx, ctx.rules, ctx.uid, rules::kSpeedUpCounter, ctx.now) >= r.per_day) {
    return core::Answer::Refuse(0, ctx.Text(texts::kNoSpeedUps));
  }
  if (type == 2 && r.gold_price > 0 &&
      !ctx.ledger().Debit(ctx.uid, r.gold_price, "speed_up", ctx.uuid, "speed-up")) {
    return core::Answer::Refuse(0, ctx.Text(texts::kNotEnoughGold));
  }
  rules::AddDailyUse(ctx.tx, ctx.rules, ctx.uid, rules::kSpeedUpCounter, ctx.now);
  // The game adds the seconds itself and saves them later; the stored rest follows it now so
  // that a game that quits without saving keeps the speed-up.
  const int seconds = type == 1 ? r.video_seconds : r.gold_seconds;
  ctx.players().SetSpeedCountDown(ctx.uid, std::max(0, p.speed_count_down) + seconds);
  RecordReward(ctx, "speed_up", type, type, seconds);
  RecordTaskEvent(ctx, TaskEvent::kSpeedUp);
  return core::Answer::Ok();
}

core::Answer BoxInfo(core::Context& ctx) {
  return core::Answer::Ok(
      protocol::ToJson(protocol::BoxInfoData{ctx.rules.flying_gift.reward_seconds}));
}

core::Answer BoxReward(core::Context& ctx) {
  LoadPlayer(ctx);
  if (rules::FlyingGiftsLeft(ctx.tx, ctx.rules, ctx.uid, ctx.now) <= 0) {
    return core::Answer::Refuse(0, ctx.Text(texts::kNoFlyingGifts));
  }
  rules::AddDailyUse(ctx.tx, ctx.rules, ctx.uid, rules::kFlyingGiftCounter, ctx.now);
  RecordReward(ctx, "flying_gift", 0, 0, ctx.rules.flying_gift.reward_seconds);
  RecordTaskEvent(ctx, TaskEvent::kFlyingGift);
  return core::Answer::Ok();
}

core::Answer Area(core::Context&) {
  return core::Answer::Ok({{"list", ordered_json::array()}});
}

core::Answer AppsflyerInstall(core::Context& ctx) {
  LoadPlayer(ctx);
  std::optional<std::string> text = ctx.OptString("inviteCode");
  if (!text) return core::Answer::Ok();  // the attribution service delivered nothing
  if (text->size() > kMaxAttributionBytes) throw core::BadInput("inviteCode: too long");
  // The first attribution of a player is the one of the install; later reports change nothing.
  rules::RecordAttribution(ctx.tx, ctx.uid, *text, ctx.now);
  return core::Answer::Ok();
}

}  // namespace

using U = protocol::NetworkCommunicationURL;

void RegisterGameHandlers(core::Router& router) {
  router.Add(U::INTERFACE_GET_USERGAMEINFO, UserGameInfo, core::kPlayerReadRoute);
  router.AddPrepared(U::INTERFACE_SAVE_USERGAMEINFO, PrepareSaveGameInfo, core::kPlayerRoute);
  router.Add(U::INTERFACE_UPDATELEVEL, UpdateLevel, core::kOncePerUuidRoute);
  router.Add(U::INTERFACE_USERSPEEDINFO, UserSpeedInfo, core::kPlayerReadRoute);
  router.Add(U::INTERFACE_USESPEED, UseSpeed, core::kOncePerUuidRoute);
  router.Add(U::INTERFACE_GETFLYBOXTIME, BoxInfo, core::kOncePerUuidRoute);
  router.Add(U::INTERFACE_FLYBOXREWARD, BoxReward, core::kOncePerUuidRoute);
  router.Add(U::INTERFACE_CHOOSE_COUNTRY, Area, core::kOpenRoute);
  router.Add(U::INTERFACE_SEND_APPSFLAYERINFO, AppsflyerInstall, core::kPlayerRoute);
}

}  // namespace server::api
