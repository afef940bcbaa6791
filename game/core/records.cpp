/*
 * Maps login numbers by case, not by cast: 0 becomes NotLogin (-999), although LoginFailure holds
 * the value 0.
 */
#include "game/core/records.h"

namespace game {

AccountState AccountStateFromLoginState(int loginState) {
  switch (loginState) {
    case 0:
      return AccountState::NotLogin;
    case 1:
      return AccountState::LoginSuccess;
    default:
      return AccountState::Banned;
  }
}

}  // namespace game
