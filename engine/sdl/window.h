// The game's window: an SDL window and renderer showing the portrait canvas, with the
// window's pointer events fed to the engine, and the off-screen canvas used for screenshots
// without a window.
//
// The window is resizable; the canvas is scaled uniformly and letterboxed inside it. Its
// default size fits the display (90 % of the usable height, at the canvas's proportions), and
// it is high-DPI aware: drawing uses the full output resolution while pointer positions stay
// in window coordinates, which is what the engine's camera is given.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/engine.h"

namespace engine::sdl {

struct WindowOptions {
  std::string title = "Velotrix";
  // SDL's software renderer instead of an accelerated one.
  bool software = false;
  // Window size in window coordinates; 0 = fit the display.
  int width = 0;
  int height = 0;
  // Wait for the display's refresh between frames.
  bool vsync = true;
};

class Window {
 public:
  // Opens the window; nullptr with `error` set when there is no display or no renderer.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* sdlWindow() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }
  std::string rendererName() const;

  // Handles the pending window events: pointer events go to the engine's input (mouse, and
  // the first finger of a touch screen), a resize updates its camera. False once the window
  // was asked to close.
  bool PumpEvents(Engine& engine);
  // Gives the engine's camera the current window size.
  void SyncCamera(Engine& engine) const;
  void Present();
  // Saves what the renderer drew last (the canvas part) as a PNG.
  bool SaveScreenshot(const std::filesystem::path& file, std::string& error);

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_FingerID finger_ = 0;
  bool finger_down_ = false;
};

// A 1080 x 1920 surface drawn by SDL's software renderer, without any window or display.
class OffscreenCanvas {
 public:
  static std::unique_ptr<OffscreenCanvas> Create(std::string& error, int width = 1080,
                                                 int height = 1920);
  ~OffscreenCanvas();
  OffscreenCanvas(const OffscreenCanvas&) = delete;
  OffscreenCanvas& operator=(const OffscreenCanvas&) = delete;

  SDL_Renderer* renderer() const { return renderer_; }
  SDL_Surface* surface() const { return surface_; }
  bool SavePng(const std::filesystem::path& file, std::string& error) const;

 private:
  OffscreenCanvas() = default;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

// System services through SDL.
bool SetClipboardText(const std::string& text);
std::string ClipboardText();
// Opens an http or https address in the system browser; any other address is refused.
bool OpenUrl(const std::string& url, std::string& error);
// Keeps the screen from dimming or sleeping while the game runs.
void KeepScreenAwake();
// The usable size of the main display in pixels (0, 0 when unknown).
void DisplaySize(int& width, int& height);

}  // namespace engine::sdl
