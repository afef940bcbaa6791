// vx_sound_gen --out DIR: synthesises every sound of the game as a WAV file under DIR
// (DIR/Sounds/Click.wav ...): short effects from tones, sweeps and noise, and two music loops
// (a calm one and a fast one for the speed-up) from a small chord progression.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/art.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRate = 22050;
using Buffer = std::vector<float>;

// A linear congruential generator whose 32-bit state simply wraps on overflow. The seed is fixed,
// so every burst replays the same sequence and repeated runs give the same samples.
struct Noise {
  std::uint32_t s = 12345;
  float Next() {
    s = s * 1664525u + 1013904223u;
    // Takes bits 8 to 23, as the lowest bits of such a generator repeat quickly. 0 maps to -1 and
    // 65535 to just under 1.
    return static_cast<float>((s >> 8) & 0xFFFF) / 32768.0f - 1.0f;
  }
};

// Volume at time t: a linear rise over the attack, full level, then a linear fall that reaches 0
// at len. Starting and ending at silence avoids clicks.
float Env(double t, double len, double attack = 0.005, double release = 0.08) {
  if (t < attack) return static_cast<float>(t / attack);
  if (t > len - release) return static_cast<float>(std::max(0.0, (len - t) / release));
  return 1.0f;
}

// A tone from `f0` to `f1` Hz over `len` seconds, added at `start`.
void Tone(Buffer& b, double start, double len, double f0, double f1, float vol, int shape = 0) {
  const int from = static_cast<int>(start * kRate);
  const int n = static_cast<int>(len * kRate);
  // Only ever grows the buffer, with zeros, so tones may overlap or come in any order and are
  // summed.
  if (b.size() < static_cast<std::size_t>(from + n)) b.resize(static_cast<std::size_t>(from + n));
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double f = f0 + (f1 - f0) * (t / len);
    // The phase is accumulated rather than computed as f * t, which would bend a sweep's pitch
    // away from f and overshoot f1.
    phase += 2 * M_PI * f / kRate;
    double v = std::sin(phase);
    if (shape == 1) v = v > 0 ? 0.6 : -0.6;                                 // square
    if (shape == 2) v = 0.7 * std::sin(phase) + 0.3 * std::sin(3 * phase);  // organ
    b[static_cast<std::size_t>(from + i)] += static_cast<float>(v) * vol * Env(t, len);
  }
}

void NoiseBurst(Buffer& b, double start, double len, float vol, float smooth) {
  Noise rng;
  const int from = static_cast<int>(start * kRate);
  const int n = static_cast<int>(len * kRate);
  if (b.size() < static_cast<std::size_t>(from + n)) b.resize(static_cast<std::size_t>(from + n));
  float last = 0;
  for (int i = 0; i < n; ++i) {
    // A one-pole low-pass filter: smooth 0 leaves raw noise, and values near 1 make it duller and
    // also quieter.
    last = last * smooth + rng.Next() * (1 - smooth);
    const double t = static_cast<double>(i) / kRate;
    b[static_cast<std::size_t>(from + i)] += last * vol * Env(t, len, 0.002, len * 0.6);
  }
}

// Twelve semitones double the frequency: Note(12) is 880 Hz, Note(-12) 220 Hz.
double Note(int semitone) {  // semitones from A4
  return 440.0 * std::pow(2.0, semitone / 12.0);
}

Buffer Music(bool fast) {
  Buffer b;
  const double beat = fast ? 0.25 : 0.5;
  // I - V - vi - IV in C, as roots relative to A4 (C5 = 3).
  const int chords[4][3] = {{3, 7, 10}, {-2, 2, 5}, {0, 3, 7}, {-4, 0, 3}};
  const int melody[16] = {10, 12, 15, 12, 14, 10, 7, 10, 12, 10, 7, 3, 5, 7, 10, 7};
  const int bars = 4;
  // The progression plays twice, 8 bars of 4 beats: 16 seconds at the calm beat, 8 at the fast
  // one.
  for (int bar = 0; bar < bars * 2; ++bar) {
    const auto& ch = chords[bar % 4];
    const double t0 = bar * 4 * beat;
    for (int k = 0; k < 3; ++k) Tone(b, t0, 4 * beat, Note(ch[k] - 12), Note(ch[k] - 12), 0.06f, 2);
    Tone(b, t0, 2 * beat, Note(ch[0] - 24), Note(ch[0] - 24), 0.12f);
    Tone(b, t0 + 2 * beat, 2 * beat, Note(ch[0] - 24), Note(ch[0] - 24), 0.12f);
    for (int q = 0; q < 4; ++q) {
      // One melody note per beat, so the 16 notes span four bars and start again at bar 4 (16 % 16
      // = 0).
      const int m = melody[(bar * 4 + q) % 16];
      Tone(b, t0 + q * beat, beat * 0.9, Note(m), Note(m), 0.09f, fast ? 1 : 0);
      if (fast) NoiseBurst(b, t0 + q * beat, 0.05, 0.08f, 0.2f);
    }
  }
  b.resize(static_cast<std::size_t>(bars * 2 * 4 * beat * kRate));  // an exact loop
  return b;
}

