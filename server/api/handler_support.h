// Small helpers shared by the handlers of the game, reward and account paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/core/router.h"
#include "server/rules/player_records.h"
#include "server/rules/progress.h"

namespace server::api {

// The request's player at the start of its handler (call it before the handler writes); the
// pipeline has checked its token, so a missing record is bad input.
inline core::Player LoadPlayer(const core::Context& ctx) {
  if (ctx.player_found && ctx.player_found->uid == ctx.uid) return *ctx.player_found;
  std::optional<core::Player> player = ctx.players().Find(ctx.uid);
  if (!player) throw core::BadInput("unknown player");
  return std::move(*player);
}

// Counts `count` occurrences of `event` towards the player's tasks.
inline void RecordTaskEvent(const core::Context& ctx, rules::TaskEvent event,
                            std::int64_t count = 1) {
  rules::RecordTaskProgress(ctx.tx, ctx.rules, ctx.uid, event, count, ctx.now);
}

// Writes what a reward request decided, keyed by its request id.
inline void RecordReward(const core::Context& ctx, std::string_view kind, std::int64_t item,
                         int reward_type, std::int64_t amount) {
  rules::RecordRewardOutcome(ctx.tx, ctx.uid, ctx.uuid, kind, item, reward_type, amount, ctx.now);
}

}  // namespace server::api
