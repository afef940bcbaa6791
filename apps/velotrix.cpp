// velotrix: the game in a desktop window, or driven by a script without one.
//
//   velotrix [--server URL] [--config FILE] [--data-dir DIR] [--set KEY=VALUE ...]
//   velotrix --headless --script FILE [--server URL] [--seed N] [--fast] [--window]
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/localization.h"
#include "engine/render.h"
#include "engine/resources.h"
#include "engine/sdl/assets.h"
#include "engine/sdl/audio.h"
#include "engine/sdl/automation.h"
#include "engine/sdl/fonts.h"
#include "engine/sdl/renderer.h"
#include "engine/sdl/window.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "game/net/http_client.h"
#include "game/net/net_config.h"
#include "game/net/net_scene.h"
#include "game/net/network_communication.h"
#include "game/platform/ad_mixer.h"
#include "game/platform/app_settings.h"
#include "game/platform/platform_services.h"
#include "game/platform/preloading_scene.h"
#include "game/scenes/main_scene.h"
#include "game/ui/ui_manager.h"

// Handed to posix_spawn below, so the local server inherits this program's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The longest the program waits at exit for the save to reach the server.
constexpr double kQuitWaitSeconds = 3.0;

// A clock for --fast: each frame moves game time by a 60th of a second at once, except while
// requests are in flight, when it follows real time so the server's answers come back within
// the request time-outs as they would for a player.
class DriverClock : public engine::Clock {
 public:
  double Now() const override { return now_; }
  // Called once before each engine frame. While a request is under way the step is the real time
  // passed, capped at a 60th of a second: 5 ms passed moves game time by 5 ms, 50 ms by about 16.7
  // ms. A slow frame can therefore make game time lag behind real time, but never run ahead of it
  // during a request.
  void Step(bool waitingForNetwork) {
    const auto real = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(real - last_).count();
    // Updated in both modes. Otherwise the first step of a wait would count the real time of all
    // the fast frames before it.
    last_ = real;
    now_ += waitingForNetwork ? std::min(elapsed, 1.0 / 60.0) : 1.0 / 60.0;
  }

 private:
  double now_ = 0;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// The log file in the data folder, and standard error for the lines that matter at once.
class LogFile {
 public:
  // Truncated at opening, so the file holds the lines of the latest run.
  explicit LogFile(const fs::path& file) : out_(file, std::ios::trunc) {}
  void Line(std::string_view line) {
    const auto now = std::chrono::system_clock::now();
    // Despite its name, secs holds milliseconds since the epoch; the line below divides it into
    // seconds and a remainder.
    const auto secs =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // When the file could not be opened the lines are dropped and the game goes on without a log.
    if (out_) {
      out_ << secs / 1000 << "." << (secs % 1000) << " " << line << "\n";
      // Flushed after each line, so that the last lines before a crash are in the file.
      out_.flush();
    }
  }

 private:
  std::ofstream out_;
};

// Follows the link that Linux keeps to the running program, so the result does not depend on the
// folder it was started from. The current folder is the fallback when the link cannot be read.
fs::path ExeDir() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : p.parent_path();
}

// The generated art: the setting, else the build tree's assets beside the program.
fs::path ArtFolder(const game::AppSettings& s) {
  // A configured folder is taken without a check; main finds out when it registers the pictures
  // and counts none.
  if (!s.Get("art.folder").empty()) return s.Get("art.folder");
  const fs::path beside = ExeDir().parent_path() / "assets";
  std::error_code ec;
  // The subfolder is the sign that the folder really holds the art: an empty "assets" beside the
  // program does not hide the folder compiled in through VX_ASSET_DIR.
  if (fs::is_directory(beside / "CarTextures", ec)) return beside;
#ifdef VX_ASSET_DIR
  return VX_ASSET_DIR;
#else
  return beside;
#endif
}

fs::path TextsFolder() {
  // Three levels above the program's folder: with the program in /src/build/x/bin this is
  // /src/assets/localization. The source folder compiled in, if there is one, is tried when that
  // does not exist.
  const fs::path beside =
      ExeDir().parent_path().parent_path().parent_path() / "assets" / "localization";
  std::error_code ec;
#ifdef VX_SOURCE_DIR
  if (!fs::is_directory(beside, ec)) return fs::path(VX_SOURCE_DIR) / "assets" / "localization";
#endif
  return beside;
}

