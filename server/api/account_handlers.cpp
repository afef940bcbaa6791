// The account paths: cash-out (platforms, requests, records), the balance history, the
// wallet, invitations, contacts and the reserved activities path.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/network_url.h"
#include "protocol/records.h"
#include "protocol/requests.h"
#include "server/api/account_pages.h"
#include "server/api/account_store.h"
#include "server/api/handler_support.h"
#include "server/api/handlers.h"
#include "server/core/account_records.h"
#include "server/core/cashout_risk.h"
#include "server/core/router.h"
#include "server/rules/account_rules.h"
#include "server/rules/period.h"

namespace server::api {
namespace {

using protocol::NetworkCommunicationURL;
using rules::AccountText;
using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------
// Texts the player sees (Chinese for language code 0, English otherwise).

const AccountText kLoginFirst{"请先登录账号", "Please log in first."};
const AccountText kNotEnoughGold{"金条不足", "You do not have enough gold bars."};
const AccountText kCashoutClosed{"提现暂停服务，请稍后再试", "Cash-out is closed for now."};
const AccountText kNotOffered{"此提现项目已下架，请重新选择",
                              "This payout is no longer offered. Please choose again."};
const AccountText kOnceOnly{"此金额每位玩家限提现一次", "This amount can be cashed out only once."};
const AccountText kDailyRequests{"今日此平台的提现次数已用完，请明天再试",
                                 "You have used today's cash-outs on this platform. Please try "
                                 "again tomorrow."};
const AccountText kDailyGold{"今日此平台的提现额度已用完，请明天再试",
                             "You have reached today's cash-out limit on this platform. Please "
                             "try again tomorrow."};
const AccountText kTooManyPending{"您尚有提现申请在审核中，请待审核完成后再申请",
                                  "You have cash-out requests under review. Please wait until "
                                  "they are reviewed."};
const AccountText kSubmitted{"提现申请已提交，审核通过后将于 1 至 3 个工作日内到账",
                             "Your cash-out request has been submitted. Once it is approved, "
                             "the payment arrives within 1 to 3 working days."};
const AccountText kUnderReview{"审核中", "Under review"};
const AccountText kPaid{"已到账", "Paid"};

const AccountText kOwnCode{"不能输入自己的邀请码", "You cannot enter your own invitation code."};
const AccountText kAlreadyInvited{"您已经输入过邀请码",
                                  "You have already entered an invitation code."};
const AccountText kUnknownCode{"邀请码不存在，请确认后再输入",
                               "This invitation code does not exist. Please check it."};
// Invite fills in {level} and {n}. Both languages must keep both marks, or the player is not told
// that number.
const AccountText kInviteDeferred{"邀请码输入成功！你的车辆达到 {level} 级后，你将获得 {n} 金条",
                                  "Code accepted! You get {n} gold once you have a level {level} "
                                  "car."};
const AccountText kUploadPaymentCode{"请先上传收款二维码",
                                     "Please upload your payment QR code first."};
const AccountText kInviteAccepted{"邀请码输入成功，获得 {n} 金条",
                                  "Invitation code accepted: you received {n} gold bars."};

// The message for a receiving account that does not have the platform's form.
const AccountText& BadAccountText(rules::AccountFormat format) {
  // These are static because the function returns a reference, which must stay valid after the
  // call.
  static const AccountText kEmail{"请输入正确的电子邮件地址",
                                  "Please enter a valid e-mail address."};
  static const AccountText kWechat{"请输入正确的微信号或手机号",
                                   "Please enter a valid WeChat id or phone number."};
  static const AccountText kPost{"请输入 14 位数的邮局账号及户名",
                                 "Please enter the 14-digit post office account and the holder's "
                                 "name."};
  static const AccountText kOctopus{"请输入 8 或 9 位数的八达通卡号",
                                    "Please enter the 8 or 9 digits of your Octopus card."};
  static const AccountText kText{"请输入收款账号", "Please enter the receiving account."};
  switch (format) {
    case rules::AccountFormat::Email:
      return kEmail;
    case rules::AccountFormat::Wechat:
      return kWechat;
    case rules::AccountFormat::PostOfficeTaiwan:
      return kPost;
    case rules::AccountFormat::OctopusCard:
      return kOctopus;
    case rules::AccountFormat::Text:
      return kText;
  }
  // Reached only for a value that matches none of the cases, such as one cast from a number; it
  // gets the general text.
  return kText;
}

// The names of ledger reasons in the balance history; an unknown reason is shown as it is.
struct ReasonName {
  std::string_view reason;
  AccountText name;
};
// Each key must equal, letter for letter, the reason passed to the ledger when the gold moved. The
// operator's grant, for example, is credited as "admin_grant" and shows as "Granted". Reasons also
// used by the code below come from shared constants, so the two places cannot drift apart.
const ReasonName kReasonNames[] = {
    {"new_player", {"新手礼包", "Welcome gift"}},
    {"level_up", {"升级奖励", "Level-up reward"}},
    {"level_up_extra", {"升级额外奖励", "Level-up bonus"}},
    {"wheel", {"幸运转盘", "Lucky wheel"}},
    {"sign_in", {"每日签到", "Daily sign-in"}},
    {"task", {"任务奖励", "Task reward"}},
    {"video", {"观看视频", "Video reward"}},
    {"video_offer", {"观看视频", "Video reward"}},
    {"speed_up", {"购买加速", "Speed-up"}},
    {"claw", {"抓娃娃机", "Claw machine"}},
    {"flying_gift", {"飞行礼物", "Flying gift"}},
    {"box", {"礼盒", "Gift box"}},
    {kCashoutReason, {"提现", "Cash-out"}},
    {kRefundReason, {"提现退回", "Cash-out refund"}},
    {kInviterReason, {"邀请好友", "Friend invited"}},
    {kInviteeReason, {"受邀奖励", "Invitation reward"}},
    {"admin_grant", {"系统发放", "Granted"}},
};

std::string ReasonText(std::string_view reason, int language) {
  for (const ReasonName& r : kReasonNames) {
    if (r.reason == reason) return r.name.In(language);
  }
  return std::string(reason);
}

// The search goes on after the inserted text, so a replacement that contains the mark is not
// replaced again: "a" to "aa" turns "a" into "aa" and stops. `from` must not be empty, because an
// empty text matches everywhere and the loop would not end.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Percent-encoding of a text placed inside an address.
std::string UrlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // A char may be signed, and a negative byte would index outside the table. As unsigned, byte
    // 0xE4 splits into 14 and 4 and becomes "%E4"; a space becomes "%20".
    const auto u = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 0xf];
    }
  }
  return out;
}

