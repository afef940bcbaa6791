// The engine's audio (engine/audio.h) through SDL2_mixer: one mixer channel per ring player,
// eight more for detached sounds, and the mixer's music. Without an audio device (a server,
// CI) the mixer stays closed and every call is silent; the reason is reported once.
#pragma once

#include <SDL_mixer.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio.h"
#include "engine/resources.h"

namespace engine::sdl {

class MixerAudio : public AudioBackend {
 public:
  using Log = std::function<void(std::string_view)>;

  explicit MixerAudio(Log log = {});
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  // Whether the mixer has an audio device.
  bool open() const { return open_; }

  void Open(int players) override;
  void PlaySound(int player, const std::string& path, const Sound& sound, bool loop,
                 float volume) override;
  void StopSound(int player) override;
  void SetSoundVolume(int player, float volume) override;
  bool SoundPlaying(int player) const override;
  void PlayMusic(const std::string& path, const Sound& music, bool loop, float volume) override;
  void StopMusic() override;
  void SetMusicVolume(float volume) override;
  bool MusicPlaying() const override;

 private:
  Mix_Chunk* ChunkOf(const std::string& path, const Sound& sound);
  void Report(const std::string& message);

  Log log_;
  bool open_ = false;
  int ring_ = 0;
  std::map<std::string, Mix_Chunk*> chunks_;
  Mix_Music* music_ = nullptr;
  std::vector<Uint8> music_bytes_;
  std::map<std::string, bool> reported_;
};

}  // namespace engine::sdl
