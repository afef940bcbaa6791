// The records of the server's answers. Field names are the JSON member names; each record
// lists its members in JSON order through `Members()` (see json_fields.h for the reading and
// writing rules: names matched ignoring letter case, unknown members ignored, missing ones
// left at their initial values, integers also accepted as numeric strings).
//
// The player record and the board and shop texts are records of their own
// (protocol/game_records.h); an answer carries them here as raw JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/json_fields.h"

namespace protocol {

using json_fields::Field;

// The speed-up allowance ("speedInfo").
struct SpeedInfo {
  int coin = 0;       // gold price of one bought speed-up
  int allCount = 0;   // speed-ups allowed in the current period
  int useCount = 0;   // speed-ups used in that period
  int coinTime = 0;   // seconds one bought speed-up adds
  int videoTime = 0;  // seconds one speed-up by video adds

  static constexpr auto Members() {
    return std::make_tuple(Field("coin", &SpeedInfo::coin), Field("allCount", &SpeedInfo::allCount),
                           Field("useCount", &SpeedInfo::useCount),
                           Field("coinTime", &SpeedInfo::coinTime),
                           Field("videoTime", &SpeedInfo::videoTime));
  }
  bool operator==(const SpeedInfo&) const = default;
};

// One slot of the lucky wheel.
struct TurnTableData {
  int id = 0;          // slot number, from 1
  int rewardNum = 0;   // amount
  int rewardType = 0;  // 2 = red luck box, 3 = coins, other values = gold
  std::string rewardName;
  std::string image;  // address of the slot's picture

  static constexpr auto Members() {
    return std::make_tuple(
        Field("id", &TurnTableData::id), Field("rewardNum", &TurnTableData::rewardNum),
        Field("rewardType", &TurnTableData::rewardType),
        Field("rewardName", &TurnTableData::rewardName), Field("image", &TurnTableData::image));
  }
  bool operator==(const TurnTableData&) const = default;
};

// One day of the sign-in week.
struct SingInfo {
  int id = 0;
  int uid = 0;
  int signDay = 0;     // 1 to 7
  int signReward = 0;  // gold paid for the day
  int signStatus = 0;  // 2 = signed, 1 = can be signed now, other values = not yet
  int signRewardType = 0;

  static constexpr auto Members() {
    return std::make_tuple(Field("id", &SingInfo::id), Field("uid", &SingInfo::uid),
                           Field("signDay", &SingInfo::signDay),
                           Field("signReward", &SingInfo::signReward),
                           Field("signStatus", &SingInfo::signStatus),
                           Field("signRewardType", &SingInfo::signRewardType));
  }
  bool operator==(const SingInfo&) const = default;
};

// One daily or game task.
struct task {
  int taskId = 0;
  std::string taskTitle;
  int jumpType = 0;  // which feature the task's button opens
  std::string rewardIcon;
  int rewardNum = 0;
  int finished = 0;   // 1 when completed
  int received = 0;   // non-zero once the reward has been claimed
  int taskCount = 0;  // target count
  int taskNum = 0;    // progress towards the target

  static constexpr auto Members() {
    return std::make_tuple(Field("taskId", &task::taskId), Field("taskTitle", &task::taskTitle),
                           Field("jumpType", &task::jumpType),
                           Field("rewardIcon", &task::rewardIcon),
                           Field("rewardNum", &task::rewardNum), Field("finished", &task::finished),
                           Field("received", &task::received), Field("taskCount", &task::taskCount),
                           Field("taskNum", &task::taskNum));
  }
  bool operator==(const task&) const = default;
};

// One gold offer of the shop paid per watched video.
struct shopVideoInfo {
  int videoNum = 0;    // videos the offer allows
  int videoCount = 0;  // videos already watched
  int reward = 0;      // gold per video
  int type = 0;        // sent back with the claim
  int rewardType = 0;  // sent back with the claim
  std::string rewardName;

  static constexpr auto Members() {
    return std::make_tuple(
        Field("videoNum", &shopVideoInfo::videoNum),
        Field("videoCount", &shopVideoInfo::videoCount), Field("reward", &shopVideoInfo::reward),
        Field("type", &shopVideoInfo::type), Field("rewardType", &shopVideoInfo::rewardType),
        Field("rewardName", &shopVideoInfo::rewardName));
  }
  bool operator==(const shopVideoInfo&) const = default;
};

// The claw machine's price and counters.
struct grabCarInfo {
  int coin = 0;  // gold price of one play
  int allGoldCount = 0;
  int useGoldCount = 0;
  int allVideoCount = 0;
  int useVideoCount = 0;

