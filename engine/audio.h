#pragma once

// Audio: short sounds on a ring of players, one music player, volumes and mutes.
//
//   engine::Audio& audio = engine::Audio::Of(engine);
//   const int slot = audio.PlaySound("Sounds/Rain", /*loop=*/true);
//   audio.StopSound(slot);
//   audio.PlayMusic("Sounds/Bg");
//
// Sounds are addressed by their resource paths ("Sounds/Name", engine/resources.h) and
// resolved through the engine's Resources service; a path that does not resolve plays
// nothing (the miss is reported once by the registry).
//
// The ring: PlaySound uses the players in turn (0, 1, ... players-1, 0, ...), whatever they
// play, so the next sound after a full round cuts off the oldest one, a looping one included.
// PlayDetached plays a sound on a player outside the ring (a car's own source): it never
// cuts off a ring sound.
//
// Volume of what a player plays = its own volume (given to PlaySound) x the sound volume, or
// 0 while sounds are muted; music likewise with the music volume and mute. Muting keeps the
// players running silently (a muted loop goes on and is heard again on unmuting).
//
// What actually makes the noise is an AudioBackend: the SDL mixer in the app, HeadlessAudio
// (which plays nothing and records every call) in tests and headless runs. The engine's
// "audio" frame service gives the backend its turn at the end of every frame.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources.h"

namespace engine {

class Engine;

// Plays what Audio asks for. Player numbers are 0..players-1 for the ring (players as given
// to Open) and kDetachedPlayer for "any free player outside the ring".
class AudioBackend {
 public:
  static constexpr int kDetachedPlayer = -1;

  virtual ~AudioBackend() = default;
  // Called once, before anything else, with the size of the ring.
  virtual void Open(int players) = 0;
  // Starts `sound` (found at `path`) on a player, cutting off what that player played.
  virtual void PlaySound(int player, const std::string& path, const Sound& sound, bool loop,
                         float volume) = 0;
  // Silences a ring player and forgets its sound; an idle player stays idle.
  virtual void StopSound(int player) = 0;
  // The heard volume of a ring player changed (0 = muted; the sound keeps running).
  virtual void SetSoundVolume(int player, float volume) = 0;
  // True while a ring player plays (a finished non-looping sound no longer does).
  virtual bool SoundPlaying(int player) const = 0;

  virtual void PlayMusic(const std::string& path, const Sound& music, bool loop, float volume) = 0;
  virtual void StopMusic() = 0;
  virtual void SetMusicVolume(float volume) = 0;
  virtual bool MusicPlaying() const = 0;

  // The end-of-frame turn, with the frame's real delta in seconds.
  virtual void Update(double /*realDelta*/) {}
};

class Audio {
 public:
  // Finds the sound at a path, or nullptr.
  using Resolver = std::function<std::shared_ptr<const Sound>(std::string_view path)>;
  static constexpr int kDefaultPlayers = 8;

  // At least one player (a smaller number counts as 1).
  Audio(std::unique_ptr<AudioBackend> backend, Resolver resolve, int players = kDefaultPlayers);

  // Installs (or replaces) the engine's audio: the Audio service over `backend`, resolving
  // paths through the engine's Resources service at each call, and the "audio" frame service.
  static Audio& Install(Engine& engine, std::unique_ptr<AudioBackend> backend,
                        int players = kDefaultPlayers);
  // The engine's audio; installs a silent HeadlessAudio with the default ring when none is.
  static Audio& Of(Engine& engine);

  // ---- the ring ----
  // Plays the sound at `path` on the next ring player and returns that player, or -1 when
  // the path does not resolve (the ring does not move then). `volume` is clamped to 0..1.
  int PlaySound(std::string_view path, bool loop = false, float volume = 1.0f);
  // Stops one ring player; numbers outside the ring are ignored.
  void StopSound(int player);
  // Stops every ring player.
  void StopAllSounds();
  // Plays a one-off sound outside the ring. False when the path does not resolve.
  bool PlayDetached(std::string_view path, float volume = 1.0f);

