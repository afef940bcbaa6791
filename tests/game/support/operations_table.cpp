/*
 * Lists server operations as data, so that one test routine can be run over all of the entries. An
 * entry ties a call on CommunicationCenter to its path and JSON body, gives the message and data
 * of a reply, and ends with a check of what that reply leaves behind. The checks look at several
 * places: the store, the center's own fields, NetConfig and the message panel. They rest on the
 * values written in the same entry, so a changed reply needs a changed check.
 */
#include <gtest/gtest.h>

#include "game/net/net_config.h"
#include "operations_world.h"

namespace game::testing {

using C = CommunicationCenter;
using nlohmann::json;

// The fields are positional: name, call, state member, path, body, reply message, reply data,
// names of reply members, check. The state is a pointer to a data member, which lets generic code
// read the right state from a center without a switch on the name. The uid 42 and languageCode 0
// in the bodies are not arguments of the calls; they come from the world the call runs in. The
// lambdas capture nothing, so entries share no state and can be run in any order on fresh worlds.
std::vector<OperationCase> FramedOperations() {
  return {
      {"SendAppStartEventToServer",
       [](C& c) { c.SendAppStartEventToServer(); },
       &C::SendAppStartEventToServerState,
       "/comm/appstart",
       R"({"languageCode":0})",
       "",
       {{"isNewUser", 1},
        {"userInfo", {{"uid", 42}, {"loginState", 1}, {"token", "tok-9"}, {"bullion", 70}}},
        {"boxNum", 3},
        {"isViewExchange", "1"}},
       {"isNewUser", "boxNum", "isViewExchange"},
       [](OpsWorld& w) {
         EXPECT_EQ(w.store().isNewUser, 1);
         // ASSERT_TRUE leaves the lambda when there is no user record, so the dereference below is
         // not reached. It returns from this check only, not from the test that called it.
         ASSERT_TRUE(w.store().UserInfo());
         EXPECT_EQ(w.store().UserInfo()->bullion, 70);
         EXPECT_EQ(w.store().boxNum, 3);
         // The reply sends this one as the text "1", while isNewUser and boxNum come as numbers;
         // the store holds a number either way.
         EXPECT_EQ(w.store().isViewExchange, 1);
         // The token comes from inside userInfo and lands in NetConfig, not only in the user
         // record.
         EXPECT_EQ(NetConfig::Of(w.engine()).Token, "tok-9");
         // Follows from loginState 1 in the user record; the login entry below covers state 5.
         EXPECT_EQ(w.store().AccountState, AccountState::LoginSuccess);
       }},
      {"SendLoginEventToServer",
       [](C& c) { c.SendLoginEventToServer("fb-1", "Ann \"A\"", "https://pic/a.png", "1"); },
       &C::SendLoginEventToServerState,
       "/comm/login",
       R"({"userInfo":"{\"uid\":42,\"tpid\":\"fb-1\",\"tpname\":\"Ann \\\"A\\\"\",)"
       R"(\"tpIcon\":\"https://pic/a.png\",\"tptype\":\"1\"}","languageCode":0})",
       "",
       {{"loginUser", {{"uid", 43}, {"loginState", 5}, {"token", "tok-new"}}}},
       {"loginUser"},
       [](OpsWorld& w) {
         // The request carries the user as JSON text inside JSON, so quotes are escaped twice: the
         // one before A in the name is \" in the inner text and \\\" in the body. The reply names
         // its record loginUser, where the start-up uses userInfo.
         ASSERT_TRUE(w.store().UserInfo());
         // The reply's uid 43 replaces the 42 that the request was sent with.
         EXPECT_EQ(w.store().UserInfo()->uid, 43);
         // The account state is taken from loginState, here 5, even though the reply brings a
         // complete user with a new token.
         EXPECT_EQ(w.store().AccountState, AccountState::Banned);
         // Only the start-up changes the token.
         EXPECT_EQ(NetConfig::Of(w.engine()).Token, "tok-0");
       }},
      {"GetUserGameInfoEventToServer",
       [](C& c) { c.GetUserGameInfoEventToServer(); },
       &C::GetUserGameInfoEventToServerState,
       "/velotrixGame/userGameInfo",
       R"({"uid":42})",
       "",
       {{"nextReward", "100#200"},
        {"boxReward", 60},
        {"gameInfo", R"({"listCars":[{"index":2,"parkingIndex":5}],"listBoxes":[]})"},
        {"goodsInfo",
         json::array({{{"id", 0}, {"index", 0}, {"name", "1"}, {"level", 3}, {"VideoTimes", 1}}})}},
       {"nextReward", "boxReward", "gameInfo", "goodsInfo"},
       [](OpsWorld& w) {
         // The pair stays one text, with the # in it; nothing is split at this stage.
         EXPECT_EQ(w.store().MergeNextReward, "100#200");
         EXPECT_EQ(w.store().boxRewardTime, 60);
         // gameInfo arrives as JSON text that has to be parsed a second time, unlike goodsInfo,
         // which is a plain array. The one car has index 2 and parkingIndex 5, and the outer
         // braces are the vector's.
         EXPECT_EQ(w.store().SO().listCars, (std::vector<CarObject>{{2, 5}}));
         // The list may be absent, so its presence is asserted before its size, and its size
         // before the first element is read.
         ASSERT_TRUE(w.store().SSCO().listStoreCar);
         ASSERT_EQ(w.store().SSCO().listStoreCar->size(), 1u);
         // Level 3 is the value in goodsInfo; the shop entry's id and index are both 0 and would
         // not show a mix-up between those two.
         EXPECT_EQ(w.store().SSCO().listStoreCar->at(0).level, 3);
       }},
      {"SaveUserGameInfoEventToServer",
       [](C& c) {
         // Covers the awkward values of a save. A missing goodsInfo is sent as null with its key
         // kept, and a useCarId of -1 goes out unchanged. The coins have 30 digits, more than a
         // 64-bit integer can hold, so they travel as text. gameInfo is already JSON text and is
         // embedded as an escaped string. The reply has no data, so there is nothing to check in
         // the store.
         c.SaveUserGameInfoEventToServer(R"({"listCars":[],"listBoxes":[]})", std::nullopt, -1,
                                         "123456789012345678901234567890", "67", 30, 2);
       },
       &C::SaveUserGameInfoEventToServerState,
       "/velotrixGame/saveGameInfo",
       R"({"uid":42,"gameInfo":"{\"listCars\":[],\"listBoxes\":[]}","goodsInfo":null,)"
       R"("useCarId":-1,"coin":"123456789012345678901234567890","earningsSpeed":"67",)"
       R"("speedCountDown":30,"boxNum":2})",
       "",
       json::object(),
       {},
       [](OpsWorld&) {}},
      {"UpdateLevelEventToServer",
       [](C& c) { c.UpdateLevelEventToServer("u-lv", 8, true); },
       &C::UpdateLevelEventToServerState,
       "/velotrixGame/updateLevel",
       R"({"uid":42,"carLevel":8,"uuid":"u-lv","isDouble":true})",
       "",
       {{"nextReward", "5#10"}, {"boxReward", 90}},
       {"nextReward", "boxReward"},
       [](OpsWorld& w) {
         // The same two store fields that GetUserGameInfoEventToServer fills, so a level-up
         // replaces the earlier reward pair and box time. In the body carLevel comes before uuid,
         // though the call takes them the other way round.
         EXPECT_EQ(w.store().MergeNextReward, "5#10");
         EXPECT_EQ(w.store().boxRewardTime, 90);
       }},
      {"GetUserSpeedInfoEventToServer",
       [](C& c) { c.GetUserSpeedInfoEventToServer(); },
       &C::GetUserSpeedInfoEventToServerState,
       "/velotrixReward/userSpeedInfo",
       R"({"uid":42})",
       "",
       {{"speedInfo",
         {{"coin", 50}, {"ALLCOUNT", "5"}, {"useCount", 1}, {"coinTime", 300}, {"extra", 1}}}},
       {"speedInfo"},
       [](OpsWorld& w) {
         // Any letter case, numeric texts, unknown members ignored, missing ones at 0.
         EXPECT_EQ(w.store().speedInfo, (protocol::SpeedInfo{50, 5, 1, 300, 0}));
       }},
      {"UseSpeedEventToServer",
       [](C& c) { c.UseSpeedEventToServer("u-sp", 2); },
       &C::UseSpeedEventToServerState,
       "/velotrixReward/userSpeed",
       R"({"uid":42,"uuid":"u-sp","type":2})",
       "",
       json::object(),
       {},
       [](OpsWorld&) {}},
      {"GETFlyBoxTIMEEventToServer",
       [](C& c) { c.GETFlyBoxTIMEEventToServer("u-fb"); },
       &C::GETFlyBoxTIMEEventToServerState,
       "/velotrixReward/boxInfo",
       R"({"uid":42,"uuid":"u-fb"})",
       "",
       {{"boxReward", 45}},
       {"boxReward"},
       [](OpsWorld& w) { EXPECT_EQ(w.center->FLYBOXTIME, 45); }},
      {"FlyBoxRewardEventToServer",
       [](C& c) { c.FlyBoxRewardEventToServer("u-fr"); },
       &C::FlyBoxRewardEventToServerState,
       "/velotrixReward/boxReward",
       R"({"uid":42,"uuid":"u-fr"})",
       "",
       json::object(),
       {},
       [](OpsWorld&) {}},
      {"GetTurnTableInfoEventToServer",
       [](C& c) { c.GetTurnTableInfoEventToServer(); },
       &C::GetTurnTableInfoEventToServerState,
       "/roulette/item",
       R"({"uid":42,"languageCode":0})",
       "",
       {{"luckRoundInfo",
         {{"truntable", json::array({{{"id", 1},
                                      {"rewardNum", 100},
                                      {"rewardType", 3},
                                      {"rewardName", "Coins"},
                                      {"image", "https://x/1.png"}}})},
          {"luckyCount", 2},
          {"luckyRoundDiskCount", 10}}}},
       {"luckRoundInfo"},
       [](OpsWorld& w) {
         // The reply spells the list truntable and nests it, together with both counters, in
         // luckRoundInfo. The entries go to the store.
         EXPECT_EQ(w.store().Turntabledata,
                   (std::vector<protocol::TurnTableData>{{1, 100, 3, "Coins", "https://x/1.png"}}));
         // The counters are kept on the center, not in the store with the entries.
         EXPECT_EQ(w.center->luckyCount, 2);
         EXPECT_EQ(w.center->luckyRoundDiskCount, 10);
       }},
      {"SendTurnTableEventToServer",
       [](C& c) { c.SendTurnTableEventToServer("u-tt"); },
       &C::SendTurnTableEventToServerState,
       "/roulette/getLuckyReward",
       R"({"uid":42,"uuid":"u-tt","languageCode":0})",
       "You won 20 gold",
       {{"item", {{"id", 4}, {"rewardType", 1}, {"rewardNum", 20}}},
        {"luckyCount", 3},
        {"luckyRoundDiskCount", 10}},
       {"item", "luckyCount", "luckyRoundDiskCount"},
       [](OpsWorld& w) {
         // The text is the reply's message, not a member of its data.
         EXPECT_EQ(w.center->TurnTableMsg, "You won 20 gold");
         // The item that was won goes into single fields of the center. Its id, type and amount
         // are 4, 1 and 20, all different, so swapped fields would fail.
         EXPECT_EQ(w.center->TurnTableId, 4);
         EXPECT_EQ(w.center->TurnTableType, 1);
         EXPECT_EQ(w.center->TurnTableRewardNum, 20);
         // Here the counters sit at the top level of the data, not inside luckRoundInfo, and
         // overwrite the fields that the info request sets.
         EXPECT_EQ(w.center->luckyCount, 3);
         EXPECT_EQ(w.center->luckyRoundDiskCount, 10);
       }},
      {"GetSingInInfoEventToServer",
       [](C& c) { c.GetSingInInfoEventToServer(); },
       &C::GetSingInInfoEventToServerState,
       "/velotrixReward/signView",
       R"({"uid":42,"languageCode":0})",
       "",
       {{"signList", json::array({{{"id", 9},
                                   {"uid", 42},
                                   {"signDay", 1},
                                   {"signReward", 10},
                                   {"signStatus", 2},
                                   {"signRewardType", 1}},
                                  "not a day"})}},
       {"signList"},
       [](OpsWorld& w) {
         // The entry that is not an object is skipped.
         EXPECT_EQ(w.store().signList, (std::vector<protocol::SingInfo>{{9, 42, 1, 10, 2, 1}}));
       }},
      {"SingInEventToServer",
       [](C& c) { c.SingInEventToServer("u-si", 3); },
       &C::SingInEventToServerState,
       "/velotrixReward/sign",
       R"({"uid":42,"signDay":3,"uuid":"u-si","languageCode":0})",
       "",
       json::object(),
       {},
       [](OpsWorld& w) {
         // This is the state of the other operation, the one that loads the sign-in list, not of
         // the call made here. Signing in puts it back to NotPassed, so a list loaded earlier no
         // longer counts as loaded.
         EXPECT_EQ(w.center->GetSingInInfoEventToServerState, CommunicateState::NotPassed);
       }},
      {"GetTaskInfoEventToServer",
       [](C& c) { c.GetTaskInfoEventToServer(); },
       &C::GetTaskInfoEventToServerState,
       "/velotrixGame/TaskCenter/dailyTaskView",
       R"({"uid":42})",
       "",
       {{"dailyTaskList", json::array({{{"taskId", 5}, {"taskTitle", "Merge"}, {"finished", 1}}})},
        {"gameTaskList", json::array()}},
       {"dailyTaskList", "gameTaskList"},
       [](OpsWorld& w) {
         // Presence first, then size: the element checks below need both to hold.
         ASSERT_TRUE(w.store().dailyTaskList);
         ASSERT_EQ(w.store().dailyTaskList->size(), 1u);
         EXPECT_EQ(w.store().dailyTaskList->at(0).taskId, 5);
         // The task in the reply has only an id, a title and this flag, so a record with few
         // members must still be accepted.
         EXPECT_EQ(w.store().dailyTaskList->at(0).finished, 1);
         // An empty array is a valid answer and leaves an empty list; it must not make the
         // operation fail.
         EXPECT_EQ(w.store().gameTaskList, std::vector<protocol::task>{});
       }},
      {"GetTaskRewardEventToServer",
       [](C& c) { c.GetTaskRewardEventToServer("u-tr", 5, 1); },
       &C::GetTaskRewardEventToServerState,
       "/velotrixGame/TaskCenter/taskReward",
       R"({"uid":42,"uuid":"u-tr","taskId":5,"taskType":1})",
       "+10 gold",
       json::object(),
       {},
       [](OpsWorld& w) { EXPECT_EQ(w.center->GetTaskRewardMsg, "+10 gold"); }},
      {"GetWatchVideInfoEventToServer",
       [](C& c) { c.GetWatchVideInfoEventToServer(); },
       &C::GetWatchVideInfoEventToServerState,
       "/velotrixReward/gameVideoView",
       R"({"uid":42})",
       "",
       {{"shopVideoInfo", json::array({{{"videoNum", 5},
                                        {"videoCount", 1},
                                        {"reward", 20},
                                        {"type", 2},
                                        {"rewardType", 1},
                                        {"rewardName", "Gold"}}})}},
       {"shopVideoInfo"},
       [](OpsWorld& w) {
         // The record is compared by position: videoNum 5, videoCount 1, reward 20, type 2,
         // rewardType 1, then the name. Reordering the members of the struct would break this
         // check.
         EXPECT_EQ(w.store()._shopVideoInfo,
                   (std::vector<protocol::shopVideoInfo>{{5, 1, 20, 2, 1, "Gold"}}));
       }},
      {"GetWatchVideFreeRewardEventToServer",
       [](C& c) { c.GetWatchVideFreeRewardEventToServer(1, 2, "u-vr"); },
       &C::GetWatchVideFreeRewardEventToServerState,
       "/velotrixReward/gameVideoReward",
       R"({"uid":42,"rewardType":1,"type":2,"uuid":"u-vr"})",
       "+20 gold",
       json::object(),
       {},
       [](OpsWorld& w) { EXPECT_EQ(w.center->GetFreeGoldMsg, "+20 gold"); }},
      {"GetClawMachineInfoEventToServer",
       [](C& c) { c.GetClawMachineInfoEventToServer(); },
       &C::GetClawMachineInfoEventToServerState,
       "/velotrixReward/grabCarView",
       R"({"uid":42})",
       "",
       {{"GrabCarInfo",
         {{"coin", 30},
          {"allGoldCount", 5},
          {"useGoldCount", 1},
          {"allVideoCount", 3},
          {"useVideoCount", 2}}}},
       {"GrabCarInfo"},
       [](OpsWorld& w) {
         // GrabCarInfo is a single object, not a list. By position these are coin 30, then 5 and 1
         // for gold, then 3 and 2 for video.
         EXPECT_EQ(w.store().GrabCarInfo, (protocol::grabCarInfo{30, 5, 1, 3, 2}));
       }},
      {"UseClawMachineEventToServer",
       [](C& c) { c.UseClawMachineEventToServer("u-cm", 1); },
       &C::UseClawMachineEventToServerState,
       "/velotrixReward/grabReward",
       R"({"uid":42,"uuid":"u-cm","type":1})",
       "",
       {{"rewardCar", "12"}},
       {"rewardCar"},
       [](OpsWorld& w) { EXPECT_EQ(static_cast<int>(w.center->ClawMachineCar), 12); }},
      {"GetConversionInfoEventToServer",
       [](C& c) { c.GetConversionInfoEventToServer(); },
       &C::GetConversionInfoEventToServerState,
       "/userCenter/exchangeView",
       R"({"uid":42,"languageCode":0})",
       "",
       {{"uploadwechat", "/upload/qr"},
        {"allCards",
         json::array(
             {{{"id", 2},
               {"cardId", 7},
               {"title", "PayPal"},
               {"cardItems", json::array({{{"id", 11}, {"point", 1000}, {"price", "$1"}}})}}})}},
       {"uploadwechat", "allCards"},
       [](OpsWorld& w) {
         const AccountData& a = w.store().AccountData();
         // The path is stored as the server sent it, without a host in front.
         EXPECT_EQ(a.uploadwechat, "/upload/qr");
         // operator[] on a vector does not check its range, so the size is asserted before the
         // first card is read.
         ASSERT_EQ(a.Conversioncardtypedata.size(), 1u);
         // The card has both id 2 and cardId 7; the different numbers show that the right one was
         // read.
         EXPECT_EQ(a.Conversioncardtypedata[0].cardId, 7);
         // The reply gives the item only id, point and price. The two members it leaves out come
         // out as an empty text and 0.
         EXPECT_EQ(a.Conversioncardtypedata[0].cardItems,
                   (std::vector<protocol::CardItemsData>{{11, 1000, "$1", "", 0}}));
       }},
      {"SendConversionEventToServer",
       [](C& c) { c.SendConversionEventToServer("u-cv", 7, 11, "ann@example.com"); },
       &C::SendConversionEventToServerState,
       "/userCenter/exchange",
       R"({"uid":42,"uuid":"u-cv","receiveAccounts":"ann@example.com","cardId":7,"itemId":11,)"
       R"("languageCode":0})",
       "Under review",
       json::object(),
       {},
       [](OpsWorld& w) {
         // The reply's message is shown to the player in the shared panel, where the reward
         // operations store theirs in a field of the center.
         EXPECT_TRUE(w.reminder->shown());
         // The panel text starts with a line break that is not part of the reply's message.
         EXPECT_EQ(w.reminder->contentText(), "\nUnder review");
         EXPECT_EQ(w.reminder->okText(), "Ok");
       }},
      {"SendConversionRecordsEventToServer",
       [](C& c) { c.SendConversionRecordsEventToServer(); },
       &C::SendConversionRecordsEventToServerState,
       "/userCenter/exchangeLog",
       R"({"uid":42,"languageCode":0})",
       "",
       {{"exchangeLog", json::array({{{"cardId", 2},
                                      {"cardPoint", 1000},
                                      {"exchangeStatus", 2},
                                      {"description", "bad account"},
                                      {"gameType", 5000000000LL}}})}},
       {"exchangeLog"},
       [](OpsWorld& w) {
         const auto& records = w.store().AccountData().ConversionRecordDatas;
         ASSERT_EQ(records.size(), 1u);
         // The points arrive as the number 1000 and are kept as text, the reverse of
         // isViewExchange in the start-up reply.
         EXPECT_EQ(records[0].cardPoint, "1000");
         EXPECT_EQ(records[0].exchangeStatus, 2);
         // 5000000000 is above 2147483647, the largest 32-bit signed value, so this fails if the
         // member is narrowed to a 32-bit int on the way.
         EXPECT_EQ(records[0].gameType, 5000000000LL);
       }},
      {"GetBanaceOfPaymentsInfoEventToServer",
       [](C& c) { c.GetBanaceOfPaymentsInfoEventToServer(); },
       &C::GetBanaceOfPaymentsInfoEventToServerState,
       "/userCenter/cashLogHistory",
       R"({"uid":42,"languageCode":0})",
       "",
       {{"cashList", json::array({{{"id", 1},
                                   {"rewardName", "Sign-in"},
                                   {"remark", "+10"},
                                   {"time", "2026-01-01 08:00"}}})}},
       {"cashList"},
       [](OpsWorld& w) {
         // Amount and time are both kept as the texts the server sent; the time is not converted.
         EXPECT_EQ(w.store().AccountData().Balanceofpaymentsdata,
                   (std::vector<protocol::BalanceOfPaymentsData>{
                       {1, "Sign-in", "+10", "2026-01-01 08:00"}}));
       }},
      {"MyWalletEventToServer",
       [](C& c) { c.MyWalletEventToServer(); },
       &C::MyWalletEventToServerState,
       "/userCenter/MyWallet",
       R"({"uid":42})",
       "",
       {{"rewardCount", 100}, {"rewardCountToday", 10}, {"userBullion", 50}, {"isExchange", true}},
       {},
       [](OpsWorld& w) {
         // The wallet's members stand at the top level of the data, with no object around them,
         // and are gathered into one record here.
         EXPECT_EQ(w.store().AccountData().myWalletInfo,
                   (protocol::MyWalletInfo{100, 10, 50, true}));
       }},
      {"GetInviteInfoEventToServer",
       [](C& c) { c.GetInviteInfoEventToServer(); },
       &C::GetInviteInfoEventToServerState,
       "/userCenter/inviteView",
       R"({"uid":42,"languageCode":0})",
       "",
       {{"inviteInfo",
         {{"inviteReward", 500},
          {"inviteNumber", 2},
          {"inviteCode", "AB12"},
          {"shareTitle", "Play"},
          {"shareContent", "Join me"},
          {"shareUrl", "https://x/i"},
          {"inviteImage", "https://x/i.png"},
          {"disabled", true}}}},
       {"inviteInfo"},
       [](OpsWorld& w) {
         const AccountData& a = w.store().AccountData();
         // Most of these fields have other names than the reply's members: inviteReward is stored
         // as InvitationRewardNumber and inviteNumber as InviteSuccessNumber.
         EXPECT_EQ(a.InvitationRewardNumber, 500);
         EXPECT_EQ(a.InviteSuccessNumber, 2);
         EXPECT_EQ(a.InvitationCode, "AB12");
         EXPECT_EQ(a.ShareTitle, "Play");
         // Filled from shareContent; title, text and url are distinct values, so a swap between
         // them fails.
         EXPECT_EQ(a.ShareText, "Join me");
         EXPECT_EQ(a.ShareUrl, "https://x/i");
         EXPECT_EQ(a.inviteImage, "https://x/i.png");
         // The reply sends true, so a field left at false is noticed.
         EXPECT_TRUE(a.disabled);
       }},
      {"SendInviteEventToServer",
       [](C& c) { c.SendInviteEventToServer("CD34", "u-iv"); },
       &C::SendInviteEventToServerState,
       "/userCenter/invite",
       R"({"uid":42,"inviteCode":"CD34","uuid":"u-iv","languageCode":0})",
       "Welcome aboard",
       {{"reward", 500}},
       {"reward"},
       [](OpsWorld& w) {
         // The amount is kept on the center, apart from the InvitationRewardNumber that the invite
         // view stores, although both are 500 in this table.
         EXPECT_EQ(w.center->InviteReward, 500);
         // Shown in the message panel with the same leading line break as the conversion reply.
         EXPECT_EQ(w.reminder->contentText(), "\nWelcome aboard");
       }},
      {"GetContactUrlInfoEventToServer",
       [](C& c) { c.GetContactUrlInfoEventToServer(); },
       &C::GetContactUrlInfoEventToServerState,
       "/userCenter/contactUs",
       R"({"languageCode":0})",
       "",
       {{"contactUs", json::array({{{"url", "https://x/mail"}, {"name", "Mail"}}})},
        {"privacyPolicyUrl", "/privacy"},
        {"privacyPolicyName", "Privacy"}},
       {"contactUs", "privacyPolicyUrl", "privacyPolicyName"},
       [](OpsWorld& w) {
         const AccountData& a = w.store().AccountData();
         // The contacts are a list of url and name, while the privacy policy comes as two separate
         // members beside it. The request carries no uid, only the language.
         EXPECT_EQ(a.contacts, (std::vector<protocol::contactUs>{{"https://x/mail", "Mail"}}));
         // Stays the relative path from the reply, unlike the contact's full address above.
         EXPECT_EQ(a.privacyPolicyUrl, "/privacy");
         EXPECT_EQ(a.privacyPolicyName, "Privacy");
       }},
  };
}

}  // namespace game::testing
