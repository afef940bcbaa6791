/*
 * Opens the SDL window and its renderer, turns SDL's events into engine input, and writes finished
 * drawings out as PNG files. Open starts SDL video on demand, and the clipboard, screen-saver and
 * display-size helpers do nothing useful until video runs. Per frame, PumpEvents feeds pointer
 * positions in window coordinates and keeps the camera's size current, while Present and
 * SaveScreenshot work on the renderer's output, which can have more pixels on a high-DPI display.
 * OffscreenCanvas needs no video at all, since its software renderer draws straight into a surface
 * in memory.
 */
#include "engine/sdl/window.h"

#include <SDL_image.h>

#include <algorithm>
#include <vector>

namespace engine::sdl {

namespace {

// Leaves a running video subsystem alone, because SDL counts each SDL_InitSubSystem call and
// another one would need its own matching quit.
bool EnsureVideo(std::string& error) {
  if ((SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) != 0) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
  // With this off, SDL sends no made-up mouse events for touches; otherwise one tap would arrive
  // both as a finger and as a mouse press. The screen-saver hint below is read when video starts,
  // so it has to come before EnsureVideo.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  if (!EnsureVideo(error)) return nullptr;
  int w = options.width;
  int h = options.height;
  // One missing dimension is enough to have both computed. A usable area 1040 high gives h = 936
  // and w = 526. On a 400 x 800 area the first result, 405 x 720, is too wide, so the width leads
  // instead: 360 x 640.
  if (w <= 0 || h <= 0) {
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.h <= 0) usable = {0, 0, 1280, 1024};
    h = std::max(480, usable.h * 9 / 10);
    w = h * 9 / 16;
    if (w > usable.w && usable.w > 0) {
      w = usable.w * 9 / 10;
      h = w * 16 / 9;
    }
  }
  // Owned from here on, so each early return below also destroys whatever was already created. The
  // error text is copied before that cleanup runs.
  std::unique_ptr<Window> out(new Window());
  out->window_ =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (out->window_ == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(out->window_, 180, 320);
  Uint32 flags = options.software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
  if (options.vsync && !options.software) flags |= SDL_RENDERER_PRESENTVSYNC;
  out->renderer_ = SDL_CreateRenderer(out->window_, -1, flags);
  if (out->renderer_ == nullptr && !options.software) {
    // No accelerated renderer (a virtual display): SDL's software renderer does it all.
    out->renderer_ = SDL_CreateRenderer(out->window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (out->renderer_ == nullptr) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    return nullptr;
  }
  // SDL reads this hint when a texture is created, so it must be set before the first texture is
  // made from this renderer.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  KeepScreenAwake();
  return out;
}

// The renderer goes first because it draws into the window. Both can be null after a failed Open.
Window::~Window() {
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

std::string Window::rendererName() const {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) != 0 || info.name == nullptr) return "unknown";
  return info.name;
}

void Window::SyncCamera(Engine& engine) const {
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  // A zero size is skipped, so the camera keeps its last usable dimensions.
  if (w > 0 && h > 0)
    engine.camera().SetWindowSize(Vec2{static_cast<float>(w), static_cast<float>(h)});
}

// Empties the whole queue even after a close request, so events queued behind it still reach the
// engine before false is returned.
bool Window::PumpEvents(Engine& engine) {
  bool open = true;
  SDL_Event e;
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  while (SDL_PollEvent(&e) != 0) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESIZED) {
          // Finger positions later in the same batch are scaled by w and h, so these are refreshed
          // along with the camera.
          SyncCamera(engine);
          SDL_GetWindowSize(window_, &w, &h);
        }
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) engine.SetPaused(true);
        if (e.window.event == SDL_WINDOWEVENT_RESTORED) engine.SetPaused(false);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
          engine.input().PointerDown(
              Vec2{static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        }
        break;
      case SDL_MOUSEMOTION:
        // Moves are passed on whether or not a button is held, unlike presses and releases, which
        // count for the left button only.
        if (e.motion.which != SDL_TOUCH_MOUSEID) {
          engine.input().PointerMove(
              Vec2{static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
          engine.input().PointerUp(
              Vec2{static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        }
        break;
      case SDL_FINGERDOWN:
        // The first finger down owns the pointer until it lifts; others are ignored meanwhile, so
        // the engine sees one unbroken down, move, up sequence.
        if (!finger_down_) {
          finger_down_ = true;
          finger_ = e.tfinger.fingerId;
          // SDL gives touch positions as fractions of the window: x = 0.5 in a window 540 wide
          // becomes 270, the same units as the mouse.
          engine.input().PointerDown(
              Vec2{e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h)});
        }
        break;
      case SDL_FINGERMOTION:
        if (finger_down_ && e.tfinger.fingerId == finger_) {
          engine.input().PointerMove(
              Vec2{e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h)});
        }
        break;
      case SDL_FINGERUP:
        if (finger_down_ && e.tfinger.fingerId == finger_) {
          finger_down_ = false;
          engine.input().PointerUp(
              Vec2{e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h)});
        }
        break;
      default:
        break;
    }
  }
  return open;
}

