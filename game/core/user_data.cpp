/*
 * Creates the board and shop on first access and replaces a record only when a present one is
 * given. SO and SSCO return references into the store, so edits through them change the stored
 * record directly.
 */
#include "game/core/user_data.h"

#include <utility>

namespace game {

SaveObject& UserData::SO() {
  if (!so_) so_.emplace();
  return *so_;
}

void UserData::SetSO(std::optional<SaveObject> board) {
  if (board) so_ = std::move(board);
}

SaveStoreCarObject& UserData::SSCO() {
  if (!ssco_) ssco_.emplace();
  return *ssco_;
}

void UserData::SetSSCO(std::optional<SaveStoreCarObject> shop) {
  if (shop) ssco_ = std::move(shop);
}

void UserData::SetUserInfo(std::optional<game::UserInfo> info) {
  if (info) user_info_ = std::move(info);
}

}  // namespace game
