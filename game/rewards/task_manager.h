// The task panel: the player's open daily and game tasks with their progress, rewards and
// claim buttons, and the seven sign-in slots.
//
// The server keeps the tasks and their progress. A line's "go" (its background) sends the
// player to the feature the task is about; a finished task is claimed after one rewarded video
// and leaves the panel once its gold is taken. The hub requests the sign-in and task lists,
// shows the panel and calls CreateTasks.
#pragma once

#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/scene_helpers.h"
#include "engine/ui.h"
#include "engine/weak.h"
#include "protocol/records.h"

namespace game {

class UserData;

// The task red dot of the hub: at least one daily task not yet claimed.
bool HasOpenDailyTask(const UserData& data);
// Shows the child "TaskPoint" of the task button exactly while HasOpenDailyTask holds.
void ShowTaskPoint(engine::GameObject* taskButton, const UserData& data);

class TaskEntry : public engine::Cloneable<TaskEntry> {
 public:
  // The "go" targets of a task.
  static constexpr int kJumpWheel = 1;
  static constexpr int kJumpShop = 3;
  static constexpr int kJumpSpeedUp = 4;
  static constexpr int kJumpClawMachine = 5;
  static constexpr int kJumpFlyGift = 6;
  // Seconds of the removal clip of a claimed line.
  static constexpr float kRemoveSeconds = 0.358f;

  protocol::task _Task;
  bool _isGameTask = false;
  // Set in the template.
  engine::WeakRef<engine::Image> Bg;
  engine::WeakRef<engine::Text> taskName;
  engine::WeakRef<engine::Slider> taskSlider;
  engine::WeakRef<engine::Text> taskSliderText;
  engine::WeakRef<engine::GameObject> taskRewardImage;
  engine::WeakRef<engine::Button> taskButton;
  engine::WeakRef<engine::Text> TaskRewardNum;
  engine::WeakRef<engine::GameObject> TaskLight;
  std::shared_ptr<const engine::Sprite> GameTaskBgSpr;
  std::shared_ptr<const engine::Sprite> DailyTaskBgSpr;
  engine::WeakRef<engine::GameObject> TaskLock;
  // The title's colour as designed, recorded when the line is created.
  engine::Color DailyTaskBgColor = engine::Color::White();

  void InitCurTask(const protocol::task& task, bool isGameTask);
  // The claim button's action; GetRewardRoutine claims after the video.
  void GetReward();
  engine::Routine GetRewardRoutine();
  // The background's action.
  void Jump();

 protected:
  void Awake() override;

 private:
  engine::RoutineHandle claim_;
  bool bound_ = false;
};

class TaskManager : public engine::Cloneable<TaskManager> {
 public:
  static constexpr const char* kEntryKey = "TaskEntry";
  static constexpr const char* kSeparatorKey = "Task_";

  engine::WeakRef<engine::GameObject> noTasksReminder;
  engine::WeakRef<engine::GameObject> TaskEntryParent;
  engine::Template TaskEntry;
  engine::Template Task__;
  engine::WeakRef<engine::GameObject> SingParent;

  // Builds the list and fills the sign-in slots.
  void CreateTasks();
  // Returns every line and separator to the pool, last first.
  void ClearDatas();
};

}  // namespace game