// A velotrix-server on a temporary store, for scripts run without --server.
class LocalServer {
 public:
  // Covers each way out of main, so neither the child process nor the temporary folder is left
  // after an error return.
  ~LocalServer() { Stop(); }

  // Starts the server on a temporary store and returns true, with url set, once /healthz answers.
  // After a failure the folder, and perhaps the child, still exist: dir_ and pid_ record them, and
  // Stop clears them away.
  bool Start(std::string& url, std::string& error) {
    const fs::path exe = ExeDir() / "velotrix-server";
    std::error_code ec;
    if (!fs::exists(exe, ec)) {
      error = "no velotrix-server beside velotrix (" + exe.string() + "); give --server URL";
      return false;
    }
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/velotrix-script-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
      error = "cannot make a temporary folder";
      return false;
    }
    dir_ = tmpl;
    const int port = FreePort();
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    const std::string store = "sqlite:" + (dir_ / "server.sqlite").string();
    const std::string log = (dir_ / "server.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added: standard output is opened on the log first,
    // then standard error is made a copy of it. The other way round, standard error would stay
    // with the terminal.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> args = {exe.string(), "--listen", listen, "--store", store};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change until the process is
    // started. The null entry added below marks the end of the list.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, with 0 for success.
    if (rc != 0) {
      error = "cannot start velotrix-server";
      // After a failed spawn the value of pid_ is not specified, so it is cleared to keep Stop
      // from signalling some other process.
      pid_ = 0;
      return false;
    }
    url = "http://" + listen;
    // Wait (bounded) until it answers.
    game::HttpClient client;
    // At most 200 tries with a pause of 50 ms after each failed one: the pauses alone add up to 10
    // seconds, and the time of the requests comes on top.
    for (int attempt = 0; attempt < 200; ++attempt) {
      bool done = false;
      bool ok = false;
      // The callback writes to locals of this attempt, so the loop below must not be left before
      // it has run.
      client.Start(game::HttpRequest{url + "/healthz"}, [&](game::HttpResponse r) {
        done = true;
        ok = r.ok();
      });
      while (!done) {
        client.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (ok) return true;
      int status = 0;
      // Looks without blocking whether the child has ended. If so, this call has also reaped it
      // and the number may be used again, so pid_ is cleared before Stop could signal it.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        error = "velotrix-server stopped at start (see " + log + ")";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error = "velotrix-server does not answer at " + url;
    return false;
  }

  // Can be called again without harm: each part clears its own mark, so a second call finds
  // nothing to do.
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      // Waits for the server to end before the folder is deleted, because its store and its log
      // are in there.
      waitpid(pid_, &status, 0);
      pid_ = 0;
    }
    if (!dir_.empty()) {
      std::error_code ec;
      fs::remove_all(dir_, ec);
      dir_.clear();
    }
  }

 private:
  // Binds a socket to port 0, which makes the kernel choose a free port, reads the number back and
  // closes the socket so that the server can bind it. If a step fails, the fixed 18640 is
  // returned.
  static int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof(a);
    int port = 18640;
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      port = ntohs(a.sin_port);
    }
    if (s >= 0) close(s);
    // By now a.sin_port has been converted from network byte order, so callers get a plain number.
    return port;
  }

  pid_t pid_ = 0;
  fs::path dir_;
};

// The command line as typed. An empty text means that the option was not given, and main then
// leaves the setting from the file or the environment as it is.
struct Options {
  std::string config;
  std::string server;
  std::string aesKey;
  std::string caFile;
  std::string dataDir;
  std::string artOverride;
  std::vector<std::string> sets;
  bool software = false;
  bool headless = false;
  bool window = false;
  std::string script;
  std::uint64_t seed = 0;
  // Tells --seed 0 from no seed at all, which the value in seed cannot show.
  bool seeded = false;
  bool fast = false;
  bool printConfig = false;
};

