// The game's frame drawn by the SDL backend with SDL's software renderer into an off-screen
// 1080 x 1920 target, beside a plain SDL loop that draws the same number of pictures and labels
// straight from ready textures, in the same run.
//
// The scene: the background, the road with a car model, the 12 parking spaces each with a
// car and its level label, the top bar with the coins, per-second and gold labels and icons,
// the buy row and the bottom bar of five buttons.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/engine.h"
#include "engine/render.h"
#include "engine/resources.h"
#include "engine/sdl/assets.h"
#include "engine/sdl/fonts.h"
#include "engine/sdl/renderer.h"
#include "engine/sdl/window.h"
#include "engine/ui.h"

namespace {

// Everything the three benchmarks share. The constructor works in dependency order: SDL libraries,
// fonts, canvas, renderer, engine, resources, then the scene.
struct Setup {
  Setup() {
    // Flag 0 starts no SDL subsystem; the drawing goes to an off-screen target and needs no
    // window.
    SDL_Init(0);
    TTF_Init();
    IMG_Init(IMG_INIT_PNG);
    std::string error;
    engine::sdl::FontFiles files;
    engine::sdl::FindFonts(files, error);
    fonts = std::make_unique<engine::sdl::FontCache>(files);
    canvas = engine::sdl::OffscreenCanvas::Create(error);
    renderer = std::make_unique<engine::sdl::Renderer>(canvas->renderer(), *fonts,
                                                       [](std::string_view) {});
    engine::EngineOptions o;
    o.clock = &clock;
    o.seed = 1;
    o.log = [](std::string_view) {};
    eng = std::make_unique<engine::Engine>(std::move(o));
    resources = &eng->EmplaceService<engine::Resources>([](std::string_view) {});
    // Must come before Build, because Add loads its sprites by name while the scene is being
    // built.
    engine::sdl::RegisterAssetFolder(*resources, VX_ASSET_DIR);
    Build();
    // One tick before any drawing, since two of the benchmarks build a draw list without ticking
    // first.
    eng->Tick(1.0 / 60);
  }

  // Creates a child at a position relative to its parent. A null sprite gives a dark, translucent
  // flat rectangle, which still counts as an image.
  engine::GameObject* Add(engine::GameObject* parent, const std::string& name, const char* sprite,
                          engine::Vec2 size, engine::Vec3 at) {
    engine::GameObject* o = parent->CreateChild(name);
    o->SetSize(size);
    o->SetLocalPosition(at);
    if (sprite != nullptr) {
      o->AddComponent<engine::Image>(resources->LoadSprite(sprite));
    } else {
      o->AddComponent<engine::Image>(nullptr, engine::Color{0.1f, 0.1f, 0.15f, 0.8f});
    }
    ++images;
    return o;
  }
  // The label takes the size of its parent, so its text box covers the whole parent.
  void Label(engine::GameObject* parent, const std::string& text, int size) {
    engine::GameObject* o = parent->CreateChild("Label");
    o->SetSize(parent->size());
    o->AddComponent<engine::Text>(text, size, engine::Color::White())->bold = true;
    labels.push_back(text);
  }