// Gold is counted in 64 bits but the reply fields are int. Too large a value stops at the limit
// instead of wrapping to a wrong or negative number: with a 32-bit int, 3000000000 becomes
// 2147483647.
int ClampInt(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

// ---------------------------------------------------------------------------------------------
// Days in the rules' time zone.

// The zone loaded with the configuration; loaded now for rules built by hand.
std::shared_ptr<const rules::TimeZone> Zone(const core::Context& ctx) {
  const rules::PeriodRules& period = ctx.rules.period;
  // The preloaded zone is used only while its name still matches the configured one, so changing
  // the name alone takes effect.
  if (period.zone && period.zone->name() == period.time_zone) return period.zone;
  std::optional<rules::TimeZone> zone = rules::TimeZone::Load(period.time_zone);
  // A zone name that cannot be loaded falls back to UTC instead of failing the request; days then
  // start at midnight UTC.
  return std::make_shared<const rules::TimeZone>(zone ? std::move(*zone) : rules::TimeZone::Utc());
}

// The first second of the local day holding `now`.
std::int64_t DayStart(const rules::TimeZone& zone, std::int64_t now) {
  const std::int64_t day = zone.DayOf(now);
  std::int64_t low = now - 2 * 86400;  // before the day's start: days are shorter than this
  std::int64_t high = now;             // in the day
  // Binary search for the change of day: low stays in an earlier day and high in the day of `now`.
  // The 172800 seconds between them shrink to 1 in about 18 steps. Asking the zone each time also
  // gets days of 23 or 25 hours right, which rounding down to a multiple of 86400 would not.
  while (high - low > 1) {
    const std::int64_t mid = low + (high - low) / 2;
    (zone.DayOf(mid) >= day ? high : low) = mid;
  }
  return high;
}

// "2026-01-01 08:00:00" in the zone.
std::string LocalTimeText(const rules::TimeZone& zone, std::int64_t utc) {
  // Adding the offset first lets the rest split the result as if it were UTC.
  const std::int64_t local = utc + zone.OffsetAt(utc);
  std::int64_t days = local / 86400;
  std::int64_t secs = local % 86400;
  // Division rounds toward zero, so times before 1970 leave a negative rest. For -1 that is day 0
  // and -1 seconds, corrected to day -1 and 86399 seconds, which is 23:59:59 of the day before.
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  rules::CivilFromDays(days, year, month, day);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02d:%02d:%02d", static_cast<long long>(year),
                month, day, static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                static_cast<int>(secs % 60));
  return buf;
}

