// Sound effects and music through SDL2_mixer: a ring of sound channels and one music player.
// Without an audio device (a server, CI) the mixer stays closed and every call is silent;
// the reason is reported once.
#pragma once

#include <SDL_mixer.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources.h"

namespace engine::sdl {

class Audio {
 public:
  using Log = std::function<void(std::string_view)>;

  // Opens the mixer with `channels` sound channels.
  explicit Audio(int channels = 8, Log log = {});
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  bool open() const { return open_; }
  int channels() const { return channels_; }

  // Plays `sound` on channel `slot` (cutting off what played there), looping or once, at a
  // volume of 0..1. False when it cannot be played.
  bool PlaySound(int slot, const Sound& sound, bool loop, float volume);
  void StopSound(int slot);
  void SetSoundVolume(int slot, float volume);
  void SetSoundsMuted(bool muted);
  bool IsPlaying(int slot) const;

  // Plays `sound` as the music (replacing the current one).
  bool PlayMusic(const Sound& sound, bool loop);
  void StopMusic();
  void SetMusicVolume(float volume);
  void SetMusicMuted(bool muted);

 private:
  Mix_Chunk* ChunkOf(const Sound& sound);
  void Report(const std::string& message);

  Log log_;
  bool open_ = false;
  int channels_ = 8;
  bool sounds_muted_ = false;
  bool music_muted_ = false;
  float music_volume_ = 1.0f;
  std::map<int, float> volumes_;
  std::map<std::string, Mix_Chunk*> chunks_;
  Mix_Music* music_ = nullptr;
  std::vector<Uint8> music_bytes_;
  std::map<std::string, bool> reported_;
};

}  // namespace engine::sdl
