/*
 * Plays sounds and music through SDL2_mixer. The constructor opens the device; Open then sizes the
 * ring and must run before a ring player can sound, since ring_ starts at 0. PlaySound takes its
 * decoded chunk from ChunkOf, which caches by path, while PlayMusic holds one track at a time.
 * Generated samples pass through WavOf first, so the mixer loads them as WAV data.
 */
#include "engine/sdl/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <vector>

namespace engine::sdl {

namespace {

// Maps 0..1 to the mixer's 0..MIX_MAX_VOLUME (128): 0.5 gives 64, and 1.5 gives 192, cut to 128.
// The negated test also turns NaN into 0.
int MixVolume(float v) {
  if (!(v > 0.0f)) return 0;
  return std::min(MIX_MAX_VOLUME, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

// A RIFF WAVE file in memory for generated 16-bit samples.
std::vector<Uint8> WavOf(const Sound& s) {
  const auto& samples = *s.samples;
  // The header takes 44 bytes: 3 samples give 6 data bytes, a 50-byte buffer and a RIFF size of
  // 42, which leaves out the first 8 bytes.
  const Uint32 data_bytes = static_cast<Uint32>(samples.size() * 2);
  std::vector<Uint8> out(44 + data_bytes);
  auto put32 = [&](std::size_t o, Uint32 v) {
    for (int i = 0; i < 4; ++i) out[o + i] = static_cast<Uint8>(v >> (8 * i));
  };
  auto put16 = [&](std::size_t o, Uint16 v) {
    out[o] = static_cast<Uint8>(v);
    out[o + 1] = static_cast<Uint8>(v >> 8);
  };
  std::memcpy(out.data(), "RIFF", 4);
  put32(4, 36 + data_bytes);
  std::memcpy(out.data() + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, static_cast<Uint16>(s.channels));
  put32(24, static_cast<Uint32>(s.sampleRate));
  put32(28, static_cast<Uint32>(s.sampleRate * s.channels * 2));
  put16(32, static_cast<Uint16>(s.channels * 2));
  put16(34, 16);
  std::memcpy(out.data() + 36, "data", 4);
  put32(40, data_bytes);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    put16(44 + i * 2, static_cast<Uint16>(samples[i]));
  }
  return out;
}

}  // namespace

// Channels for sounds outside the ring, after the ring's own.
constexpr int kDetachedChannels = 8;

MixerAudio::MixerAudio(Log log) : log_(std::move(log)) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Report(std::string("no sound: ") + SDL_GetError());
    return;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    Report(std::string("no sound: ") + Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  open_ = true;
}

MixerAudio::~MixerAudio() {
  if (!open_) return;
  // Playback stops before the music and chunks are freed, and both are freed while the mixer is
  // still open.
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  if (music_ != nullptr) Mix_FreeMusic(music_);
  for (auto& [k, c] : chunks_) {
    if (c != nullptr) Mix_FreeChunk(c);
  }
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudio::Report(const std::string& message) {
  if (reported_[message]) return;
  reported_[message] = true;
  if (log_) {
    log_(message);
  } else {
    std::cerr << message << "\n";
  }
}

void MixerAudio::Open(int players) {
  ring_ = std::max(1, players);
  if (!open_) return;
  Mix_AllocateChannels(ring_ + kDetachedChannels);
  // Reserved channels are passed over when the mixer picks a channel for -1, so a detached sound
  // cannot take a ring player's.
  Mix_ReserveChannels(ring_);
}

Mix_Chunk* MixerAudio::ChunkOf(const std::string& path, const Sound& sound) {
  // A failed load is cached as nullptr too, so it is not tried again. A path already seen ignores
  // `sound`.
  if (auto it = chunks_.find(path); it != chunks_.end()) return it->second;
  Mix_Chunk* chunk = nullptr;
  if (!sound.file.empty()) {
    chunk = Mix_LoadWAV(sound.file.c_str());
  } else if (sound.samples && !sound.samples->empty()) {
    const std::vector<Uint8> wav = WavOf(sound);
    // The mixer decodes the whole WAV into the chunk here, so the local buffer may go afterwards.
    // The 1 makes it close the SDL_RWops.
    chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
  }
  if (chunk == nullptr) Report("cannot play \"" + path + "\": " + Mix_GetError());
  chunks_[path] = chunk;
  return chunk;
}

void MixerAudio::PlaySound(int player, const std::string& path, const Sound& sound, bool loop,
                           float volume) {
  if (!open_) return;
  Mix_Chunk* chunk = ChunkOf(path, sound);
  if (chunk == nullptr) return;
  int channel = player;
  if (player == kDetachedPlayer) {
    channel = -1;  // any free channel outside the reserved ring
  } else if (player < 0 || player >= ring_) {
    return;
  } else {
    Mix_HaltChannel(player);
  }
  const int used = Mix_PlayChannel(channel, chunk, loop ? -1 : 0);
  // The volume goes to the channel really used, which for a detached sound is known only now; -1
  // means that none was free.
  if (used >= 0) Mix_Volume(used, MixVolume(volume));
}

void MixerAudio::StopSound(int player) {
  if (open_ && player >= 0 && player < ring_) Mix_HaltChannel(player);
}

void MixerAudio::SetSoundVolume(int player, float volume) {
  if (open_ && player >= 0 && player < ring_) Mix_Volume(player, MixVolume(volume));
}

bool MixerAudio::SoundPlaying(int player) const {
  return open_ && player >= 0 && player < ring_ && Mix_Playing(player) != 0;
}

void MixerAudio::PlayMusic(const std::string& path, const Sound& sound, bool loop, float volume) {
  if (!open_) return;
  // The old track must be freed before music_bytes_ is replaced, because it may still read from
  // them.
  StopMusic();
  if (!sound.file.empty()) {
    music_ = Mix_LoadMUS(sound.file.c_str());
  } else if (sound.samples && !sound.samples->empty()) {
    // The mixer reads the music while it plays: the bytes live as long as the music does.
    music_bytes_ = WavOf(sound);
    music_ = Mix_LoadMUS_RW(
        SDL_RWFromConstMem(music_bytes_.data(), static_cast<int>(music_bytes_.size())), 1);
  }
  if (music_ == nullptr) {
    Report("cannot play the music \"" + path + "\": " + Mix_GetError());
    return;
  }
  Mix_VolumeMusic(MixVolume(volume));
  // For music the count is the number of plays, so 1 plays once; Mix_PlayChannel takes 0 for that.
  Mix_PlayMusic(music_, loop ? -1 : 1);
}

void MixerAudio::StopMusic() {
  if (!open_) return;
  Mix_HaltMusic();
  if (music_ != nullptr) Mix_FreeMusic(music_);
  music_ = nullptr;
}

void MixerAudio::SetMusicVolume(float volume) {
  if (open_) Mix_VolumeMusic(MixVolume(volume));
}

bool MixerAudio::MusicPlaying() const {
  return open_ && music_ != nullptr && Mix_PlayingMusic() != 0;
}

}  // namespace engine::sdl