// ---------------------------------------------------------------------------------------------
// Cash-out

core::Answer ExchangeView(core::Context& ctx) {
  // The page is built from the rules and the language, without looking at the player's gold or
  // past requests. Whether this player may take an amount is decided in Exchange.
  const int lang = ctx.language_code;
  const rules::PayoutRules& payout = ctx.rules.account.payout;
  protocol::ExchangeViewData view;
  view.uploadwechat = payout.upload_path;
  for (const rules::PayoutPlatform& p : payout.platforms) {
    protocol::ConversionCardTypeData card;
    // `id` carries the platform's kind, while `cardId` is the key that Exchange looks up together
    // with the item's id. The two are not interchangeable.
    card.id = static_cast<int>(p.kind);
    card.cardId = p.card_id;
    card.icon = p.icon.empty() ? "" : ctx.PictureUrl(p.icon);
    card.detitle = p.detitle.In(lang);
    card.describe = p.describe.In(lang);
    card.title = p.title.In(lang);
    card.lang = lang == 0 ? "zh" : "en";
    // The English texts are sent whatever the language, next to the translated ones.
    card.detitleEn = p.detitle.en;
    card.describeEn = p.describe.en;
    card.currencys = p.currency;
    for (const rules::PayoutAmount& a : p.amounts) {
      protocol::CardItemsData item;
      item.id = a.id;
      // Clamped for display only; Exchange compares and debits the full 64-bit amount from the
      // rules.
      item.point = ClampInt(a.point);
      item.price = a.price;
      item.description = a.description.In(lang);
      item.itemSwitch = a.item_switch;
      card.cardItems.push_back(std::move(item));
    }
    view.allCards.push_back(std::move(card));
  }
  return core::Answer::Ok(protocol::ToJson(view));
}

// Why a request breaks the platform's limits, or nullptr when it does not. Refused requests
// were refunded and do not count.
const AccountText* BrokenLimit(const core::Context& ctx, const rules::PayoutPlatform& platform,
                               const rules::PayoutAmount& amount, std::int64_t today) {
  // Passed to the counting queries below as the status to leave out, so a player whose request was
  // refused may try the same amount again.
  const int refused = static_cast<int>(CashoutStatus::NotPassed);
  const int review = static_cast<int>(CashoutStatus::UnderReview);
  if (amount.once_per_player) {
    const std::int64_t taken =
        core::CountCashoutsOfAmount(ctx.tx, ctx.uid, platform.card_id, amount.id, refused);
    if (taken > 0) return &kOnceOnly;
  }
  // A limit of 0 is switched off. The count is not tied to a platform, so waiting requests on any
  // of them use it up: with a limit of 2 and 2 waiting, the next one is refused.
  if (ctx.rules.account.payout.max_pending > 0) {
    const std::int64_t pending = core::CountCashoutsInStatus(ctx.tx, ctx.uid, review);
    if (pending >= ctx.rules.account.payout.max_pending) return &kTooManyPending;
  }
  // The day's totals are for this platform only, and are queried only if one of its daily limits
  // is set.
  if (platform.daily_requests > 0 || platform.daily_gold > 0) {
    const core::CashoutDayTotal day =
        core::CashoutsOfDay(ctx.tx, ctx.uid, platform.card_id, today, refused);
    if (platform.daily_requests > 0 && day.requests >= platform.daily_requests) {
      return &kDailyRequests;
    }
    // The new amount is added before comparing, so the limit can be reached but not passed. With a
    // limit of 1000 and 600 used, 400 is accepted and 500 is refused.
    if (platform.daily_gold > 0 && day.points + amount.point > platform.daily_gold) {
      return &kDailyGold;
    }
  }
  return nullptr;
}

