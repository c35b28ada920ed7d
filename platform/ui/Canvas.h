#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/math/Vector3.h"
#include "platform/ui/Rect.h"

namespace egress::ui {

// The root of a tree of UI objects. A screen-space canvas covers the screen and draws over
// the world; a world-space canvas is a flat panel placed in the world by its Transform
// (name tags over players) and sized by its own UiRect.
class Canvas : public Component {
 public:
  enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
  // How canvas units map to screen pixels: a fixed factor, or scaled so that the reference
  // resolution fills the screen (matchWidthOrHeight 0 follows the width, 1 the height,
  // between them a geometric blend).
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;  // higher draws later, on top, and is hit first
  ScaleMode scaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1;                  // [Limit: > 0] for ConstantPixelSize
  Vector2 referenceResolution{800, 600};  // [Limit: > 0] for ScaleWithScreenSize
  float matchWidthOrHeight = 0;           // [0, 1]

  bool IsScreenSpace() const { return renderMode != RenderMode::WorldSpace; }
  // No other canvas above it: its rectangle is its own, not laid out in a parent's.
  bool IsRoot() const;
  // Screen pixels per canvas unit on the device's current screen (1 in world space).
  float ScaleFactor() const;
  // The canvas's own rectangle in canvas units: the whole screen for a screen-space
  // canvas, its UiRect for a world-space one.
  Rect CanvasRect() const;
};

}  // namespace egress::ui

template <>
struct egress::EnumNames<egress::ui::Canvas::RenderMode> {
  using T = egress::ui::Canvas::RenderMode;
  static constexpr std::pair<std::string_view, T> items[] = {
      {"ScreenSpaceOverlay", T::ScreenSpaceOverlay},
      {"ScreenSpaceCamera", T::ScreenSpaceCamera},
      {"WorldSpace", T::WorldSpace}};
};

template <>
struct egress::EnumNames<egress::ui::Canvas::ScaleMode> {
  using T = egress::ui::Canvas::ScaleMode;
  static constexpr std::pair<std::string_view, T> items[] = {
      {"ConstantPixelSize", T::ConstantPixelSize}, {"ScaleWithScreenSize", T::ScaleWithScreenSize}};
};
