// One slot of the seven-day sign-in row on the task panel.
//
// The server says for each day whether it is signed, can be signed now or is still to come,
// and how much gold it pays. Tapping the slot that can be signed reports the sign-in; once the
// server accepts, the hub's reward panel shows the gold, which is paid when the panel is
// tapped. The seventh day has its own pictures and keeps its reward hidden until signed.
#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "engine/weak.h"
#include "protocol/records.h"

namespace game {

class SingIn : public engine::Cloneable<SingIn> {
 public:
  static constexpr int kSigned = 2;
  static constexpr int kCanSign = 1;
  static constexpr int kSevenDay = 7;

  // Pictures of an ordinary day and of day 7: not yet, can sign, signed.
  std::shared_ptr<const engine::Sprite> s_UnSing;
  std::shared_ptr<const engine::Sprite> s_CanSing;
  std::shared_ptr<const engine::Sprite> s_SingSuccess;
  std::shared_ptr<const engine::Sprite> s_UnSingSevenTask;
  std::shared_ptr<const engine::Sprite> s_CanSingSevenTask;
  std::shared_ptr<const engine::Sprite> s_SingSuccessSevenTask;

  // Found on the slot when it is filled: the children "Day" and "Text", the slot's own image
  // and button.
  engine::WeakRef<engine::Text> DayText;
  engine::WeakRef<engine::Text> RewardText;
  engine::WeakRef<engine::Image> image;
  engine::WeakRef<engine::Button> button;
  // The day shown.
  protocol::SingInfo singInfo;

  // Shows one day.
  void SetSingInfo(const protocol::SingInfo& info);
  // Signs the day shown.
  engine::Routine singing();
  // Shows no day (the server's list is shorter than the row).
  void Clear();

 private:
  void ShowSigned();
  void OnClick();

  engine::RoutineHandle signing_;
};

}  // namespace game