core::Answer Exchange(core::Context& ctx) {
  const auto request = ctx.Read<protocol::ExchangeRequest>();
  const int lang = ctx.language_code;
  const rules::PayoutRules& payout = ctx.rules.account.payout;

  // No gold is taken and no request is stored until all the checks below have passed. Their order
  // decides which message a player sees when several apply: login first, then closed service,
  // offer, receiving account, gold and limits.
  const core::Player player = LoadPlayer(ctx);
  if (player.LoginState() != 1) return core::Answer::Refuse(3, kLoginFirst.In(lang));
  if (!payout.enabled) return core::Answer::Refuse(4, kCashoutClosed.In(lang));

  const rules::PayoutPlatform* platform = payout.FindPlatform(request.cardId);
  const rules::PayoutAmount* amount =
      platform ? rules::FindAmount(*platform, request.itemId) : nullptr;
  // This one test covers an unknown platform and an unknown amount, since the amount is null in
  // both cases. Gold and price come from the rules; the request only names them by id.
  if (!amount) return core::Answer::Refuse(4, kNotOffered.In(lang));

  // A payment-code platform pays to the picture the player uploaded: none, no cash-out.
  if (platform->kind == rules::PayoutPlatformKind::Wechat && player.wechat_qrcode.empty()) {
    return core::Answer::Refuse(4, kUploadPaymentCode.In(lang));
  }
  // The trimmed text is the one that is checked and also the one stored, so a reviewer sees
  // exactly what passed.
  const std::string account(rules::TrimAccount(request.receiveAccounts));
  if (!rules::IsWellFormedAccount(platform->account_format, account)) {
    return core::Answer::Refuse(4, BadAccountText(platform->account_format).In(lang));
  }

  core::Ledger ledger = ctx.ledger();
  // This gives the gold message before any limit message. The debit below can still refuse, and
  // its answer is the one that counts.
  if (ledger.Balance(ctx.uid) < amount->point) {
    return core::Answer::Refuse(2, kNotEnoughGold.In(lang));
  }
  // The same day number is used for the limits and stored with the request, so the request counts
  // toward the day it was checked against.
  const std::int64_t today = Zone(ctx)->DayOf(ctx.now);
  if (const AccountText* broken = BrokenLimit(ctx, *platform, *amount, today)) {
    return core::Answer::Refuse(4, broken->In(lang));
  }
  const std::string note = platform->title.en + " " + amount->price;
  // The gold is taken before the request is stored, so no request can exist without its payment.
  // Both carry the request's uuid, which ties the ledger entry to the cash-out.
  if (!ledger.Debit(ctx.uid, amount->point, std::string(kCashoutReason), ctx.uuid, note)) {
    return core::Answer::Refuse(2, kNotEnoughGold.In(lang));
  }
  core::NewCashout cashout;
  cashout.uid = ctx.uid;
  cashout.platform_kind = static_cast<int>(platform->kind);
  cashout.card_id = platform->card_id;
  cashout.item_id = amount->id;
  // Name, gold and price are copied into the request, so its record stays readable after the
  // platform or amount leaves the rules.
  cashout.platform_name = platform->title.en;
  cashout.icon = platform->icon;
  cashout.point = amount->point;
  cashout.price = amount->price;
  cashout.receive_account = account;
  cashout.status = static_cast<int>(CashoutStatus::UnderReview);
  cashout.created_at = ctx.now;
  cashout.day = today;
  cashout.request_id = ctx.uuid;
  const std::int64_t id = core::InsertCashout(ctx.tx, cashout);
  // Needs the id from the insert; the operator's list of cash-outs looks up the risk text by that
  // id.
  core::RecordCashoutRisk(ctx.tx, id, ctx.uid, ctx.now);
  return core::Answer::Ok(Json::object(), kSubmitted.In(lang));
}

