#include "game/ui/music_manager.h"

#include "engine/engine.h"
#include "engine/settings.h"
#include "game/ui/sound_names.h"

namespace game {

namespace {

constexpr std::string_view kMusicKey = "music_muted";
constexpr std::string_view kSoundKey = "sound_muted";

}  // namespace

MusicManager::MusicManager() = default;

engine::Settings& MusicManager::Stored() {
  return engine().Service<engine::Settings>();
}

void MusicManager::Awake() {
  SceneSingleton<MusicManager>::Awake();
  LoadSwitches();
}

void MusicManager::LoadSwitches() {
  if (loaded_) return;
  loaded_ = true;
  engine::Settings& stored = Stored();
  music_muted = stored.GetInt(kMusicKey, 0);
  sound_muted = stored.GetInt(kSoundKey, 0);
  music.mute = music_muted == 1;
  Apply(music, -1);
  for (int i = 0; i < MAX_SOUNDS; ++i) {
    sounds[static_cast<std::size_t>(i)].mute = sound_muted == 1;
    Apply(sounds[static_cast<std::size_t>(i)], i);
  }
}

void MusicManager::Start() {
  playBg();
}

void MusicManager::OnDestroy() {
  stop_music();
  stop_all_sounds();
}

void MusicManager::Load(AudioPlayer& player, const std::string& url) {
  player.clipPath = url;
  auto* resources = engine().FindService<engine::Resources>();
  player.clip = resources != nullptr ? resources->LoadSound(url) : nullptr;
}

void MusicManager::Apply(const AudioPlayer& /*player*/, int /*slot*/) {}

void MusicManager::play_music(const std::string& url, bool loop) {
  Load(music, url);
  music.loop = loop;
  music.playing = true;
  Apply(music, -1);
}

int MusicManager::play_sound(const std::string& url, bool loop, float Volum) {
  const int slot = now_soundid;
  AudioPlayer& player = sounds[static_cast<std::size_t>(slot)];
  Load(player, url);
  player.loop = loop;
  player.playing = true;
  player.volume = Volum;
  Apply(player, slot);
  now_soundid = (now_soundid + 1) % MAX_SOUNDS;
  return slot;
}

void MusicManager::stop_sound(int soundid) {
  if (soundid < 0 || soundid >= MAX_SOUNDS) return;
  AudioPlayer& player = sounds[static_cast<std::size_t>(soundid)];
  player.playing = false;
  player.clip = nullptr;
  player.clipPath.clear();
  Apply(player, soundid);
}

void MusicManager::stop_music() {
  music.playing = false;
  music.clip = nullptr;
  music.clipPath.clear();
  Apply(music, -1);
}

void MusicManager::stop_all_sounds() {
  for (int i = 0; i < MAX_SOUNDS; ++i) stop_sound(i);
}

void MusicManager::set_music_mute(bool mute) {
  LoadSwitches();
  if (mute == (music_muted == 1)) return;
  music_muted = mute ? 1 : 0;
  music.mute = mute;
  Apply(music, -1);
  Stored().SetInt(kMusicKey, music_muted);
}

void MusicManager::set_sound_mute(bool mute) {
  LoadSwitches();
  if (mute == (sound_muted == 1)) return;
  sound_muted = mute ? 1 : 0;
  for (int i = 0; i < MAX_SOUNDS; ++i) {
    sounds[static_cast<std::size_t>(i)].mute = mute;
    Apply(sounds[static_cast<std::size_t>(i)], i);
  }
  Stored().SetInt(kSoundKey, sound_muted);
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
