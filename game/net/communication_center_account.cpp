// The account operations of CommunicationCenter: conversion centre, records, balance history,
// wallet, invitations and the contact page.
#include <string>
#include <utility>
#include <vector>

#include "game/core/user_data.h"
#include "game/net/communication_center.h"
#include "game/net/communication_center_data.h"
#include "protocol/records.h"
#include "protocol/requests.h"

namespace game {

namespace data = answer_data;
using answer_data::Again;
using protocol::Answer;
using protocol::ToJson;

// Shows the pattern of the operations below: Run gets the state to drive, a retry that calls the
// same method again, the request as JSON and a handler for the answer. The handler sets Passed as
// its last step, because a caller waiting on the state reads AccountData as soon as it sees that
// value.
void CommunicationCenter::GetConversionInfoEventToServer() {
  Run({.operation = Operation::GetConversionInfoEventToServer,
       .state = &GetConversionInfoEventToServerState,
       .retry = Again(this, [](CommunicationCenter& c) { c.GetConversionInfoEventToServer(); }),
       .request =
           ToJson(protocol::ConversionInfoRequest{data::PlayerUid(engine()), GetCurLanguage()}),
       .onAnswer = [this](const Answer& a, const Action& retry) {
         if (a.code != 1) {
           ShowRetryMessage(a.msg, retry);
           return;
         }
         // Both members go into locals first. If "allCards" is missing, List throws here and the
         // old uploadwechat stays together with the old cards, instead of a new text beside an old
         // list.
         std::string upload = data::Text(a.data, "uploadwechat");
         std::vector<protocol::ConversionCardTypeData> cards =
             data::List<protocol::ConversionCardTypeData>(a.data, "allCards");
         AccountData& account = UserData::Of(engine()).AccountData();
         account.uploadwechat = std::move(upload);
         account.Conversioncardtypedata = std::move(cards);
         GetConversionInfoEventToServerState = CommunicateState::Passed;
       }});
}

void CommunicationCenter::SendConversionEventToServer(std::string uuid, int cardId, int CardItemsid,
                                                      std::string Accounts) {
  Run({.operation = Operation::SendConversionEventToServer,
       .state = &SendConversionEventToServerState,
       .retry = Again(this,
                      [uuid, cardId, CardItemsid, Accounts](CommunicationCenter& c) {
                        // The retry passes on the uuid it was given rather than making a new one,
                        // so every attempt at one conversion carries the same id.
                        c.SendConversionEventToServer(uuid, cardId, CardItemsid, Accounts);
                      }),
       .request = ToJson(protocol::ExchangeRequest{data::PlayerUid(engine()), uuid, Accounts,
                                                   cardId, CardItemsid, GetCurLanguage()}),
       .onAnswer = [this](const Answer& a, const Action& retry) {
         // A retry is offered only for codes not listed here. Code 3 asks the player to log in,
         // and codes 2 and 4 just show the server's message.
         switch (a.code) {
           case 1:
             ShowPlainMessage(a.msg, MessageTitle::Convert);
             SendConversionEventToServerState = CommunicateState::Passed;
             break;
           case 3:
             ShowLoginPrompt(a.msg);
             break;
           case 2:
           case 4:
             ShowPlainMessage(a.msg);
             break;
           default:
             ShowRetryMessage(a.msg, retry);
             break;
         }
       }});
}

void CommunicationCenter::SendConversionRecordsEventToServer() {
  Run({.operation = Operation::SendConversionRecordsEventToServer,
       .state = &SendConversionRecordsEventToServerState,
       .retry = Again(this, [](CommunicationCenter& c) { c.SendConversionRecordsEventToServer(); }),
       .request =
           ToJson(protocol::ConversionRecordsRequest{data::PlayerUid(engine()), GetCurLanguage()}),
       .onAnswer = [this](const Answer& a, const Action& retry) {
         // Tested before the general check below, which would otherwise turn code 2 into a retry
         // message instead of the login prompt.
         if (a.code == 2) {
           ShowLoginPrompt(a.msg);
           return;
         }
         if (a.code != 1) {
           ShowRetryMessage(a.msg, retry);
           return;
         }
         // List builds the whole vector before the assignment begins, so a missing or malformed
         // "exchangeLog" throws while the previous records are still in place.
         UserData::Of(engine()).AccountData().ConversionRecordDatas =
             data::List<protocol::ConversionRecordData>(a.data, "exchangeLog");
         SendConversionRecordsEventToServerState = CommunicateState::Passed;
       }});
}

void CommunicationCenter::GetBanaceOfPaymentsInfoEventToServer() {
  Run({.operation = Operation::GetBanaceOfPaymentsInfoEventToServer,
       .state = &GetBanaceOfPaymentsInfoEventToServerState,
       .retry =
           Again(this, [](CommunicationCenter& c) { c.GetBanaceOfPaymentsInfoEventToServer(); }),
       .request =
           ToJson(protocol::BalanceOfPaymentsRequest{data::PlayerUid(engine()), GetCurLanguage()}),
       .onAnswer = [this](const Answer& a, const Action& retry) {
         if (a.code != 1) {
           ShowRetryMessage(a.msg, retry);
           return;
         }
         // An empty "cashList" is a valid answer: it replaces the history with an empty one and
         // the operation passes. Only a member that is absent, null or not an array throws.
         UserData::Of(engine()).AccountData().Balanceofpaymentsdata =
             data::List<protocol::BalanceOfPaymentsData>(a.data, "cashList");
         GetBanaceOfPaymentsInfoEventToServerState = CommunicateState::Passed;
       }});
}

// Unlike its neighbours this request carries no language, only the player's id.
void CommunicationCenter::MyWalletEventToServer() {
  Run({.operation = Operation::MyWalletEventToServer,
       .state = &MyWalletEventToServerState,
       .retry = Again(this, [](CommunicationCenter& c) { c.MyWalletEventToServer(); }),
       .request = ToJson(protocol::MyWalletRequest{data::PlayerUid(engine())}),
       .onAnswer = [this](const Answer& a, const Action& retry) {
         if (a.code != 1) {
           ShowRetryMessage(a.msg, retry);
           return;
         }
         // The wallet's members are direct members of "data".
         UserData::Of(engine()).AccountData().myWalletInfo =
             data::RecordOf<protocol::MyWalletInfo>(a.data, "data");
         // Reached only when "data" itself was an object. The wallet is replaced as a whole: a
         // member the answer lacks has its initial value now, not the one from the previous
         // wallet.
         MyWalletEventToServerState = CommunicateState::Passed;
       }});
}

void CommunicationCenter::GetInviteInfoEventToServer() {
  Run({.operation = Operation::GetInviteInfoEventToServer,
       .state = &GetInviteInfoEventToServerState,
       .retry = Again(this, [](CommunicationCenter& c) { c.GetInviteInfoEventToServer(); }),
       .request = ToJson(protocol::InviteInfoRequest{data::PlayerUid(engine()), GetCurLanguage()}),
       .onAnswer = [this](const Answer& a, const Action& retry) {
         if (a.code != 1) {
           ShowRetryMessage(a.msg, retry);
           return;
         }
         // Throws when "inviteInfo" is absent, null or not an object, before any field is touched.
         // A single member missing inside it does not throw; its initial value then overwrites the
         // stored one below.
         const auto info = data::Record<protocol::InviteInfo>(a.data, "inviteInfo");
         AccountData& account = UserData::Of(engine()).AccountData();
         account.InvitationRewardNumber = info.inviteReward;
         account.InviteSuccessNumber = info.inviteNumber;
         account.InvitationCode = info.inviteCode;
         account.ShareTitle = info.shareTitle;
         account.ShareText = info.shareContent;
         account.ShareUrl = info.shareUrl;
         account.inviteImage = info.inviteImage;
         account.disabled = info.disabled;
         GetInviteInfoEventToServerState = CommunicateState::Passed;
       }});
}

// The answer handler leaves its retry parameter unnamed because no answer code leads to a retry
// message here. The retry action is still handed to Run, with the same code and uuid.
void CommunicationCenter::SendInviteEventToServer(std::string invitationCode, std::string uuid) {
  Run({.operation = Operation::SendInviteEventToServer,
       .state = &SendInviteEventToServerState,
       .retry = Again(this,
                      [invitationCode, uuid](CommunicationCenter& c) {
                        c.SendInviteEventToServer(invitationCode, uuid);
                      }),
       .request = ToJson(protocol::InviteRequest{data::PlayerUid(engine()), invitationCode, uuid,
                                                 GetCurLanguage()}),
       .onAnswer = [this](const Answer& a, const Action&) {
         // Each of the three branches settles the state, so a routine waiting for the invitation
         // is released by a refusal as well as by a success.
         if (a.code == 1) {
           // Stored before the state changes, so whoever sees Passed finds the reward of this
           // answer. A missing "reward" throws here, and then neither the state nor the message
           // below is reached.
           InviteReward = data::Int(a.data, "reward");
           SendInviteEventToServerState = CommunicateState::Passed;
           ShowPlainMessage(a.msg, MessageTitle::Unchanged);
         } else if (a.code == 2) {
           ShowLoginPrompt(a.msg);
           SendInviteEventToServerState = CommunicateState::NotPassed;
         } else {
           ShowPlainMessage(a.msg);
           SendInviteEventToServerState = CommunicateState::NotPassed;
         }
       }});
}

// The request holds only the language and no player id, so it does not depend on a player record
// having been received.
void CommunicationCenter::GetContactUrlInfoEventToServer() {
  Run({.operation = Operation::GetContactUrlInfoEventToServer,
       .state = &GetContactUrlInfoEventToServerState,
       .retry = Again(this, [](CommunicationCenter& c) { c.GetContactUrlInfoEventToServer(); }),
       .request = ToJson(protocol::ContactUsRequest{GetCurLanguage()}),
       .onAnswer = [this](const Answer& a, const Action& retry) {
         if (a.code != 1) {
           ShowRetryMessage(a.msg, retry);
           return;
         }
         // The three reads come before the three stores below. If "privacyPolicyName" is missing,
         // for example, the contacts and the address already read are dropped and the account
         // keeps its previous set, all from one answer.
         std::vector<protocol::contactUs> contacts =
             data::List<protocol::contactUs>(a.data, "contactUs");
         std::string url = data::Text(a.data, "privacyPolicyUrl");
         std::string name = data::Text(a.data, "privacyPolicyName");
         AccountData& account = UserData::Of(engine()).AccountData();
         account.contacts = std::move(contacts);
         account.privacyPolicyUrl = std::move(url);
         account.privacyPolicyName = std::move(name);
         GetContactUrlInfoEventToServerState = CommunicateState::Passed;
       }});
}

}  // namespace game