  static constexpr auto Members() {
    return std::make_tuple(Field("coin", &grabCarInfo::coin),
                           Field("allGoldCount", &grabCarInfo::allGoldCount),
                           Field("useGoldCount", &grabCarInfo::useGoldCount),
                           Field("allVideoCount", &grabCarInfo::allVideoCount),
                           Field("useVideoCount", &grabCarInfo::useVideoCount));
  }
  bool operator==(const grabCarInfo&) const = default;
};

// The payout platforms.
enum class ConversionCardType : int {
  Wechat = 1,
  PayPal = 2,
  PostOffice_Taiwan = 3,
  OctopusCard = 4,
  HKZJ = 5,
  Banana = 6,
};

// The review state of a conversion request.
enum class ReviewState : int { UnderReview = 0, Passed = 1, NotPassed = 2 };

// One amount offered by a payout platform.
struct CardItemsData {
  int id = 0;         // sent back as "itemId"
  int point = 0;      // gold cost
  std::string price;  // payout text shown
  std::string description;
  int itemSwitch = 0;

  static constexpr auto Members() {
    return std::make_tuple(Field("id", &CardItemsData::id), Field("point", &CardItemsData::point),
                           Field("price", &CardItemsData::price),
                           Field("description", &CardItemsData::description),
                           Field("itemSwitch", &CardItemsData::itemSwitch));
  }
  bool operator==(const CardItemsData&) const = default;
};

// One payout platform with its amounts.
struct ConversionCardTypeData {
  int id = 0;      // a ConversionCardType
  int cardId = 0;  // the server's key, sent back with a conversion request
  std::string icon;
  std::string detitle;
  std::string describe;
  std::string title;
  std::string lang;
  std::string detitleEn;
  std::string describeEn;
  std::string currencys;
  std::vector<CardItemsData> cardItems;

  static constexpr auto Members() {
    using T = ConversionCardTypeData;
    return std::make_tuple(Field("id", &T::id), Field("cardId", &T::cardId),
                           Field("icon", &T::icon), Field("detitle", &T::detitle),
                           Field("describe", &T::describe), Field("title", &T::title),
                           Field("lang", &T::lang), Field("detitleEn", &T::detitleEn),
                           Field("describeEn", &T::describeEn), Field("currencys", &T::currencys),
                           Field("cardItems", &T::cardItems));
  }
  bool operator==(const ConversionCardTypeData&) const = default;
};

// One conversion request as the records list shows it.
struct ConversionRecordData {
  int cardId = 0;  // a ConversionCardType
  std::string cardName;
  std::string cardPoint;    // gold spent, as text
  std::string cardPrice;    // payout text
  int exchangeStatus = 0;   // a ReviewState
  std::string description;  // reason of a refusal
  std::string createTime;   // shown as sent
  std::string exchangeIcon;
  std::string type;
  std::int64_t gameType = 0;
  int ReceiveAccountsType = 0;  // a ConversionCardType

  static constexpr auto Members() {
    using T = ConversionRecordData;
    return std::make_tuple(
        Field("cardId", &T::cardId), Field("cardName", &T::cardName),
        Field("cardPoint", &T::cardPoint), Field("cardPrice", &T::cardPrice),
        Field("exchangeStatus", &T::exchangeStatus), Field("description", &T::description),
        Field("createTime", &T::createTime), Field("exchangeIcon", &T::exchangeIcon),
        Field("type", &T::type), Field("gameType", &T::gameType),
        Field("ReceiveAccountsType", &T::ReceiveAccountsType));
  }
  bool operator==(const ConversionRecordData&) const = default;
};

// One line of the income and expense history.
struct BalanceOfPaymentsData {
  int id = 0;
  std::string rewardName;
  std::string remark;
  std::string time;

  static constexpr auto Members() {
    using T = BalanceOfPaymentsData;
    return std::make_tuple(Field("id", &T::id), Field("rewardName", &T::rewardName),
                           Field("remark", &T::remark), Field("time", &T::time));
  }
  bool operator==(const BalanceOfPaymentsData&) const = default;
};

// The wallet; its members are direct members of the answer's "data".
struct MyWalletInfo {
  int rewardCount = 0;       // gold earned in total
  int rewardCountToday = 0;  // gold earned today
  int userBullion = 0;       // gold held
  bool isExchange = false;   // conversion allowed

