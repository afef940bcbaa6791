/*
 * Shows the player's open tasks as pooled lines, lets each line jump to its feature or claim its
 * reward, and fills the sign-in row. CreateTasks empties the list and rebuilds it from UserData,
 * setting up each line through InitCurTask. Claiming runs from the tap through a video ad and a
 * server request to the reward panel, after which the line is squeezed away and returned to the
 * pool. The received flag in UserData ties these together: the claim sets it, and both the list
 * and the task button's point read it.
 */
#include "game/rewards/task_manager.h"

#include <vector>

#include "engine/animation.h"
#include "game/core/controller.h"
#include "game/core/user_data.h"
#include "game/net/communication_center.h"
#include "game/net/request_center.h"
#include "game/rewards/reward_hub.h"
#include "game/rewards/reward_messages.h"
#include "game/rewards/sign_in.h"

namespace game {

// A task counts as open while its reward is unclaimed, finished or not. Game tasks are not
// considered, and a missing list counts as having none.
bool HasOpenDailyTask(const UserData& data) {
  if (!data.dailyTaskList) return false;
  for (const protocol::task& t : *data.dailyTaskList) {
    if (t.received == 0) return true;
  }
  return false;
}

void ShowTaskPoint(engine::GameObject* taskButton, const UserData& data) {
  if (taskButton == nullptr) return;
  if (engine::GameObject* point = taskButton->Find("TaskPoint")) {
    point->SetActive(HasOpenDailyTask(data));
  }
}

// ---- TaskEntry ----

void TaskEntry::Awake() {
  // Waking twice would attach the handlers twice and make one tap act twice. The handlers read
  // _Task when tapped, so a line reused for another task needs no new binding.
  if (bound_) return;
  bound_ = true;
  if (engine::Image* bg = Bg.get()) {
    if (auto* b = bg->gameObject().GetComponent<engine::Button>()) {
      b->onClick.AddListener([this] { Jump(); });
    }
  }
  if (engine::Button* b = taskButton.get()) b->onClick.AddListener([this] { GetReward(); });
}

// Lines come from a pool, so everything an earlier use may have changed has to be set again here:
// lock, colours, scale, texts and buttons.
void TaskEntry::InitCurTask(const protocol::task& task, bool isGameTask) {
  if (engine::GameObject* lock = TaskLock.get()) lock->SetActive(false);
  _Task = task;
  _isGameTask = isGameTask;
  // A claim still waiting for the line's former task must not go on with the new one.
  claim_.Stop();
  // TaskEntryAni leaves a claimed line with zero width, so without this a reused line would be
  // invisible.
  gameObject().SetLocalScale({1.0f, 1.0f, 1.0f});
  const engine::Color white = engine::Color::White();
  if (isGameTask) {
    if (engine::Image* bg = Bg.get()) {
      bg->SetSprite(GameTaskBgSpr);
      bg->SetColor(white);
    }
    if (engine::Text* t = taskName.get()) t->SetColor(white);
    if (engine::Text* t = taskSliderText.get()) t->SetColor(white);
    if (engine::Text* t = TaskRewardNum.get()) t->SetColor(white);
  } else {
    if (engine::Image* bg = Bg.get()) {
      bg->SetSprite(DailyTaskBgSpr);
      bg->SetColor(white);
    }
    if (engine::Text* t = taskName.get()) t->SetColor(DailyTaskBgColor);
    if (engine::Text* t = TaskRewardNum.get()) t->SetColor(DailyTaskBgColor);
    if (engine::Text* t = taskSliderText.get()) t->SetColor(white);
  }
  if (engine::Text* t = taskName.get()) t->SetText(task.taskTitle);
  if (engine::Slider* s = taskSlider.get()) {
    // With taskNum 3 and taskCount 5 the bar runs from 0 to 5 and stands at 3, and the text reads
    // "3/5".
    s->SetRange(0.0f, static_cast<float>(task.taskCount));
    s->SetValueWithoutNotify(static_cast<float>(task.taskNum));
  }
  if (engine::Text* t = taskSliderText.get()) {
    t->SetText(
        FormatText("{0}/{1}", {std::to_string(task.taskNum), std::to_string(task.taskCount)}));
  }
  if (engine::Text* t = TaskRewardNum.get()) t->SetText("+" + std::to_string(task.rewardNum));
  const bool finished = task.finished == 1;
  if (engine::GameObject* o = taskRewardImage.get()) o->SetActive(!finished);
  if (engine::Button* b = taskButton.get()) b->gameObject().SetActive(finished);
  if (task.jumpType == kJumpClawMachine) {
    if (engine::GameObject* lock = TaskLock.get()) {
      // Must agree with the test in Jump: index 8 is still locked, 9 is open.
      lock->SetActive(Controller::Instance(engine()).UnclockedMaxIndex < 9);
    }
  }
}

void TaskEntry::GetReward() {
  RewardHub& hub = RewardHub::Of(engine());
  hub.PlaySound("Click");
  ShowRequestWaitPanel(engine());
  // The ad may outlast this line, so the callbacks hold a weak reference and do nothing once the
  // entry is gone.
  const engine::WeakRef<TaskEntry> self(this);
  auto hide = [self] {
    if (TaskEntry* e = self.get()) HideRequestWaitPanel(e->engine());
  };
  hub.ShowVideoAd(
      [self] {
        TaskEntry* e = self.get();
        if (e == nullptr) return;
        // The wait panel comes down before the next check, so it does not stay up when the line
        // was hidden during the ad. In that case no claim is sent.
        HideRequestWaitPanel(e->engine());
        if (!e->gameObject().activeInHierarchy()) return;
        // One claim of a line waits for its answer at a time.
        e->claim_.Stop();
        e->claim_ = e->StartCoroutine(e->GetRewardRoutine());
      },
      hide, hide);
}

// Sends the claim, then waits twice: for the server's answer and for the reward panel to close. If
// the request does not pass, the routine ends and the line stays as it was, ready for another try.
engine::Routine TaskEntry::GetRewardRoutine() {
  RequestCenter& center = RequestCenter::Of(engine());
  const int type = _isGameTask ? 2 : 1;
  center.GetTaskRewardEventToServer(NewGuid(engine()), _Task.taskId, type);
  const CommunicateState* state = &center.GetTaskRewardEventToServerState;
  co_await engine::until([state] { return *state != CommunicateState::Communicating; });
  if (*state != CommunicateState::Passed) co_return;

  // The stored list knows the task as claimed (the hub's red dot reads it).
  UserData& data = UserData::Of(engine());
  // A reference, so the loop below changes the stored list itself; the next CreateTasks then
  // leaves this task out.
  auto& list = _isGameTask ? data.gameTaskList : data.dailyTaskList;
  if (list) {
    for (protocol::task& t : *list) {
      if (t.taskId == _Task.taskId) t.received = 1;
    }
  }

  RewardHub& hub = RewardHub::Of(engine());
  engine::Engine* eng = &engine();
  const int reward = _Task.rewardNum;
  const engine::WeakRef<engine::GameObject> from(&gameObject());
  hub.ShowGoldsRewardPanel(
      RewardText(engine(), "GetRewards"), center.GetTaskRewardMsg,
      [eng, reward, from] {
        RewardHub& h = RewardHub::Of(*eng);
        if (!h.GoldsRewardPanelShown()) return;
        h.UpdateGoldsText(1.2f, reward);
        h.GoldsBurst(from.get(), false);
        h.CloseGoldsRewardPanel();
      },
      1);
  // The line stays in place while the panel is up, because the gold burst is given this object as
  // its source.
  co_await engine::until([eng] { return !RewardHub::Of(*eng).GoldsRewardPanelShown(); });

  if (auto* animator = gameObject().GetComponent<engine::Animator>()) {
    if (animator->HasClip("TaskEntryAni")) animator->Play("TaskEntryAni");
  }
  // The delay lets the squeeze finish first. A line without the clip is collected after the same
  // time.
  engine::ObjectPool::Instance(engine()).CollectObject(&gameObject(), kRemoveSeconds);
}

void TaskEntry::Jump() {
  RewardHub& hub = RewardHub::Of(engine());
  hub.PlaySound("Click");
  // A finished task is dealt with by the claim button, so tapping its line only makes the click
  // sound.
  if (_Task.finished == 1) return;
  Controller& c = Controller::Instance(engine());
  // Called only in branches that really go somewhere. When a feature is locked or used up, the
  // task panel stays open under the message.
  auto leave = [&hub] {
    hub.show_close_coins_goldsTextPanel(false);
    hub.HideTaskPanel();
  };
  switch (_Task.jumpType) {
    case kJumpWheel:
      leave();
      hub.ShowLuckDraw();
      break;
    case kJumpShop:
      leave();
      hub.PlaySound("Click");
      hub.ShowStoreGoldsPage();
      break;
    case kJumpSpeedUp:
      if (c.is_SpeedUP) {
        hub.ShowPopUps(RewardText(engine(), "Accelerating"));
      } else if (c.SpeedUPTimes <= 0) {
        hub.ShowPopUps(RewardText(engine(), "NotEnoughTimes"));
      } else {
        leave();
        hub.PlaySound("Click");
        hub.ShowSpeedUpPanel();
      }
      break;
    case kJumpClawMachine:
      if (c.UnclockedMaxIndex <= 8) {
        hub.ShowPopUps(RewardText(engine(), "Level10ToUnlock"));
      } else {
        leave();
        hub.PlaySound("Click");
        hub.ShowClawMachinePanel();
      }
      break;
    case kJumpFlyGift: {
      const FlyGiftInfo gift = hub.FlyGift();
      if (!gift.exists) break;
      if (!gift.onScreen && gift.secondsToNext < gift.FlyAlltime) {
        // A negative time is replaced by the full interval: with FlyAlltime 30, a value of -1
        // shows 30 and a value of 12 shows 12. No message appears when the gift is on screen or
        // the time is not below the interval; the panel is left in either case.
        const int seconds = gift.secondsToNext < 0 ? gift.FlyAlltime : gift.secondsToNext;
        hub.ShowPopUps(FormatText(RewardText(engine(), "FlyBoxTime"), {std::to_string(seconds)}));
      }
      leave();
      hub.PlaySound("Click");
      break;
    }
    default:
      break;
  }
}

// ---- TaskManager ----

void TaskManager::ClearDatas() {
  engine::GameObject* parent = TaskEntryParent.get();
  if (parent == nullptr) return;
  auto& pool = engine::ObjectPool::Instance(engine());
  // Works on a copy of the child list, since collecting an object may take it out of the parent
  // while the loop runs.
  std::vector<engine::GameObject*> children = parent->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) pool.CollectObject(*it, 0.0f);
}

