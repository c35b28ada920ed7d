#pragma once

#include <unordered_map>
#include <vector>

#include "client/Font.h"
#include "client/UiMesh.h"
#include "platform/engine/Ref.h"

namespace egress {
class App;
class Camera;
class GameObject;
}  // namespace egress

namespace egress::ui {
class Dropdown;
class Graphic;
class Image;
class Text;
}  // namespace egress::ui

namespace egress::client {

// An option row of an open drop-down list, as drawn: the UI model keeps no rectangles for
// them, so a press on one is matched against these.
struct DropdownRow {
  Ref<ui::Dropdown> dropdown;
  int index = 0;
  ui::Rect rect;  // screen pixels
};

// Turns the device's retained UI into triangles: every active screen-space canvas in
// drawing order (its objects depth first, each object's graphics before its children),
// images as flat or round shapes tinted by the control that targets them, filled images
// cut by their fill, texts in their colour runs laid out in their rectangles, open
// drop-down lists over everything, the caret of the focused field, the open on-screen
// keyboard's line; and the world-space name tags projected through the camera.
class UiRenderer {
 public:
  explicit UiRenderer(const FontAtlas& font) : font_(font) {}

  // screen: pixels of the output (the UiSystem's screen size must match it).
  void Build(App& app, Vector2 screen, const Camera* camera, double realTime, UiMesh& mesh);
  const std::vector<DropdownRow>& dropdownRows() const { return rows_; }

 private:
  void DrawObject(GameObject& object, UiMesh& mesh);
  void DrawImage(const ui::Image& image, UiMesh& mesh);
  void DrawText(const ui::Text& text, const ui::Rect& rect, float scale, UiMesh& mesh);
  void DrawDropdown(const ui::Dropdown& dropdown, UiMesh& mesh);
  void DrawWorldCanvases(App& app, const Camera& camera, Vector2 screen, UiMesh& mesh);
  void DrawKeyboard(App& app, Vector2 screen, UiMesh& mesh);
  Color Tinted(const ui::Graphic& graphic) const;

  const FontAtlas& font_;
  std::unordered_map<const ui::Graphic*, Color> tints_;
  std::vector<const ui::Dropdown*> open_;
  std::vector<DropdownRow> rows_;
  std::vector<PlacedGlyph> glyphs_;
  double time_ = 0;
};

}  // namespace egress::client
