#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/Font.h"
#include "client/UiRenderer.h"
#include "client/Window.h"
#include "client/WorldScene.h"

namespace egress {
class App;
}

namespace egress::client {

class UiBatch;
class UiMesh;
class WorldRenderer;

// A device's frame drawn into the window: its world through its main camera, then its
// screen-space UI over it. The window the player plays in and the one that watches a
// bot both draw this way.
class FrameDrawer {
 public:
  FrameDrawer();
  ~FrameDrawer();
  FrameDrawer(const FrameDrawer&) = delete;
  FrameDrawer& operator=(const FrameDrawer&) = delete;

  // The font, the window and its programs; false with the reason.
  bool Open(const WindowOptions& options, std::string& error);
  Window& window() { return *window_; }

  // Draws into `viewport` pixels of the window what the device shows, its UI laid out
  // for a screen of `uiScreen` (the viewport itself, or a watched bot's own screen,
  // scaled to the window). `seconds` drives the caret's blink. The CPU seconds spent
  // gathering the world and the UI (not drawing them).
  double Draw(App& app, Vector2 viewport, Vector2 uiScreen, double seconds);

  const FrameStats& stats() const { return world_.stats(); }
  const std::vector<DropdownRow>& dropdownRows() const { return ui_->dropdownRows(); }

 private:
  std::unique_ptr<Window> window_;
  FontAtlas font_;
  std::unique_ptr<UiBatch> batch_;
  std::unique_ptr<UiRenderer> ui_;
  std::unique_ptr<UiMesh> mesh_;
  WorldScene world_;
  std::unique_ptr<WorldRenderer> renderer_;
};

}  // namespace egress::client