  static constexpr auto Members() {
    using T = MyWalletInfo;
    return std::make_tuple(
        Field("rewardCount", &T::rewardCount), Field("rewardCountToday", &T::rewardCountToday),
        Field("userBullion", &T::userBullion), Field("isExchange", &T::isExchange));
  }
  bool operator==(const MyWalletInfo&) const = default;
};

// One contact channel.
struct contactUs {
  std::string url;   // opened in the system browser
  std::string name;  // button label

  static constexpr auto Members() {
    return std::make_tuple(Field("url", &contactUs::url), Field("name", &contactUs::name));
  }
  bool operator==(const contactUs&) const = default;
};

// The invitation page ("inviteInfo").
struct InviteInfo {
  int inviteReward = 0;
  int inviteNumber = 0;
  std::string inviteCode;
  std::string shareTitle;
  std::string shareContent;
  std::string shareUrl;
  std::string inviteImage;
  bool disabled = false;

  static constexpr auto Members() {
    using T = InviteInfo;
    return std::make_tuple(Field("inviteReward", &T::inviteReward),
                           Field("inviteNumber", &T::inviteNumber),
                           Field("inviteCode", &T::inviteCode), Field("shareTitle", &T::shareTitle),
                           Field("shareContent", &T::shareContent), Field("shareUrl", &T::shareUrl),
                           Field("inviteImage", &T::inviteImage), Field("disabled", &T::disabled));
  }
  bool operator==(const InviteInfo&) const = default;
};

// The wheel's slots and counters ("luckRoundInfo"; the slots arrive as "truntable").
struct LuckRoundInfo {
  std::vector<TurnTableData> truntable;
  int luckyCount = 0;           // spins used
  int luckyRoundDiskCount = 0;  // spins allowed

  static constexpr auto Members() {
    using T = LuckRoundInfo;
    return std::make_tuple(Field("truntable", &T::truntable), Field("luckyCount", &T::luckyCount),
                           Field("luckyRoundDiskCount", &T::luckyRoundDiskCount));
  }
  bool operator==(const LuckRoundInfo&) const = default;
};

// ---- The "data" of each answer, as the server writes it and the game reads it. ----

// Start-up. "userInfo" is the player record (game core); "updateUrl" comes with code 2.
struct AppStartData {
  int isNewUser = 0;
  nlohmann::ordered_json userInfo;
  int boxNum = 0;
  int isViewExchange = 0;
  std::string updateUrl;

  static constexpr auto Members() {
    using T = AppStartData;
    return std::make_tuple(Field("isNewUser", &T::isNewUser), Field("userInfo", &T::userInfo),
                           Field("boxNum", &T::boxNum), Field("isViewExchange", &T::isViewExchange),
                           Field("updateUrl", &T::updateUrl));
  }
};

// Login: the player record of the bound account.
struct LoginData {
  nlohmann::ordered_json loginUser;

  static constexpr auto Members() {
    return std::make_tuple(Field("loginUser", &LoginData::loginUser));
  }
};

// The game state. "gameInfo" and "goodsInfo" are the board and shop texts (normally JSON
// strings holding JSON; an object or array of the same shape is read the same way).
struct UserGameInfoData {
  std::string nextReward;  // two decimal integers joined by "#"
  int boxReward = 0;
  nlohmann::ordered_json gameInfo;
  nlohmann::ordered_json goodsInfo;

  static constexpr auto Members() {
    using T = UserGameInfoData;
    return std::make_tuple(Field("nextReward", &T::nextReward), Field("boxReward", &T::boxReward),
                           Field("gameInfo", &T::gameInfo), Field("goodsInfo", &T::goodsInfo));
  }
};

// A level report.
struct UpdateLevelData {
  std::string nextReward;
  int boxReward = 0;

