// The tutorial in the real window under Xvfb: a new player's first screen is darkened except
// for a round hole around the quick-buy button, which a screenshot shows.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/scenes/main_scene.h"
#include "game/ui/ui_manager.h"
#include "support/listening_port.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A child process, ended (SIGTERM, then SIGKILL) with the object.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
        const fs::path& output) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    for (const auto& e : extraEnv) env.push_back(e);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() { Stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  // Waits for the exit; the exit code, or -1 on a signal or a time-out.
  int Wait(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (Wait(std::chrono::seconds(5)) == -1 && pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

std::string Slurp(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The mean brightness (0..255) of the screenshot's pixels inside a disc or outside it, within
// a square around its centre.
struct Brightness {
  double inside = 0;
  double outside = 0;
};

Brightness Around(SDL_Surface* s, double cx, double cy, double holeRadius, double reach) {
  double in = 0, out = 0;
  long nin = 0, nout = 0;
  const auto* px = static_cast<const std::uint8_t*>(s->pixels);
  for (int y = static_cast<int>(cy - reach); y < static_cast<int>(cy + reach); ++y) {
    for (int x = static_cast<int>(cx - reach); x < static_cast<int>(cx + reach); ++x) {
      if (x < 0 || y < 0 || x >= s->w || y >= s->h) continue;
      const std::uint8_t* p = px + y * s->pitch + x * 4;
      const double lum = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
      const double d = std::hypot(x - cx, y - cy);
      if (d < holeRadius * 0.6) {
        in += lum;
        ++nin;
      } else if (d > holeRadius * 1.4) {
        out += lum;
        ++nout;
      }
    }
  }
  return {nin ? in / nin : 0, nout ? out / nout : 0};
}

TEST(GuideWindow, TheFirstScreenIsDarkExceptARoundHoleAroundTheBuyButton) {
  const char* xvfb = "/usr/bin/Xvfb";
  ASSERT_TRUE(fs::exists(xvfb)) << "Xvfb is installed by scripts/setup";
  const fs::path dir =
      fs::temp_directory_path() / ("velotrix-e2e-guide-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");

  // Where the quick-buy button sits on the canvas, from the main scene itself.
  engine::Rect buy;
  {
    engine::Engine eng;
    game::MainScene scene = game::BuildMainScene(eng);
    ASSERT_NE(scene.hub->BuyBtn.get(), nullptr);
    buy = scene.hub->BuyBtn->gameObject().WorldRect();
  }

  // A display of its own: Xvfb picks a free one and writes its number to the pipe.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  Child x({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "720x1280x24", "-nolisten",
           "tcp"},
          {}, dir / "xvfb.log");
  ::close(fds[1]);
  ASSERT_TRUE(x.started());
  std::string number;
  char ch = 0;
  while (::read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
  ::close(fds[0]);
  ASSERT_FALSE(number.empty()) << Slurp(dir / "xvfb.log");
  const std::string name = ":" + number;

  Child server({VX_SERVER, "--listen", "127.0.0.1:0", "--store",
                "sqlite:" + (dir / "server.sqlite").string()},
               {}, dir / "server.log");
  const std::optional<int> port = e2e::ListeningPort(dir / "server.log");
  ASSERT_TRUE(port.has_value()) << Slurp(dir / "server.log");

  const fs::path shot = dir / "guide.png";
  {
    std::ofstream script(dir / "guide.script");
    script << "until UICanvas/GuideLayer/CanvasGuid/guide1 active 30\n"
           << "wait 2\n"
           << "screenshot " << shot.string() << "\n";
  }
  Child game({VX_VELOTRIX, "--window", "--script", (dir / "guide.script").string(), "--server",
              "http://127.0.0.1:" + std::to_string(*port), "--data-dir", (dir / "data").string(),
              "--set", "window.width=540", "--set", "window.height=960", "--software"},
             // The display's client libraries keep a few allocations to the end; the game's own
             // memory is checked by the unit tests.
             {"DISPLAY=" + name, "SDL_AUDIODRIVER=dummy", "LSAN_OPTIONS=detect_leaks=0"},
             dir / "game.log");
  ASSERT_EQ(game.Wait(std::chrono::seconds(120)), 0) << Slurp(dir / "game.log");
  ASSERT_TRUE(fs::exists(shot));

  SDL_Surface* raw = IMG_Load(shot.c_str());
  ASSERT_NE(raw, nullptr) << IMG_GetError();
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  ASSERT_NE(s, nullptr);
  // Canvas to screenshot pixels: the picture is the canvas, scaled.
  const double scale = s->w / 1080.0;
  const engine::Vec2 c = buy.center();
  const double cx = (c.x + 540.0) * scale;
  const double cy = (960.0 - c.y) * scale;
  const double hole = std::hypot(buy.width, buy.height) / 2 * scale;
  const Brightness near = Around(s, cx, cy, hole, hole * 3);
  // The button shows through the hole; all around it the screen is darkened.
  EXPECT_GT(near.inside, 90.0) << "inside the hole";
  EXPECT_LT(near.outside, 80.0) << "around the hole";
  EXPECT_GT(near.inside, 2.0 * near.outside);
  // Far from the hole (the top bar) it is dark too.
  const Brightness top = Around(s, s->w / 2.0, s->h * 0.08, 1, s->w * 0.3);
  EXPECT_LT(top.outside, 80.0) << "the top of the screen";
  SDL_FreeSurface(s);
  std::error_code ignored;
  if (!HasFailure() && std::getenv("VX_E2E_KEEP") == nullptr) fs::remove_all(dir, ignored);
}

}  // namespace