  void Build() {
    engine::GameObject* root = eng->CreateObject("Canvas");
    root->SetSize({1080, 1920});
    Add(root, "Background", "UI/Areas/AreaBg1", {1080, 1920}, {0, 0});
    engine::GameObject* road = Add(root, "Road", "UI/Road", {1080, 240}, {0, 520});
    Add(road, "CarModel", "CarModel/12", {420, 280}, {0, 40});
    // Three columns and four rows, filled row by row: space 7 is in column 1, row 2, at (0, -170),
    // and its car is number 50.
    for (int i = 0; i < 12; ++i) {
      const float x = -360.0f + static_cast<float>(i % 3) * 360.0f;
      const float y = 250.0f - static_cast<float>(i / 3) * 210.0f;
      engine::GameObject* space =
          Add(root, "space" + std::to_string(i), "UI/ParkingSpace", {250, 190}, {x, y});
      // The temporary string lives until the end of this full expression, so the pointer from
      // c_str() is valid throughout the call.
      engine::GameObject* car =
          Add(space, "Car", ("CarTextures/" + std::to_string(1 + i * 7)).c_str(), {240, 160}, {});
      engine::GameObject* badge = Add(car, "Level", "UI/ToastPanelDark", {70, 44}, {-90, 60});
      Label(badge, std::to_string(1 + i * 7), 30);
    }
    // The origin is the canvas centre with y pointing up: 875 plus half the height of 170 reaches
    // the top edge at 960. The bottom bar mirrors this.
    engine::GameObject* top = Add(root, "TopBar", "UI/ToastPanelDark", {1080, 170}, {0, 875});
    const char* icons[3] = {"UI/IconCoin", "UI/IconSpeed", "UI/IconGold"};
    const char* texts[3] = {"12.34 K", "1.25 K/s", "3600"};
    for (int i = 0; i < 3; ++i) {
      // The three pills are the only images without a sprite, so they exercise the flat rectangle
      // path.
      engine::GameObject* pill =
          Add(top, std::string("Pill") + texts[i], nullptr, {320, 90}, {-350.0f + i * 350.0f, 0});
      Add(pill, "Icon", icons[i], {80, 80}, {-120, 0});
      Label(pill, texts[i], 40);
    }
    engine::GameObject* buy = Add(root, "BuyBtn", "UI/ButtonGreen", {360, 140}, {0, -620});
    Label(buy, "Buy 1.50 K", 44);
    engine::GameObject* bottom =
        Add(root, "BottomBar", "UI/ToastPanelDark", {1080, 170}, {0, -875});
    const char* buttons[5] = {"UI/IconShop", "UI/IconTask", "UI/IconWheel", "UI/IconClaw",
                              "UI/IconPersonal"};
    for (int i = 0; i < 5; ++i) {
      engine::GameObject* b = Add(bottom, "Button" + std::to_string(i), buttons[i], {150, 150},
                                  {-432.0f + i * 216.0f, 10});
      Label(b, "Shop", 28);
    }
  }

