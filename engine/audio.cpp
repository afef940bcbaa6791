/*
 * Turns path-based sound requests into backend calls, and supplies a silent backend that records
 * them. Audio resolves the path, picks a ring player, and passes on the volume after scaling and
 * muting. It keeps each slot's path and own volume, while the backend knows whether a sound is
 * still running. HeadlessAudio logs events and counts down sound lengths, so its sounds end only
 * if Update is called each frame.
 */
#include "engine/audio.h"

#include <algorithm>

#include "engine/engine.h"

namespace engine {

namespace {

// 0..1; NaN counts as 0.
float Clamp01f(float v) {
  // The negated test is what catches NaN: v <= 0 would be false for it and let it through.
  return !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// soundOn returns a reference, so its out-of-range answer needs a string that outlives the call.
const std::string kNone;

}  // namespace

// ---- Audio ----

Audio::Audio(std::unique_ptr<AudioBackend> backend, Resolver resolve, int players)
    : backend_(backend ? std::move(backend) : std::make_unique<HeadlessAudio>()),
      resolve_(std::move(resolve)),
      ring_(static_cast<std::size_t>(std::max(players, 1))) {
  // The parameter hides the method of the same name, and this-> reaches the real ring size: asked
  // for 0 players, the ring has 1 and the backend must be told 1.
  backend_->Open(this->players());
}

Audio& Audio::Install(Engine& engine, std::unique_ptr<AudioBackend> backend, int players) {
  Engine* e = &engine;
  Audio& audio = engine.EmplaceService<Audio>(
      std::move(backend),
      [e](std::string_view path) -> std::shared_ptr<const Sound> {
        // Looked up on each call, so a Resources service installed after the audio is still found.
        auto* resources = e->FindService<Resources>();
        return resources ? resources->LoadSound(path) : nullptr;
      },
      players);
  // Registered once per engine, or a second Install would update the backend twice a frame. The
  // callback finds the Audio afresh each time, so it holds no pointer to a replaced one.
  if (!engine.HasFrameService("audio")) {
    engine.AddFrameService("audio", FramePoint::EndOfFrame, [e] {
      if (auto* a = e->FindService<Audio>()) a->Update(e->unscaledDeltaTime());
    });
  }
  return audio;
}

Audio& Audio::Of(Engine& engine) {
  if (auto* a = engine.FindService<Audio>()) return *a;
  return Install(engine, std::make_unique<HeadlessAudio>());
}

int Audio::PlaySound(std::string_view path, bool loop, float volume) {
  std::shared_ptr<const Sound> sound = resolve_ ? resolve_(path) : nullptr;
  // Returning before next_ moves means a missing sound does not use up a player.
  if (!sound) return -1;
  const int player = next_;
  // With 8 players, a sound on player 7 sets next_ to (7 + 1) % 8 = 0.
  next_ = (next_ + 1) % players();
  Slot& slot = ring_[static_cast<std::size_t>(player)];
  slot.path = std::string(path);
  // The slot keeps the sound's own volume, not the heard one, so it can be rescaled later: 0.5 at
  // sound volume 0.5 is heard at 0.25, drops to 0 on mute and returns to 0.25 on unmute.
  slot.volume = Clamp01f(volume);
  backend_->PlaySound(player, slot.path, *sound, loop, Heard(slot.volume));
  return player;
}

void Audio::StopSound(int player) {
  if (player < 0 || player >= players()) return;
  ring_[static_cast<std::size_t>(player)].path.clear();
  backend_->StopSound(player);
}

void Audio::StopAllSounds() {
  for (int i = 0; i < players(); ++i) StopSound(i);
}

bool Audio::PlayDetached(std::string_view path, float volume) {
  std::shared_ptr<const Sound> sound = resolve_ ? resolve_(path) : nullptr;
  if (!sound) return false;
  // No slot records this sound, so its heard volume is worked out here once and ApplySoundVolumes
  // does not reach it.
  backend_->PlaySound(AudioBackend::kDetachedPlayer, std::string(path), *sound, false,
                      Heard(Clamp01f(volume)));
  return true;
}

const std::string& Audio::soundOn(int player) const {
  if (player < 0 || player >= players()) return kNone;
  return ring_[static_cast<std::size_t>(player)].path;
}

bool Audio::playing(int player) const {
  // The slot keeps its path after a sound ends by itself, so the path alone cannot tell; the
  // backend has to confirm.
  return player >= 0 && player < players() && !soundOn(player).empty() &&
         backend_->SoundPlaying(player);
}

bool Audio::PlayMusic(std::string_view path, bool loop) {
  std::shared_ptr<const Sound> sound = resolve_ ? resolve_(path) : nullptr;
  // Checked before music_ is touched, so the current music carries on after a miss.
  if (!sound) return false;
  music_ = std::string(path);
  backend_->PlayMusic(music_, *sound, loop, HeardMusic());
  return true;
}

void Audio::StopMusic() {
  music_.clear();
  backend_->StopMusic();
}

bool Audio::musicPlaying() const {
  return !music_.empty() && backend_->MusicPlaying();
}

void Audio::StopAll() {
  StopAllSounds();
  StopMusic();
}

void Audio::ApplySoundVolumes() {
  for (int i = 0; i < players(); ++i) {
    // Idle players are included; their slots still hold the last volume used, or 1 at first.
    backend_->SetSoundVolume(i, Heard(ring_[static_cast<std::size_t>(i)].volume));
  }
}

void Audio::SetSoundVolume(float volume) {
  sound_volume_ = Clamp01f(volume);
  ApplySoundVolumes();
}

void Audio::SetMusicVolume(float volume) {
  music_volume_ = Clamp01f(volume);
  backend_->SetMusicVolume(HeardMusic());
}

void Audio::SetSoundsMuted(bool muted) {
  if (sounds_muted_ == muted) return;
  sounds_muted_ = muted;
  ApplySoundVolumes();
}

void Audio::SetMusicMuted(bool muted) {
  if (music_muted_ == muted) return;
  music_muted_ = muted;
  backend_->SetMusicVolume(HeardMusic());
}

// ---- HeadlessAudio ----

void HeadlessAudio::Open(int players) {
  players_.assign(static_cast<std::size_t>(std::max(players, 0)), Player{});
}

void HeadlessAudio::PlaySound(int player, const std::string& path, const Sound& sound, bool loop,
                              float volume) {
  // Logged before the range check, because a detached sound arrives as player -1: it has an event
  // but no Player state.
  events_.push_back({Event::Kind::Sound, player, path, loop, volume});
  if (player < 0 || player >= static_cast<int>(players_.size())) return;
  const double length = sound.duration();
  // A length of zero or less is stored as -1, which Update reads as no countdown. The whole Player
  // is replaced, so nothing remains of the previous sound.
  players_[static_cast<std::size_t>(player)] =
      Player{true, loop, length > 0 ? length : -1.0, volume};
}

void HeadlessAudio::StopSound(int player) {
  events_.push_back({Event::Kind::StopSound, player, {}, false, 0.0f});
  if (player < 0 || player >= static_cast<int>(players_.size())) return;
  // The volume stays, so soundVolume still reports it for a stopped player.
  players_[static_cast<std::size_t>(player)].playing = false;
}

void HeadlessAudio::SetSoundVolume(int player, float volume) {
  if (player < 0 || player >= static_cast<int>(players_.size())) return;
  Player& p = players_[static_cast<std::size_t>(player)];
  // Audio resends volumes to the whole ring on a change, so only players whose value differs add
  // an event.
  if (p.volume == volume) return;
  p.volume = volume;
  events_.push_back({Event::Kind::SoundVolume, player, {}, false, volume});
}

bool HeadlessAudio::SoundPlaying(int player) const {
  return player >= 0 && player < static_cast<int>(players_.size()) &&
         players_[static_cast<std::size_t>(player)].playing;
}

void HeadlessAudio::PlayMusic(const std::string& path, const Sound&, bool loop, float volume) {
  events_.push_back({Event::Kind::Music, 0, path, loop, volume});
  music_playing_ = true;
  music_volume_ = volume;
}

void HeadlessAudio::StopMusic() {
  events_.push_back({Event::Kind::StopMusic, 0, {}, false, 0.0f});
  music_playing_ = false;
}

void HeadlessAudio::SetMusicVolume(float volume) {
  // Setting the sound level or mute never comes through here; a repeated music level leaves no
  // event.
  if (music_volume_ == volume) return;
  music_volume_ = volume;
  events_.push_back({Event::Kind::MusicVolume, 0, {}, false, volume});
}

void HeadlessAudio::Update(double realDelta) {
  for (Player& p : players_) {
    // The playing test also keeps ended sounds out, whose time left may have gone below zero.
    if (!p.playing || p.loop || p.left < 0) continue;
    p.left -= realDelta;
    // With 0.5 s left, two frames of 0.3 s leave 0.2 and then -0.1, so the sound ends on the
    // second.
    if (p.left <= 0) p.playing = false;
  }
}

std::vector<std::string> HeadlessAudio::soundsPlayed() const {
  std::vector<std::string> out;
  for (const Event& e : events_) {
    // Ring and detached starts share this kind, so both are listed; ClearEvents empties the list
    // too.
    if (e.kind == Event::Kind::Sound) out.push_back(e.path);
  }
  return out;
}

std::vector<std::string> HeadlessAudio::musicPlayed() const {
  std::vector<std::string> out;
  for (const Event& e : events_) {
    if (e.kind == Event::Kind::Music) out.push_back(e.path);
  }
  return out;
}

float HeadlessAudio::soundVolume(int player) const {
  // Covers kDetachedPlayer as well, since detached volumes are kept only in the events.
  if (player < 0 || player >= static_cast<int>(players_.size())) return 0.0f;
  return players_[static_cast<std::size_t>(player)].volume;
}

}  // namespace engine