std::string HelpFooter() {
  std::string s =
      "\nSettings (config file \"key = value\", or --set KEY=VALUE; the environment variables\n"
      "VELOTRIX_SERVER_URL, VELOTRIX_AES_KEY, VELOTRIX_CA_FILE, VELOTRIX_DATA_DIR and\n"
      "VELOTRIX_ART_OVERRIDE):\n";
  for (const auto& k : game::AppSettings::KnownKeys()) {
    // Pads the keys to a column 30 wide: a key of 12 characters gets 18 spaces. The test guards
    // the unsigned subtraction, which would wrap for a longer key; such a key gets one space.
    s += "  " + k.key + std::string(k.key.size() < 30 ? 30 - k.key.size() : 1, ' ') + k.help + "\n";
  }
  s += "\nScripts (--script FILE): one command per line\n"
       "  click PATH | drag PATH PATH | wait SECONDS | until PATH active|inactive [TIMEOUT]\n"
       "  expect PATH text VALUE | expect PATH active true|false | screenshot FILE | dump\n"
       "PATH is an object path from a scene root (\"Canvas/BuyBtn\") or a bare name matching\n"
       "exactly one active object. Without --server a local server runs on a temporary store.\n";
  return s;
}

// Everything one run of the game needs, in the order it must be torn down.
struct Game {
  std::unique_ptr<LogFile> log;
  std::unique_ptr<DriverClock> fastClock;
  // The engine uses the clock and the log through plain pointers, so both are declared before it:
  // members are destroyed from last to first, and those two outlive it.
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::sdl::FontCache> fonts;
};

void RegisterScenes(engine::Engine& engine) {
  engine.RegisterScene(game::kPreloadingSceneName, game::BuildPreloadingScene);
  game::RegisterMainScene(engine);
  // The main scene with the ad networks of the desktop behind its advert manager.
  engine.RegisterScene(game::kMainSceneName, [](engine::Engine& e) {
    game::BuildMainScene(e);
    // The networks are added once BuildMainScene has put the scene together, each time the scene
    // is built.
    game::InstallAdNetworks(e);
  });
}

// A dark band with the localized "Saving" note, drawn over the last frames at exit.
void ShowSavingNote(engine::Engine& engine) {
  engine::GameObject* note = engine.CreateObject("SavingNote");
  note->SetSize({engine::kCanvasWidth, 160});
  note->AddComponent<engine::Image>(nullptr, engine::Color{0, 0, 0, 0.7f});
  engine::GameObject* label = note->CreateChild("Text");
  label->SetSize({engine::kCanvasWidth, 160});
  label->AddComponent<engine::Text>(engine.Service<engine::Localization>().Get("Saving"), 52,
                                    engine::Color::White());
  // Keeps the note when a scene load falls into the last frames.
  note->DontDestroyOnLoad();
}

}  // namespace

