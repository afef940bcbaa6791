/*
 * Gives each engine one reward hub, kept in a registry slot, and implements the fallback used when
 * none was installed. The fallback keeps the reward panel as plain state with a stored action, and
 * looks up scene objects at the time of use, skipping the work when they are absent. Delayed
 * payments go through a timer owned by a scene component and find their receiver only when they
 * fire.
 */
#include "game/rewards/reward_hub.h"

#include <utility>

#include "engine/scene_helpers.h"
#include "game/core/controller.h"
#include "game/core/game_events.h"
#include "game/platform/stats_bridge.h"
#include "game/rewards/reward_messages.h"
#include "game/ui/golds_ani.h"
#include "game/ui/music_manager.h"
#include "game/ui/sound_names.h"
#include "game/ui/ui_manager.h"

namespace game {
namespace {

struct HubSlot {
  std::shared_ptr<RewardHub> hub;
};

// Runs the basic hub's delayed payments; lives with the scene.
class RewardDelays : public engine::SceneSingleton<RewardDelays> {};

}  // namespace

// The reference is good only while this hub stays in the slot; a later Install drops the slot's
// ownership, so call Of again rather than storing the result.
RewardHub& RewardHub::Of(engine::Engine& engine) {
  HubSlot& slot = engine.Service<HubSlot>();
  if (!slot.hub) slot.hub = std::make_shared<BasicRewardHub>(engine);
  return *slot.hub;
}

// Installing null empties the slot, and the next Of then makes a new BasicRewardHub.
void RewardHub::Install(engine::Engine& engine, std::shared_ptr<RewardHub> hub) {
  engine.Service<HubSlot>().hub = std::move(hub);
}

void BasicRewardHub::PlaySound(std::string_view clip) {
  if (MusicManager* music = MusicManager::Existing(engine())) {
    music->play_sound(sounds::Path(clip), false, 1.0f);
  }
}

void BasicRewardHub::GoldsBurst(engine::GameObject* from, bool coins) {
  GoldsAni* burst = GoldsAni::Existing(engine());
  engine::GameObject* target = coins ? coinTarget.get() : goldTarget.get();
  if (burst == nullptr || target == nullptr) return;
  // Without a source object the burst starts from wherever its object already stands.
  if (from != nullptr) burst->gameObject().SetPosition(from->position());
  burst->startGoldsAni(target, coins ? target->parent() : nullptr, coins);
}

void BasicRewardHub::ReportLuckWheelSpin() {
  if (StatsBridge* stats = StatsBridge::instance(engine())) stats->updateLuckWheel();
}

// Runs none of the three callbacks, so a caller must not depend on one to leave its waiting state.
void BasicRewardHub::ShowVideoAd(Action, Action, Action) {
  ShowRewardMessage(engine(), "NoAds");
}

void BasicRewardHub::ShowGoldsRewardPanel(const std::string& title, const std::string& reward,
                                          Action action, int) {
  reward_shown_ = true;
  rewardTitle = title;
  rewardText = reward;
  reward_action_ = std::move(action);
}

void BasicRewardHub::CloseGoldsRewardPanel() {
  reward_shown_ = false;
}

void BasicRewardHub::TapRewardPanel() {
  if (!reward_shown_) return;
  // The copy keeps the running function alive if the action shows another reward and so replaces
  // reward_action_. The tap itself does not close the panel; until CloseGoldsRewardPanel is
  // called, another tap runs the action again.
  Action action = reward_action_;
  if (action) action();
}

void BasicRewardHub::After(float delay, std::function<void()> task) {
  engine::Timer::Schedule(&RewardDelays::Instance(engine()), delay, std::move(task));
}

void BasicRewardHub::UpdateGoldsText(float delay, int reward) {
  engine::Engine* eng = &engine();
  After(delay, [eng, reward] {
    // The balance is read when the timer fires, so overlapping payments add up: 100 gold with 30
    // and 20 pending ends at 150.
    if (Controller* c = Controller::Existing(*eng)) c->Golds = c->Golds + reward;
  });
}

void BasicRewardHub::UpdateMainCoinsText(float delay, const BigNum& amount) {
  engine::Engine* eng = &engine();
  After(delay, [eng, amount] { events::Dispatch(*eng, events::CoinChange, amount); });
}

BigNum BasicRewardHub::AllCarSenondEarns() const {
  if (UIManager* ui = UIManager::Existing(*engine_)) return ui->AllCarSenondEarns;
  return BigNum();
}

void BasicRewardHub::AddLuckyDrawBox(int count) {
  if (count <= 0) return;
  if (Controller* c = Controller::Existing(engine())) c->RedLuckBoxNum = c->RedLuckBoxNum + count;
}

}  // namespace game
