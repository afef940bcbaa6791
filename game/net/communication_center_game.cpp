// The start-up, login and game-state operations of CommunicationCenter.
#include <optional>
#include <string>
#include <utility>

#include "game/core/records.h"
#include "game/core/user_data.h"
#include "game/net/communication_center.h"
#include "game/net/communication_center_data.h"
#include "game/net/net_config.h"
#include "protocol/network_url.h"
#include "protocol/records.h"
#include "protocol/requests.h"

namespace game {

namespace data = answer_data;
using answer_data::Again;
using protocol::Answer;
using protocol::ToJson;

// Codes 0 and 2 stop the start-up with a message and store nothing. Any other code fills UserData
// and the request token from the answer, and only then is the state set to Passed.
void CommunicationCenter::SendAppStartEventToServer() {
  Run({.operation = Operation::SendAppStartEventToServer,
       .state = &SendAppStartEventToServerState,
       .retry = Again(this, [](CommunicationCenter& c) { c.SendAppStartEventToServer(); }),
       .request = ToJson(protocol::AppStartRequest{GetCurLanguage()}),
       .plainFieldsFirst = {{"device", NetConfig::Of(engine()).AndroidDeviceInfo}},
       .onAnswer = [this](const Answer& a, const Action& retry) {
         // Codes 0 and 2 are dealt with before any required member is read, so their messages
         // appear even when "data" lacks what a success must hold.
         if (a.code == 0) {
           ShowRetryMessage(a.msg, retry);
           return;
         }
         if (a.code == 2) {
           // The address is only needed once the player presses Update.
           std::string url;
           // Looked up directly because data::Text would throw on a missing address; here the
           // prompt is still shown, with an empty one.
           if (const auto* v = protocol::json_fields::FindMember(a.data, "updateUrl")) {
             protocol::json_fields::ToText(*v, url);
           }
           ShowUpdatePrompt(a.msg, url);
           return;
         }
         // Every other code is a success.
         const int isNewUser = data::Int(a.data, "isNewUser");
         std::optional<game::UserInfo> info;
         // Three cases: an absent or null "userInfo" leaves info empty and the start-up goes on; a
         // readable one fills it; one that is present but unreadable rejects the answer before
         // anything is stored.
         if (const auto* v = protocol::json_fields::FindMember(a.data, "userInfo")) {
           ReadResult<game::UserInfo> read = ReadUserInfo(*v);
           if (!v->is_null() && !read.value) {
             throw data::UnusableAnswer("\"userInfo\": " + read.error);
           }
           info = std::move(read.value);
         }
         const int boxNum = data::Int(a.data, "boxNum");
         const int isViewExchange = data::Int(a.data, "isViewExchange");

         UserData& store = UserData::Of(engine());
         store.isNewUser = isNewUser;
         store.SetUserInfo(std::move(info));  // an absent record keeps the previous one
         store.boxNum = boxNum;
         // Read back from the store, not from the answer: when the answer brought no record, the
         // previous player's login state counts, and 0 applies only if there is no record at all.
         const int loginState = store.UserInfo() ? store.UserInfo()->loginState : 0;
         if (store.UserInfo()) NetConfig::Of(engine()).Token = store.UserInfo()->token;
         store.isViewExchange = isViewExchange;
         store.AccountState = AccountStateFromLoginState(loginState);
         SendAppStartEventToServerState = CommunicateState::Passed;
       }});
}

void CommunicationCenter::SendLoginEventToServer(std::string id, std::string name,
                                                 std::string imageUrl, std::string type,
                                                 std::string proof) {
  // The uid is taken at each call. A retry runs this method again, so it sends the id of the
  // player record held at that moment, with the account details first given.
  const protocol::LoginUserInfo account{data::PlayerUid(engine()), id, name, imageUrl, type};
  Run({.operation = Operation::SendLoginEventToServer,
       .state = &SendLoginEventToServerState,
       .retry = Again(this,
                      [id, name, imageUrl, type, proof](CommunicationCenter& c) {
                        c.SendLoginEventToServer(id, name, imageUrl, type, proof);
                      }),
       .request = ToJson(protocol::LoginRequest::For(account, GetCurLanguage(), proof)),
       .onAnswer = [this](const Answer& a, const Action&) {
         if (a.code != 1) {
           ShowPlainMessage(a.msg);
           return;
         }
         // Stricter than the start-up: Member throws when "loginUser" is absent or null, so a
         // login can never pass without a player record.
         ReadResult<game::UserInfo> read = ReadUserInfo(data::Member(a.data, "loginUser"));
         if (!read.value) throw data::UnusableAnswer("\"loginUser\": " + read.error);
         UserData& store = UserData::Of(engine());
         // Must come before SetUserInfo, which is handed the record by move; reading loginState
         // from it afterwards would not be reliable.
         store.AccountState = AccountStateFromLoginState(read.value->loginState);
         // The token stays: the start-up that follows the login refreshes it.
         store.SetUserInfo(std::move(read.value));
         SendLoginEventToServerState = CommunicateState::Passed;
       }});
}

// Loads the saved board and shop list in three stages: read every member, judge whether the two
// saved records are usable, then store. A throw in the first two stages leaves UserData as it was.
void CommunicationCenter::GetUserGameInfoEventToServer() {
  Run({.operation = Operation::GetUserGameInfoEventToServer,
       .state = &GetUserGameInfoEventToServerState,
       .retry = Again(this, [](CommunicationCenter& c) { c.GetUserGameInfoEventToServer(); }),
       .request = ToJson(protocol::GetUserGameInfoRequest{data::PlayerUid(engine())}),
       .onAnswer = [this](const Answer& a, const Action& retry) {
         if (a.code != 1) {
           ShowRetryMessage(a.msg, retry);
           return;
         }
         const std::string nextReward = data::Text(a.data, "nextReward");
         const int boxReward = data::Int(a.data, "boxReward");
         // The board and the shop: normally texts holding JSON, or the JSON itself. Null
         // means none was sent (the board then stays, the shop list becomes absent); an
         // unreadable one rejects the whole answer rather than replacing good records.
         const nlohmann::json* board = protocol::json_fields::FindMember(a.data, "gameInfo");
         const nlohmann::json* shop = protocol::json_fields::FindMember(a.data, "goodsInfo");
         if (!board) throw data::UnusableAnswer("the answer lacks \"gameInfo\"");
         if (!shop) throw data::UnusableAnswer("the answer lacks \"goodsInfo\"");
         ReadResult<SaveObject> so = ReadGameInfoValue(*board);
         // A missing value is accepted in two cases only, null and an empty text. The is_string
         // test must come first, because get_ref throws on a JSON value of another type.
         if (!so.value && !board->is_null() &&
             !(board->is_string() && board->get_ref<const std::string&>().empty())) {
           throw data::UnusableAnswer("\"gameInfo\": " + so.error);
         }
         ReadResult<std::vector<StoreCar>> list = ReadGoodsInfoValue(*shop);
         if (!list.value && !shop->is_null() &&
             !(shop->is_string() && shop->get_ref<const std::string&>().empty())) {
           throw data::UnusableAnswer("\"goodsInfo\": " + list.error);
         }
         // An error text that gets this far belongs to a value accepted above, so it is logged and
         // the loading goes on.
         if (!so.error.empty()) engine().Log("gameInfo: " + so.error);
         if (!list.error.empty()) engine().Log("goodsInfo: " + list.error);
         // A purchase level beyond the server's own limit cannot come from a real save; the
         // shop list is then kept as it was (the prices would not fit in memory).
         bool keepShop = false;
         if (list.value) {
           for (std::size_t i = 0; i < list.value->size() && !keepShop; ++i) {
             const int level = (*list.value)[i].level;
             // A level equal to the limit is still accepted. The first one above it ends the loop
             // through keepShop, so at most one entry is logged.
             if (level > protocol::kMaxShopLevel) {
               engine().Log("goodsInfo: entry " + std::to_string(i) + " has the level " +
                            std::to_string(level) + ", above the limit " +
                            std::to_string(protocol::kMaxShopLevel) +
                            "; the shop list is kept as it was");
               keepShop = true;
             }
           }
         }

         UserData& store = UserData::Of(engine());
         store.MergeNextReward = nextReward;
         store.boxRewardTime = boxReward;
         store.SetSO(std::move(so.value));
         // A rejected shop list does not hold back the rest: the rewards and the board above are
         // stored and the operation still passes.
         if (!keepShop) store.SSCO().listStoreCar = std::move(list.value);
         GetUserGameInfoEventToServerState = CommunicateState::Passed;
       }});
}

// Example: while save A is on its way, B and then C are asked for. C overwrites B in newestSave_,
// and A's answer sends C; B is never sent.
void CommunicationCenter::SaveUserGameInfoEventToServer(std::string gameInfo,
                                                        std::optional<std::string> goodsInfo,
                                                        int useCarId, std::string coin,
                                                        std::string earningsSpeed,
                                                        int speedCountDown, int boxNum) {
  newestSave_ = protocol::SaveGameInfoRequest{
      data::PlayerUid(engine()), std::move(gameInfo),      std::move(goodsInfo), useCarId,
      std::move(coin),           std::move(earningsSpeed), speedCountDown,       boxNum};
  saveWaiting_ = true;
  if (saveInFlight_) {
    // Run is not called for a save that only waits, so the state is set here; a caller that starts
    // waiting now is not released by an earlier result.
    SaveUserGameInfoEventToServerState = CommunicateState::Communicating;
    return;
  }
  SendNewestSave();
}

void CommunicationCenter::SendNewestSave() {
  if (!newestSave_) return;
  // Cleared before the request is made, so that finding it true in the answer handler means a
  // newer save was asked for after this one left.
  saveWaiting_ = false;
  saveInFlight_ = true;
  // A failed attempt leaves the board to send again: the retry (or the next save) sends the
  // newest board there is then, never the older one of the failed attempt.
  auto failed = [this] {
    saveInFlight_ = false;
    saveWaiting_ = true;
  };
  Run({.operation = Operation::SaveUserGameInfoEventToServer,
       .state = &SaveUserGameInfoEventToServerState,
       .retry = Again(this,
                      [](CommunicationCenter& c) {
                        // The retry message may be pressed late. If a later save is on its way or
                        // has already passed, one of the two tests fails and nothing is sent, so
                        // two saves never run side by side.
                        if (!c.saveInFlight_ && c.saveWaiting_) c.SendNewestSave();
                      }),
       .request = ToJson(*newestSave_),
       .onAnswer =
           [this, failed](const Answer& a, const Action& retry) {
             if (a.code != 1) {
               // The flags are reset before the message is shown, since the retry it offers does
               // nothing while saveInFlight_ is still true.
               failed();
               ShowRetryMessage(a.msg, retry);
               return;
             }
             saveInFlight_ = false;
             // With a newer board waiting, this answer does not set Passed; the state passes only
             // when the last board asked for has been accepted.
             if (saveWaiting_) {
               SendNewestSave();
             } else {
               SaveUserGameInfoEventToServerState = CommunicateState::Passed;
             }
           },
       .onFailed = failed,
       // A save given up at its time-out must not reach the server after the newer save that
       // the retry (or the next save) sends: it would put the older board back.
       .cancelAtTimeout = true});
}

// The retry repeats the same uuid, level and isDouble, so a repeated claim is identical to the
// first one.
void CommunicationCenter::UpdateLevelEventToServer(std::string uuid, int carLevel, bool isDouble) {
  Run({.operation = Operation::UpdateLevelEventToServer,
       .state = &UpdateLevelEventToServerState,
       .retry = Again(this,
                      [uuid, carLevel, isDouble](CommunicationCenter& c) {
                        c.UpdateLevelEventToServer(uuid, carLevel, isDouble);
                      }),
       .request = ToJson(
           protocol::UpdateLevelRequest{data::PlayerUid(engine()), carLevel, uuid, isDouble}),
       .onAnswer = [this](const Answer& a, const Action& retry) {
         if (a.code == 0) {
           // A refusal (the level is already claimed, not reached, or claimed too soon): the
           // same request is refused again, so the message only closes and the claim gives up.
           ShowPlainMessage(a.msg);
           UpdateLevelEventToServerState = CommunicateState::NotPassed;
           return;
         }
         if (a.code != 1) {
           ShowRetryMessage(a.msg, retry);
           return;
         }
         const std::string nextReward = data::Text(a.data, "nextReward");
         const int boxReward = data::Int(a.data, "boxReward");
         UserData& store = UserData::Of(engine());
         // These are the same two fields that loading the game state fills, so the newer of the
         // two answers decides their values.
         store.MergeNextReward = nextReward;
         store.boxRewardTime = boxReward;
         UpdateLevelEventToServerState = CommunicateState::Passed;
       }});
}

void CommunicationCenter::GetUserSpeedInfoEventToServer() {
  Run({.operation = Operation::GetUserSpeedInfoEventToServer,
       .state = &GetUserSpeedInfoEventToServerState,
       .retry = Again(this, [](CommunicationCenter& c) { c.GetUserSpeedInfoEventToServer(); }),
       .request = ToJson(protocol::GetUserSpeedInfoRequest{data::PlayerUid(engine())}),
       .onAnswer = [this](const Answer& a, const Action& retry) {
         if (a.code != 1) {
           ShowRetryMessage(a.msg, retry);
           return;
         }
         // The record is replaced as a whole, and not at all if "speedInfo" is absent, null or not
         // an object.
         UserData::Of(engine()).speedInfo = data::Record<protocol::SpeedInfo>(a.data, "speedInfo");
         GetUserSpeedInfoEventToServerState = CommunicateState::Passed;
       }});
}

void CommunicationCenter::UseSpeedEventToServer(std::string uuid, int type) {
  Run({.operation = Operation::UseSpeedEventToServer,
       .state = &UseSpeedEventToServerState,
       .retry = Again(
           this, [uuid, type](CommunicationCenter& c) { c.UseSpeedEventToServer(uuid, type); }),
       .request = ToJson(protocol::UseSpeedRequest{data::PlayerUid(engine()), uuid, type}),
       .onAnswer = [this](const Answer& a, const Action& retry) {
         // Codes 1 and 0 both settle the state, as Passed and NotPassed. Any other code leaves it
         // alone and offers a retry with the same uuid and type.
         if (a.code == 1) {
           UseSpeedEventToServerState = CommunicateState::Passed;
         } else if (a.code == 0) {
           // A refusal (no speed-ups left, not enough gold): no retry can change it, so the
           // state settles and the waiting speed-up gives up instead of waiting for ever.
           ShowPlainMessage(a.msg);
           UseSpeedEventToServerState = CommunicateState::NotPassed;
         } else {
           ShowRetryMessage(a.msg, retry);
         }
       }});
}

void CommunicationCenter::GETFlyBoxTIMEEventToServer(std::string uuid) {
  // Cleared before the request so that the time of an earlier box is not taken for this answer; a
  // retry comes through here and clears it again.
  FLYBOXTIME = 0;
  Run({.operation = Operation::GETFlyBoxTIMEEventToServer,
       .state = &GETFlyBoxTIMEEventToServerState,
       .retry = Again(this, [uuid](CommunicationCenter& c) { c.GETFlyBoxTIMEEventToServer(uuid); }),
       .request = ToJson(protocol::FlyBoxTimeRequest{data::PlayerUid(engine()), uuid}),
       .onAnswer = [this](const Answer& a, const Action& retry) {
         if (a.code != 1) {
           ShowRetryMessage(a.msg, retry);
           return;
         }
         // The time arrives under the name "boxReward", the same member name that the level and
         // game-state answers use for boxRewardTime.
         FLYBOXTIME = data::Int(a.data, "boxReward");
         GETFlyBoxTIMEEventToServerState = CommunicateState::Passed;
       }});
}

void CommunicationCenter::FlyBoxRewardEventToServer(std::string uuid) {
  Run({.operation = Operation::FlyBoxRewardEventToServer,
       .state = &FlyBoxRewardEventToServerState,
       .retry = Again(this, [uuid](CommunicationCenter& c) { c.FlyBoxRewardEventToServer(uuid); }),
       .request = ToJson(protocol::FlyBoxRewardRequest{data::PlayerUid(engine()), uuid}),
       .onAnswer = [this](const Answer& a, const Action& retry) {
         // Nothing is read from "data"; the code alone decides the result.
         if (a.code == 1) {
           FlyBoxRewardEventToServerState = CommunicateState::Passed;
         } else {
           ShowRetryMessage(a.msg, retry);
         }
       }});
}

void CommunicationCenter::GetCountrysFormServer() {
  // Set by hand because RunUnframed is given no state to drive.
  GetCountrysFromServerState = CommunicateState::Communicating;
  const engine::WeakRef<CommunicationCenter> self(this);
  RunUnframed(protocol::NetworkCommunicationURL::INTERFACE_CHOOSE_COUNTRY,
              ToJson(protocol::CountryListRequest{}), [self](const Answer& a) {
                CommunicationCenter* center = self.get();
                // The center may be gone when the answer comes, hence the weak reference. Any code
                // but 0 counts as success.
                if (center && a.code != 0) {
                  center->GetCountrysFromServerState = CommunicateState::Passed;
                }
              });
}

// Sent without a handler or a state, so no caller can wait for it or learn how it ended.
void CommunicationCenter::SendAppsFlyerInfoEventToServer(std::string inviteCode) {
  RunUnframed(protocol::NetworkCommunicationURL::INTERFACE_SEND_APPSFLAYERINFO,
              ToJson(protocol::AppsFlyerRequest{data::PlayerUid(engine()), std::move(inviteCode)}),
              nullptr);
}

}  // namespace game