core::Answer ExchangeLog(core::Context& ctx) {
  const int lang = ctx.language_code;
  // Code 2 asks for a login here, while Exchange uses 3 for that and 2 for too little gold. The
  // codes have a meaning per path, not one shared by all.
  if (LoadPlayer(ctx).LoginState() != 1) return core::Answer::Refuse(2, kLoginFirst.In(lang));
  const std::shared_ptr<const rules::TimeZone> zone = Zone(ctx);
  protocol::ExchangeLogData log;
  for (const CashoutRequest& r : PlayerCashouts(ctx.tx, ctx.uid, 100)) {
    protocol::ConversionRecordData rec;
    // Some fields hold other things than their names suggest: `cardId` and `ReceiveAccountsType`
    // get the platform's kind, `type` the status name and `gameType` the request's id.
    rec.cardId = r.platform_kind;
    const rules::PayoutPlatform* platform = ctx.rules.account.payout.FindPlatform(r.card_id);
    // The translated title is used only if the card id still belongs to a platform of the same
    // kind. Otherwise the name stored with the request is shown, which Exchange saved in English.
    rec.cardName = platform && static_cast<int>(platform->kind) == r.platform_kind
                       ? platform->title.In(lang)
                       : r.platform_name;
    rec.cardPoint = std::to_string(r.point);
    rec.cardPrice = r.price;
    rec.exchangeStatus = static_cast<int>(r.status);
    // For a refused request the player reads the stored reason word for word, in whatever language
    // it was written.
    rec.description = r.status == CashoutStatus::NotPassed ? r.reason
                      : r.status == CashoutStatus::Passed  ? kPaid.In(lang)
                                                           : kUnderReview.In(lang);
    rec.createTime = LocalTimeText(*zone, r.created_at);
    // The picture comes from the current rules, so a platform that is no longer listed shows none.
    const std::string icon = platform && !platform->icon.empty() ? platform->icon : "";
    rec.exchangeIcon = icon.empty() ? "" : ctx.PictureUrl(icon);
    rec.type = std::string(CashoutStatusName(r.status));
    rec.gameType = r.id;
    rec.ReceiveAccountsType = r.platform_kind;
    log.exchangeLog.push_back(std::move(rec));
  }
  return core::Answer::Ok(protocol::ToJson(log));
}

// ---------------------------------------------------------------------------------------------
// Balance history and wallet

core::Answer CashLogHistory(core::Context& ctx) {
  const int lang = ctx.language_code;
  const std::shared_ptr<const rules::TimeZone> zone = Zone(ctx);
  protocol::CashLogHistoryData history;
  for (const core::LedgerEntry& e : ctx.ledger().History(ctx.uid, 100)) {
    protocol::BalanceOfPaymentsData line;
    line.id = ClampInt(e.id);
    // `rewardName` holds the signed change and `remark` the translated reason. A credit of 500
    // reads "+500"; a debit brings its own minus sign.
    line.rewardName = (e.change > 0 ? "+" : "") + std::to_string(e.change);
    line.remark = ReasonText(e.reason, lang);
    line.time = LocalTimeText(*zone, e.time);
    history.cashList.push_back(std::move(line));
  }
  return core::Answer::Ok(protocol::ToJson(history));
}

core::Answer MyWallet(core::Context& ctx) {
  core::Ledger ledger = ctx.ledger();
  // Refunds are named separately because they are credits without new earnings: a refused cash-out
  // of 800 only brings back 800 the player already had.
  const std::vector<std::string> refunds{std::string(kRefundReason)};
  const std::int64_t start = DayStart(*Zone(ctx), ctx.now);
  protocol::MyWalletInfo wallet;
  wallet.rewardCount = ClampInt(
      ledger.CreditedBetween(ctx.uid, 0, std::numeric_limits<std::int64_t>::max(), refunds));
  // The range starts at local midnight and ends at now + 1, so gold credited in the current second
  // is counted.
  wallet.rewardCountToday = ClampInt(ledger.CreditedBetween(ctx.uid, start, ctx.now + 1, refunds));
  wallet.userBullion = ClampInt(ledger.Balance(ctx.uid));
  wallet.isExchange = ctx.rules.account.payout.enabled;
  return core::Answer::Ok(protocol::ToJson(wallet));
}

// ---------------------------------------------------------------------------------------------
// Invitations

