// The SDL backend drawing off-screen with the software renderer: pictures with colour and fill,
// labels drawn again from their cache until their text changes, and masks with a hole.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdlib>
#include <memory>

#include "engine/drawables.h"
#include "engine/engine.h"
#include "engine/localization.h"
#include "engine/render.h"
#include "engine/resources.h"
#include "engine/sdl/assets.h"
#include "engine/sdl/fonts.h"
#include "engine/sdl/renderer.h"
#include "engine/sdl/window.h"
#include "engine/ui.h"
#include "game/platform/sim_ad_network.h"

namespace {

// Everything needed to draw one engine scene into memory and read its pixels back. Tests add
// objects below root, call Draw for a frame and then look at single points with At.
struct Canvas {
  Canvas() {
    // With no flags SDL starts no subsystem, so the tests need no display.
    SDL_Init(0);
    TTF_Init();
    IMG_Init(IMG_INIT_PNG);
    std::string error;
    engine::sdl::FontFiles files;
    EXPECT_TRUE(engine::sdl::FindFonts(files, error)) << error;
    fonts = std::make_unique<engine::sdl::FontCache>(files);
    canvas = engine::sdl::OffscreenCanvas::Create(error);
    EXPECT_TRUE(canvas) << error;
    renderer = std::make_unique<engine::sdl::Renderer>(canvas->renderer(), *fonts,
                                                       [](std::string_view) {});
    engine::EngineOptions o;
    o.clock = &clock;
    o.seed = 4;
    o.log = [](std::string_view) {};
    eng = std::make_unique<engine::Engine>(std::move(o));
    root = eng->CreateObject("Root");
    root->SetSize({1080, 1920});
  }
  // The order is explicit because the renderer uses both the canvas's SDL renderer and the fonts,
  // and because members would otherwise be destroyed only after this body, when TTF_Quit has
  // already shut the font library down.
  ~Canvas() {
    eng.reset();
    renderer.reset();
    canvas.reset();
    fonts.reset();
    TTF_Quit();
  }
  // One call is one frame: the tick updates the scene first, then the tree is drawn in its new
  // state.
  void Draw() {
    eng->Tick(1.0 / 60);
    engine::RenderTree(*eng, *renderer);
  }
  // The colour at a canvas point (x right, y up from the centre).
  SDL_Color At(float x, float y) {
    // Moves the origin from the centre to the top left and flips y: (0, 0) reads pixel (540, 960)
    // and (0, 300) reads row 660. There is no bounds check, so x must stay within -540 to 539 and
    // y within -959 to 960.
    SDL_Surface* s = canvas->surface();
    const int px = static_cast<int>(x + 540);
    const int py = static_cast<int>(960 - y);
    // Rows are stepped by pitch, which counts bytes and may include padding; a pixel is four
    // bytes, read as red, green, blue, alpha.
    const auto* p = static_cast<const Uint8*>(s->pixels) + py * s->pitch + px * 4;
    return SDL_Color{p[0], p[1], p[2], p[3]};
  }
  engine::FakeClock clock;
  std::unique_ptr<engine::sdl::FontCache> fonts;
  std::unique_ptr<engine::sdl::OffscreenCanvas> canvas;
  std::unique_ptr<engine::sdl::Renderer> renderer;
  std::unique_ptr<engine::Engine> eng;
  engine::GameObject* root = nullptr;
};

// With a null sprite the image is a plain area of the given colour. Siblings are drawn in the
// order of creation, so a later Rect covers an earlier one.
engine::Image* Rect(engine::GameObject& parent, const char* name, engine::Vec2 size,
                    engine::Color color) {
  engine::GameObject* o = parent.CreateChild(name);
  o->SetSize(size);
  return o->AddComponent<engine::Image>(nullptr, color);
}

TEST(SdlRenderer, PicturesTakeTheirColourAndFill) {
  Canvas c;
  auto* red = Rect(*c.root, "Red", {400, 200}, engine::Color{1, 0, 0, 1});
  // The picture spans x from -200 to 200; half filled, it ends at 0, between the two points read
  // below.
  red->SetFillAmount(0.5f);
  c.Draw();
  EXPECT_GT(c.At(-100, 0).r, 240);  // the left half shows
  EXPECT_LT(c.At(100, 0).r, 60);    // the right half is cut
  // At half opacity blue gives about 128 plus half of what lies beneath, so the bounds leave room
  // for the background.
  red->SetColor(engine::Color{0, 0, 1, 0.5f});
  c.Draw();
  const SDL_Color half = c.At(-100, 0);
  EXPECT_GT(half.b, 120);
  EXPECT_LT(half.b, 220);
}

TEST(SdlRenderer, ALabelIsRenderedOnceUntilItsTextChanges) {
  Canvas c;
  engine::GameObject* o = c.root->CreateChild("Label");
  o->SetSize({600, 100});
  auto* text = o->AddComponent<engine::Text>("12.5 K", 48, engine::Color::White());
  // Ten frames with the same text must cost one rendering; the later change adds exactly one more.
  for (int i = 0; i < 10; ++i) c.Draw();
  EXPECT_EQ(c.renderer->labelRenders(), 1);
  text->SetText("金币 13 K");
  for (int i = 0; i < 10; ++i) c.Draw();
  EXPECT_EQ(c.renderer->labelRenders(), 2);
  bool lit = false;
  // Glyph positions depend on the font found on the machine, so the middle row is searched in
  // steps of 2 for one bright pixel instead of testing a fixed point.
  for (float x = -200; x < 200 && !lit; x += 2) lit = c.At(x, 0).r > 200;
  EXPECT_TRUE(lit) << "the Chinese label drew glyphs";
}

TEST(SdlRenderer, AMaskShowsThroughItsHole) {
  Canvas c;
  Rect(*c.root, "Under", {1080, 1920}, engine::Color{0, 1, 0, 1});
  engine::GameObject* hole = c.root->CreateChild("Hole");
  hole->SetSize({300, 300});
  hole->AddComponent<engine::Mask>(engine::MaskShape::Circle, engine::MaskMode::ShowOutside);
  // The dark layer is a child of the mask, so the mask applies to it, while Under is a sibling and
  // stays whole. It is larger than its parent because it must cover the canvas outside the hole.
  Rect(*hole, "Dark", {1080, 1920}, engine::Color{0, 0, 0, 1});
  c.Draw();
  EXPECT_GT(c.At(0, 0).g, 240) << "the hole shows what lies below";
  // The circle has a radius of 150: this point is 100 from the centre and inside, while (140, 140)
  // is about 198 away and outside, though still within the square.
  EXPECT_GT(c.At(100, 0).g, 240);
  EXPECT_LT(c.At(0, 300).g, 10) << "outside the hole the dark layer covers it";
  EXPECT_LT(c.At(140, 140).g, 10) << "the corner of the rect is outside the circle";
}

TEST(SdlRenderer, TheAdvertScreenCountsDownThenOffersClose) {
  Canvas c;
  engine::Resources& resources = c.eng->EmplaceService<engine::Resources>([](std::string_view) {});
  // Pictures and translations are loaded before the screen opens; the button's texts compared
  // below come from the translations.
  engine::sdl::RegisterAssetFolder(resources, VX_ASSET_DIR);
  c.eng->Service<engine::Localization>().LoadTree(std::string(VX_SOURCE_DIR) +
                                                  "/assets/localization");
  bool closedAtEnd = false;
  bool rewarded = false;
  game::AdShowEvents events;
  events.rewarded = [&] { rewarded = true; };
  events.closed = [&](bool completed) { closedAtEnd = completed; };
  game::AdScreen* screen =
      game::AdScreen::Open(*c.eng, "google", true, 2.0, game::AdNetworkConfig{}, events);
  c.Draw();
  // Looks the label up again on each call, so it reads the text as it is after the latest frame.
  auto label = [&] {
    return c.eng->Find("AdScreen/AdCloseBtn/Label")->GetComponent<engine::Text>()->text();
  };
  EXPECT_EQ(label(), "Skip");
  // The picture is saved only when the variable names a folder, and a failed save does not fail
  // the test.
  if (const char* dir = std::getenv("VX_TEST_SHOTS")) {
    std::string error;
    c.canvas->SavePng(std::string(dir) + "/advert.png", error);
  }
  // 150 frames of 1/60 s are 2.5 s, enough to pass the advert's 2 s.
  for (int i = 0; i < 150; ++i) c.Draw();
  EXPECT_TRUE(rewarded);
  EXPECT_EQ(label(), "Close");
  // The reward has already come at the end of the countdown; closing afterwards must still report
  // the advert as completed.
  screen->CloseOrSkip();
  EXPECT_TRUE(closedAtEnd);
}

}  // namespace