  int players() const { return static_cast<int>(ring_.size()); }
  // The player the next PlaySound uses.
  int nextPlayer() const { return next_; }
  // The path last started on a ring player ("" when idle or stopped), and whether it plays.
  const std::string& soundOn(int player) const;
  bool playing(int player) const;

  // ---- music ----
  // Replaces the music with the sound at `path`. False (and the music unchanged) when the path
  // does not resolve.
  bool PlayMusic(std::string_view path, bool loop = true);
  void StopMusic();
  // The path of the current music ("" when stopped).
  const std::string& music() const { return music_; }
  bool musicPlaying() const;

  // Stops the ring and the music.
  void StopAll();

  // ---- volumes and mutes (0..1, clamped) ----
  void SetSoundVolume(float volume);
  float soundVolume() const { return sound_volume_; }
  void SetMusicVolume(float volume);
  float musicVolume() const { return music_volume_; }
  void SetSoundsMuted(bool muted);
  bool soundsMuted() const { return sounds_muted_; }
  void SetMusicMuted(bool muted);
  bool musicMuted() const { return music_muted_; }

  AudioBackend& backend() { return *backend_; }
  // The backend's turn (the engine's "audio" frame service calls it).
  void Update(double realDelta) { backend_->Update(realDelta); }

 private:
  struct Slot {
    std::string path;
    float volume = 1.0f;
  };
  float Heard(float own) const { return sounds_muted_ ? 0.0f : own * sound_volume_; }
  float HeardMusic() const { return music_muted_ ? 0.0f : music_volume_; }
  void ApplySoundVolumes();

  std::unique_ptr<AudioBackend> backend_;
  Resolver resolve_;
  std::vector<Slot> ring_;
  int next_ = 0;
  std::string music_;
  float sound_volume_ = 1.0f;
  float music_volume_ = 1.0f;
  bool sounds_muted_ = false;
  bool music_muted_ = false;
};

// Plays nothing and records every call, for tests. A sound with generated samples ends after
// its duration (counted by Update); any other sound plays until it is stopped or replaced.
class HeadlessAudio : public AudioBackend {
 public:
  struct Event {
    enum class Kind { Sound, StopSound, SoundVolume, Music, StopMusic, MusicVolume };
    Kind kind = Kind::Sound;
    int player = 0;    // for the sound events (kDetachedPlayer for a detached sound)
    std::string path;  // for Sound and Music
    bool loop = false;
    float volume = 1.0f;  // the heard volume
  };

  void Open(int players) override;
  void PlaySound(int player, const std::string& path, const Sound& sound, bool loop,
                 float volume) override;
  void StopSound(int player) override;
  void SetSoundVolume(int player, float volume) override;
  bool SoundPlaying(int player) const override;
  void PlayMusic(const std::string& path, const Sound& music, bool loop, float volume) override;
  void StopMusic() override;
  void SetMusicVolume(float volume) override;
  bool MusicPlaying() const override { return music_playing_; }
  void Update(double realDelta) override;

  // Every call, in order.
  const std::vector<Event>& events() const { return events_; }
  // The paths of the sounds started (ring and detached), in order.
  std::vector<std::string> soundsPlayed() const;
  // The paths of the music started, in order.
  std::vector<std::string> musicPlayed() const;
  // The heard volume of a ring player / of the music now.
  float soundVolume(int player) const;
  float musicVolume() const { return music_volume_; }
  void ClearEvents() { events_.clear(); }

 private:
  struct Player {
    bool playing = false;
    bool loop = false;
    double left = 0.0;  // seconds left; < 0 = until stopped
    float volume = 1.0f;
  };
  std::vector<Player> players_;
  std::vector<Event> events_;
  bool music_playing_ = false;
  float music_volume_ = 1.0f;
};

}  // namespace engine
