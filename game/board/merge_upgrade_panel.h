// The level-up panel: opens when a merge reaches a car level never reached before, shows the
// two merged cars and the new one, and pays the level-up gold plainly or, after a rewarded
// video, with the extra amount. A claim asks the server first (the level-up request, which
// also refreshes the next level's reward), then raises the highest level, credits the gold,
// saves the game and refreshes the area title. A claim the server refuses pays nothing and
// leaves the panel open (another claim, or its close button, which gives the level-up up).
#pragma once

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "engine/weak.h"

namespace game {

class MergeUpgradePanel : public engine::Cloneable<MergeUpgradePanel> {
 public:
  engine::WeakRef<engine::Button> ReceiveButton;
  engine::WeakRef<engine::Button> DoubleReceiveButton;
  engine::WeakRef<engine::Button> GoldsRewardPanelButton;
  // The panel's own close button (gives the level-up up).
  engine::WeakRef<engine::Button> CloseButton;
  engine::WeakRef<engine::Image> left;
  engine::WeakRef<engine::Image> right;
  engine::WeakRef<engine::Image> NewCar;
  engine::WeakRef<engine::Slider> EarnSlider;
  engine::WeakRef<engine::Slider> SpeedSlider;
  engine::WeakRef<engine::Text> ExplainText;

  // Fills the panel for a merge of two cars of `index`.
  void show(int index);
  engine::Routine Receive();
  engine::Routine DoubleReceive();
  // A claim is under way: further clicks on the claim buttons are ignored until it ends.
  bool claiming() const { return claiming_; }

 protected:
  void Awake() override;

 private:
  // Raises the highest level by one and puts the new level's model on the road.
  void RaiseLevel();
  // MergeNextReward and MergeNextExtraReward read again from the server's "plain#extra" text.
  void RefreshRewards();
  void CloseDoubleReward();
  // A refused claim: the panel stays; during the tutorial its close button is offered too.
  void Refused();

  bool wired_ = false;
  bool claiming_ = false;
};

// Parses "<plain>#<extra>"; false (outputs untouched) when it is not two integers.
bool ParseMergeReward(const std::string& text, int& plain, int& extra);

}  // namespace game
