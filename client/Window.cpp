/*
 * Opens an SDL window with an OpenGL context and wraps the few calls made on it each frame. Open
 * runs in a fixed order: SDL, context attributes, window, context, version check. Once the Window
 * object exists, a failed step just returns, and the destructor undoes whatever was made so far.
 */
#include "client/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace egress::client {

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("no display to open a window on: ") + SDL_GetError();
    return nullptr;
  }
  // SDL reads these attributes when it creates the window and the context, so they must be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // Touch events arrive as fingers only; the mouse is a finger of its own.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  std::unique_ptr<Window> window(new Window);
  window->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
  if (!window->window_) {
    // The error is copied before the return, because destroying the half-made window calls SDL
    // again.
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  window->context_ = SDL_GL_CreateContext(window->window_);
  if (!window->context_) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;
  }
  // epoxy gives the version as ten times the major number plus the minor: 3.3 is 33.
  if (epoxy_gl_version() < 33) {
    error = "OpenGL " + std::to_string(epoxy_gl_version() / 10) + "." +
            std::to_string(epoxy_gl_version() % 10) + " is older than the 3.3 the client needs";
    return nullptr;
  }
  SDL_GL_SetSwapInterval(0);  // the frame loop paces itself
  return window;
}

// The context goes before the window it was made for, and SDL's subsystems go last.
Window::~Window() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Vector2 Window::DrawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

// A window 1280 points wide with 2560 pixels gives 2. A width of zero gives 1, so callers can
// still scale by it.
float Window::PixelsPerPoint() const {
  int points = 0, h = 0, pixels = 0;
  SDL_GetWindowSize(window_, &points, &h);
  SDL_GL_GetDrawableSize(window_, &pixels, &h);
  return points > 0 ? static_cast<float>(pixels) / static_cast<float>(points) : 1.0f;
}

// The back buffer's contents are undefined after this, so ReadFrame has to come first.
void Window::Swap() {
  SDL_GL_SwapWindow(window_);
}

void Window::CapturePointer(bool captured) {
  if (captured == captured_) return;
  captured_ = captured;
  SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
}

std::string Window::RendererName() const {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString gives null when no context is current, and a std::string can't be made from that.
  return name ? name : "unknown";
}

}  // namespace egress::client
