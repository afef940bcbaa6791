// The first-run tutorial.
//
// A new player is walked through buying two cars, merging them, claiming the merge reward,
// buying two more, merging twice and claiming again. Each step darkens the screen except a
// hole around one control (the quick-buy button, the first parking spaces, the reward
// panel's claim button), lifts that control above the darkening so that only it can be used,
// and shows a hand pointing at it. The game reports the actions the guide waits for:
//   - the hub after every car bought during the guide: stepOne_SpawnCarNum += 1 and, from 2
//     on, Guide_Step2(0, 0) at step one or Guide_Step6 at step five (CarBought does it all);
//   - the cars: Guide_Step7 after the merge at step six; they read `step` for the moves a
//     step allows;
//   - the level-up panel: Guide_Step3 / Guide_Step8 when it opens at step two / seven, its
//     claims Guide_Step5 at step three and Guide_Step9 or DestoryThis at step eight, and a
//     claim the server refuses ClaimRefused.
//
// Progress is kept in the stored settings under "guide_step" (and the player's id), so a game
// closed mid-way resumes at the step that the board it finds allows: a new player whose board
// already holds the tutorial's first cars continues with them, a merge whose new level was
// never claimed gets its reward panel again, and a player who claimed the first reward (no
// longer "new" to the server) finishes the second half. A board the steps cannot continue
// from ends the guide.
//
// A refused claim may be refused again at every press (a level another device has claimed, a
// board the server has not seen yet): after a refusal the panel's close button is lifted beside
// the claim button, so that the player can still claim again or give the level-up up; closing
// the panel then ends the guide, since the steps after it build on the claimed level.
//
// While a panel of the main screen that the step does not use is open (the offline revenue
// shown at start, for one), the guide steps aside: its layer is neither drawn nor takes
// presses until that panel has closed, so the panel can always be used and closed.
#pragma once

#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/scene_helpers.h"
#include "engine/weak.h"

namespace game {

class Guide;

enum class Step : int {
  one = 0,
  two = 1,
  three = 2,
  four = 3,
  five = 4,
  six = 5,
  seven = 6,
  eight = 7,
  nine = 8,
  Ten = 9,
  eleven = 10,
};

class GuideManager : public engine::SceneSingleton<GuideManager> {
 public:
  // The mask for a single lifted control (the control is made its child).
  engine::WeakRef<Guide> guide1;
  // The mask on the parking grid; its child "Area<i>" outlines the i-th grid area (spaces i
  // and i + 1).
  engine::WeakRef<Guide> guide2;
  // The pointing hand with the clips "HanderAni", "HanderMove", "HanderMove2".
  engine::WeakRef<engine::GameObject> Hander;
  Step step = Step::one;
  // Cars bought since the current buying step began.
  int stepOne_SpawnCarNum = 0;

  // The controls the steps highlight. When not set by the scene they are looked up by the
  // paths below when first needed.
  engine::WeakRef<engine::GameObject> BuyBtn;
  engine::WeakRef<engine::GameObject> ReceiveButton;
  engine::WeakRef<engine::GameObject> PersonalBtn;
  std::string BuyBtnPath = "UICanvas/Panel/BuyBtn";
  std::string PersonalBtnPath = "UICanvas/Panel/PersonalBtn";
  std::string ReceiveButtonPath;
  // Where the hand's drag gesture starts and ends (world), for the drag clips.
  engine::Vec3 handDragFrom{};
  engine::Vec3 handDragTo{};

  // Starts the tutorial (Controller.isGuide := true) at step one, or where the stored progress
  // and the board let it resume.
  void startGuide();
  // Ends the tutorial: Controller.isGuide := false, every lifted control back home, the guide's
  // object removed. Called by the controller at start for a returning player, it first resumes
  // the second half when the stored progress says it was left unfinished.
  void DestoryThis();

  void Guide_Step2(int i, int CarIndex);
  void Guide_Step3();
  void Guide_Step5();
  void Guide_Step6();
  void Guide_Step7();
  void Guide_Step8();
  void Guide_Step9();

  // Lifts `image` under guide1, shows guide1 on it and hides guide2 (`parent` is not used).
  void SetTarget1(engine::GameObject* image, engine::GameObject* parent = nullptr);
  // Shows guide2 on its child i.
  void SetTarget2(int i);

  // What the hub reports after every car bought while the guide runs.
  void CarBought();
  // The level-up panel's claim at step three or eight was refused: `closeButton` (the panel's
  // own) is lifted too, and the guide ends once the panel closes without a claim.
  void ClaimRefused(engine::GameObject* closeButton);

  // The guide runs (started and not ended).
  bool running() const { return started_ && !ended_; }
  // The key of the stored progress for the current player.
  std::string ProgressKey() const;
  // The guide has stepped aside for a panel below it.
  bool steppedAside() const { return aside_; }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct Home {
    engine::WeakRef<engine::GameObject> control;
    engine::WeakRef<engine::GameObject> parent;
    int sibling = 0;
  };

  engine::GameObject* Control(engine::WeakRef<engine::GameObject>& ref, const std::string& path);
  engine::GameObject* ReceiveControl();
  void Lift(engine::GameObject* control, Guide& mask);
  void PutBack(engine::GameObject* control);
  void PutBackAll();
  void HideMasks();
  void PlaceHand(engine::GameObject* control, engine::Vec2 offset, const char* clip,
                 bool mirrored = false);
  void PlaceHandAtSpace(int i, engine::Vec2 offset, const char* clip);
  void StepOneHighlight();
  void EnterStep(Step s);
  void Store(Step s);
  void ForgetProgress();
  // Picks the step the board allows after a restart; false when none does.
  bool Resume(bool secondHalf);
  // Opens the level-up panel again for a merge whose new level was never claimed.
  bool ReopenReward(Step before, int mergedIndex);
  void End();
  bool PanelBelowOpen() const;
  void StepAside(bool aside);
  engine::Routine LiftWhenStill(engine::WeakRef<engine::GameObject> control);
  // Puts the close button lifted after a refused claim back on its panel.
  void TakeBackWayOut();
  bool LevelUpPanelOpen() const;

  std::vector<Home> homes_;
  bool started_ = false;
  bool ended_ = false;
  bool aside_ = false;
  engine::RoutineHandle pending_lift_;
  engine::WeakRef<engine::GameObject> way_out_;
};

}  // namespace game
