#pragma once

#include <memory>
#include <string>

#include "platform/math/Vector3.h"

struct SDL_Window;

namespace egress::client {

struct WindowOptions {
  int width = 1280;  // [Limit: >= 64] pixels
  int height = 720;  // [Limit: >= 64] pixels
  bool fullscreen = false;
  std::string title = "egress";
};

// The one window of the client with its OpenGL 3.3 core context, current on the thread
// that opened it. SDL's video and audio subsystems live as long as the window does.
class Window {
 public:
  // Null, with the reason, when there is no display or no OpenGL 3.3 core context.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Drawable pixels (a high-density screen has more than the window's points).
  Vector2 DrawableSize() const;
  // Window points to drawable pixels.
  float PixelsPerPoint() const;
  void Swap();
  // A captured pointer is hidden and reports motion only (mouse look).
  void CapturePointer(bool captured);
  bool PointerCaptured() const { return captured_; }
  // The renderer behind the context ("llvmpipe (LLVM 15.0.6, 256 bits)").
  std::string RendererName() const;
  SDL_Window* handle() const { return window_; }

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool captured_ = false;
};

}  // namespace egress::client