// The name selects the recipe; an unknown name gets a plain 880 Hz beep instead of an error.
Buffer Effect(const std::string& name) {
  Buffer b;
  if (name == "Click") {
    Tone(b, 0, 0.05, 1800, 1200, 0.5f);
  } else if (name == "BuyCar") {
    Tone(b, 0, 0.08, Note(3), Note(3), 0.4f);
    Tone(b, 0.08, 0.08, Note(7), Note(7), 0.4f);
    Tone(b, 0.16, 0.16, Note(10), Note(10), 0.4f);
  } else if (name == "Merage") {
    Tone(b, 0, 0.18, 300, 900, 0.5f);
    NoiseBurst(b, 0, 0.12, 0.2f, 0.6f);
  } else if (name == "MerageNewCar" || name == "AllCarUpLevel") {
    const int notes[5] = {3, 7, 10, 15, 19};
    for (int i = 0; i < 5; ++i) Tone(b, i * 0.09, 0.22, Note(notes[i]), Note(notes[i]), 0.35f, 2);
  } else if (name == "GetReward" || name == "GetRewardLuckBox" || name == "OfflineRevenue") {
    const int base = name == "OfflineRevenue" ? -2 : (name == "GetRewardLuckBox" ? 5 : 3);
    for (int i = 0; i < 4; ++i)
      Tone(b, i * 0.07, 0.3, Note(base + i * 4), Note(base + i * 4), 0.3f);
  } else if (name == "LuckDrawTurning") {
    // The gaps between ticks widen, like a wheel slowing down: starts at 0, 0.054, 0.116 and so
    // on, the last at about 3.27 seconds.
    for (int i = 0; i < 24; ++i) Tone(b, i * (0.05 + i * 0.004), 0.03, 1500, 1400, 0.35f, 1);
  } else if (name == "Rain") {
    NoiseBurst(b, 0, 4.0, 0.25f, 0.85f);
    // Fades 400 samples, about 18 ms, at both ends down to zero. The 4-second burst above has
    // 88200 samples, so the indices stay in range.
    for (std::size_t i = 0; i < 400; ++i) {  // a soft seam for the loop
      b[i] *= static_cast<float>(i) / 400.0f;
      b[b.size() - 1 - i] *= static_cast<float>(i) / 400.0f;
    }
  } else if (name == "Delete") {
    Tone(b, 0, 0.25, 500, 120, 0.5f, 1);
  } else if (name == "EarnCoin") {
    Tone(b, 0, 0.06, Note(22), Note(22), 0.35f);
    Tone(b, 0.05, 0.12, Note(27), Note(27), 0.35f);
  } else if (name == "ReceiveCoins_Golds") {
    for (int i = 0; i < 8; ++i)
      Tone(b, i * 0.05, 0.1, Note(20 + (i % 3) * 3), Note(20 + (i % 3) * 3), 0.25f);
  } else if (name == "LuckBoxInsCarAni" || name == "OpenBox") {
    NoiseBurst(b, 0, 0.2, 0.3f, 0.3f);
    Tone(b, 0.1, 0.4, 200, 1200, 0.35f, 2);
  } else if (name == "InsGiftBox") {
    Tone(b, 0, 0.12, Note(12), Note(17), 0.35f);
    Tone(b, 0.1, 0.15, Note(17), Note(24), 0.3f);
  } else {
    Tone(b, 0, 0.1, 880, 880, 0.3f);
  }
  return b;
}

// Writes a 16-bit mono file under a temporary name and renames it when complete, so a failed write
// doesn't replace an existing sound.
bool WriteWav(const fs::path& file, const Buffer& b) {
  std::error_code ec;
  // The error isn't checked here: without the folder the stream fails to open, and the check after
  // close returns false.
  fs::create_directories(file.parent_path(), ec);
  std::vector<std::int16_t> pcm(b.size());
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Summed tones can exceed 1, so they are clamped before the conversion, which would otherwise
    // leave the 16-bit range.
    pcm[i] = static_cast<std::int16_t>(std::clamp(b[i], -1.0f, 1.0f) * 32000.0f);
  }
  const std::uint32_t data = static_cast<std::uint32_t>(pcm.size() * 2);
  std::ofstream out(file.string() + ".tmp", std::ios::binary);
  // Writes the bytes in host order; WAV fields are little-endian, so the host must be too.
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  // The RIFF size leaves out its own 8-byte start: 4 for WAVE, 24 for the fmt chunk and 8 for the
  // data header make 36.
  u32(36 + data);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(data);
  out.write(reinterpret_cast<const char*>(pcm.data()), data);
  // Closing flushes the buffered bytes, so a late write error also shows in the check below.
  out.close();
  if (!out) return false;
  fs::rename(file.string() + ".tmp", file, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--out") != 0) {
    std::cerr << "usage: vx_sound_gen --out DIR\n";
    return 2;
  }
  int failures = 0;
  for (const art::SoundEntry& s : art::SoundCatalog()) {
    // Drops the folder: Sounds/Click gives Click. Without a slash, npos + 1 wraps to 0 and the
    // whole path is kept.
    const std::string name = s.path.substr(s.path.find('/') + 1);
    const Buffer b = s.music ? Music(name == "UpSpeed") : Effect(name);
    if (!WriteWav(fs::path(argv[2]) / (s.path + ".wav"), b)) {
      std::cerr << "vx_sound_gen: cannot write " << s.path << "\n";
      // A failed file doesn't stop the others; it only turns the exit code into 1, while wrong
      // arguments give 2.
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
