// velotrix in a web page: the same game as the desktop program, built with emscripten.
//
// The page (web/index.html, web/velotrix-page.js) preloads the pictures, sounds, texts and
// fonts into the virtual file system with a progress bar, mounts the player's data folder
// (/data) on the browser's IndexedDB and hands over the query parameters:
//   ?server=URL   the game server (default: the page's own origin)
//   ?script=PATH  an automation script to run (fetched by the page into /script.txt)
//   ?seed=N       the seed of the game's random draws
// Frames follow the browser's animation frames. The stored settings and the device identity
// are written to /data like on the desktop; every change is flushed to IndexedDB at the end of
// the frame that made it.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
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
#include "game/net/net_config.h"
#include "game/net/network_communication.h"
#include "game/platform/ad_mixer.h"
#include "game/platform/app_settings.h"
#include "game/platform/platform_services.h"
#include "game/platform/preloading_scene.h"
#include "game/scenes/main_scene.h"

// Waits for the browser's next animation frame (the program is built with ASYNCIFY, so the
// game's own loops, the driver's included, stay plain loops).
EM_ASYNC_JS(void, vx_next_frame, (),
            { await new Promise(function(r) { requestAnimationFrame(r); }); });

// A query parameter of the page's address, or "" (a malloc'ed text the caller frees).
EM_JS(char*, vx_query, (const char* name), {
  var v = new URLSearchParams(location.search).get(UTF8ToString(name)) || "";
  var n = lengthBytesUTF8(v) + 1;
  var p = _malloc(n);
  stringToUTF8(v, p, n);
  return p;
});

EM_JS(char*, vx_origin, (), {
  var v = location.origin;
  var n = lengthBytesUTF8(v) + 1;
  var p = _malloc(n);
  stringToUTF8(v, p, n);
  return p;
});

// The size the game's canvas gets in the page: the window's height at the canvas's
// proportions (narrower windows: their width).
EM_JS(int, vx_page_height, (), {
  var h = window.innerHeight;
  var w = window.innerWidth;
  return Math.max(320, Math.floor(Math.min(h, w * 16 / 9)));
});

// Writes /data to IndexedDB (the page's script does it: one flush at a time, a flush asked for
// while one runs is made after it).
EM_JS(void, vx_flush_storage, (), {
  if (Module.vxFlushData) Module.vxFlushData();
});

// The browser's clipboard; a page of a plain-HTTP site has no navigator.clipboard and copies
// through a hidden text field instead (the tap that asked for it still counts as the player's).
EM_JS(bool, vx_set_clipboard, (const char* text), {
  var t = UTF8ToString(text);
  if (navigator.clipboard && window.isSecureContext) {
    navigator.clipboard.writeText(t).catch(function(e) { console.warn(e); });
    return true;
  }
  var field = document.createElement("textarea");
  field.value = t;
  field.setAttribute("readonly", "");
  field.style.position = "fixed";
  field.style.opacity = "0";
  document.body.appendChild(field);
  field.select();
  var ok = false;
  try {
    ok = document.execCommand("copy");
  } catch (e) {
  }
  document.body.removeChild(field);
  if (Module.canvas) Module.canvas.focus();
  return ok;
});

// The script's outcome for the page and its tests.
EM_JS(void, vx_script_done, (int rc), {
  Module.vxScriptResult = rc;
  if (Module.onScriptDone) Module.onScriptDone(rc);
});

// When the main scene first shows, in milliseconds since the page's navigation began.
EM_JS(void, vx_main_scene_shown, (), {
  Module.vxMainSceneAt = performance.now();
  console.log("velotrix: main scene after " + Math.round(Module.vxMainSceneAt) + " ms");
});

EM_JS(void, vx_main_ready, (), {
  if (Module.onGameStarted) Module.onGameStarted();
});

namespace {

namespace fs = std::filesystem;

std::string Query(const char* name) {
  char* p = vx_query(name);
  std::string out(p);
  std::free(p);
  return out;
}

// Notices a new save of a file in the data folder: the settings and the device identity are
// written to a temporary file renamed over the old one, so each save has a new inode.
class FileWatch {
 public:
  explicit FileWatch(std::vector<std::string> files) : files_(std::move(files)) {
    seen_.resize(files_.size());
    Changed();
  }
  bool Changed() {
    bool changed = false;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      struct stat st {};
      Seen now;
      if (stat(files_[i].c_str(), &st) == 0) {
        now = Seen{static_cast<unsigned long>(st.st_ino), static_cast<long>(st.st_size),
                   static_cast<long>(st.st_mtime)};
      }
      if (!(now == seen_[i])) changed = true;
      seen_[i] = now;
    }
    return changed;
  }

 private:
  struct Seen {
    unsigned long inode = 0;
    long size = -1;
    long mtime = 0;
    bool operator==(const Seen&) const = default;
  };
  std::vector<std::string> files_;
  std::vector<Seen> seen_;
};

// The same scenes as the desktop program: the main scene with the ad networks behind its
// advert manager (without them no banner shows and no video plays).
void RegisterScenes(engine::Engine& engine) {
  engine.RegisterScene(game::kPreloadingSceneName, game::BuildPreloadingScene);
  game::RegisterMainScene(engine);
  engine.RegisterScene(game::kMainSceneName, [](engine::Engine& e) {
    game::BuildMainScene(e);
    game::InstallAdNetworks(e);
  });
}

}  // namespace

