// The game end to end: the real program in a real window on a virtual display (Xvfb), against
// the real server on its own store. Screenshots are compared loosely (size and a few sampled
// regions), never pixel by pixel.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/listening_port.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const fs::path& output) {
  std::vector<std::string> envs;
  for (char** e = environ; *e != nullptr; ++e) envs.emplace_back(*e);
  for (const auto& e : env) envs.push_back(e);
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::vector<std::string> a = args;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : envs) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : 0;
}

int Wait(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -2;
}

std::string Read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One virtual display and one game server for the whole suite.
class Desktop : public ::testing::Environment {
 public:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vx-e2e-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Xvfb picks a free display and writes its number to the pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string fd = std::to_string(fds[1]);
    xvfb = Spawn(
        {"/usr/bin/Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {},
        dir / "xvfb.log");
    close(fds[1]);
    ASSERT_GT(xvfb, 0) << "Xvfb (Debian package xvfb) is needed for the end-to-end tests";
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << Read(dir / "xvfb.log");
    display = ":" + number;

    store = "sqlite:" + (dir / "server.sqlite").string();
    server =
        Spawn({VX_SERVER, "--listen", "127.0.0.1:0", "--store", store}, {}, dir / "server.log");
    ASSERT_GT(server, 0);
    const std::optional<int> port = e2e::ListeningPort(dir / "server.log");
    ASSERT_TRUE(port.has_value()) << Read(dir / "server.log");
    url = "http://127.0.0.1:" + std::to_string(*port);
  }
  void TearDown() override {
    for (pid_t p : {server, xvfb}) {
      if (p > 0) {
        kill(p, SIGTERM);
        waitpid(p, nullptr, 0);
      }
    }
    if (std::getenv("VX_E2E_KEEP") == nullptr) fs::remove_all(dir);
  }
  fs::path dir;
  pid_t xvfb = 0;
  pid_t server = 0;
  std::string display;
  std::string url;
  std::string store;
};

Desktop* desktop = nullptr;

struct GameRun {
  int rc = 0;
  std::string output;
  std::string log;
};

// Runs the game in a 540 x 960 window with a script; its data folder is `data`.
GameRun Play(const std::string& name, const std::string& script, const fs::path& data,
             bool fast = false) {
  const fs::path file = desktop->dir / (name + ".txt");
  std::ofstream(file) << script;
  std::vector<std::string> args = {
      VX_VELOTRIX,        "--window",   "--script",          file.string(), "--server",
      desktop->url,       "--data-dir", data.string(),       "--software",  "--set",
      "window.width=540", "--set",      "window.height=960", "--seed",      "5"};
  if (fast) args.push_back("--fast");
  const pid_t pid = Spawn(args,
                          {"DISPLAY=" + desktop->display, "SDL_AUDIODRIVER=dummy",
                           // The display's libraries keep memory until the exit.
                           "ASAN_OPTIONS=detect_leaks=0"},
                          desktop->dir / (name + ".out"));
  GameRun r;
  r.rc = Wait(pid, 120);
  r.output = Read(desktop->dir / (name + ".out"));
  r.log = Read(data / "velotrix.log");
  return r;
}

struct Shot {
  SDL_Surface* s = nullptr;
  explicit Shot(const fs::path& file) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (loaded != nullptr) {
      s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(loaded);
    }
  }
  ~Shot() {
    if (s != nullptr) SDL_FreeSurface(s);
  }
  // The mean colour of a region given in fractions of the picture (x, y from the top-left).
  SDL_Color Mean(double x0, double y0, double x1, double y1) const {
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = static_cast<int>(y0 * s->h); y < static_cast<int>(y1 * s->h); ++y) {
      for (int x = static_cast<int>(x0 * s->w); x < static_cast<int>(x1 * s->w); ++x) {
        const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
        r += p[0];
        g += p[1];
        b += p[2];
        ++n;
      }
    }
    n = n == 0 ? 1 : n;
    return SDL_Color{static_cast<Uint8>(r / n), static_cast<Uint8>(g / n),
                     static_cast<Uint8>(b / n), 255};
  }
};