void Window::Present() {
  SDL_RenderPresent(renderer_);
}

// Call it after drawing and before Present, since SDL does not keep the back buffer's contents
// once it has been presented. The renderer is left without a clip rectangle.
bool Window::SaveScreenshot(const std::filesystem::path& file, std::string& error) {
  int w = 0;
  int h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  // Finds the canvas inside its bars. An output of 1920 x 1080 gives scale 0.5625, so the area is
  // 607 x 1080 at x = 656, y = 0, with fractions cut off.
  const float scale = std::min(static_cast<float>(w) / 1080.0f, static_cast<float>(h) / 1920.0f);
  SDL_Rect area{static_cast<int>((static_cast<float>(w) - 1080.0f * scale) / 2),
                static_cast<int>((static_cast<float>(h) - 1920.0f * scale) / 2),
                static_cast<int>(1080.0f * scale), static_cast<int>(1920.0f * scale)};
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_RGBA32);
  if (s == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  // The pixels are requested in the surface's own format and row pitch, so they land in it
  // directly. A failed read skips the PNG, and the surface is freed either way.
  const bool ok =
      SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0 &&
      IMG_SavePNG(s, file.string().c_str()) == 0;
  if (!ok) error = SDL_GetError();
  SDL_FreeSurface(s);
  return ok;
}

std::unique_ptr<OffscreenCanvas> OffscreenCanvas::Create(std::string& error, int width,
                                                         int height) {
  std::unique_ptr<OffscreenCanvas> out(new OffscreenCanvas());
  out->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (out->surface_ == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  out->renderer_ = SDL_CreateSoftwareRenderer(out->surface_);
  if (out->renderer_ == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  return out;
}

// The renderer draws into the surface, so the surface must be released last.
OffscreenCanvas::~OffscreenCanvas() {
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (surface_ != nullptr) SDL_FreeSurface(surface_);
}

bool OffscreenCanvas::SavePng(const std::filesystem::path& file, std::string& error) const {
  if (IMG_SavePNG(surface_, file.string().c_str()) != 0) {
    error = IMG_GetError();
    return false;
  }
  return true;
}

bool SetClipboardText(const std::string& text) {
  if ((SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) == 0) return false;
  return SDL_SetClipboardText(text.c_str()) == 0;
}

// An empty result can mean an empty clipboard, a failed read or video not running. SDL allocates
// the text, so it is copied and then released with SDL_free.
std::string ClipboardText() {
  if ((SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) == 0) return {};
  char* t = SDL_GetClipboardText();
  std::string out = t != nullptr ? t : "";
  SDL_free(t);
  return out;
}

bool OpenUrl(const std::string& url, std::string& error) {
  if (!(url.starts_with("http://") || url.starts_with("https://"))) {
    error = "only http and https addresses are opened";
    return false;
  }
  for (char c : url) {
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, from turning negative where char is
    // signed and being refused. Below 0x21 lie the space and the control codes; 0x7F is DEL.
    if (static_cast<unsigned char>(c) < 0x21 || c == 0x7F) {
      error = "the address holds spaces or control characters";
      return false;
    }
  }
  if (SDL_OpenURL(url.c_str()) != 0) {
    error = SDL_GetError();
    return false;
  }
  return true;
}

void KeepScreenAwake() {
  if ((SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) != 0) SDL_DisableScreenSaver();
}

// Reports the full bounds of display 0, including any taskbar space that the usable bounds in Open
// leave out.
void DisplaySize(int& width, int& height) {
  width = 0;
  height = 0;
  if ((SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) == 0) return;
  SDL_Rect r{};
  if (SDL_GetDisplayBounds(0, &r) == 0) {
    width = r.w;
    height = r.h;
  }
}

}  // namespace engine::sdl
