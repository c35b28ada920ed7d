/*
 * Works out UI rectangles by climbing the parent chain. CanvasRectOf and UiRect::CanvasRect call
 * each other until an outermost canvas supplies the base rectangle or the chain ends in an empty
 * one. Nothing is cached here, so a changed anchor or parent counts from the next call.
 */
#include "platform/ui/UiRect.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"

namespace egress::ui {

namespace {

// The canvas whose rectangle an object's rectangle is: an outermost canvas on it.
const Canvas* RootCanvasOn(const GameObject& object) {
  const Canvas* canvas = object.GetComponent<Canvas>();
  return canvas && canvas->IsRoot() ? canvas : nullptr;
}

}  // namespace

Rect CanvasRectOf(const GameObject& object) {
  // The canvas comes first, so the anchors of a UiRect on the outermost canvas's own object have
  // no effect.
  if (const Canvas* canvas = RootCanvasOn(object)) return canvas->CanvasRect();
  if (const UiRect* rect = object.GetComponent<UiRect>()) return rect->CanvasRect();
  return object.parent() ? CanvasRectOf(*object.parent()) : Rect{};
}

Rect ScreenRectOf(const GameObject& object) {
  Rect r = CanvasRectOf(object);
  const Canvas* canvas = RootCanvasOf(object);
  float s = canvas ? canvas->ScaleFactor() : 1.0f;
  return {r.min * s, r.size * s};
}

Canvas* RootCanvasOf(const GameObject& object) {
  Canvas* outermost = nullptr;
  // The walk does not stop at the first canvas; each one higher up replaces it.
  for (const GameObject* o = &object; o; o = o->parent())
    if (Canvas* c = o->GetComponent<Canvas>()) outermost = c;
  return outermost;
}

// With a parent at (0,0) of size (200,100), anchors (0,0) and (1,1), sizeDelta (-20,-20) and a
// central pivot, the size is (180,80), the pivot lies at (100,50) and the result starts at
// (10,10): an even margin of 10.
Rect UiRect::RectIn(const Rect& parent) const {
  Vector2 boxMin = parent.min + Scale(parent.size, anchorMin);
  Vector2 boxSize = Scale(parent.size, anchorMax - anchorMin);
  Vector2 size = boxSize + sizeDelta;
  Vector2 pivotPoint = boxMin + Scale(boxSize, pivot) + anchoredPosition;
  return {pivotPoint - Scale(size, pivot), size};
}

Rect UiRect::CanvasRect() const {
  const GameObject& object = gameObject();
  if (const Canvas* canvas = RootCanvasOn(object)) return canvas->CanvasRect();
  return RectIn(object.parent() ? CanvasRectOf(*object.parent()) : Rect{});
}

Rect UiRect::ScreenRect() const {
  return ScreenRectOf(gameObject());
}

Vector2 UiRect::PivotPoint() const {
  Rect r = CanvasRect();
  return r.min + Scale(r.size, pivot);
}

void UiRect::PlacePivotAt(Vector2 canvasPoint) {
  anchoredPosition = anchoredPosition + (canvasPoint - PivotPoint());
}

// Undoes the canvas scale before subtracting the pivot. At scale 2 with the pivot at (100,50),
// pixel (240,120) becomes (120,60) and then (20,10).
Vector2 UiRect::ScreenPointToLocal(Vector2 screenPoint) const {
  return screenPoint * (1.0f / ScaleFactor()) - PivotPoint();
}

Canvas* UiRect::RootCanvas() const {
  return RootCanvasOf(gameObject());
}

float UiRect::ScaleFactor() const {
  const Canvas* canvas = RootCanvas();
  return canvas ? canvas->ScaleFactor() : 1.0f;
}

EGRESS_REGISTER_COMPONENT(UiRect) {
  fields.Field("anchorMin", &UiRect::anchorMin)
      .Field("anchorMax", &UiRect::anchorMax)
      .Field("anchoredPosition", &UiRect::anchoredPosition)
      .Field("sizeDelta", &UiRect::sizeDelta)
      .Field("pivot", &UiRect::pivot);
}

}  // namespace egress::ui