  // Members are destroyed in reverse order: the engine goes before the clock it points to, and the
  // renderer before the canvas and fonts it was built from.
  engine::FakeClock clock;
  std::unique_ptr<engine::sdl::FontCache> fonts;
  std::unique_ptr<engine::sdl::OffscreenCanvas> canvas;
  std::unique_ptr<engine::sdl::Renderer> renderer;
  std::unique_ptr<engine::Engine> eng;
  engine::Resources* resources = nullptr;
  // Build leaves 53 images and 21 labels here, which the frame benchmark reports as counters.
  int images = 0;
  std::vector<std::string> labels;
};

// Built on first use and kept until the program exits, so setup is paid once and engine time
// advanced by one benchmark carries over to the next.
Setup& Shared() {
  static Setup s;
  return s;
}

// One frame of the game: its update and its draw list drawn by the SDL backend.
void BM_GameFrame(benchmark::State& state) {
  Setup& s = Shared();
  engine::DrawList list;
  for (auto _ : state) {
    s.eng->Tick(1.0 / 60);
    engine::RenderTree(*s.eng, *s.renderer, list);
  }
  state.counters["images"] = s.images;
  state.counters["labels"] = static_cast<double>(s.labels.size());
  // A rate counter is divided by the elapsed time, which turns the iteration count into frames per
  // second.
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond);

// The backend's part alone: the same list drawn again each time.
void BM_BackendDraw(benchmark::State& state) {
  Setup& s = Shared();
  engine::DrawList list;
  // Built once, outside the loop and without a tick, so neither the update nor the list building
  // is timed.
  engine::BuildDrawList(*s.eng, list);
  for (auto _ : state) s.renderer->Draw(list);
}
BENCHMARK(BM_BackendDraw)->Unit(benchmark::kMillisecond);

// The same pictures and labels, at the same places, drawn by a plain SDL loop from ready
// textures (the list is taken once from the game's first frame).
void BM_PlainSdlLoop(benchmark::State& state) {
  Setup& s = Shared();
  SDL_Renderer* r = s.canvas->renderer();
  struct Item {
    SDL_Texture* texture;  // nullptr = a flat rectangle
    SDL_Rect dst;
    SDL_Color color;
  };
  std::vector<Item> items;
  std::vector<SDL_Texture*> owned;
  engine::DrawList list;
  engine::BuildDrawList(*s.eng, list);
  // Converts from a centred origin with y up to SDL's top-left origin with y down. A rect with
  // left -485 and top 345 starts at pixel (55, 615).
  auto screen = [](const engine::Rect& w) {
    return SDL_Rect{static_cast<int>(w.x + 540), static_cast<int>(960 - w.yMax()),
                    static_cast<int>(w.width), static_cast<int>(w.height)};
  };
  // One texture per sprite object, however many commands use it. The null key stays without a
  // texture and stands for flat rectangles.
  std::map<const engine::Sprite*, SDL_Texture*> textures;
  TTF_Font* font = s.fonts->For("x", 40, true);
  for (const engine::DrawCommand& c : list.commands()) {
    if (const auto* i = std::get_if<engine::ImageCommand>(&c)) {
      // A reference into the map, so the texture created below is found again by later commands
      // with the same sprite.
      SDL_Texture*& t = textures[i->sprite.get()];
      if (t == nullptr && i->sprite) {
        std::string error;
        SDL_Surface* surface = engine::sdl::LoadSpriteSurface(*i->sprite, error);
        t = SDL_CreateTextureFromSurface(r, surface);
        SDL_FreeSurface(surface);
        // Recorded only on creation, so a texture shared by several items is destroyed just once.
        owned.push_back(t);
      }
      // Scales 0..1 to a byte and drops the fraction: 0.1 becomes 25. Only flat rectangles use
      // this colour later; textured items are copied unchanged.
      const auto ch = [](float v) { return static_cast<Uint8>(v * 255.0f); };
      items.push_back({t, screen(i->rect),
                       SDL_Color{ch(i->color.r), ch(i->color.g), ch(i->color.b), ch(i->color.a)}});
    } else if (const auto* x = std::get_if<engine::TextCommand>(&c)) {
      SDL_Surface* surface =
          TTF_RenderUTF8_Blended(font, x->text.c_str(), SDL_Color{255, 255, 255, 255});
      SDL_Texture* t = SDL_CreateTextureFromSurface(r, surface);
      SDL_Rect dst = screen(x->rect);
      // Centres the text at its natural size, without stretching it: text 100 wide in a box of 240
      // moves 70 to the right. The surface's size must be read before it is freed.
      dst.x += (dst.w - surface->w) / 2;
      dst.y += (dst.h - surface->h) / 2;
      dst.w = surface->w;
      dst.h = surface->h;
      SDL_FreeSurface(surface);
      owned.push_back(t);
      items.push_back({t, dst, SDL_Color{255, 255, 255, 255}});
    }
  }
  for (auto _ : state) {
    // Set again every frame, because a flat rectangle leaves its own colour behind and the clear
    // would use it.
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const Item& item : items) {
      if (item.texture != nullptr) {
        SDL_RenderCopy(r, item.texture, nullptr, &item.dst);
      } else {
        // Without blending, the fill would ignore alpha and cover what lies beneath it.
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r, item.color.r, item.color.g, item.color.b, item.color.a);
        SDL_RenderFillRect(r, &item.dst);
      }
    }
  }
  // These textures belong to the shared SDL renderer, which outlives this function, so they are
  // released here, after the last timed pass.
  for (SDL_Texture* t : owned) SDL_DestroyTexture(t);
  state.counters["draws"] = static_cast<double>(items.size());
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainSdlLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
