/*
 * Shows a merge that reached a new level and settles the claim for its gold. show fills the panel;
 * the buttons then start Receive directly or DoubleReceive after a video. Both routines send the
 * level-up request, wait for the answer and go to Refused unless it passed. On success they raise
 * the level, credit the amounts held in the controller, read the next ones and save, in that
 * order. claiming_ is shared by both buttons so that one claim runs at a time.
 */
#include "game/board/merge_upgrade_panel.h"

#include <charconv>
#include <string>

#include "engine/animation.h"
#include "engine/engine.h"
#include "game/core/controller.h"
#include "game/core/user_data.h"
#include "game/net/communication_center.h"
#include "game/platform/ads_manager.h"
#include "game/ui/guide_manager.h"
#include "game/ui/music_manager.h"
#include "game/ui/ui_manager.h"

namespace game {

namespace {

bool ParseWhole(std::string_view text, int& out) {
  if (text.empty()) return false;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text, so "12x" fails, as does a value too large for int.
  // `out` is written on success only.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

void Play(engine::GameObject& object, std::string_view clip) {
  if (auto* animator = object.GetComponent<engine::Animator>()) {
    // A missing clip or a hidden object is skipped quietly; callers need not check either.
    if (animator->HasClip(clip) && object.activeInHierarchy()) animator->Play(clip);
  }
}

// True only while the tutorial runs and stands at exactly this step; a missing guide counts as no.
bool Guiding(engine::Engine& engine, Step step) {
  auto* guide = GuideManager::Existing(engine);
  return Controller::Instance(engine).isGuide && guide != nullptr && guide->step == step;
}

engine::GameObject* PersonalButton(UIManager& hub) {
  engine::Button* b = hub.PersonalBtn.get();
  return b != nullptr ? &b->gameObject() : nullptr;
}

}  // namespace

bool ParseMergeReward(const std::string& text, int& plain, int& extra) {
  const auto hash = text.find('#');
  if (hash == std::string::npos) return false;
  const auto end = text.find('#', hash + 1);
  // Both parts go into locals first, so a bad second part cannot leave `plain` already changed.
  int a = 0;
  int b = 0;
  const std::string_view view(text);
  if (!ParseWhole(view.substr(0, hash), a)) return false;
  // For "50#100#7" the marks are at 2 and 6, so the length is 6 - 2 - 1 = 3 and the part is "100";
  // what follows the second mark is ignored. Without a second mark the rest of the text is taken.
  if (!ParseWhole(view.substr(hash + 1, end == std::string::npos ? end : end - hash - 1), b))
    return false;
  plain = a;
  extra = b;
  return true;
}

void MergeUpgradePanel::Awake() {
  // Listeners add up, so wiring twice would make one press start two claims.
  if (wired_) return;
  wired_ = true;
  if (engine::Button* b = ReceiveButton.get()) {
    b->onClick.AddListener([this] {
      if (claiming_) return;
      MusicManager::Instance(engine()).playClickSound();
      StartCoroutine(Receive());
    });
  }
  if (engine::Button* b = DoubleReceiveButton.get()) {
    b->onClick.AddListener([this] {
      if (claiming_) return;
      MusicManager::Instance(engine()).playClickSound();
      UIManager& hub = UIManager::Instance(engine());
      hub.ShowWaitPanel();
      engine::WeakRef<MergeUpgradePanel> self(this);
      // Passed for both outcomes without a reward: it frees the buttons and takes the waiting
      // panel down.
      auto end = [self] {
        if (MergeUpgradePanel* panel = self.get()) {
          panel->claiming_ = false;
          UIManager::Instance(panel->engine()).HideWaitPanel();
        }
      };
      AdsManager::Instance(engine()).ShowVideoAd(
          [self] {
            if (MergeUpgradePanel* panel = self.get()) {
              UIManager::Instance(panel->engine()).HideWaitPanel();
              panel->StartCoroutine(panel->DoubleReceive());
            }
          },
          end, end);
    });
  }
}

void MergeUpgradePanel::show(int index) {
  auto& controller = Controller::Instance(engine());
  UIManager& hub = UIManager::Instance(engine());
  hub.CloseUIEvents(ClosePanelEvent::CloseMergeUpgrade, nullptr);
  // A fresh opening starts with usable buttons, whatever state the last claim was left in.
  claiming_ = false;
  if (engine::Image* i = left.get()) i->SetSprite(controller.GetCarImage(index));
  if (engine::Image* i = right.get()) i->SetSprite(controller.GetCarImage(index));
  // A merge of two cars of index 4 shows that picture on both sides and index 5 as the new car;
  // the sliders then stand at 5.
  if (engine::Image* i = NewCar.get()) i->SetSprite(controller.GetCarImage(index + 1));
  Play(gameObject(), "MergeUpgrade2");
  if (engine::Slider* s = EarnSlider.get()) s->SetValue(static_cast<float>(index + 1));
  if (engine::Slider* s = SpeedSlider.get()) s->SetValue(static_cast<float>(index + 1));
  if (engine::Text* t = ExplainText.get()) {
    t->SetText("+" + std::to_string(static_cast<int>(controller.MergeNextReward)) + " " +
               hub.Text("GoldBricks"));
  }
  if (engine::Button* b = DoubleReceiveButton.get()) {
    if (auto* label = b->gameObject().GetComponentInChildren<engine::Text>(true)) {
      label->SetText(hub.Text("ExtraReward") + " +" +
                     std::to_string(static_cast<int>(controller.MergeNextExtraReward)));
    }
  }
  // At most one of the two branches runs per opening, even if the first moves the tutorial on.
  if (Guiding(engine(), Step::two)) {
    GuideManager::Instance(engine()).Guide_Step3();
  } else if (Guiding(engine(), Step::seven)) {
    GuideManager::Instance(engine()).Guide_Step8();
  }
}

void MergeUpgradePanel::RaiseLevel() {
  auto& controller = Controller::Instance(engine());
  controller.UnclockedMaxIndex += 1;
  // Going from 4 to 5 makes BuyCarId 1, four levels below the highest. Below 5 it keeps its value.
  if (controller.UnclockedMaxIndex > 4) controller.BuyCarId = controller.UnclockedMaxIndex - 4;
  if (controller.UnclockedMaxIndex > 1) {
    controller.InsCarModel(Controller::CarName(controller.UnclockedMaxIndex));
  }
}

// Overwrites the amounts of the level just claimed, so callers must credit or copy those first. An
// unreadable text keeps the old amounts and is logged.
void MergeUpgradePanel::RefreshRewards() {
  auto& controller = Controller::Instance(engine());
  int plain = 0;
  int extra = 0;
  if (ParseMergeReward(UserData::Of(engine()).MergeNextReward, plain, extra)) {
    controller.MergeNextReward = plain;
    controller.MergeNextExtraReward = extra;
  } else {
    engine().Log("MergeUpgradePanel: level-up reward \"" + UserData::Of(engine()).MergeNextReward +
                 "\" is not two integers joined by '#'; the reward is left unchanged");
  }
}

engine::Routine MergeUpgradePanel::Receive() {
  claiming_ = true;
  auto& controller = Controller::Instance(engine());
  UIManager& hub = UIManager::Instance(engine());
  auto& ads = AdsManager::Instance(engine());
  auto& center = CommunicationCenter::Instance(engine());
  ads.ShowBannerAds();
  // The level has not been raised yet, so the request names the one being claimed: with
  // UnclockedMaxIndex 4 it sends 5. The last argument is false here and true for the claim with a
  // video.
  center.UpdateLevelEventToServer(NewGuid(engine()), controller.UnclockedMaxIndex + 1, false);
  co_await engine::until([&center] {
    return center.UpdateLevelEventToServerState != CommunicateState::Communicating;
  });
  // The wait ends on any answer, so whatever is not Passed counts as a refusal, before level or
  // gold has changed.
  if (center.UpdateLevelEventToServerState != CommunicateState::Passed) {
    Refused();
    co_return;
  }
  hub.startGoldsAni(PersonalButton(hub), false);
  RaiseLevel();
  if (!controller.isGuide) ads.ShowInterstitialAd();
  // Must come before RefreshRewards: with 50 due now and 80 for the next level, the player gets
  // 50.
  controller.Golds += controller.MergeNextReward;
  if (Guiding(engine(), Step::three)) {
    GuideManager::Instance(engine()).Guide_Step5();
  } else if (Guiding(engine(), Step::eight)) {
    if (controller.isViewExchange == 1) {
      GuideManager::Instance(engine()).Guide_Step9();
    } else {
      GuideManager::Instance(engine()).DestoryThis();
    }
  }
  RefreshRewards();
  // Saved after level, gold and the next reward are all in place.
  controller.SaveGame();
  hub.SetMovebg_TitleSlider();
  const int level = controller.UnclockedMaxIndex + 1;
  claiming_ = false;
  if (hub.hooks.reportLevel) hub.hooks.reportLevel(level);
  gameObject().SetActive(false);
}

engine::Routine MergeUpgradePanel::DoubleReceive() {
  claiming_ = true;
  auto& controller = Controller::Instance(engine());
  UIManager& hub = UIManager::Instance(engine());
  auto& center = CommunicationCenter::Instance(engine());
  center.UpdateLevelEventToServer(NewGuid(engine()), controller.UnclockedMaxIndex + 1, true);
  co_await engine::until([&center] {
    return center.UpdateLevelEventToServerState != CommunicateState::Communicating;
  });
  if (center.UpdateLevelEventToServerState != CommunicateState::Passed) {
    Refused();
    co_return;
  }
  RaiseLevel();
  // Copied before RefreshRewards replaces them. With 50 and 100 the message names the extra 100,
  // and the gold grows by 150.
  const int plain = controller.MergeNextReward;
  const int extra = controller.MergeNextExtraReward;
  engine::WeakRef<MergeUpgradePanel> self(this);
  hub.ShowGoldsRewardPanel(
      hub.Text("ExtraReward"),
      hub.Text("Congratulations") + " " + hub.Text("ExtraReward") + " +" + std::to_string(extra) +
          " " + hub.Text("GoldBricks"),
      [self] {
        // The tutorial step, the gold animation and the hiding of this panel wait for this
        // callback, whereas Receive does them itself.
        if (MergeUpgradePanel* panel = self.get()) panel->CloseDoubleReward();
      },
      0);
  controller.Golds += plain + extra;
  Play(gameObject(), "MergeEffectsClose");
  RefreshRewards();
  controller.SaveGame();
  hub.SetMovebg_TitleSlider();
  AdsManager::Instance(engine()).ShowBannerAds();
  claiming_ = false;
  if (hub.hooks.reportLevel) hub.hooks.reportLevel(controller.UnclockedMaxIndex + 1);
}

void MergeUpgradePanel::Refused() {
  // Nothing is paid; the panel stays for another try or its close button, which the tutorial
  // must then leave usable (the same claim may be refused at every press).
  claiming_ = false;
  // Steps three and eight are the ones at which the claim routines move the tutorial on; at other
  // steps a refusal needs no guidance.
  if (Guiding(engine(), Step::three) || Guiding(engine(), Step::eight)) {
    engine::Button* close = CloseButton.get();
    GuideManager::Instance(engine()).ClaimRefused(close != nullptr ? &close->gameObject()
                                                                   : nullptr);
  }
}

// The second half of a claim with a video, run from the gold reward panel; level and gold were
// already settled in DoubleReceive.
void MergeUpgradePanel::CloseDoubleReward() {
  auto& controller = Controller::Instance(engine());
  UIManager& hub = UIManager::Instance(engine());
  if (!controller.isGuide) AdsManager::Instance(engine()).ShowInterstitialAd();
  if (Guiding(engine(), Step::three)) {
    GuideManager::Instance(engine()).Guide_Step5();
  } else if (Guiding(engine(), Step::eight)) {
    GuideManager::Instance(engine()).DestoryThis();
  }
  UIManager::Show_ClosePanel(hub.GoldsRewardPanel.get());
  UIManager::Show_ClosePanel(&gameObject());
  hub.startGoldsAni(PersonalButton(hub), false);
}

}  // namespace game
