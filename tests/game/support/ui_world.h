// A running engine on a fake clock for the tests of the UI shell: a seeded generator, the
// log lines captured, the stored settings in a private temporary file (so that a restart can
// be simulated by a second world on the same file) and the localisation tables of the UI.
#pragma once

#include <unistd.h>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/localization.h"
#include "engine/object.h"
#include "engine/resources.h"
#include "engine/settings.h"
#include "game/ui/sound_names.h"

namespace game::testing {

// A directory removed with the object.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("velotrix-ui-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class UiWorld {
 public:
  // `settingsFile` empty = a fresh file of this world's own.
  explicit UiWorld(std::filesystem::path settingsFile = {}, std::uint64_t seed = 3) {
    engine::EngineOptions options;
    options.clock = &clock;
    options.seed = seed;
    options.log = [this](std::string_view line) { logs.emplace_back(line); };
    eng = std::make_unique<engine::Engine>(std::move(options));
    if (settingsFile.empty()) settingsFile = dir.path() / "settings.json";
    engine::Settings::Options stored;
    stored.file = settingsFile;
    stored.log = [this](std::string_view line) { logs.emplace_back(line); };
    eng->EmplaceService<engine::Settings>(stored);
    eng->EmplaceService<engine::Localization>(
        [this](std::string_view line) { logs.emplace_back(line); });
    // Every sound of the game, as a file that plays until it is stopped, and an audio that
    // records what it is asked to play.
    auto& resources = eng->EmplaceService<engine::Resources>(
        [this](std::string_view line) { logs.emplace_back(line); });
    for (std::string_view name : sounds::kSoundNames) {
      engine::Sound sound;
      sound.name = std::string(name);
      sound.file = std::string(name) + ".wav";
      resources.Register(sounds::Path(name), sound);
    }
    auto recorder = std::make_unique<engine::HeadlessAudio>();
    audio = recorder.get();
    engine::Audio::Install(*eng, std::move(recorder));
  }

  engine::Audio& sound() { return engine::Audio::Of(*eng); }

  void Frame(double dt = 0.02) { eng->Tick(dt); }
  // Runs frames of `dt` for `seconds` of game time.
  void Run(double seconds, double dt = 0.02) {
    const double end = eng->time() + seconds - 1e-9;
    while (eng->time() < end) Frame(dt);
  }

  // A press and release on the middle of `object`, handled in the next frame.
  void Click(const engine::GameObject& object) {
    const engine::Vec2 at = eng->camera().WorldToScreenPoint(object.WorldRect().center());
    eng->input().PointerDown(at);
    eng->input().PointerUp(at);
    Frame();
  }

  bool Logged(std::string_view part) const {
    for (const auto& line : logs) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

  TempDir dir;
  engine::FakeClock clock;
  std::vector<std::string> logs;
  std::unique_ptr<engine::Engine> eng;
  engine::HeadlessAudio* audio = nullptr;
};

}  // namespace game::testing
