// A player's whole life played through the game's own server operations against the real
// server on loopback: after every answer the test checks what the game stored and what the
// server now holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/localization.h"
#include "game/core/records.h"
#include "game/core/user_data.h"
#include "game/net/communication_center.h"
#include "game/net/net_config.h"
#include "game/net/net_scene.h"
#include "game/net/reminder.h"
#include "server/core/players.h"
#include "server/store/store.h"
#include "tests/integration/support/game_client.h"
#include "tests/server/support/harness.h"

namespace {

using game::CommunicateState;
using game::CommunicationCenter;
using nlohmann::json;
using server::testing::TestServer;

using game::testing::Game;

// Starts one operation through Game::Run and expects its state field to end as Passed; on failure
// it prints the call's text and Why(). ASSERT_EQ returns from the enclosing function, so this fits
// only functions that return void, and a helper that uses it needs ASSERT_NO_FATAL_FAILURE around
// its call, or the caller would carry on.
#define PASSES(game, call, state)                                           \
  ASSERT_EQ((game).Run([&] { (game).center->call; }, (game).center->state), \
            CommunicateState::Passed)                                       \
      << #call << "\n"                                                      \
      << (game).Why()

// The start-up sequence of the loading scene.
void StartUp(Game& g) {
  // The first operation that fails ends the helper, so the later ones are not sent. Tests that
  // need only the player's record send just this first operation instead of the whole sequence.
  PASSES(g, SendAppStartEventToServer(), SendAppStartEventToServerState);
  PASSES(g, GetUserGameInfoEventToServer(), GetUserGameInfoEventToServerState);
  PASSES(g, GetUserSpeedInfoEventToServer(), GetUserSpeedInfoEventToServerState);
  PASSES(g, GetClawMachineInfoEventToServer(), GetClawMachineInfoEventToServerState);
  PASSES(g, GetTaskInfoEventToServer(), GetTaskInfoEventToServerState);
}

// Returns a copy of the player row as it is at this moment, so checks after a further operation
// must call it again. The uid must belong to a stored player, because the result of Find is
// dereferenced directly.
server::core::Player Stored(TestServer& server, std::int64_t uid) {
  return *server::store::TransactValue(
      server.store(), [&](server::store::Tx& tx) { return server::core::Players(tx).Find(uid); });
}

// Counts the reward rows written under one request uuid, which shows whether a repeated request
// was recorded again.
std::int64_t RewardRows(TestServer& server, const std::string& uuid) {
  return server::store::TransactValue(server.store(), [&](server::store::Tx& tx) {
    // COUNT(*) yields one row even when nothing matches, so the result can be dereferenced and an
    // unknown uuid gives 0.
    return tx.QueryOne("SELECT COUNT(*) FROM rules_rewards WHERE request_id = ?", {uuid})->Int(0);
  });
}

// "<plain>#<extra>" as two numbers.
std::pair<std::int64_t, std::int64_t> Reward(const std::string& text) {
  // For example "120#30" becomes {120, 30}.
  const auto hash = text.find('#');
  // EXPECT is used because an ASSERT cannot return from a function with a result. The test is
  // marked as failed and the {0, 0} below keeps substr and stoll away from text without a '#'.
  EXPECT_NE(hash, std::string::npos) << text;
  if (hash == std::string::npos) return {0, 0};
  return {std::stoll(text.substr(0, hash)), std::stoll(text.substr(hash + 1))};
}

// Signs in at the identity provider and logs the game in with the proof.
// `picture` receives the profile picture address sent.
void LogIn(Game& g, TestServer& server, const std::string& name, std::string* picture = nullptr) {
  // The name picks the account and the password is the same fixed text for each call, so two
  // devices that log in as "mira" reach the same account.
  auto signin = server.Request("POST", "/idp/signin",
                               json{{"name", name}, {"password", "long enough"}}.dump(), {},
                               "application/json");
  ASSERT_EQ(signin.status, 200) << signin.body;
  const std::string proof = signin.json.value("access_token", "");
  // The login operation takes the id, name and picture as the provider reports them, so they are
  // fetched with the proof rather than made up by the test.
  auto me = server.Request("GET", "/idp/me?fields=id,name,picture", "",
                           {{"Authorization", "Bearer " + proof}});
  ASSERT_EQ(me.status, 200) << me.body;
  if (picture) *picture = me.json["picture"]["data"].value("url", "");
  // Sends the proof along with the profile it was used to read. A failure here leaves only this
  // helper, so callers wrap LogIn in ASSERT_NO_FATAL_FAILURE.
  PASSES(g,
         SendLoginEventToServer(me.json.value("id", ""), me.json.value("name", ""),
                                me.json["picture"]["data"].value("url", ""), "1", proof),
         SendLoginEventToServerState);
}

server::testing::TestServerOptions LifeRules() {
  server::testing::TestServerOptions options;
  options.configure = [](server::core::Config& c) {
    // Without this the claw machine plays would depend on the player's level, which is raised by
    // only two in the test.
    c.rules.claw.unlock_level = 0;  // the claw machine is open from the first car
    // The first game task (level-ups) is done after the two claims of the life.
    c.rules.tasks.game.front().target = 2;
  };
  return options;
}

// The device id decides which player a start-up returns. A second Game with the same id comes back
// to the same uid, while kFriendDevice gets a player of its own.
const std::string kDevice = "3a7d1c9e-5b2f-4e8a-9c6d-0f1e2d3c4b5a";
const std::string kFriendDevice = "8e4b2a6c-1d3f-4a5b-8c7d-9e0f1a2b3c4d";

// Runs as one long sequence on one player, because later steps build on earlier ones: the level
// claims complete a game task, the sign-in completes a daily one, and the last start must find
// what all steps left behind. Most payments are checked by taking the server's balance just before
// an operation and comparing the difference afterwards.
TEST(GameLife, APlayersLifeThroughTheGamesOperations) {
  TestServer server(LifeRules());
  Game g(server, kDevice);
  // This is a reference, so it shows the latest answers throughout. Values needed for comparison
  // after a later answer have to be copied out first.
  auto& store = g.store();

  // ---- start-up ----
  ASSERT_NO_FATAL_FAILURE(StartUp(g));
  ASSERT_TRUE(store.UserInfo());
  // The uid is the key for all direct looks into the server's store, and it must stay the same
  // through the login and the next start.
  const int uid = store.UserInfo()->uid;
  const int startLevel = store.UserInfo()->userLevel;
  EXPECT_EQ(store.isNewUser, 1);
  EXPECT_EQ(store.AccountState, game::AccountState::NotLogin);
  EXPECT_EQ(store.UserInfo()->bullion, server.Gold(uid));
  EXPECT_EQ(store.UserInfo()->coins, Stored(server, uid).coins);
  EXPECT_EQ(store.boxNum, server.config().rules.flying_gift.per_day);
  EXPECT_EQ(store.boxRewardTime, server.config().rules.flying_gift.reward_seconds);
  ASSERT_TRUE(store.SSCO().listStoreCar);
  // The 88 cars match the claw machine's check further down, where a won car lies between 0 and
  // 87.
  EXPECT_EQ(store.SSCO().listStoreCar->size(), 88u);
  // Both pointers are dereferenced below, so a missing answer has to stop the test here.
  ASSERT_TRUE(store.speedInfo && store.GrabCarInfo);
  EXPECT_EQ(store.speedInfo->allCount, server.config().rules.speed_up.per_day);
  EXPECT_EQ(store.speedInfo->useCount, 0);
  EXPECT_EQ(store.GrabCarInfo->allVideoCount, server.config().rules.claw.video_plays_per_day);
  ASSERT_TRUE(store.dailyTaskList && store.gameTaskList);
  EXPECT_EQ(store.dailyTaskList->size(), server.config().rules.tasks.daily.size());
  EXPECT_EQ(store.gameTaskList->size(), server.config().rules.tasks.game.size());
  // Gives enough gold for the bought speed-up, the claw play and the cash-out. It is added at the
  // server, behind the game's back, so gold is measured with server.Gold from here on.
  server.Grant(uid, 100000);

  // ---- save a board ----
  const std::string board =
      game::WriteGameInfo(game::SaveObject{{{0, 0}, {0, 1}, {1, 2}}, {{1, 5}}});
  // Kept as text so that the same string can be compared with the stored row now and with the list
  // a restarted game writes at the end.
  const auto shop = game::WriteGoodsInfo(store.SSCO().listStoreCar);
  // The coin amount has 20 digits and is larger than an unsigned 64-bit number can hold, so it
  // survives only if it is handled as text all the way.
  PASSES(g, SaveUserGameInfoEventToServer(board, shop, 2, "98765432109876543210", "12", 0, 1),
         SaveUserGameInfoEventToServerState);
  {
    const auto p = Stored(server, uid);
    EXPECT_EQ(p.game_info, board);
    EXPECT_EQ(p.coins, "98765432109876543210");
    EXPECT_EQ(p.use_car_id, 2);
    EXPECT_EQ(p.lucky_box, 1);
  }
  // A save without a shop list keeps the stored one.
  PASSES(g,
         SaveUserGameInfoEventToServer(board, std::nullopt, 2, "98765432109876543210", "12", 0, 1),
         SaveUserGameInfoEventToServerState);
  // The second save passed nullopt in place of the list, so the text from the first save must
  // still be there.
  EXPECT_EQ(Stored(server, uid).goods_info, shop);

  // ---- level-up claims: the gold paid is the reward the game was shown ----
  auto gold = server.Gold(uid);
  // Read before the claim, because the claim's answer replaces MergeNextReward with the reward of
  // the following level.
  const auto plain = Reward(store.MergeNextReward);
  PASSES(g, UpdateLevelEventToServer(g.Guid(), startLevel + 1, false),
         UpdateLevelEventToServerState);
  // With false only the number before the '#' is paid: a reward of "120#30" adds 120.
  EXPECT_EQ(server.Gold(uid) - gold, plain.first);
  EXPECT_EQ(Stored(server, uid).user_level, startLevel + 1);
  const auto doubled = Reward(store.MergeNextReward);
  EXPECT_NE(doubled, plain) << "the next level's reward replaces the claimed one";
  gold = server.Gold(uid);
  PASSES(g, UpdateLevelEventToServer(g.Guid(), startLevel + 2, true),
         UpdateLevelEventToServerState);
  // With true both numbers are paid: a reward of "120#30" adds 150.
  EXPECT_EQ(server.Gold(uid) - gold, doubled.first + doubled.second);
  EXPECT_EQ(Stored(server, uid).user_level, startLevel + 2);
  // Copied for the last start, which must be shown the same next reward after two claims.
  const std::string rewardAfterClaims = store.MergeNextReward;

  // ---- speed-ups by video and with gold ----
  gold = server.Gold(uid);
  // Kind 1 is the speed-up for a watched video, which leaves the gold unchanged; kind 2 below is
  // bought and costs speedInfo->coin.
  PASSES(g, UseSpeedEventToServer(g.Guid(), 1), UseSpeedEventToServerState);
  EXPECT_EQ(server.Gold(uid), gold);
  EXPECT_EQ(Stored(server, uid).speed_count_down, store.speedInfo->videoTime);
  PASSES(g, UseSpeedEventToServer(g.Guid(), 2), UseSpeedEventToServerState);
  EXPECT_EQ(gold - server.Gold(uid), store.speedInfo->coin);
  // The second speed-up is added to the first instead of replacing it: with 60 seconds by video
  // and 120 by gold the stored value is 180.
  EXPECT_EQ(Stored(server, uid).speed_count_down,
            store.speedInfo->videoTime + store.speedInfo->coinTime);
  // Fetched again so that useCount is the server's figure. Both kinds count towards it, hence 2.
  PASSES(g, GetUserSpeedInfoEventToServer(), GetUserSpeedInfoEventToServerState);
  EXPECT_EQ(store.speedInfo->useCount, 2);

  // ---- flying gift ----
  PASSES(g, GETFlyBoxTIMEEventToServer(g.Guid()), GETFlyBoxTIMEEventToServerState);
  EXPECT_EQ(g.center->FLYBOXTIME, store.boxRewardTime);
  // This uses up one of the day's gifts, which the next start at the end shows as per_day - 1.
  PASSES(g, FlyBoxRewardEventToServer(g.Guid()), FlyBoxRewardEventToServerState);

  // ---- lucky wheel ----
  PASSES(g, GetTurnTableInfoEventToServer(), GetTurnTableInfoEventToServerState);
  ASSERT_TRUE(store.Turntabledata);
  ASSERT_EQ(store.Turntabledata->size(), server.config().rules.wheel.slots.size());
  EXPECT_EQ(g.center->luckyCount, 0);
  EXPECT_EQ(g.center->luckyRoundDiskCount, server.config().rules.wheel.spins_per_day);
  for (const auto& slot : *store.Turntabledata) EXPECT_FALSE(slot.rewardName.empty()) << slot.id;
  // The game downloads the slot pictures from the addresses as sent.
  const std::string& base = server.config().server.public_base_url;
  const std::string& image = store.Turntabledata->front().image;
  ASSERT_TRUE(image.starts_with(base + "/")) << image;
  EXPECT_EQ(server.Request("GET", image.substr(base.size())).status, 200) << image;
  gold = server.Gold(uid);
  PASSES(g, SendTurnTableEventToServer(g.Guid()), SendTurnTableEventToServerState);
  // The server chooses the slot, so the test cannot know the outcome beforehand. It looks up the
  // returned id in the list shown earlier and checks type, number and payment against that entry.
  const auto won = std::find_if(store.Turntabledata->begin(), store.Turntabledata->end(),
                                [&](const auto& s) { return s.id == g.center->TurnTableId; });
  ASSERT_NE(won, store.Turntabledata->end()) << g.center->TurnTableId;
  EXPECT_EQ(g.center->TurnTableType, won->rewardType);
  EXPECT_EQ(g.center->TurnTableRewardNum, won->rewardNum);
  EXPECT_FALSE(g.center->TurnTableMsg.empty());
  EXPECT_EQ(g.center->luckyCount, 1);
  // Slots of types 2 and 3 pay no gold, so the balance must stay as it was for them; for other
  // types it grows by rewardNum.
  const bool goldSlot = won->rewardType != 2 && won->rewardType != 3;
  EXPECT_EQ(server.Gold(uid) - gold, goldSlot ? won->rewardNum : 0);

  // ---- sign-in ----
  PASSES(g, GetSingInInfoEventToServer(), GetSingInInfoEventToServerState);
  ASSERT_TRUE(store.signList);
  ASSERT_EQ(store.signList->size(), 7u);
  // Status 1 marks the day that can be signed now; after signing it becomes 2.
  const auto today = std::find_if(store.signList->begin(), store.signList->end(),
                                  [](const auto& d) { return d.signStatus == 1; });
  ASSERT_NE(today, store.signList->end());
  // Copied because the list is fetched again after the sign-in, which would leave the iterator
  // pointing into old data.
  const protocol::SingInfo day = *today;
  EXPECT_EQ(day.uid, uid);
  gold = server.Gold(uid);
  PASSES(g, SingInEventToServer(g.Guid(), day.signDay), SingInEventToServerState);
  // Signing in sets the state of the list request back to NotPassed, since the list held by the
  // game no longer matches the server.
  EXPECT_EQ(g.center->GetSingInInfoEventToServerState, CommunicateState::NotPassed);
  EXPECT_EQ(server.Gold(uid) - gold, day.signReward);
  PASSES(g, GetSingInInfoEventToServer(), GetSingInInfoEventToServerState);
  // signDay counts from 1 and the list from 0, so day 1 is at index 0.
  EXPECT_EQ((*store.signList)[day.signDay - 1].signStatus, 2);

  // ---- tasks: the sign-in task is done now ----
  PASSES(g, GetTaskInfoEventToServer(), GetTaskInfoEventToServerState);
  // Finished but not received means the reward is ready to be claimed.
  const auto done = std::find_if(store.dailyTaskList->begin(), store.dailyTaskList->end(),
                                 [](const auto& t) { return t.finished == 1 && t.received == 0; });
  ASSERT_NE(done, store.dailyTaskList->end());
  // A copy, because the lists are fetched again after the claim and the expected reward and id are
  // still needed then.
  const protocol::task task = *done;
  EXPECT_GE(task.taskNum, task.taskCount);
  gold = server.Gold(uid);
  // The last argument names the list the task belongs to: 1 for the daily tasks, 2 for the game
  // tasks claimed further down.
  PASSES(g, GetTaskRewardEventToServer(g.Guid(), task.taskId, 1), GetTaskRewardEventToServerState);
  EXPECT_FALSE(g.center->GetTaskRewardMsg.empty());
  EXPECT_EQ(server.Gold(uid) - gold, task.rewardNum);
  PASSES(g, GetTaskInfoEventToServer(), GetTaskInfoEventToServerState);
  // Searched again by id in the fresh list, so the check does not depend on the task keeping its
  // place.
  const auto claimed = std::find_if(store.dailyTaskList->begin(), store.dailyTaskList->end(),
                                    [&](const auto& t) { return t.taskId == task.taskId; });
  ASSERT_NE(claimed, store.dailyTaskList->end());
  EXPECT_NE(claimed->received, 0);
  const protocol::task gameTask = store.gameTaskList->front();
  ASSERT_EQ(gameTask.finished, 1);
  gold = server.Gold(uid);
  PASSES(g, GetTaskRewardEventToServer(g.Guid(), gameTask.taskId, 2),
         GetTaskRewardEventToServerState);
  EXPECT_EQ(server.Gold(uid) - gold, gameTask.rewardNum);
  PASSES(g, GetTaskInfoEventToServer(), GetTaskInfoEventToServerState);
  EXPECT_NE(store.gameTaskList->front().received, 0);

  // ---- the shop's video offers ----
  PASSES(g, GetWatchVideInfoEventToServer(), GetWatchVideInfoEventToServerState);
  ASSERT_TRUE(store._shopVideoInfo);
  ASSERT_FALSE(store._shopVideoInfo->empty());
  // Copied before the claim: the reward and type come from what was shown, and the list is fetched
  // again afterwards to see videoCount go from 0 to 1.
  const protocol::shopVideoInfo offer = store._shopVideoInfo->front();
  EXPECT_EQ(offer.videoCount, 0);
  EXPECT_GT(offer.videoNum, 0);
  gold = server.Gold(uid);
  PASSES(g, GetWatchVideFreeRewardEventToServer(offer.rewardType, offer.type, g.Guid()),
         GetWatchVideFreeRewardEventToServerState);
  EXPECT_FALSE(g.center->GetFreeGoldMsg.empty());
  EXPECT_EQ(server.Gold(uid) - gold, offer.reward);
  PASSES(g, GetWatchVideInfoEventToServer(), GetWatchVideInfoEventToServerState);
  EXPECT_EQ(store._shopVideoInfo->front().videoCount, 1);

  // ---- claw machine, after a video and with gold ----
  PASSES(g, UseClawMachineEventToServer(g.Guid(), 1), UseClawMachineEventToServerState);
  EXPECT_GE(g.center->ClawMachineCar, 0);
  EXPECT_LE(g.center->ClawMachineCar, 87);
  // Taken after the video play, so the difference covers the bought play alone.
  gold = server.Gold(uid);
  PASSES(g, UseClawMachineEventToServer(g.Guid(), 2), UseClawMachineEventToServerState);
  EXPECT_EQ(gold - server.Gold(uid), store.GrabCarInfo->coin);
  PASSES(g, GetClawMachineInfoEventToServer(), GetClawMachineInfoEventToServerState);
  // The two plays are counted separately, one for the video and one for the gold.
  EXPECT_EQ(store.GrabCarInfo->useVideoCount, 1);
  EXPECT_EQ(store.GrabCarInfo->useGoldCount, 1);

  // ---- sign in at the identity provider, then the login operation with its proof ----
  std::string picture;
  // The player has been a guest until now. The checks below expect the login to attach the account
  // to this same player, with its uid unchanged.
  ASSERT_NO_FATAL_FAILURE(LogIn(g, server, "mira", &picture));
  EXPECT_FALSE(Stored(server, uid).tp_id.empty());
  EXPECT_EQ(store.AccountState, game::AccountState::LoginSuccess);
  EXPECT_EQ(store.UserInfo()->uid, uid);
  EXPECT_EQ(store.UserInfo()->loginState, 1);
  EXPECT_EQ(store.UserInfo()->tpName, "mira");
  EXPECT_EQ(store.UserInfo()->tpIcon, picture);
  // The player uploads a payment code picture on the server's page in the browser.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "code";
  // Separates the parts of the form, so it must not occur in any of the values sent.
  const std::string boundary = "vx-life";
  std::string upload;
  // The first element names the pair type, from which the list's element type is deduced; the two
  // others are converted to it.
  for (const auto& [field, value] : {std::pair<std::string, std::string>{"name", "mira"},
                                     {"password", "long enough"},
                                     {"picture", png}}) {
    // Each part is "--vx-life", its header lines, an empty line and the value. The picture also
    // needs a file name and a content type, which go in before the empty line.
    upload += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field + "\"";
    if (field == "picture") upload += "; filename=\"code.png\"\r\nContent-Type: image/png";
    upload += "\r\n\r\n" + value + "\r\n";
  }
  // The two dashes after the boundary mark the end of the whole form.
  upload += "--" + boundary + "--\r\n";
  const std::string uploadPath = server.config().rules.account.payout.upload_path;
  const auto uploaded =
      server.Request("POST", uploadPath, upload, {}, "multipart/form-data; boundary=" + boundary);
  ASSERT_EQ(uploaded.status, 200) << uploaded.body;
  // The social login repeats the start-up; the new token works for what follows.
  const std::string oldToken = game::NetConfig::Of(*g.eng).Token;
  // The upload did not pass through the game, so the game needs a fresh answer to learn the
  // picture's address. The old token is copied above because this start replaces it.
  PASSES(g, SendAppStartEventToServer(), SendAppStartEventToServerState);
  EXPECT_NE(game::NetConfig::Of(*g.eng).Token, oldToken);
  EXPECT_EQ(store.AccountState, game::AccountState::LoginSuccess);
  // The conversion centre downloads the picture from the address the player record names.
  const std::string qrcode = store.UserInfo()->WechatQrcode;
  ASSERT_TRUE(qrcode.starts_with(base + "/")) << qrcode;
  // The body must be byte for byte what was uploaded, including the zero-free binary signature at
  // its start.
  EXPECT_EQ(server.Request("GET", qrcode.substr(base.size())).body, png);
  PASSES(g, GetUserGameInfoEventToServer(), GetUserGameInfoEventToServerState);
  // The board saved as a guest must still be there after the login.
  EXPECT_EQ(game::WriteGameInfo(store.SO()), board);

  // ---- conversion centre: a cash-out request, its record, the history and the wallet ----
  PASSES(g, GetConversionInfoEventToServer(), GetConversionInfoEventToServerState);
  const auto& cards = store.AccountData().Conversioncardtypedata;
  const auto paypal = std::find_if(cards.begin(), cards.end(), [](const auto& c) {
    // The card's id holds its type and is compared with the enum here, while its cardId is the
    // value sent with the cash-out request.
    return c.id == static_cast<int>(protocol::ConversionCardType::PayPal);
  });
  ASSERT_NE(paypal, cards.end());
  ASSERT_FALSE(paypal->cardItems.empty());
  // The card and the amount are copied so that the request, the record and the history can all be
  // compared with what was offered.
  const protocol::ConversionCardTypeData card = *paypal;
  const protocol::CardItemsData amount = card.cardItems.front();
  // The cash-out can only pass if the player can pay for it, so a reward or price change that
  // breaks this stops the test here and not at a confusing later check.
  ASSERT_LE(amount.point, server.Gold(uid));
  // The payment code upload page opens at the server's base address followed by this path.
  EXPECT_EQ(server.Request("GET", store.AccountData().uploadwechat).status, 200)
      << store.AccountData().uploadwechat;
  gold = server.Gold(uid);
  PASSES(g, SendConversionEventToServer(g.Guid(), card.cardId, amount.id, "mira@example.com"),
         SendConversionEventToServerState);
  EXPECT_EQ(g.reminder->titleText(), g.Text("Convert"));
  // The gold is taken when the request is made, although its record is still under review.
  EXPECT_EQ(gold - server.Gold(uid), amount.point);

  PASSES(g, SendConversionRecordsEventToServer(), SendConversionRecordsEventToServerState);
  const auto& records = store.AccountData().ConversionRecordDatas;
  ASSERT_EQ(records.size(), 1u);
  // The record's cardId holds the card's type id, not the cardId that was sent with the request.
  EXPECT_EQ(records[0].cardId, card.id);
  EXPECT_EQ(records[0].cardPoint, std::to_string(amount.point));
  EXPECT_EQ(records[0].cardPrice, amount.price);
  EXPECT_EQ(records[0].exchangeStatus, static_cast<int>(protocol::ReviewState::UnderReview));
  EXPECT_FALSE(records[0].createTime.empty());

  PASSES(g, GetBanaceOfPaymentsInfoEventToServer(), GetBanaceOfPaymentsInfoEventToServerState);
  const auto& history = store.AccountData().Balanceofpaymentsdata;
  EXPECT_TRUE(std::any_of(history.begin(), history.end(), [&](const auto& line) {
    // Spending is listed as text with a minus sign, so a cash-out of 500 points appears as "-500"
    // in rewardName.
    return line.rewardName == "-" + std::to_string(amount.point) && !line.time.empty();
  }));

  PASSES(g, MyWalletEventToServer(), MyWalletEventToServerState);
  EXPECT_EQ(store.AccountData().myWalletInfo.userBullion, server.Gold(uid));
  EXPECT_TRUE(store.AccountData().myWalletInfo.isExchange);
  EXPECT_GT(store.AccountData().myWalletInfo.rewardCount, 0);

  // ---- invitations: entering a friend's code ----
  Game other(server, kFriendDevice);
  // The friend needs only a player and a code, so the remaining start-up operations are left out.
  PASSES(other, SendAppStartEventToServer(), SendAppStartEventToServerState);
  const int friendUid = other.store().UserInfo()->uid;
  PASSES(other, GetInviteInfoEventToServer(), GetInviteInfoEventToServerState);
  const std::string friendCode = other.store().AccountData().InvitationCode;
  EXPECT_EQ(friendCode, other.store().UserInfo()->inviteCode);

  PASSES(g, GetInviteInfoEventToServer(), GetInviteInfoEventToServerState);
  EXPECT_EQ(store.AccountData().InvitationCode, store.UserInfo()->inviteCode);
  // False while the player has not entered a code; it must turn true after the invitation below.
  EXPECT_FALSE(store.AccountData().disabled);
  gold = server.Gold(uid);
  // Both balances are taken before the code is sent, because that one operation pays the player
  // and the friend.
  const auto friendGold = server.Gold(friendUid);
  PASSES(g, SendInviteEventToServer(friendCode, g.Guid()), SendInviteEventToServerState);
  const auto& invite = server.config().rules.account.invite;
  EXPECT_EQ(g.center->InviteReward, invite.invitee_reward);
  EXPECT_EQ(server.Gold(uid) - gold, invite.invitee_reward);
  EXPECT_EQ(server.Gold(friendUid) - friendGold, invite.inviter_reward);
  PASSES(g, GetInviteInfoEventToServer(), GetInviteInfoEventToServerState);
  EXPECT_TRUE(store.AccountData().disabled);
  // The friend's game took no part in the invitation, so it has to ask again to see the success
  // count and its reward.
  PASSES(other, GetInviteInfoEventToServer(), GetInviteInfoEventToServerState);
  EXPECT_EQ(other.store().AccountData().InviteSuccessNumber, 1);
  EXPECT_EQ(other.store().AccountData().InvitationRewardNumber, invite.inviter_reward);

  // ---- contact page ----
  PASSES(g, GetContactUrlInfoEventToServer(), GetContactUrlInfoEventToServerState);
  EXPECT_EQ(store.AccountData().contacts.size(), server.config().rules.account.contacts.size());
  EXPECT_FALSE(store.AccountData().privacyPolicyUrl.empty());
  EXPECT_FALSE(store.AccountData().privacyPolicyName.empty());
  EXPECT_EQ(server.Request("GET", store.AccountData().privacyPolicyUrl).status, 200)
      << store.AccountData().privacyPolicyUrl;

  // ---- the two requests outside the frame ----
  g.center->GetCountrysFormServer();
  // This request is started without Run, so the test pumps the game itself for as long as the
  // state stays Communicating.
  g.Pump([&] { return g.center->GetCountrysFromServerState == CommunicateState::Communicating; });
  EXPECT_EQ(g.center->GetCountrysFromServerState, CommunicateState::Passed) << g.Why();
  g.center->SendAppsFlyerInfoEventToServer(R"({"media_source":"organic"})");
  // The test looks for the result of this request in the database. While there is no row the
  // function returns an empty text, which the Pump below takes as the sign to keep waiting.
  const auto attribution = [&] {
    return server::store::TransactValue(server.store(), [&](server::store::Tx& tx) {
      const auto row =
          tx.QueryOne("SELECT attribution FROM rules_attributions WHERE uid = ?", {uid});
      return row ? row->Text(0) : std::string();
    });
  };
  g.Pump([&] { return attribution().empty(); });
  EXPECT_EQ(attribution(), R"({"media_source":"organic"})");
  // Neither of these requests may leave the waiting display switched on.
  EXPECT_FALSE(g.wait->activeSelf());

  // ---- the next start on the same device comes back to the saved game ----
  const auto finalGold = server.Gold(uid);
  // A new Game on the same server and device holds nothing from the old one, so what it shows must
  // have come from the server. The first game's store stays alive and supplies expected values
  // below.
  Game again(server, kDevice);
  ASSERT_NO_FATAL_FAILURE(StartUp(again));
  auto& next = again.store();
  EXPECT_EQ(next.UserInfo()->uid, uid);
  EXPECT_EQ(next.isNewUser, 0);
  EXPECT_EQ(next.AccountState, game::AccountState::LoginSuccess);
  EXPECT_EQ(next.UserInfo()->userLevel, startLevel + 2);
  EXPECT_EQ(next.UserInfo()->bullion, finalGold);
  EXPECT_EQ(next.UserInfo()->coins, "98765432109876543210");
  EXPECT_EQ(next.UserInfo()->useCarId, 2);
  EXPECT_EQ(next.UserInfo()->luckyBox, 1);
  EXPECT_EQ(next.UserInfo()->SpeedCountDown,
            store.speedInfo->videoTime + store.speedInfo->coinTime);
  EXPECT_EQ(next.boxNum, server.config().rules.flying_gift.per_day - 1);
  EXPECT_EQ(next.MergeNextReward, rewardAfterClaims);
  EXPECT_EQ(game::WriteGameInfo(next.SO()), board);
  EXPECT_EQ(game::WriteGoodsInfo(next.SSCO().listStoreCar), shop);
  EXPECT_EQ(next.speedInfo->useCount, 2);
}

// Shows that the account, not the device, decides the player after a login: the second device
// starts as a guest with its own uid and must end up with the first device's player, coins and
// board.
TEST(GameLife, TheSameAccountOnASecondDeviceContinuesItsPlayer) {
  TestServer server;
  Game first(server, kDevice);
  ASSERT_NO_FATAL_FAILURE(StartUp(first));
  const int uid = first.store().UserInfo()->uid;
  const std::string board = game::WriteGameInfo(game::SaveObject{{{4, 3}}, {}});
  PASSES(first,
         SaveUserGameInfoEventToServer(
             board, game::WriteGoodsInfo(first.store().SSCO().listStoreCar), -1, "777", "0", 0, 0),
         SaveUserGameInfoEventToServerState);
  ASSERT_NO_FATAL_FAILURE(LogIn(first, server, "mira"));

  Game second(server, kFriendDevice);
  ASSERT_NO_FATAL_FAILURE(StartUp(second));
  const int guest = second.store().UserInfo()->uid;
  // Without this check the later comparison would prove nothing, as both devices could have had
  // the same player from the start.
  ASSERT_NE(guest, uid);
  ASSERT_NO_FATAL_FAILURE(LogIn(second, server, "mira"));
  // The login's own answer already switches the uid, before the start-up is repeated.
  EXPECT_EQ(second.store().UserInfo()->uid, uid);
  EXPECT_EQ(second.store().AccountState, game::AccountState::LoginSuccess);
  // The login's follow-up start-up continues with the account's player and its board.
  ASSERT_NO_FATAL_FAILURE(StartUp(second));
  EXPECT_EQ(second.store().UserInfo()->uid, uid);
  EXPECT_EQ(second.store().UserInfo()->coins, "777");
  EXPECT_EQ(game::WriteGameInfo(second.store().SO()), board);
}

// A guest who tries an operation that needs an account must be shown the login reminder and lose
// or gain no gold. The operations run from a table, since they differ in how they start and in the
// state they are left in.
TEST(GameLife, AccountActionsOfAGuestAskForTheLogin) {
  TestServer server;
  Game other(server, kFriendDevice);
  PASSES(other, SendAppStartEventToServer(), SendAppStartEventToServerState);
  const std::string friendCode = other.store().UserInfo()->inviteCode;
  Game g(server, kDevice);
  PASSES(g, SendAppStartEventToServer(), SendAppStartEventToServerState);
  const int uid = g.store().UserInfo()->uid;
  // With enough gold on the balance, a refused cash-out cannot be put down to a lack of funds.
  server.Grant(uid, 100000);
  PASSES(g, GetConversionInfoEventToServer(), GetConversionInfoEventToServerState);
  // The ids come from a real offer, so the request itself is valid. With an empty list at() throws
  // instead of reading past the end.
  const auto& card = g.store().AccountData().Conversioncardtypedata.at(0);
  const int cardId = card.cardId;
  const int itemId = card.cardItems.at(0).id;
  const auto gold = server.Gold(uid);

  struct Case {
    const char* name;
    std::function<void(CommunicationCenter&)> start;
    // A pointer to a member, so each case can name its own state field and the loop can read it
    // from the live centre with ->*.
    CommunicateState CommunicationCenter::*state;
    CommunicateState after;
  };
  // The cash-out and the records stay Communicating behind the reminder, while the invitation goes
  // back to NotPassed.
  const Case cases[] = {
      {"cash-out",
       [&](CommunicationCenter& c) {
         c.SendConversionEventToServer(g.Guid(), cardId, itemId, "mira@example.com");
       },
       &CommunicationCenter::SendConversionEventToServerState, CommunicateState::Communicating},
      {"records", [](CommunicationCenter& c) { c.SendConversionRecordsEventToServer(); },
       &CommunicationCenter::SendConversionRecordsEventToServerState,
       CommunicateState::Communicating},
      {"invitation",
       [&](CommunicationCenter& c) { c.SendInviteEventToServer(friendCode, g.Guid()); },
       &CommunicationCenter::SendInviteEventToServerState, CommunicateState::NotPassed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Run is used directly because PASSES would demand Passed, which none of these cases reaches.
    g.Run([&] { c.start(*g.center); }, g.center->*c.state);
    ASSERT_TRUE(g.reminder->shown()) << g.Why();
    EXPECT_EQ(g.reminder->okText(), g.Text("LogIn"));
    EXPECT_EQ(g.center->*c.state, c.after);
  }
  EXPECT_EQ(server.Gold(uid), gold);
}

// With a minimum version above the game's own, the first start must end in an update reminder that
// opens the update address and quits, with no player record stored.
TEST(GameLife, AnOutdatedGameIsSentToTheUpdate) {
  server::testing::TestServerOptions options;
  options.configure = [](server::core::Config& c) { c.rules.client.min_version = "99.0.0"; };
  TestServer server(std::move(options));
  Game g(server, kDevice);
  std::vector<std::string> opened;
  // Replaces the opening of addresses with a list, so the test can check them without a browser.
  // The list outlives the calls made into it, being a local of the test.
  game::NetConfig::Of(*g.eng).openUrl = [&](const std::string& url) { opened.push_back(url); };
  g.Run([&] { g.center->SendAppStartEventToServer(); }, g.center->SendAppStartEventToServerState);
  ASSERT_TRUE(g.reminder->shown()) << g.Why();
  EXPECT_EQ(g.reminder->okText(), "Update");
  EXPECT_FALSE(g.store().UserInfo());
  g.reminder->OK();
  const std::string url = server.config().rules.client.update_url;
  // Read after OK has been pressed; by then the same address is expected to have been opened
  // twice.
  EXPECT_EQ(opened, (std::vector<std::string>{url, url}));
  EXPECT_TRUE(g.eng->quitRequested());
}

// A ban that arrives during play stops the next operation with a message and ends the game. A
// later start is still answered, but puts the account in the Banned state.
TEST(GameLife, ABannedPlayerSeesTheServersMessageAndTheGameQuits) {
  TestServer server;
  Game g(server, kDevice);
  PASSES(g, SendAppStartEventToServer(), SendAppStartEventToServerState);
  const int uid = g.store().UserInfo()->uid;
  // Written straight into the store while the game is running, so the game first learns of it from
  // the answer to its next request.
  server.store().Transact(
      [&](server::store::Tx& tx) { server::core::Players(tx).SetBanned(uid, true, "cheating"); });
  g.Run([&] { g.center->GetUserGameInfoEventToServer(); },
        g.center->GetUserGameInfoEventToServerState);
  ASSERT_TRUE(g.reminder->shown()) << g.Why();
  EXPECT_NE(g.reminder->contentText().find("banned"), std::string::npos)
      << g.reminder->contentText();
  // The refused operation ends in neither Passed nor NotPassed, so nothing that waits for its
  // result goes on behind the message.
  EXPECT_EQ(g.center->GetUserGameInfoEventToServerState, CommunicateState::Communicating);
  g.reminder->OK();
  EXPECT_TRUE(g.eng->quitRequested());

  // The next start knows the player as banned.
  Game again(server, kDevice);
  // Unlike the operation above, the start itself passes for a banned player; the ban shows in
  // AccountState.
  PASSES(again, SendAppStartEventToServer(), SendAppStartEventToServerState);
  EXPECT_EQ(again.store().AccountState, game::AccountState::Banned);
}

// The client gives up on a request that the server nevertheless carries out. The retry must then
// succeed for the game without paying a second time, which works because both attempts carry the
// same uuid.
TEST(GameLife, ARetryAfterATimeOutSendsTheSameRequestAndIsPaidOnce) {
  TestServer server;
  Game g(server, kDevice);
  PASSES(g, SendAppStartEventToServer(), SendAppStartEventToServerState);
  const int uid = g.store().UserInfo()->uid;
  PASSES(g, GetWatchVideInfoEventToServer(), GetWatchVideInfoEventToServerState);
  const protocol::shopVideoInfo offer = g.store()._shopVideoInfo->front();
  const auto gold = server.Gold(uid);
  // Taken once and kept, since it is needed both for the request and for counting its reward rows
  // at the end.
  const std::string uuid = g.Guid();

  // Started without Run so that the test controls the clock and can let the time-out come before
  // the answer is handled.
  g.center->GetWatchVideFreeRewardEventToServer(offer.rewardType, offer.type, uuid);
  // One tick longer than the time-out takes the game past its limit at once, without a real wait.
  g.eng->Tick(game::RequestFrameHost::kTimeoutSeconds + 1.0);
  ASSERT_TRUE(g.reminder->shown());
  EXPECT_EQ(g.reminder->contentText(), "\n" + g.Text("TIMEOUT"));
  // The first attempt still reaches the server and is paid; its late answer is ignored.
  g.Pump([&] { return server.Gold(uid) == gold; });
  ASSERT_EQ(server.Gold(uid) - gold, offer.reward);
  // Ticks of zero seconds give the late answer chances to be handled without moving the game's
  // clock. Had it been accepted, the state would no longer be Communicating.
  for (int i = 0; i < 50; ++i) g.eng->Tick(0.0);
  EXPECT_EQ(g.center->GetWatchVideFreeRewardEventToServerState, CommunicateState::Communicating);

  g.reminder->OK();  // Retry
  g.Pump([&] {
    return g.center->GetWatchVideFreeRewardEventToServerState == CommunicateState::Communicating;
  });
  ASSERT_EQ(g.center->GetWatchVideFreeRewardEventToServerState, CommunicateState::Passed)
      << g.Why();
  EXPECT_FALSE(g.center->GetFreeGoldMsg.empty());
  // Measured from before the first attempt: with a reward of 50 the difference is 50 after the
  // first attempt and still 50 after the retry, not 100.
  EXPECT_EQ(server.Gold(uid) - gold, offer.reward);
  // The balance alone could hide a second entry, so the rows recorded for the uuid are counted as
  // well.
  EXPECT_EQ(RewardRows(server, uuid), 1);
}

}  // namespace