TEST(EndToEnd, StartUpShowsTheLoadingPercentagesThenTheMainScene) {
  const fs::path data = desktop->dir / "player1";
  const GameRun r = Play("startup",
                         "wait 0.02\n"
                         "screenshot " +
                             (desktop->dir / "loading.png").string() +
                             "\n"
                             "until Canvas/LoadingText inactive 60\n"
                             "wait 1\n"
                             "screenshot " +
                             (desktop->dir / "main.png").string() + "\n",
                         data);
  ASSERT_EQ(r.rc, 0) << r.output << r.log;
  // The loading went through its steps in order.
  std::vector<std::string> steps;
  std::istringstream in(r.log);
  for (std::string line; std::getline(in, line);) {
    const auto at = line.find("loading ");
    if (at != std::string::npos) steps.push_back(line.substr(at + 8));
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"10%", "20%", "30%", "40%", "50%"})) << r.log;

  const Shot loading(desktop->dir / "loading.png");
  ASSERT_NE(loading.s, nullptr);
  EXPECT_EQ(loading.s->w, 540);
  EXPECT_EQ(loading.s->h, 960);
  const SDL_Color logo = loading.Mean(0.4, 0.27, 0.6, 0.31);
  EXPECT_GT(logo.r, 200) << "the orange logo";
  EXPECT_GT(logo.r, logo.b + 60);
  const SDL_Color bar = loading.Mean(0.3, 0.755, 0.7, 0.77);
  EXPECT_LT(bar.r + bar.g + bar.b, 200) << "the bar's dark track";

  const Shot main(desktop->dir / "main.png");
  ASSERT_NE(main.s, nullptr);
  EXPECT_EQ(main.s->w, 540);
  const SDL_Color mid = main.Mean(0.3, 0.4, 0.7, 0.6);
  const SDL_Color old = loading.Mean(0.3, 0.4, 0.7, 0.6);
  EXPECT_NE(std::abs(mid.r - old.r) + std::abs(mid.g - old.g) + std::abs(mid.b - old.b), 0)
      << "the main scene replaced the loading scene";

  // The device id the server knows this player by is the one kept in the data folder.
  EXPECT_TRUE(fs::exists(data / "device.json"));
}

// What the server's operator command says about a player.
std::string PlayerOnServer(int uid) {
  const fs::path out = desktop->dir / "admin.out";
  const pid_t pid = Spawn(
      {VX_SERVER, "admin", "player", std::to_string(uid), "--store", desktop->store}, {}, out);
  Wait(pid, 30);
  return Read(out);
}

TEST(EndToEnd, ANewPlayerBuysTwoCarsMergesThemAndClaimsTheLevelUp) {
  const fs::path data = desktop->dir / "player3";
  const std::string shot = (desktop->dir / "claimed.png").string();
  const GameRun r = Play("play",
                         "until Canvas/LoadingText inactive 60\n"
                         "until BuyBtn active 20\n"
                         "wait 1\n"
                         "click BuyBtn\n"
                         "wait 0.5\n"
                         "click BuyBtn\n"
                         "wait 0.5\n"
                         "drag space1 space0\n"
                         "until MergeUpgradePanel active 10\n"
                         // The panel pops in and the tutorial points at its button first.
                         "wait 1.5\n"
                         "click ReceiveButton\n"
                         "until MergeUpgradePanel inactive 10\n"
                         "wait 1\n"
                         "expect MainGoldsText text 50\n"
                         // The level-2 car stands on the first space, the second is empty.
                         "expect ParkingManager/ParkingSpaces/space0/2/TextBg/Text text 2\n"
                         "expect ParkingManager/ParkingSpaces/space1/1 active false\n"
                         "screenshot " +
                             shot + "\n",
                         data, true);
  ASSERT_EQ(r.rc, 0) << r.output << r.log;
  // The server paid the level-up and holds the saved game.
  const auto at = r.log.find(" player ");
  ASSERT_NE(at, std::string::npos) << r.log;
  const std::string player = PlayerOnServer(std::stoi(r.log.substr(at + 8)));
  EXPECT_NE(player.find("gold         50"), std::string::npos) << player;
  EXPECT_NE(player.find("level_up  (level 2)"), std::string::npos) << player;
  // The save sent on quit went out and was answered before the program ended.
  EXPECT_NE(r.log.find("quit: 1 request(s) on their way"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("did not answer in time"), std::string::npos) << r.log;

  const Shot claimed(shot);
  ASSERT_NE(claimed.s, nullptr);
  EXPECT_EQ(claimed.s->w, 540);
  EXPECT_EQ(claimed.s->h, 960);
  // The gold bar's icon at the top (blue disc) and the green buy button at the bottom.
  const SDL_Color gold_icon = claimed.Mean(0.5, 0.02, 0.55, 0.05);
  EXPECT_GT(gold_icon.b, gold_icon.r) << "the gold icon's blue disc";
  const SDL_Color buy = claimed.Mean(0.45, 0.8, 0.6, 0.83);
  EXPECT_GT(buy.g, buy.r) << "the green buy button";
}

TEST(EndToEnd, EndingDuringTheStartUpRequestsExitsCleanly) {
  // The script ends (and the window closes) while the first requests are on their way.
  const GameRun r = Play("early", "wait 0.01\n", desktop->dir / "player4");
  EXPECT_EQ(r.rc, 0) << r.output << r.log;
  EXPECT_NE(r.log.find("velotrix stopped"), std::string::npos) << r.log;
}

TEST(EndToEnd, ABadScriptIsRefusedWithItsLine) {
  const GameRun r = Play("bad", "wait 0\nclick\n", desktop->dir / "player2");
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.output.find("bad.txt:2: click takes one PATH"), std::string::npos) << r.output;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  desktop = new Desktop();
  ::testing::AddGlobalTestEnvironment(desktop);
  return RUN_ALL_TESTS();
}