core::Answer InviteView(core::Context& ctx) {
  const int lang = ctx.language_code;
  const rules::InviteRules& invite = ctx.rules.account.invite;
  const core::Player player = LoadPlayer(ctx);
  const core::InvitationsGiven given = core::InvitationsBy(ctx.tx, ctx.uid);
  const std::optional<std::int64_t> received = core::PaidInviteeReward(ctx.tx, ctx.uid);

  protocol::InviteViewData view;
  protocol::InviteInfo& info = view.inviteInfo;
  // Adds what the player earned by inviting others to what the player received for entering a
  // code; the second part is 0 if nothing was received.
  info.inviteReward = ClampInt(given.rewards + received.value_or(0));
  info.inviteNumber = ClampInt(given.count);
  info.inviteCode = player.invite_code;
  info.shareTitle = ReplaceAll(invite.share_title.In(lang), "{code}", player.invite_code);
  info.shareContent = ReplaceAll(invite.share_content.In(lang), "{code}", player.invite_code);
  // Only the address needs the code percent-encoded; the title and content are plain text and take
  // it as it is.
  info.shareUrl = ReplaceAll(invite.share_url, "{code}", UrlEncode(player.invite_code));
  info.inviteImage = invite.image.empty() ? "" : ctx.PictureUrl(invite.image);
  // Depends on a reward being present, not on its size, so one of 0 also sets it.
  info.disabled = received.has_value();
  return core::Answer::Ok(protocol::ToJson(view));
}

core::Answer Invite(core::Context& ctx) {
  const auto request = ctx.Read<protocol::InviteRequest>();
  const int lang = ctx.language_code;
  const rules::InviteRules& rules = ctx.rules.account.invite;
  const core::Player player = LoadPlayer(ctx);
  if (rules.require_login && player.LoginState() != 1) {
    return core::Answer::Refuse(2, kLoginFirst.In(lang));
  }
  // A player can enter one code, and this is tested before the code itself, so a second attempt
  // gets this answer even for a wrong code.
  if (core::Invited(ctx.tx, ctx.uid)) {
    return core::Answer::Refuse(4, kAlreadyInvited.In(lang));
  }
  // Codes are handed out in capitals; a code typed in small letters is the same code.
  std::string code(rules::TrimAccount(request.inviteCode));
  // Converts only a to z, independent of the locale, and leaves other bytes alone: "ab12" becomes
  // "AB12".
  std::transform(code.begin(), code.end(), code.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  if (code == player.invite_code) return core::Answer::Refuse(3, kOwnCode.In(lang));
  core::Players players = ctx.players();
  // An empty code or one over 64 bytes counts as unknown without asking the store.
  std::optional<std::int64_t> inviter =
      code.empty() || code.size() > 64 ? std::nullopt : players.FindByInviteCode(code);
  if (!inviter) return core::Answer::Refuse(5, kUnknownCode.In(lang));
  // Compares accounts instead of texts, so the player is also caught when the lookup leads back to
  // them by a code other than the one compared above.
  if (*inviter == ctx.uid) return core::Answer::Refuse(3, kOwnCode.In(lang));

  // The reward amounts are saved with the invitation, so a later change of the rules does not
  // alter what was promised. This must come before PayInvitationAt, which picks up the stored
  // invitation.
  core::InsertInvitation(ctx.tx, ctx.uid, *inviter, code, rules.inviter_reward,
                         rules.invitee_reward, ctx.now, ctx.uuid);
  // The rewards wait until the invitee has played up to the required level: two fresh
  // accounts entering each other's codes earn nothing.
  const int required = ctx.rules.plausibility.invite_min_level;
  // The invitation is already stored here; only its payment waits. The reply reports 0 as
  // received, while the message names the promised gold and a level one above the stored number: a
  // required 4 is shown as level 5.
  if (player.user_level < required) {
    protocol::InviteRewardData reward;
    reward.reward = 0;
    return core::Answer::Ok(protocol::ToJson(reward),
                            ReplaceAll(ReplaceAll(kInviteDeferred.In(lang), "{n}",
                                                  std::to_string(rules.invitee_reward)),
                                       "{level}", std::to_string(required + 1)));
  }
  // The level is high enough, so the invitation stored just above is paid within this same
  // request.
  PayInvitationAt(ctx, player.user_level);
  protocol::InviteRewardData reward;
  reward.reward = ClampInt(rules.invitee_reward);
  return core::Answer::Ok(
      protocol::ToJson(reward),
      ReplaceAll(kInviteAccepted.In(lang), "{n}", std::to_string(rules.invitee_reward)));
}

}  // namespace

