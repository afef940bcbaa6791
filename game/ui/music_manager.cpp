/*
 * Plays music and sounds through the engine's audio and keeps the two mute switches. LoadSwitches
 * runs once, from Awake or from an earlier play or mute call, so the stored choice is in force
 * before anything plays. The named sounds resolve a name to a path and go through play_sound,
 * while the two background tracks stop the current music and go through play_music.
 */
#include "game/ui/music_manager.h"

#include <string>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/settings.h"
#include "game/ui/sound_names.h"

namespace game {

namespace {

constexpr std::string_view kMusicKey = "music_muted";
constexpr std::string_view kSoundKey = "sound_muted";

}  // namespace

MusicManager::MusicManager() = default;

engine::Settings* MusicManager::Stored() {
  // Null when the engine has no stored settings; callers check for that.
  return engine().FindService<engine::Settings>();
}

void MusicManager::Awake() {
  SceneSingleton<MusicManager>::Awake();
  LoadSwitches();
}

void MusicManager::LoadSwitches() {
  if (loaded_) return;
  loaded_ = true;
  // Without stored settings (a test world) the switches start on and are not kept.
  const engine::Settings* stored = Stored();
  // Only a stored 1 means off; a missing key falls back to 0, and any other number also counts as
  // on.
  music_muted = stored != nullptr && stored->GetInt(kMusicKey, 0) == 1 ? 1 : 0;
  sound_muted = stored != nullptr && stored->GetInt(kSoundKey, 0) == 1 ? 1 : 0;
  engine::Audio& a = audio();
  a.SetMusicMuted(music_muted == 1);
  a.SetSoundsMuted(sound_muted == 1);
  // A different ring size is logged and nothing more; stop_sound still checks its slot against
  // MAX_SOUNDS.
  if (a.players() != MAX_SOUNDS) {
    engine().Log("MusicManager: the audio ring has " + std::to_string(a.players()) +
                 " players instead of " + std::to_string(MAX_SOUNDS));
  }
}

engine::Audio& MusicManager::audio() {
  return engine::Audio::Of(engine());
}

void MusicManager::Start() {
  playBg();
}

void MusicManager::OnDestroy() {
  // audio() needs the service, so its presence is checked before the stops below.
  if (engine().FindService<engine::Audio>() == nullptr) return;
  stop_music();
  stop_all_sounds();
}

void MusicManager::play_music(const std::string& url, bool loop) {
  LoadSwitches();
  audio().PlayMusic(url, loop);
}

int MusicManager::play_sound(const std::string& url, bool loop, float Volum) {
  LoadSwitches();
  engine::Audio& a = audio();
  const int slot = a.PlaySound(url, loop, Volum);
  // Read after the sound has started, so it names the slot for the next sound, while the returned
  // slot is the one just taken.
  now_soundid = a.nextPlayer();
  return slot;
}

void MusicManager::stop_sound(int soundid) {
  // This also covers RainSound's initial -1, so StopRainSound may be called before any rain has
  // played.
  if (soundid < 0 || soundid >= MAX_SOUNDS) return;
  audio().StopSound(soundid);
}

void MusicManager::stop_music() {
  audio().StopMusic();
}

void MusicManager::stop_all_sounds() {
  audio().StopAllSounds();
}

void MusicManager::set_music_mute(bool mute) {
  LoadSwitches();
  // An unchanged switch returns here, without touching the audio or writing the settings.
  if (mute == (music_muted == 1)) return;
  music_muted = mute ? 1 : 0;
  audio().SetMusicMuted(mute);
  if (engine::Settings* stored = Stored()) stored->SetInt(kMusicKey, music_muted);
}

void MusicManager::set_sound_mute(bool mute) {
  LoadSwitches();
  if (mute == (sound_muted == 1)) return;
  sound_muted = mute ? 1 : 0;
  audio().SetSoundsMuted(mute);
  if (engine::Settings* stored = Stored()) stored->SetInt(kSoundKey, sound_muted);
}

void MusicManager::Named(std::string_view name, float volume) {
  play_sound(sounds::Path(name), false, volume);
}

void MusicManager::playClickSound() {
  Named(sounds::Click);
}
void MusicManager::playBuyCarSound() {
  Named(sounds::BuyCar);
}
void MusicManager::playGetRewardSound() {
  Named(sounds::GetReward);
}
void MusicManager::playGetRewardLuckBoxSound() {
  Named(sounds::GetRewardLuckBox);
}
void MusicManager::playLuckDrawTurningSound() {
  Named(sounds::LuckDrawTurning);
}
void MusicManager::playMerageNewCarSound() {
  Named(sounds::MerageNewCar);
}
void MusicManager::playMerageSound() {
  Named(sounds::Merage);
}
void MusicManager::playOfflineRevenueSound() {
  Named(sounds::OfflineRevenue);
}
void MusicManager::playDeleteSound() {
  Named(sounds::Delete);
}
void MusicManager::playEarnCoinSound() {
  Named(sounds::EarnCoin, 0.3f);
}
void MusicManager::playReceiveCoins_GoldsSound() {
  Named(sounds::ReceiveCoins_Golds);
}
void MusicManager::playLuckBoxInsCarAniSound() {
  Named(sounds::LuckBoxInsCarAni);
}
void MusicManager::playAllCarUpLevelSound() {
  Named(sounds::AllCarUpLevel);
}
void MusicManager::playOpenBoxSound() {
  Named(sounds::OpenBox);
}
void MusicManager::playInsGiftBoxSound() {
  Named(sounds::InsGiftBox);
}

void MusicManager::playRainSound() {
  // The rain loops, so its slot is kept for StopRainSound to end it.
  RainSound = play_sound(sounds::Path(sounds::Rain), true, 1.0f);
}

void MusicManager::StopRainSound() {
  stop_sound(RainSound);
}

void MusicManager::playBg() {
  stop_music();
  play_music(sounds::Path(sounds::Bg), true);
}

void MusicManager::playUpSpeedBg() {
  stop_music();
  play_music(sounds::Path(sounds::UpSpeed), true);
}

}  // namespace game
