#pragma once

#include "platform/engine/Component.h"
#include "platform/math/Vector3.h"
#include "platform/ui/Rect.h"

namespace egress::ui {

class Canvas;

// Where a UI object sits inside its parent's rectangle, in canvas units. The anchors are
// fractions of the parent's rectangle (0,0 its lower left corner, 1,1 its upper right);
// anchors that differ stretch the object with its parent. sizeDelta is what the object
// adds to the size of its anchor box, anchoredPosition moves its pivot away from the
// pivot's place in the anchor box, and pivot is the fraction of its own size about which
// it is placed. Rotation and scale live on the object's Transform and are the renderer's
// business; the rectangles here leave them out.
class UiRect : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 anchoredPosition;
  Vector2 sizeDelta{100, 100};
  Vector2 pivot{0.5f, 0.5f};

  // The rectangle inside a parent rectangle.
  Rect RectIn(const Rect& parent) const;
  // The rectangle in the units of the canvas it belongs to.
  Rect CanvasRect() const;
  // The rectangle on the screen, in pixels (world-space canvases: canvas units).
  Rect ScreenRect() const;
  // The pivot's place in canvas units.
  Vector2 PivotPoint() const;
  // Moves the object so that its pivot lands on a point in canvas units.
  void PlacePivotAt(Vector2 canvasPoint);
  // A screen point in canvas units, relative to the pivot.
  Vector2 ScreenPointToLocal(Vector2 screenPoint) const;
  // The outermost canvas above the object (or on it); null outside every canvas.
  Canvas* RootCanvas() const;
  // Canvas units per screen pixel inverted: screen pixels per canvas unit.
  float ScaleFactor() const;
};

// The rectangle of an object in canvas units: that of its UiRect, or, for an object
// without one, its parent's (the object fills it). Outside every canvas: empty at 0,0.
Rect CanvasRectOf(const GameObject& object);
// The same in screen pixels (world-space canvases: canvas units).
Rect ScreenRectOf(const GameObject& object);
// The outermost canvas at or above an object; null outside every canvas.
Canvas* RootCanvasOf(const GameObject& object);

}  // namespace egress::ui