// Pays both sides of the player's open invitation once `level` is high enough. It does nothing if
// the level is too low or no unpaid invitation is found, so a caller need not check either first.
void PayInvitationAt(const core::Context& ctx, int level) {
  if (level < ctx.rules.plausibility.invite_min_level) return;
  // Taken only after the level check, so an invitation that cannot be paid yet stays open for a
  // later call.
  const std::optional<core::UnpaidInvitation> unpaid =
      core::TakeUnpaidInvitation(ctx.tx, ctx.uid, ctx.now);
  if (!unpaid) return;
  const std::int64_t inviter = unpaid->inviter_uid, inviter_reward = unpaid->inviter_reward,
                     invitee_reward = unpaid->invitee_reward;
  // A reference into `unpaid`, which lives until the end of the function. Both credits carry this
  // id, the one of the request that entered the code, and differ in player and reason.
  const std::string& request = unpaid->request_id;
  core::Ledger ledger = ctx.ledger();
  const std::string note =
      "uid " + std::to_string(ctx.uid) + " entered uid " + std::to_string(inviter) + "'s code";
  // A reward of 0 is skipped, so it leaves no empty line in the balance history; each side is
  // decided on its own.
  if (inviter_reward > 0) {
    ledger.Credit(inviter, inviter_reward, std::string(kInviterReason), request, note);
  }
  if (invitee_reward > 0) {
    ledger.Credit(ctx.uid, invitee_reward, std::string(kInviteeReason), request, note);
  }
}

namespace {

// ---------------------------------------------------------------------------------------------
// Contacts and activities

core::Answer ContactUs(core::Context& ctx) {
  const int lang = ctx.language_code;
  const rules::AccountRules& account = ctx.rules.account;
  protocol::ContactUsData data;
  for (const rules::ContactChannel& c : account.contacts) {
    protocol::contactUs entry;
    entry.url = c.url;
    entry.name = c.name.In(lang);
    data.contactUs.push_back(std::move(entry));
  }
  // The same path is registered as a page in RegisterAccountPages, so this link leads to the text
  // served there.
  data.privacyPolicyUrl = account.privacy.path;
  data.privacyPolicyName = account.privacy.name.In(lang);
  return core::Answer::Ok(protocol::ToJson(data));
}

// Answers with an empty array, not an object, and needs nothing from the context.
core::Answer AppActivities(core::Context&) {
  return core::Answer::Ok(Json::array());
}

}  // namespace

// Exchange and Invite move gold and are therefore registered as once per uuid: a retry repeats its
// uuid and must not debit or pay twice. The other player paths only report. Contacts and
// activities use no player data and take the open route.
void RegisterAccountHandlers(core::Router& router) {
  router.Add(NetworkCommunicationURL::INTERFACE_GET_CONVERSIONINFO, ExchangeView,
             core::kPlayerRoute);
  router.Add(NetworkCommunicationURL::INTERFACE_SEND_CONVERSION, Exchange, core::kOncePerUuidRoute);
  router.Add(NetworkCommunicationURL::INTERFACE_SEND_CONVERSIONRECORDS, ExchangeLog,
             core::kPlayerRoute);
  router.Add(NetworkCommunicationURL::INTERFACE_GET_BANACEOFPAUMENTS_INFO, CashLogHistory,
             core::kPlayerRoute);
  router.Add(NetworkCommunicationURL::INTERFACE_MYWALLET, MyWallet, core::kPlayerRoute);
  router.Add(NetworkCommunicationURL::INTERFACE_GET_INVITE_INFO, InviteView, core::kPlayerRoute);
  router.Add(NetworkCommunicationURL::INTERFACE_INVITE_FRIEND, Invite, core::kOncePerUuidRoute);
  router.Add(NetworkCommunicationURL::INTERFACE_GET_CONTACTURL_INFO, ContactUs, core::kOpenRoute);
  router.Add(NetworkCommunicationURL::INTERFACE_GET_GLADSINFO, AppActivities, core::kOpenRoute);
}

void RegisterAccountPages(core::Router& router, const rules::RulesConfig& rules) {
  // The page function keeps its own copy, so it does not depend on `rules` still existing when a
  // request arrives. Changes made to the rules after this call do not reach the page.
  const rules::PrivacyPage privacy = rules.account.privacy;
  router.AddPage(privacy.path, [privacy](const core::PageRequest& request) {
    core::Page page;
    page.body = rules::RenderPrivacyPage(privacy, request.language_code);
    return page;
  });
}

}  // namespace server::api
