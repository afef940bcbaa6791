// Music and sounds, played through the engine's audio (engine/audio.h).
//
// One player plays the background music; short sounds play on the audio's ring of eight
// players used in turn, so a ninth sound started while eight play cuts off the oldest. Two
// switches, music and sound, are kept in the stored settings ("music_muted", "sound_muted": 1 =
// off); a switched-off player keeps running silently. Every other part of the game plays its sounds
// through the named operations below; their clips are the resources "Sounds/<Name>" listed in
// game/ui/sound_names.h.
#pragma once

#include <string>
#include <string_view>

#include "engine/scene_helpers.h"

namespace engine {
class Audio;
class Settings;
}  // namespace engine

namespace game {

class MusicManager : public engine::SceneSingleton<MusicManager> {
 public:
  static constexpr int MAX_SOUNDS = 8;

  // A switch read like a bool field (`if (manager.soundMuted)`) or a call (`soundMuted()`);
  // it is changed only through set_music_mute / set_sound_mute.
  class Switch {
   public:
    explicit Switch(const int& value) : value_(&value) {}
    Switch(const Switch&) = delete;
    Switch& operator=(const Switch&) = delete;
    operator bool() const { return *value_ == 1; }  // NOLINT: reads like the plain flag
    bool operator()() const { return *value_ == 1; }

   private:
    const int* value_;
  };

  MusicManager();

  // 1 = off, else on; loaded from the stored settings.
  int music_muted = 0;
  int sound_muted = 0;
  // The next ring slot to use.
  int now_soundid = 0;
  // The ring slot of the looping rain; -1 until rain plays.
  int RainSound = -1;

  // music_muted = 1 / sound_muted = 1.
  const Switch musicMuted{music_muted};
  const Switch soundMuted{sound_muted};

  // Loads the clip at `url` into the music player, sets looping and plays.
  void play_music(const std::string& url, bool loop);
  // Plays a clip on the next ring slot; returns the slot used.
  int play_sound(const std::string& url, bool loop, float Volum = 1.0f);
  // Stops one ring slot and clears its clip; a slot outside 0..7 is ignored.
  void stop_sound(int soundid);
  // Stops the music player and clears its clip.
  void stop_music();
  // Stops every ring slot and clears its clip.
  void stop_all_sounds();
  // Switch music or sounds off (true) or on; the choice is stored.
  void set_music_mute(bool mute);
  void set_sound_mute(bool mute);

  // The named sounds.
  void playClickSound();
  void playBuyCarSound();
  void playGetRewardSound();
  void playGetRewardLuckBoxSound();
  void playLuckDrawTurningSound();
  void playMerageNewCarSound();
  void playMerageSound();
  void playOfflineRevenueSound();
  void playRainSound();
  void StopRainSound();
  void playDeleteSound();
  void playEarnCoinSound();
  void playReceiveCoins_GoldsSound();
  void playLuckBoxInsCarAniSound();
  void playAllCarUpLevelSound();
  void playOpenBoxSound();
  void playInsGiftBoxSound();
  // Background music: "Sounds/Bg", and "Sounds/UpSpeed" while a speed-up runs.
  void playBg();
  void playUpSpeedBg();

  // The engine's audio that plays the music and the ring.
  engine::Audio& audio();

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void LoadSwitches();
  void Named(std::string_view name, float volume = 1.0f);
  engine::Settings* Stored();

  bool loaded_ = false;
};

}  // namespace game
