/*
 * Sets up the window's drawing parts and renders one device frame at a time. Draw first gathers
 * the world and builds the UI mesh on the CPU, then draws the world and lays the UI over it. Open
 * must have returned true before Draw or window() is used.
 */
#include "client/FrameDrawer.h"

#include <epoxy/gl.h>

#include <chrono>

#include "client/UiBatch.h"
#include "client/UiMesh.h"
#include "client/WorldRenderer.h"
#include "platform/engine/App.h"
#include "platform/render/Camera.h"

namespace egress::client {

FrameDrawer::FrameDrawer() = default;
FrameDrawer::~FrameDrawer() = default;

bool FrameDrawer::Open(const WindowOptions& options, std::string& error) {
  if (!font_.Load(EGRESS_FONT_DIR, error)) return false;
  window_ = Window::Open(options, error);
  if (!window_) return false;
  batch_ = std::make_unique<UiBatch>();
  renderer_ = std::make_unique<WorldRenderer>();
  if (!batch_->Init(font_, error) || !renderer_->Init(error)) return false;
  ui_ = std::make_unique<UiRenderer>(font_);
  // The white point is 0, 0 until the font has loaded, so the mesh has to be made after Load.
  mesh_ = std::make_unique<UiMesh>(font_.whiteU(), font_.whiteV());
  return true;
}

double FrameDrawer::Draw(App& app, Vector2 viewport, Vector2 uiScreen, double seconds) {
  App::Scope scope(app);
  const auto begin = std::chrono::steady_clock::now();
  Camera* camera = Camera::Main(app);
  glViewport(0, 0, static_cast<int>(viewport.x), static_cast<int>(viewport.y));
  // A viewport of no height falls back to an aspect of 1 instead of dividing by zero.
  world_.Gather(app, camera, viewport.y > 0 ? viewport.x / viewport.y : 1, app.Time().time);
  mesh_->Clear();
  ui_->Build(app, uiScreen, camera, seconds, *mesh_);
  const double cpu =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  renderer_->Draw(world_);
  batch_->Draw(*mesh_, uiScreen);
  return cpu;
}

}  // namespace egress::client