void TaskManager::CreateTasks() {
  engine().Log("CreateTasks");
  ClearDatas();
  UserData& data = UserData::Of(engine());
  const bool noDaily = !data.dailyTaskList || data.dailyTaskList->empty();
  const bool noGame = !data.gameTaskList || data.gameTaskList->empty();
  engine::GameObject* parent = TaskEntryParent.get();
  auto& pool = engine::ObjectPool::Instance(engine());
  if (noDaily && noGame) {
    if (engine::GameObject* sign = noTasksReminder.get()) sign->SetActive(true);
  } else {
    if (engine::GameObject* sign = noTasksReminder.get()) sign->SetActive(false);
    int dailyLines = 0;
    auto line = [&](const protocol::task& t, bool isGame) {
      engine::GameObject* o =
          pool.CreateObject(kEntryKey, TaskEntry, parent, engine::CoordinateSys::Local);
      if (o == nullptr) return;
      // An object may come back under another parent, and the grid lays out only children of the
      // list.
      if (o->parent() != parent && parent != nullptr) o->SetParent(parent, false);
      // Inside this class TaskEntry is the template member, so the component type needs its
      // namespace.
      if (auto* entry = o->GetComponent<game::TaskEntry>()) entry->InitCurTask(t, isGame);
    };
    if (data.dailyTaskList) {
      for (const protocol::task& t : *data.dailyTaskList) {
        if (t.received != 0) continue;
        line(t, false);
        ++dailyLines;
      }
    }
    bool openGame = false;
    if (data.gameTaskList) {
      for (const protocol::task& t : *data.gameTaskList) openGame = openGame || t.received == 0;
    }
    // The separator is wanted only between two groups. Two open daily tasks and one open game task
    // give two lines, the separator and one line; with no open daily task the game lines stand
    // alone. It is created between the two loops so that it lands between the groups.
    if (dailyLines > 0 && openGame) {
      engine::GameObject* sep =
          pool.CreateObject(kSeparatorKey, Task__, parent, engine::CoordinateSys::Local);
      if (sep != nullptr && parent != nullptr && sep->parent() != parent) {
        sep->SetParent(parent, false);
      }
    }
    if (data.gameTaskList) {
      for (const protocol::task& t : *data.gameTaskList) {
        if (t.received == 0) line(t, true);
      }
    }
  }
  // The sign-in row: slot k shows day k of the server's list; slots beyond the list stay empty.
  if (engine::GameObject* row = SingParent.get()) {
    // The row is filled even when there are no tasks. With five days in the list, slots 0 to 4 are
    // set and slots 5 and 6 are cleared; a missing list clears them all.
    const std::size_t days = data.signList ? data.signList->size() : 0;
    std::size_t k = 0;
    for (engine::GameObject* slotObject : row->children()) {
      auto* slot = slotObject->GetComponent<SingIn>();
      // A child that is not a slot is passed over without using up a day, because k advances only
      // for real slots.
      if (slot == nullptr) continue;
      if (k < days) {
        const protocol::SingInfo& day = (*data.signList)[k];
        engine().Log("singInfosDatas " + std::to_string(day.signReward));
        slot->SetSingInfo(day);
      } else {
        slot->Clear();
      }
      ++k;
    }
  }
}

}  // namespace game