int main() {
  const fs::path data = "/data";
  game::AppSettings settings;
  std::string error;
  std::string server = Query("server");
  if (server.empty()) {
    char* o = vx_origin();
    server = o;
    std::free(o);
  }
  if (!settings.Set("server.url", server, error)) {
    std::cerr << "velotrix: " << error << "\n";
    return 2;
  }

  // SDL would yield to the browser inside its own calls (each frame's swap, SDL_Delay) when
  // the program is built with ASYNCIFY; only our frame loop yields here, from the functions
  // rewritten for it.
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
  if (SDL_Init(0) != 0 || TTF_Init() != 0) {
    std::cerr << "velotrix: cannot start SDL: " << SDL_GetError() << "\n";
    return 1;
  }
  IMG_Init(IMG_INIT_PNG);
  // The page's fonts, cut to the characters the game shows (web/pack_data.py).
  engine::sdl::FontFiles font_files;
  font_files.latin = "/fonts/DejaVuSans.ttf";
  font_files.latinBold = "/fonts/DejaVuSans-Bold.ttf";
  font_files.chinese = "/fonts/wqy-microhei.ttf";

  engine::EngineOptions eo;
  const std::string seed = Query("seed");
  if (!seed.empty()) eo.seed = std::strtoull(seed.c_str(), nullptr, 10);
  eo.log = [](std::string_view line) { std::cout << line << "\n"; };
  auto engine_ptr = std::make_unique<engine::Engine>(std::move(eo));
  engine::Engine& eng = *engine_ptr;
  std::cout << "velotrix starting; server " << settings.Get("server.url") << "\n";

  auto& resources =
      eng.EmplaceService<engine::Resources>([](std::string_view l) { std::cout << l << "\n"; });
  auto scan = engine::sdl::RegisterAssetFolder(resources, "/assets");
  for (const auto& p : scan.problems) std::cout << p << "\n";
  if (scan.sprites == 0) {
    std::cerr << "velotrix: no pictures in the page's data\n";
    return 1;
  }
  engine::Settings::Options so;
  so.file = data / "settings.json";
  so.log = [](std::string_view l) { std::cout << l << "\n"; };
  auto& stored = eng.EmplaceService<engine::Settings>(so);
  auto& texts =
      eng.EmplaceService<engine::Localization>([](std::string_view l) { std::cout << l << "\n"; });
  texts.LoadTree("/localization");
  texts.PersistIn(&stored);

  auto& net = game::NetConfig::Of(eng);
  net.protocol.domainName = settings.Get("server.url");
  net.protocol.aesKey = settings.Get("server.aes_key");
  game::ConfigureAds(settings, game::AdConfig::Of(eng));
  auto& platform = game::PlatformServices::Of(eng);
  platform.dataFolder = data.string();
  platform.operatingSystem = "Web";
  platform.deviceModel = "browser";
  platform.setClipboard = [](const std::string& t) { return vx_set_clipboard(t.c_str()); };
  net.openUrl = [](const std::string& url) {
    std::string why;
    if (!engine::sdl::OpenUrl(url, why)) std::cout << "cannot open " << url << ": " << why << "\n";
  };

  engine::sdl::WindowOptions wo;
  wo.height = vx_page_height();
  wo.width = wo.height * 9 / 16;
  wo.vsync = false;  // the animation frame paces the loop
  auto window = engine::sdl::Window::Open(wo, error);
  if (!window) {
    std::cerr << "velotrix: " << error << "\n";
    return 1;
  }
  window->SyncCamera(eng);
  platform.screenWidth = wo.width;
  platform.screenHeight = wo.height;
  std::cout << "renderer: " << window->rendererName() << "\n";
  auto fonts = std::make_unique<engine::sdl::FontCache>(font_files);
  engine::sdl::Renderer renderer(window->renderer(), *fonts,
                                 [](std::string_view l) { std::cout << l << "\n"; });
  // The browser starts audio only after a tap; SDL resumes its audio context on the first one.
  engine::Audio::Install(eng, std::make_unique<engine::sdl::MixerAudio>(
                                  [](std::string_view l) { std::cout << l << "\n"; }));

  RegisterScenes(eng);
  eng.LoadScene(game::kPreloadingSceneName);
  vx_main_ready();

  FileWatch watch({(data / "settings.json").string(), (data / "device.json").string()});
  bool open = true;
  bool main_shown = false;
  auto frame = [&] {
    if (!window->PumpEvents(eng)) open = false;
    eng.Frame();
    if (!main_shown && eng.activeScene() == "MainScene") {
      main_shown = true;
      vx_main_scene_shown();
    }
    engine::RenderTree(eng, renderer);
    window->Present();
    if (watch.Changed()) vx_flush_storage();
    vx_next_frame();
    return open && !eng.quitRequested();
  };

  std::ifstream script("/script.txt");
  if (script) {
    std::stringstream text;
    text << script.rdbuf();
    std::vector<engine::sdl::ScriptCommand> commands;
    int rc = 2;
    if (!engine::sdl::ParseScript(text.str(), commands, error, "script")) {
      std::cerr << "velotrix: " << error << "\n";
    } else {
      engine::sdl::AutomationHost host;
      host.frame = frame;
      host.screenshot = [&](const std::string& file, std::string& why) {
        engine::RenderTree(eng, renderer);
        return window->SaveScreenshot(file, why);
      };
      engine::sdl::ScriptRunner runner(eng, host, std::cout, std::cerr);
      rc = runner.Run(commands);
    }
    std::cout << "velotrix: script finished with " << rc << "\n";
    vx_script_done(rc);
  }
  // The page keeps playing after a script, like a player would.
  while (frame()) {
  }
  return 0;
}
