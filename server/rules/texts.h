// Messages of the game and reward paths, in both languages of the game. "{n}" and "{name}" are
// replaced by the caller (see Fill).
#pragma once

#include <string>
#include <string_view>

#include "server/rules/config.h"

namespace server::rules::texts {

// Holds the messages that game and reward answers show, and the one function that completes them.
// Each constant pairs a Chinese text with its English one, and a placeholder, {n} or {name},
// stands in both texts or in neither. Fill works on a single language's text, so the language is
// chosen before it is called.
inline const LocalText kNoPlayer{"找不到玩家，请重新启动游戏",
                                 "Player not found. Please restart the game."};
inline const LocalText kLevelAlreadyClaimed{"该等级奖励已领取",
                                            "This level's reward has already been claimed."};
inline const LocalText kLevelNotReached{"请先解锁上一等级", "Unlock the previous level first."};
inline const LocalText kNoSpeedUps{"今日加速次数已用完", "No speed-ups left today."};
inline const LocalText kNotEnoughGold{"金条不足", "Not enough gold."};
inline const LocalText kNoFlyingGifts{"今日飞行礼物已领完", "No flying gifts left today."};
inline const LocalText kNoSpins{"今日转盘次数已用完", "No spins left today."};
inline const LocalText kWheelWon{"恭喜获得{name}", "Congratulations! You won {name}."};
inline const LocalText kSignedToday{"今天已经签到过了", "You have already signed in today."};
inline const LocalText kWrongSignDay{"今天不能签到第{n}天", "Day {n} cannot be signed today."};
inline const LocalText kSigned{"签到成功，获得{n}金条", "Signed in: +{n} gold."};
inline const LocalText kUnknownTask{"任务不存在", "This task does not exist."};
inline const LocalText kTaskNotFinished{"任务尚未完成", "This task is not finished yet."};
inline const LocalText kTaskReceived{"该任务奖励已领取",
                                     "This task's reward has already been claimed."};
inline const LocalText kTaskReward{"恭喜获得{n}金条", "Congratulations! +{n} gold."};
inline const LocalText kUnknownOffer{"该奖励不存在", "This offer does not exist."};
inline const LocalText kNoMoreVideos{"今日该奖励次数已用完",
                                     "No more videos for this offer today."};
inline const LocalText kVideoReward{"恭喜获得{n}金条", "Congratulations! +{n} gold."};
inline const LocalText kClawLocked{"{n}级车解锁抓娃娃机",
                                   "The claw machine opens with a level {n} car."};
inline const LocalText kNoClawPlays{"今日次数已用完", "No plays left today."};

// `text` with "{n}" replaced by `n` and "{name}" by `name`.
inline std::string Fill(std::string_view text, std::string_view n, std::string_view name = "") {
  // Works on a copy, since the view passed in may point into one of the shared constants above.
  std::string out(text);
  // {n} is replaced first, so a "{n}" inside `name` stays as it is, while a "{name}" inside `n`
  // would be replaced too. With `name` left out, {name} becomes empty.
  for (auto [key, value] : {std::pair<std::string_view, std::string_view>{"{n}", n},
                            std::pair<std::string_view, std::string_view>{"{name}", name}}) {
    // The search resumes after the inserted value, so a value that holds its own key cannot loop
    // forever. "Day {n} cannot" with "3" matches at 4 and goes on from 5.
    for (std::size_t pos = out.find(key); pos != std::string::npos;
         pos = out.find(key, pos + value.size())) {
      out.replace(pos, key.size(), value);
    }
  }
  return out;
}

}  // namespace server::rules::texts