// Works in stages, each relying on the one before: options, settings, a local server if needed,
// SDL, the engine with its services, the output, then the frames or the script, and at last the
// wait for the save and the teardown. Status 2 stands for wrong input or a failed preparation, 1
// for graphics, fonts or art that cannot be used.
int main(int argc, char** argv) {
  Options o;
  CLI::App app{"velotrix: the Velotrix game"};
  app.footer(HelpFooter());
  app.add_option("--config", o.config, "a config file of \"key = value\" lines");
  app.add_option("--server", o.server, "the game server's base address (server.url)");
  app.add_option("--aes-key", o.aesKey, "the AES key shared with the server (server.aes_key)");
  app.add_option("--ca-file", o.caFile,
                 "a PEM file of the authorities an https server is checked against "
                 "(server.ca_file)");
  app.add_option("--data-dir", o.dataDir, "the player's data folder (data.folder)");
  app.add_option("--art-override", o.artOverride,
                 "a folder of pictures and sounds replacing the generated ones (art.override)");
  app.add_option("--set", o.sets, "KEY=VALUE: any setting listed below");
  app.add_flag("--software", o.software, "draw with SDL's software renderer");
  app.add_flag("--headless", o.headless, "run without a window (with --script)");
  app.add_flag("--window", o.window, "with --script: show the window while the script runs");
  app.add_option("--script", o.script, "run the automation script FILE and exit");
  auto* seed = app.add_option("--seed", o.seed, "seed of the game's random draws");
  app.add_flag("--fast", o.fast, "with --script: run game time as fast as the machine allows");
  app.add_flag("--print-config", o.printConfig, "print the settings in effect and exit");
  CLI11_PARSE(app, argc, argv);
  o.seeded = seed->count() > 0;
  if (o.headless && o.script.empty()) {
    std::cerr << "velotrix: --headless needs --script FILE\n";
    return 2;
  }
  if (o.window && o.script.empty()) {
    std::cerr << "velotrix: --window goes with --script FILE\n";
    return 2;
  }
  const bool scripted = !o.script.empty();
  // Off-screen drawing needs --headless without --window. A script without --headless still gets a
  // window, and --window wins when both are given.
  const bool windowed = !scripted || o.window || !o.headless;

  // ---- settings ----
  game::AppSettings settings;
  std::string error;
  std::string config = o.config;
  // The environment names the config file when --config does not.
  if (config.empty() && std::getenv("VELOTRIX_CONFIG") != nullptr)
    config = std::getenv("VELOTRIX_CONFIG");
  if (!config.empty() && !settings.LoadFile(config, error)) {
    std::cerr << "velotrix: " << error << "\n";
    return 2;
  }
  // Loaded after the file and before the options, so for one key the environment overrides the
  // file, the option of its own overrides the environment, and --set overrides both.
  if (!settings.LoadEnvironment(error)) {
    std::cerr << "velotrix: " << error << "\n";
    return 2;
  }
  auto set = [&](const std::string& key, const std::string& value) {
    // An empty value counts as done without touching the setting. That lets the call below pass
    // every option, given or not, without wiping what was loaded before.
    if (value.empty()) return true;
    if (!settings.Set(key, value, error)) {
      std::cerr << "velotrix: " << error << "\n";
      return false;
    }
    return true;
  };
  if (!set("server.url", o.server) || !set("server.aes_key", o.aesKey) ||
      !set("server.ca_file", o.caFile) || !set("data.folder", o.dataDir) ||
      !set("art.override", o.artOverride)) {
    return 2;
  }
  for (const std::string& kv : o.sets) {
    // Split at the first "=", so the value may contain more of them: "a=b=c" sets a to "b=c".
    const auto eq = kv.find('=');
    if (eq == std::string::npos) {
      std::cerr << "velotrix: --set takes KEY=VALUE, not \"" << kv << "\"\n";
      return 2;
    }
    if (!set(kv.substr(0, eq), kv.substr(eq + 1))) return 2;
  }
  if (o.software && !set("window.software", "true")) return 2;
  // Comes after all sources are merged and before the data folder is created, so printing leaves
  // nothing behind.
  if (o.printConfig) {
    std::cout << settings.Describe();
    return 0;
  }
  fs::path data = settings.Get("data.folder").empty() ? engine::Settings::DefaultDirectory()
                                                      : fs::path(settings.Get("data.folder"));
  std::error_code ec;
  // A folder that already exists is no error and leaves ec clear.
  fs::create_directories(data, ec);
  if (ec) {
    std::cerr << "velotrix: cannot use the data folder " << data << ": " << ec.message() << "\n";
    return 2;
  }

  // ---- a local server for scripts without --server ----
  LocalServer local;
  // The option or the environment variable counts as naming a server. The local one is declared
  // ahead of the engine and lives until main returns, so it can still answer the save made at
  // quit.
  if (scripted && o.server.empty() && std::getenv("VELOTRIX_SERVER_URL") == nullptr) {
    std::string url;
    if (!local.Start(url, error)) {
      std::cerr << "velotrix: " << error << "\n";
      return 2;
    }
    // Written into the settings before ConfigureNetwork reads them; later the new address would
    // not reach it.
    settings.Set("server.url", url, error);
  }

  // ---- SDL, fonts, art ----
  if (!windowed) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  // 0 starts no subsystem at this point.
  if (SDL_Init(0) != 0 || TTF_Init() != 0) {
    std::cerr << "velotrix: cannot start SDL: " << SDL_GetError() << "\n";
    return 1;
  }
  IMG_Init(IMG_INIT_PNG);
  engine::sdl::FontFiles font_files;
  if (!engine::sdl::FindFonts(font_files, error)) {
    std::cerr << "velotrix: " << error << "\n";
    return 1;
  }

  Game g;
  g.log = std::make_unique<LogFile>(data / "velotrix.log");
  // A plain pointer for the many callbacks below. It stays valid because g owns the file and the
  // engine is torn down before it.
  LogFile* log = g.log.get();
  engine::EngineOptions eo;
  if (scripted && o.fast) {
    g.fastClock = std::make_unique<DriverClock>();
    eo.clock = g.fastClock.get();
  }
  // Without --seed the field keeps its default, so passing a seed is what fixes the game's random
  // draws.
  if (o.seeded) eo.seed = o.seed;
  eo.log = [log](std::string_view line) { log->Line(line); };
  g.engine = std::make_unique<engine::Engine>(std::move(eo));
  engine::Engine& eng = *g.engine;
  log->Line("velotrix starting; server " + settings.Get("server.url"));

  auto& resources =
      eng.EmplaceService<engine::Resources>([log](std::string_view line) { log->Line(line); });
  const fs::path art = ArtFolder(settings);
  auto scan = engine::sdl::RegisterAssetFolder(resources, art);
  for (const auto& p : scan.problems) log->Line(p);
  // A game without pictures could not be used, so this ends the start with a hint instead of an
  // empty window.
  if (scan.sprites == 0) {
    std::cerr << "velotrix: no pictures in " << art << " (build the project, or set art.folder)\n";
    return 1;
  }
  // Registered after the generated art that it is meant to replace.
  if (!settings.Get("art.override").empty()) {
    auto over = engine::sdl::RegisterAssetFolder(resources, settings.Get("art.override"));
    for (const auto& p : over.problems) std::cerr << "velotrix: art override: " << p << "\n";
  }
  engine::Settings::Options so;
  so.file = data / "settings.json";
  so.log = [log](std::string_view line) { log->Line(line); };
  auto& stored = eng.EmplaceService<engine::Settings>(so);
  auto& texts =
      eng.EmplaceService<engine::Localization>([log](std::string_view line) { log->Line(line); });
  texts.LoadTree(TextsFolder());
  texts.PersistIn(&stored);

  game::ConfigureNetwork(settings, eng);
  auto& net = game::NetConfig::Of(eng);
  game::ConfigureAds(settings, game::AdConfig::Of(eng));
  auto& platform = game::PlatformServices::Of(eng);
  platform.dataFolder = data.string();
  platform.operatingSystem = SDL_GetPlatform();
  platform.setClipboard = [](const std::string& t) { return engine::sdl::SetClipboardText(t); };
  // Looks for the popup hub at the moment of the toast and does not keep a pointer, since a scene
  // change may have removed it. Without a hub the text is dropped.
  platform.showToast = [&eng](const std::string& text) {
    if (game::UIManager* hub = game::UIManager::Existing(eng)) hub->showPopUps(text);
  };
  net.openUrl = [log](const std::string& url) {
    std::string why;
    if (!engine::sdl::OpenUrl(url, why)) log->Line("cannot open " + url + ": " + why);
  };

  // ---- output: a window, or the off-screen canvas ----
  std::unique_ptr<engine::sdl::Window> window;
  std::unique_ptr<engine::sdl::OffscreenCanvas> offscreen;
  SDL_Renderer* sdl_renderer = nullptr;
  if (windowed) {
    engine::sdl::WindowOptions wo;
    wo.software = settings.GetBool("window.software");
    wo.width = static_cast<int>(settings.GetNumber("window.width"));
    wo.height = static_cast<int>(settings.GetNumber("window.height"));
    // Waiting for the display would tie each frame to its refresh rate, which would undo --fast.
    wo.vsync = !(scripted && o.fast);
    window = engine::sdl::Window::Open(wo, error);
    if (!window) {
      std::cerr << "velotrix: " << error << " (for a run without a display: --headless --script)\n";
      return 1;
    }
    sdl_renderer = window->renderer();
    window->SyncCamera(eng);
    int dw = 0;
    int dh = 0;
    engine::sdl::DisplaySize(dw, dh);
    platform.screenWidth = dw;
    platform.screenHeight = dh;
    log->Line("renderer: " + window->rendererName());
  } else {
    offscreen = engine::sdl::OffscreenCanvas::Create(error);
    if (!offscreen) {
      std::cerr << "velotrix: cannot draw off-screen: " << error << "\n";
      return 1;
    }
    sdl_renderer = offscreen->renderer();
    // Without a window there is nothing to follow, so the camera gets the canvas size itself and
    // the screen is reported as 1080 by 1920. Screenshots therefore do not depend on the machine's
    // display.
    eng.camera().SetWindowSize({engine::kCanvasWidth, engine::kCanvasHeight});
    platform.screenWidth = 1080;
    platform.screenHeight = 1920;
  }
  g.fonts = std::make_unique<engine::sdl::FontCache>(font_files);
  auto renderer_owned = std::make_unique<engine::sdl::Renderer>(
      sdl_renderer, *g.fonts, [log](std::string_view line) { log->Line(line); });
  engine::sdl::Renderer& renderer = *renderer_owned;
  if (windowed) {
    engine::Audio::Install(eng, std::make_unique<engine::sdl::MixerAudio>(
                                    [log](std::string_view l) { log->Line(l); }));
  }

  RegisterScenes(eng);
  eng.LoadScene(game::kPreloadingSceneName);

  auto& client = game::NetworkCommunication::Client(eng);
  bool window_open = true;
  // One frame: window events, the engine's frame, drawing.
  auto frame = [&](bool draw) {
    if (window && !window->PumpEvents(eng)) window_open = false;
    // Stepped before the frame, so the engine sees the new time. The count of requests under way
    // decides between real and fast time.
    if (g.fastClock) g.fastClock->Step(client.active() > 0);
    eng.Frame();
    // With a window each frame is drawn, even for a script that passes false. Off-screen the
    // drawing is skipped, and the screenshot function draws when a picture is wanted.
    if (draw || window) {
      engine::RenderTree(eng, renderer);
      if (window) window->Present();
    }
    if (g.fastClock && window) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };

  int rc = 0;
  if (scripted) {
    std::ifstream in(o.script);
    if (!in) {
      std::cerr << "velotrix: cannot read the script " << o.script << "\n";
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<engine::sdl::ScriptCommand> commands;
    // The whole script is parsed before its first command runs, so a mistake in the last line
    // shows up at once and not halfway through.
    if (!engine::sdl::ParseScript(text.str(), commands, error, o.script)) {
      std::cerr << "velotrix: " << error << "\n";
      return 2;
    }
    engine::sdl::AutomationHost host;
    // The runner moves the game on through this function and learns from the result whether the
    // window is still open.
    host.frame = [&] {
      frame(false);
      return window_open;
    };
    // Draws right away, because off-screen frames have left no picture to save.
    host.screenshot = [&](const std::string& file, std::string& why) {
      engine::RenderTree(eng, renderer);
      if (window) return window->SaveScreenshot(file, why);
      return offscreen->SavePng(file, why);
    };
    engine::sdl::ScriptRunner runner(eng, host, std::cout, std::cerr);
    rc = runner.Run(commands);
  } else {
    while (window_open && !eng.quitRequested()) frame(true);
  }

  // ---- quit: the game saves; wait a little for the save to reach the server ----
  if (!eng.quitRequested()) eng.Quit();
  // The quit save starts in the quit broadcast; one frame hands it to the transport.
  eng.Frame();
  // Added after the frame that starts the save, and drawn by the loop below.
  ShowSavingNote(eng);
  log->Line("quit: " + std::to_string(client.active()) + " request(s) on their way");
  // Measured on the real clock and not on game time, so the limit stays 3000 ms under --fast.
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int>(kQuitWaitSeconds * 1000));
  // Runs at least two frames even when nothing is under way, which lets the note be drawn and a
  // request that starts late be counted. After that it goes on while requests are active, up to
  // the limit.
  for (int i = 0; i < 2 || client.active() > 0; ++i) {
    if (std::chrono::steady_clock::now() > until) {
      log->Line("quit: the server did not answer in time; exiting without its answer");
      break;
    }
    // Whole frames, not only the transport: a save that waited behind the one on its way is
    // sent from that one's answer.
    if (g.fastClock) g.fastClock->Step(client.active() > 0);
    eng.Frame();
    if (window) {
      // Events are still handled so the window stays responsive; the result no longer matters
      // because the game is already closing.
      window->PumpEvents(eng);
      engine::RenderTree(eng, renderer);
      window->Present();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  log->Line("velotrix stopped");
  // Everything made with SDL goes before SDL itself: the game (its audio), the textures, the
  // window or the off-screen canvas, the fonts.
  g.engine.reset();
  renderer_owned.reset();
  window.reset();
  offscreen.reset();
  g.fonts.reset();
  // The resets above are written out because these locals would otherwise live until main returns,
  // after SDL has been shut down.
  TTF_Quit();
  IMG_Quit();
  SDL_Quit();
  return rc;
}
