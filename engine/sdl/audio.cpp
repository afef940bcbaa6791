#include "engine/sdl/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <vector>

namespace engine::sdl {

namespace {

int MixVolume(float v) {
  if (!(v > 0.0f)) return 0;
  return std::min(MIX_MAX_VOLUME, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

// A RIFF WAVE file in memory for generated 16-bit samples.
std::vector<Uint8> WavOf(const Sound& s) {
  const auto& samples = *s.samples;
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

Audio::Audio(int channels, Log log) : log_(std::move(log)), channels_(std::max(1, channels)) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Report(std::string("no sound: ") + SDL_GetError());
    return;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    Report(std::string("no sound: ") + Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  Mix_AllocateChannels(channels_);
  open_ = true;
}

Audio::~Audio() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  if (music_ != nullptr) Mix_FreeMusic(music_);
  for (auto& [k, c] : chunks_) {
    if (c != nullptr) Mix_FreeChunk(c);
  }
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Audio::Report(const std::string& message) {
  if (reported_[message]) return;
  reported_[message] = true;
  if (log_) {
    log_(message);
  } else {
    std::cerr << message << "\n";
  }
}

Mix_Chunk* Audio::ChunkOf(const Sound& sound) {
  const std::string key = sound.file.empty() ? "gen:" + sound.name : "file:" + sound.file;
  if (auto it = chunks_.find(key); it != chunks_.end()) return it->second;
  Mix_Chunk* chunk = nullptr;
  if (!sound.file.empty()) {
    chunk = Mix_LoadWAV(sound.file.c_str());
  } else if (sound.samples && !sound.samples->empty()) {
    const std::vector<Uint8> wav = WavOf(sound);
    chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
  }
  if (chunk == nullptr) Report("cannot play \"" + sound.name + "\": " + Mix_GetError());
  chunks_[key] = chunk;
  return chunk;
}

bool Audio::PlaySound(int slot, const Sound& sound, bool loop, float volume) {
  if (!open_ || slot < 0 || slot >= channels_) return false;
  Mix_Chunk* chunk = ChunkOf(sound);
  if (chunk == nullptr) return false;
  Mix_HaltChannel(slot);
  volumes_[slot] = volume;
  Mix_Volume(slot, sounds_muted_ ? 0 : MixVolume(volume));
  return Mix_PlayChannel(slot, chunk, loop ? -1 : 0) >= 0;
}

void Audio::StopSound(int slot) {
  if (open_ && slot >= 0 && slot < channels_) Mix_HaltChannel(slot);
}

void Audio::SetSoundVolume(int slot, float volume) {
  volumes_[slot] = volume;
  if (open_ && slot >= 0 && slot < channels_) {
    Mix_Volume(slot, sounds_muted_ ? 0 : MixVolume(volume));
  }
}

void Audio::SetSoundsMuted(bool muted) {
  sounds_muted_ = muted;
  if (!open_) return;
  for (int i = 0; i < channels_; ++i) {
    const auto it = volumes_.find(i);
    Mix_Volume(i, muted ? 0 : MixVolume(it == volumes_.end() ? 1.0f : it->second));
  }
}

bool Audio::IsPlaying(int slot) const {
  return open_ && slot >= 0 && slot < channels_ && Mix_Playing(slot) != 0;
}

bool Audio::PlayMusic(const Sound& sound, bool loop) {
  if (!open_) return false;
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
    Report("cannot play the music \"" + sound.name + "\": " + Mix_GetError());
    return false;
  }
  Mix_VolumeMusic(music_muted_ ? 0 : MixVolume(music_volume_));
  return Mix_PlayMusic(music_, loop ? -1 : 1) == 0;
}

void Audio::StopMusic() {
  if (!open_) return;
  Mix_HaltMusic();
  if (music_ != nullptr) Mix_FreeMusic(music_);
  music_ = nullptr;
}

void Audio::SetMusicVolume(float volume) {
  music_volume_ = volume;
  if (open_) Mix_VolumeMusic(music_muted_ ? 0 : MixVolume(volume));
}

void Audio::SetMusicMuted(bool muted) {
  music_muted_ = muted;
  if (open_) Mix_VolumeMusic(muted ? 0 : MixVolume(music_volume_));
}

}  // namespace engine::sdl
