// Registration of every protocol path's handler, and the schema steps of each feature.
#pragma once

#include <vector>

#include "server/core/router.h"
#include "server/store/store.h"

namespace server::api {

// Start-up, login and the identity provider's protocol paths (server/api/identity_*.cpp).
void RegisterIdentityHandlers(core::Router& router);

// Game state, level-ups, speed-ups, flying gifts, area and attribution.
void RegisterGameHandlers(core::Router& router);
// Wheel, sign-in, tasks, shop videos, claw machine.
void RegisterRewardHandlers(core::Router& router);
// Cash-out, records, balance history, wallet, invitations, contacts, activities.
void RegisterAccountHandlers(core::Router& router);

// Pays the invitation rewards of player ctx.uid, an invitee whose best car has just reached
// `level`, once that is the level the rules require (an invitation is paid only once).
void PayInvitationAt(const core::Context& ctx, int level);

// Every handler above.
inline void RegisterAllHandlers(core::Router& router) {
  RegisterIdentityHandlers(router);
  RegisterGameHandlers(router);
  RegisterRewardHandlers(router);
  RegisterAccountHandlers(router);
}

// Schema steps: versions 1-99 are the core's, 100-199 the game rules', 200-299 the account
// features'.
std::vector<store::Migration> CoreMigrations();
std::vector<store::Migration> RulesMigrations();
std::vector<store::Migration> AccountMigrations();

// All of them, in version order.
std::vector<store::Migration> AllMigrations();

}  // namespace server::api
