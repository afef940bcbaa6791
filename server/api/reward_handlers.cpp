// The reward paths: lucky wheel, sign-in week, tasks, the shop's video offers and the claw
// machine. The server decides every outcome and keeps every counter.
#include <map>
#include <set>
#include <string>
#include <utility>

#include "protocol/network_url.h"
#include "protocol/records.h"
#include "server/api/handler_support.h"
#include "server/api/handlers.h"
#include "server/rules/config.h"
#include "server/rules/decisions.h"
#include "server/rules/player_records.h"
#include "server/rules/progress.h"
#include "server/rules/texts.h"

namespace server::api {
namespace {

using rules::TaskEvent;
namespace texts = rules::texts;

// Reads how often a counter was used today. Handlers compare it with the limit before they grant
// anything, and AddDailyUse raises it afterwards.
int Used(core::Context& ctx, std::string_view counter) {
  return rules::DailyUsed(ctx.tx, ctx.rules, ctx.uid, counter, ctx.now);
}

// The rules' day number for the request time. Sign-in and daily task claims both take it from
// here, so they change over at the same moment.
std::int64_t Today(core::Context& ctx) {
  return rules::DayOf(ctx.rules, ctx.now);
}

// --- Lucky wheel -----------------------------------------------------------------------------

protocol::TurnTableData SlotRecord(core::Context& ctx, const rules::WheelSlot& slot) {
  // The braces fill the record by position, so this order has to follow the order of its fields.
  return {slot.id, slot.reward_num, static_cast<int>(slot.reward_type), ctx.Text(slot.name),
          ctx.PictureUrl(slot.image)};
}

core::Answer WheelItems(core::Context& ctx) {
  protocol::TurnTableInfoData data;
  for (const rules::WheelSlot& slot : ctx.rules.wheel.slots) {
    data.luckRoundInfo.truntable.push_back(SlotRecord(ctx, slot));
  }
  data.luckRoundInfo.luckyCount = Used(ctx, rules::kWheelCounter);
  data.luckRoundInfo.luckyRoundDiskCount = ctx.rules.wheel.spins_per_day;
  return core::Answer::Ok(protocol::ToJson(data));
}

// The limit is checked before the draw, so a refused spin changes no gold and no counter. The
// credit, the use, the reward record and the task event then follow for the one slot drawn.
core::Answer WheelSpin(core::Context& ctx) {
  LoadPlayer(ctx);
  const rules::WheelRules& w = ctx.rules.wheel;
  if (Used(ctx, rules::kWheelCounter) >= w.spins_per_day) {
    return core::Answer::Refuse(0, ctx.Text(texts::kNoSpins));
  }
  // The draw yields an index into the slots, and at() throws rather than read past the end.
  const rules::WheelSlot& slot = w.slots.at(rules::DrawWheelSlot(w, ctx.random.engine()));
  // Gold is credited here; coins (a multiple of the board's earnings, which the game knows)
  // and red boxes (which the game adds to its saved count) are recorded with the outcome.
  if (slot.reward_type == rules::WheelRewardType::kGold && slot.reward_num > 0) {
    ctx.ledger().Credit(ctx.uid, slot.reward_num, "wheel", ctx.uuid, "lucky wheel");
  }
  // The count returned here goes into the answer, so the game shows the uses including this spin.
  // A slot that credits no gold still uses one up.
  const int used = rules::AddDailyUse(ctx.tx, ctx.rules, ctx.uid, rules::kWheelCounter, ctx.now);
  // Recorded for every reward type, because coins and red boxes leave no ledger entry here.
  RecordReward(ctx, "wheel", slot.id, static_cast<int>(slot.reward_type), slot.reward_num);
  RecordTaskEvent(ctx, TaskEvent::kSpin);
  return core::Answer::Ok(
      protocol::ToJson(protocol::TurnTableRewardData{SlotRecord(ctx, slot), used, w.spins_per_day}),
      texts::Fill(ctx.Text(texts::kWheelWon), "", ctx.Text(slot.name)));
}

// --- Sign-in ---------------------------------------------------------------------------------

rules::SignInState LoadSignIn(core::Context& ctx) {
  return rules::LoadSignIn(ctx.tx, ctx.uid);
}

core::Answer SignView(core::Context& ctx) {
  const rules::SignInWeek week = rules::ViewSignIn(ctx.rules.sign_in, LoadSignIn(ctx), Today(ctx));
  protocol::SignViewData data;
  // Days count from 1 but rewards and status from 0: day 3 reads index 2.
  for (int day = 1; day <= rules::kSignInDays; ++day) {
    data.signList.push_back({day, static_cast<int>(ctx.uid), day,
                             ctx.rules.sign_in.rewards.at(day - 1), week.status[day - 1], 1});
  }
  return core::Answer::Ok(protocol::ToJson(data));
}

// SignIn judges the day against the loaded state, and the state is saved only after kSigned. A
// refusal returns earlier and leaves the stored week as it was.
core::Answer Sign(core::Context& ctx) {
  LoadPlayer(ctx);
  // The range matches the rewards table, which is read below at index day - 1.
  const int day = static_cast<int>(ctx.Int("signDay", 1, rules::kSignInDays));
  rules::SignInState state = LoadSignIn(ctx);
  switch (rules::SignIn(ctx.rules.sign_in, state, Today(ctx), day)) {
    case rules::SignOutcome::kAlreadySigned:
      return core::Answer::Refuse(2, ctx.Text(texts::kSignedToday));
    case rules::SignOutcome::kWrongDay:
      return core::Answer::Refuse(2,
                                  texts::Fill(ctx.Text(texts::kWrongSignDay), std::to_string(day)));
    case rules::SignOutcome::kSigned:
      break;
  }
  const int reward = ctx.rules.sign_in.rewards.at(day - 1);
  // A day with no reward skips the ledger but is still saved and recorded as signed.
  if (reward > 0) {
    ctx.ledger().Credit(ctx.uid, reward, "sign_in", ctx.uuid, "sign-in day " + std::to_string(day));
  }
  rules::SaveSignIn(ctx.tx, ctx.uid, state);
  RecordReward(ctx, "sign_in", day, 1, reward);
  RecordTaskEvent(ctx, TaskEvent::kSignIn);
  return core::Answer::Ok({}, texts::Fill(ctx.Text(texts::kSigned), std::to_string(reward)));
}

// --- Tasks -----------------------------------------------------------------------------------

// The period a task's claim belongs to: today for daily tasks, 0 for game tasks.
std::int64_t ClaimPeriod(core::Context& ctx, rules::TaskKind kind) {
  // A daily claim is filed under its day and no longer matches the next day, so the task can be
  // claimed again. Period 0 never changes, so a game task pays once.
  return kind == rules::TaskKind::kDaily ? Today(ctx) : 0;
}

bool Received(core::Context& ctx, const rules::TaskRule& task, rules::TaskKind kind) {
  return rules::TaskClaimed(ctx.tx, ctx.uid, task.id, ClaimPeriod(ctx, kind));
}

// Daily tasks measure today's events, game tasks the total. TaskList makes the same choice, and
// the two must agree or the list would show a task as finished that TaskReward refuses.
std::int64_t Progress(core::Context& ctx, const rules::TaskRule& task, rules::TaskKind kind) {
  rules::EventCount c = rules::EventCountOf(ctx.tx, ctx.rules, ctx.uid, task.event, ctx.now);
  return kind == rules::TaskKind::kDaily ? c.today : c.total;
}

// The task lists read the player's counts and claims once for every task of both lists.
struct TaskRecords {
  // The transparent comparison lets find take another string type as key without building a
  // std::string.
  std::map<std::string, rules::EventCount, std::less<>> events;
  // Pairs of task id and claim period, the period being the value ClaimPeriod gives.
  std::set<std::pair<int, std::int64_t>> claims;
};

// Works from the records already read and doesn't query the store per task.
std::vector<protocol::task> TaskList(core::Context& ctx, const TaskRecords& records,
                                     const std::vector<rules::TaskRule>& list,
                                     rules::TaskKind kind) {
  std::vector<protocol::task> out;
  for (const rules::TaskRule& t : list) {
    const auto e = records.events.find(rules::TaskEventName(t.event));
    // An event without an entry for this player counts as an empty EventCount.
    const rules::EventCount c = e == records.events.end() ? rules::EventCount{} : e->second;
    const std::int64_t progress = kind == rules::TaskKind::kDaily ? c.today : c.total;
    const bool received = records.claims.count({t.id, ClaimPeriod(ctx, kind)}) > 0;
    const rules::TaskStatus s = rules::TaskStatusOf(t, progress, received);
    // A task without an icon sends an empty string instead of a picture address built from an
    // empty name.
    out.push_back({t.id, ctx.Text(t.title), t.jump_type,
                   t.icon.empty() ? std::string() : ctx.PictureUrl(t.icon), t.reward,
                   s.finished ? 1 : 0, s.received ? 1 : 0, t.target, s.task_num});
  }
  return out;
}

core::Answer TaskView(core::Context& ctx) {
  const TaskRecords records{rules::EventCountsOf(ctx.tx, ctx.rules, ctx.uid, ctx.now),
                            rules::TaskClaimsOf(ctx.tx, ctx.uid, Today(ctx))};
  protocol::TaskInfoData data;
  data.dailyTaskList = TaskList(ctx, records, ctx.rules.tasks.daily, rules::TaskKind::kDaily);
  data.gameTaskList = TaskList(ctx, records, ctx.rules.tasks.game, rules::TaskKind::kGame);
  return core::Answer::Ok(protocol::ToJson(data));
}

// Reads the one task's count and claim afresh instead of relying on what TaskView showed.
// ClaimTask decides from these values, and only kGranted reaches the payment.
core::Answer TaskReward(core::Context& ctx) {
  LoadPlayer(ctx);
  const auto id = ctx.Int("taskId");
  const auto kind = static_cast<rules::TaskKind>(ctx.Int("taskType", 1, 2));
  const rules::TaskRule* task = rules::FindTask(ctx.rules.tasks, static_cast<int>(id), kind);
  // A null task means the id isn't in the list of that kind. Progress and claim are then not
  // looked up, and ClaimTask answers for the null, so the code behind the switch can use the
  // pointer.
  const std::int64_t progress = task ? Progress(ctx, *task, kind) : 0;
  const bool received = task && Received(ctx, *task, kind);
  switch (rules::ClaimTask(task, progress, received)) {
    case rules::TaskClaimOutcome::kUnknownTask:
      return core::Answer::Refuse(0, ctx.Text(texts::kUnknownTask));
    case rules::TaskClaimOutcome::kNotFinished:
      return core::Answer::Refuse(0, ctx.Text(texts::kTaskNotFinished));
    case rules::TaskClaimOutcome::kAlreadyReceived:
      return core::Answer::Refuse(0, ctx.Text(texts::kTaskReceived));
    case rules::TaskClaimOutcome::kGranted:
      break;
  }
  if (task->reward > 0) {
    ctx.ledger().Credit(ctx.uid, task->reward, "task", ctx.uuid,
                        "task " + std::to_string(task->id));
  }
  // The claim is stored even when the reward is 0. Without it, a later request with another uuid
  // would be granted the same reward again.
  rules::RecordTaskClaim(ctx.tx, ctx.uid, task->id, ClaimPeriod(ctx, kind), task->reward, ctx.now,
                         ctx.uuid);
  return core::Answer::Ok({},
                          texts::Fill(ctx.Text(texts::kTaskReward), std::to_string(task->reward)));
}

// --- Shop video offers -------------------------------------------------------------------------

core::Answer VideoView(core::Context& ctx) {
  protocol::GameVideoViewData data;
  for (const rules::VideoOffer& o : ctx.rules.video_offers.offers) {
    // The used count comes from the same counter name that VideoReward checks and raises, so view
    // and limit agree.
    data.shopVideoInfo.push_back({o.videos_per_day, Used(ctx, rules::VideoOfferCounter(o.type)),
                                  o.reward, o.type, o.reward_type, ctx.Text(o.name)});
  }
  return core::Answer::Ok(protocol::ToJson(data));
}

core::Answer VideoReward(core::Context& ctx) {
  LoadPlayer(ctx);
  const auto reward_type = ctx.Int("rewardType");
  const auto type = ctx.Int("type");
  const rules::VideoOffer* offer =
      rules::FindVideoOffer(ctx.rules.video_offers, static_cast<int>(type));
  // Both numbers sent by the game must fit the same offer. The amount itself is taken from the
  // rules, not from the request.
  if (!offer || offer->reward_type != reward_type) {
    return core::Answer::Refuse(0, ctx.Text(texts::kUnknownOffer));
  }
  // The counter is named after the offer's type, so using up one offer leaves the others open.
  const std::string counter = rules::VideoOfferCounter(offer->type);
  if (Used(ctx, counter) >= offer->videos_per_day) {
    return core::Answer::Refuse(0, ctx.Text(texts::kNoMoreVideos));
  }
  if (offer->reward > 0) {
    ctx.ledger().Credit(ctx.uid, offer->reward, "video_offer", ctx.uuid, "shop video");
  }
  // Counted only after the checks have passed, so a refused request uses up no video.
  rules::AddDailyUse(ctx.tx, ctx.rules, ctx.uid, counter, ctx.now);
  RecordReward(ctx, "video_offer", offer->type, offer->reward_type, offer->reward);
  RecordTaskEvent(ctx, TaskEvent::kVideoOffer);
  return core::Answer::Ok(
      {}, texts::Fill(ctx.Text(texts::kVideoReward), std::to_string(offer->reward)));
}

// --- Claw machine ----------------------------------------------------------------------------

core::Answer ClawView(core::Context& ctx) {
  const rules::ClawRules& c = ctx.rules.claw;
  protocol::GrabCarViewData data;
  // Filled by position: gold price, gold limit and gold plays used, then video limit and video
  // plays used.
  data.GrabCarInfo = {c.gold_price, c.gold_plays_per_day, Used(ctx, rules::kClawGoldCounter),
                      c.video_plays_per_day, Used(ctx, rules::kClawVideoCounter)};
  return core::Answer::Ok(protocol::ToJson(data));
}

// Checks run from level to daily limit to payment, and the draw comes last. Gold is therefore
// taken only when nothing but the price is left to decide.
core::Answer ClawPlay(core::Context& ctx) {
  core::Player p = LoadPlayer(ctx);
  const int type = static_cast<int>(ctx.Int("type", 1, 2));
  const rules::ClawRules& c = ctx.rules.claw;
  // With unlock_level 4, levels 0 to 3 are refused and the text names level 5.
  if (p.user_level < c.unlock_level) {
    // Levels are shown counted from 1: the car of index i is level i + 1.
    return core::Answer::Refuse(
        0, texts::Fill(ctx.Text(texts::kClawLocked), std::to_string(c.unlock_level + 1)));
  }
  // Type 2 pays with gold and type 1 with a watched video. Each has its own counter and limit, so
  // using up one way leaves the other open.
  const bool by_gold = type == 2;
  const std::string_view counter = by_gold ? rules::kClawGoldCounter : rules::kClawVideoCounter;
  if (Used(ctx, counter) >= (by_gold ? c.gold_plays_per_day : c.video_plays_per_day)) {
    return core::Answer::Refuse(0, ctx.Text(texts::kNoClawPlays));
  }
  // The debit is both the last check and the payment. A price of 0 or a video play skips it; a
  // failed debit returns before the play is counted.
  if (by_gold && c.gold_price > 0 &&
      !ctx.ledger().Debit(ctx.uid, c.gold_price, "claw", ctx.uuid, "claw machine")) {
    return core::Answer::Refuse(0, ctx.Text(texts::kNotEnoughGold));
  }
  // The player's level goes into the draw along with the claw rules, and the game is told only the
  // resulting car.
  const int car = rules::DrawClawCar(c, p.user_level, ctx.random.engine());
  rules::AddDailyUse(ctx.tx, ctx.rules, ctx.uid, counter, ctx.now);
  // The last value is the gold spent: with a price of 50, a gold play records 50 and a video play
  // 0.
  RecordReward(ctx, "claw", car, type, by_gold ? c.gold_price : 0);
  RecordTaskEvent(ctx, TaskEvent::kClawPlay);
  return core::Answer::Ok(protocol::ToJson(protocol::GrabRewardData{car}));
}

}  // namespace

using U = protocol::NetworkCommunicationURL;

// Views that only read use kPlayerRoute. The handlers that pay, charge or count use
// kOncePerUuidRoute, because running one twice for a repeated request would grant or charge twice.
// A new handler that changes a counter or the ledger belongs with the second kind.
void RegisterRewardHandlers(core::Router& router) {
  router.Add(U::INTERFACE_GET_TURNTABLEINFO, WheelItems, core::kPlayerRoute);
  router.Add(U::INTERFACE_TURNTABLE, WheelSpin, core::kOncePerUuidRoute);
  router.Add(U::INTERFACE_GET_SIGNINFO, SignView, core::kPlayerRoute);
  router.Add(U::INTERFACE_SIGNIN, Sign, core::kOncePerUuidRoute);
  router.Add(U::INTERFACE_GETTASkINFO, TaskView, core::kPlayerRoute);
  router.Add(U::INTERFACE_GETTASkREWARD, TaskReward, core::kOncePerUuidRoute);
  router.Add(U::INTERFACE_GAMEWATCHVIDOINFO, VideoView, core::kPlayerRoute);
  router.Add(U::INTERFACE_SEND_FINISH_VIDEOREWARD, VideoReward, core::kOncePerUuidRoute);
  router.Add(U::INTERFACE_CLAWMACHINEINFO, ClawView, core::kPlayerRoute);
  router.Add(U::INTERFACE_USECLAWMACHINE, ClawPlay, core::kOncePerUuidRoute);
}

}  // namespace server::api