  static constexpr auto Members() {
    using T = UpdateLevelData;
    return std::make_tuple(Field("nextReward", &T::nextReward), Field("boxReward", &T::boxReward));
  }
  bool operator==(const UpdateLevelData&) const = default;
};

struct UserSpeedInfoData {
  SpeedInfo speedInfo;
  static constexpr auto Members() {
    return std::make_tuple(Field("speedInfo", &UserSpeedInfoData::speedInfo));
  }
};

// Flying-gift seconds.
struct BoxInfoData {
  int boxReward = 0;
  static constexpr auto Members() {
    return std::make_tuple(Field("boxReward", &BoxInfoData::boxReward));
  }
};

struct TurnTableInfoData {
  LuckRoundInfo luckRoundInfo;
  static constexpr auto Members() {
    return std::make_tuple(Field("luckRoundInfo", &TurnTableInfoData::luckRoundInfo));
  }
};

// One spin: the slot won and the new counters.
struct TurnTableRewardData {
  TurnTableData item;
  int luckyCount = 0;
  int luckyRoundDiskCount = 0;

  static constexpr auto Members() {
    using T = TurnTableRewardData;
    return std::make_tuple(Field("item", &T::item), Field("luckyCount", &T::luckyCount),
                           Field("luckyRoundDiskCount", &T::luckyRoundDiskCount));
  }
};

struct SignViewData {
  std::vector<SingInfo> signList;
  static constexpr auto Members() {
    return std::make_tuple(Field("signList", &SignViewData::signList));
  }
};

struct TaskInfoData {
  std::vector<task> dailyTaskList;
  std::vector<task> gameTaskList;
  static constexpr auto Members() {
    return std::make_tuple(Field("dailyTaskList", &TaskInfoData::dailyTaskList),
                           Field("gameTaskList", &TaskInfoData::gameTaskList));
  }
};

struct GameVideoViewData {
  std::vector<::protocol::shopVideoInfo> shopVideoInfo;
  static constexpr auto Members() {
    return std::make_tuple(Field("shopVideoInfo", &GameVideoViewData::shopVideoInfo));
  }
};

// The claw machine (member "GrabCarInfo", capital G).
struct GrabCarViewData {
  grabCarInfo GrabCarInfo;
  static constexpr auto Members() {
    return std::make_tuple(Field("GrabCarInfo", &GrabCarViewData::GrabCarInfo));
  }
};

// One claw-machine play: the car index won.
struct GrabRewardData {
  int rewardCar = 0;
  static constexpr auto Members() {
    return std::make_tuple(Field("rewardCar", &GrabRewardData::rewardCar));
  }
};

struct ExchangeViewData {
  std::string uploadwechat;  // path of the page for uploading a payment code picture
  std::vector<ConversionCardTypeData> allCards;
  static constexpr auto Members() {
    return std::make_tuple(Field("uploadwechat", &ExchangeViewData::uploadwechat),
                           Field("allCards", &ExchangeViewData::allCards));
  }
};

struct ExchangeLogData {
  std::vector<ConversionRecordData> exchangeLog;
  static constexpr auto Members() {
    return std::make_tuple(Field("exchangeLog", &ExchangeLogData::exchangeLog));
  }
};

struct CashLogHistoryData {
  std::vector<BalanceOfPaymentsData> cashList;
  static constexpr auto Members() {
    return std::make_tuple(Field("cashList", &CashLogHistoryData::cashList));
  }
};

struct InviteViewData {
  InviteInfo inviteInfo;
  static constexpr auto Members() {
    return std::make_tuple(Field("inviteInfo", &InviteViewData::inviteInfo));
  }
};

// An accepted invitation code: the gold granted.
struct InviteRewardData {
  int reward = 0;
  static constexpr auto Members() {
    return std::make_tuple(Field("reward", &InviteRewardData::reward));
  }
};

struct ContactUsData {
  std::vector<::protocol::contactUs> contactUs;
  std::string privacyPolicyUrl;  // a path on the server
  std::string privacyPolicyName;
  static constexpr auto Members() {
    using T = ContactUsData;
    return std::make_tuple(Field("contactUs", &T::contactUs),
                           Field("privacyPolicyUrl", &T::privacyPolicyUrl),
                           Field("privacyPolicyName", &T::privacyPolicyName));
  }
};

// Reads `value` into `out` by name (see json_fields.h); false, with `error` describing the
// problems when given, for a value that is not an object or members of the wrong kind.
template <json_fields::Record T, typename J>
bool ReadRecord(const J& value, T& out, std::string* error = nullptr) {
  return json_fields::Read(value, out, error);
}

// The record as a JSON object with the members in their listed order.
template <json_fields::Record T>
nlohmann::ordered_json ToJson(const T& record) {
  return json_fields::Write(record);
}

}  // namespace protocol
