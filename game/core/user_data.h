// The store of what the game knows about the player for the length of one run.
//
// It lives in the running engine's registry (`UserData::Of(engine)`), so it outlives the
// change from the loading scene to the main scene, and a test can make a fresh one with a
// fresh engine. The start-up requests fill it; the main scene builds itself from it; the save
// request writes the board and the shop back from it.
//
// Access rules: reading SO, SSCO or AccountData while absent creates an empty record. Assigning
// an absent board, shop or player record is ignored and the previous record stays.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/protected.h"
#include "game/core/records.h"
#include "protocol/records.h"

namespace game {

// The records of the account and cash-out features; filled member by member by their requests.
struct AccountData {
  std::string uploadwechat;
  std::vector<protocol::ConversionCardTypeData> Conversioncardtypedata;
  std::vector<protocol::BalanceOfPaymentsData> Balanceofpaymentsdata;
  std::vector<protocol::ConversionRecordData> ConversionRecordDatas;
  int InvitationRewardNumber = 0;
  int InviteSuccessNumber = 0;
  std::string InvitationCode;
  std::string ShareTitle;
  std::string ShareText;
  std::string ShareUrl;
  std::string inviteImage;
  bool disabled = false;
  std::vector<protocol::contactUs> contacts;
  std::string privacyPolicyUrl;
  std::string privacyPolicyName;
  protocol::MyWalletInfo myWalletInfo;
};

class UserData {
 public:
  // The store of the running engine (created empty on first use).
  static UserData& Of(engine::Engine& engine) { return engine.Service<UserData>(); }

  // Price of car index 0 at shop level 1 and earnings per second of car index 0, as decimal
  // texts: the bases of every car price and every car's earnings.
  engine::ProtectedString InitBuyCarCoins = "100";
  std::string InitCarEarnCoins = "3";
  // Two equal cars merge only while their index is below this value.
  int MaxCarNum = protocol::kMaxCarIndex;
  // Parking spaces created when the board is built.
  engine::ProtectedInt SpaceNum = protocol::kParkingSpaces;
  int isNewUser = 0;
  // Flying gifts the player may still collect in this run.
  int boxNum = 0;
  // Reward of reaching the next new car level: "<plain gold>#<extra gold of the doubled claim>".
  std::string MergeNextReward;
  // Seconds of total per-second earnings that one flying gift pays.
  int boxRewardTime = 0;
  int isViewExchange = 0;

  // The board.
  SaveObject& SO();
  void SetSO(std::optional<SaveObject> board);
  // The shop.
  SaveStoreCarObject& SSCO();
  void SetSSCO(std::optional<SaveStoreCarObject> shop);
  // The lists of the reward features; absent until their requests filled them.
  std::optional<std::vector<protocol::task>> dailyTaskList;
  std::optional<std::vector<protocol::task>> gameTaskList;
  std::optional<std::vector<protocol::SingInfo>> signList;
  std::optional<std::vector<protocol::TurnTableData>> Turntabledata;
  // The player record; absent until the server sent one.
  const std::optional<game::UserInfo>& UserInfo() const { return user_info_; }
  void SetUserInfo(std::optional<game::UserInfo> info);

  game::AccountState AccountState = game::AccountState::LoginFailure;
  // The account and cash-out records (created empty on first use; only their members are
  // ever assigned).
  game::AccountData& AccountData() { return account_data_; }
  // The speed-up offer and the claw machine's price and counts.
  std::optional<protocol::SpeedInfo> speedInfo;
  std::optional<protocol::grabCarInfo> GrabCarInfo;
  // The shop's watch-a-video offers.
  std::optional<std::vector<protocol::shopVideoInfo>> _shopVideoInfo;

 private:
  std::optional<SaveObject> so_;
  std::optional<SaveStoreCarObject> ssco_;
  std::optional<game::UserInfo> user_info_;
  game::AccountData account_data_;
};

}  // namespace game
