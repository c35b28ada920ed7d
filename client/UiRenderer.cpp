/*
 * Walks the UI objects once a frame and appends their shapes and glyphs to a mesh, back to front.
 * Build first collects the controls' tints, then draws the world canvases, the screen canvases,
 * the open drop-down lists and the keyboard line, so that each covers the ones before it. Drawing
 * an object only notes an open drop-down, whose list is drawn after all screen canvases. The row
 * rectangles kept from that step stay valid for matching presses until the next Build.
 */
#include "client/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/engine/App.h"
#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScreenKeyboard.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace egress::client {

namespace {

// How the game's few sprites look: round ones are discs, the crosshair a small cross;
// any other sprite (or none) is its rectangle.
enum class Shape { Box, Disc, Cross };
Shape ShapeOf(std::string_view sprite) {
  if (sprite == "stick" || sprite == "stick_bg" || sprite == "loading_circle") return Shape::Disc;
  if (sprite == "crosshair") return Shape::Cross;
  return Shape::Box;
}

// Multiplies channel by channel, so a tint of opaque white changes nothing.
Color Mul(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Italic has no face of its own here: it is drawn as Regular, and bold italic as Bold.
FontFace FaceOf(const ui::Text& text) {
  using S = ui::Text::FontStyle;
  return text.fontStyle == S::Bold || text.fontStyle == S::BoldAndItalic ? FontFace::Bold
                                                                         : FontFace::Regular;
}

// Name tags fade out beyond this distance (metres) and are not drawn inside this one (the
// camera's own avatar carries one too).
constexpr float TagFarthest = 30;
constexpr float TagNearest = 1.0f;

}  // namespace

// Adds to the mesh without clearing it, so the caller clears it between frames. The tints and open
// lists hold plain pointers to UI objects and are rebuilt here before each use.
void UiRenderer::Build(App& app, Vector2 screen, const Camera* camera, double realTime,
                       UiMesh& mesh) {
  time_ = realTime;
  tints_.clear();
  open_.clear();
  rows_.clear();
  for (ui::Selectable* s : app.FindObjectsOfType<ui::Selectable>())
    if (ui::Graphic* g = s->targetGraphic.Get()) tints_[g] = s->CurrentTint();
  if (camera) DrawWorldCanvases(app, *camera, screen, mesh);
  for (ui::Canvas* canvas : app.Service<ui::UiSystem>().ScreenCanvases())
    DrawObject(canvas->gameObject(), mesh);
  for (const ui::Dropdown* d : open_)
    DrawDropdown(*d, mesh);
  DrawKeyboard(app, screen, mesh);
}

// A graphic that no control targets keeps its own colour. This also covers the temporary texts
// built in this file, which are never in the table.
Color UiRenderer::Tinted(const ui::Graphic& graphic) const {
  auto it = tints_.find(&graphic);
  return it == tints_.end() ? graphic.color : Mul(graphic.color, it->second);
}

// An inactive object hides its whole subtree. The object must sit under a canvas, since the root
// canvas is used without a null check to get the text scale.
void UiRenderer::DrawObject(GameObject& object, UiMesh& mesh) {
  if (!object.activeInHierarchy()) return;
  for (const auto& c : object.Components()) {
    if (auto* image = dynamic_cast<const ui::Image*>(c.get()); image && image->IsVisible())
      DrawImage(*image, mesh);
    if (auto* text = dynamic_cast<const ui::Text*>(c.get()); text && text->IsVisible())
      DrawText(*text, ui::ScreenRectOf(object), ui::RootCanvasOf(object)->ScaleFactor(), mesh);
    if (auto* d = dynamic_cast<const ui::Dropdown*>(c.get()); d && d->IsExpanded())
      open_.push_back(d);
  }
  for (GameObject* child : object.children())
    DrawObject(*child, mesh);
  // The caret of the field being typed into, after the field's own text.
  if (auto* field = object.GetComponent<ui::InputField>(); field && field->isFocused()) {
    const ui::Rect r = ui::ScreenRectOf(object);
    // The caret blinks on real time: shown for 0.6 seconds of each second, hidden for 0.4.
    const bool on = std::fmod(time_, 1.0) < 0.6;
    // An empty field has no text to measure, so the caret stands 8 pixels in from its left edge.
    float x = r.min.x + 8;
    if (const ui::Text* t = field->textComponent.Get(); t && !field->DisplayText().empty()) {
      const float size = static_cast<float>(t->fontSize) * ui::RootCanvasOf(object)->ScaleFactor();
      const ui::Rect tr = ui::ScreenRectOf(t->gameObject());
      const float w = font_.LineWidth(field->DisplayText(), FaceOf(*t), size);
      // The alignments are taken to run left, centre, right within each row, so the remainder by 3
      // gives the column.
      const int column = static_cast<int>(t->alignment) % 3;
      // The caret goes to the end of the line. Centred text reaches half its width past the
      // centre: with the centre at 200 and a width of 80, x is 240.
      x = column == 0 ? tr.min.x + w : column == 1 ? tr.center().x + w / 2 : tr.max().x;
    }
    if (on) mesh.Quad({{x + 2, r.min.y + r.size.y * 0.2f}, {2, r.size.y * 0.6f}}, Color::White());
  }
}

void UiRenderer::DrawImage(const ui::Image& image, UiMesh& mesh) {
  ui::Rect r = ui::ScreenRectOf(image.gameObject());
  const Color c = Tinted(image);
  const float fill = image.type == ui::Image::Type::Filled ? image.fillAmount() : 1.0f;
  using M = ui::Image::FillMethod;
  // Every fill method other than the two straight ones is drawn as a pie from the top clockwise.
  const bool radial = image.type == ui::Image::Type::Filled && image.fillMethod != M::Horizontal &&
                      image.fillMethod != M::Vertical;
  // The aspect kept is that of a square, centred in the rectangle: 100 by 60 becomes 60 by 60,
  // moved in by 20 on the left.
  if (image.preserveAspect && r.size.x > 0 && r.size.y > 0) {
    const float side = std::min(r.size.x, r.size.y);
    r = {r.center() - Vector2{side, side} * 0.5f, {side, side}};
  }
  switch (ShapeOf(image.sprite)) {
    case Shape::Disc: {
      const float radius = std::min(r.size.x, r.size.y) / 2;
      if (radial)
        mesh.Pie(r.center(), radius, fill, c);
      else
        mesh.Ring(r.center(), radius, 0, c);
      return;
    }
    case Shape::Cross: {
      // An eighth of the shorter side, but at least 2 pixels: 40 gives 5, while 10 would give 1.25
      // and gets 2.
      const float t = std::max(2.0f, std::min(r.size.x, r.size.y) / 8);
      mesh.Quad({{r.min.x, r.center().y - t / 2}, {r.size.x, t}}, c);
      mesh.Quad({{r.center().x - t / 2, r.min.y}, {t, r.size.y}}, c);
      return;
    }
    case Shape::Box:
      break;
  }
  if (radial) {
    mesh.Pie(r.center(), std::min(r.size.x, r.size.y) / 2, fill, c);
    return;
  }
  // Only the size shrinks while the lower left corner stays, so the fill grows from the left or
  // from the bottom: a bar 200 wide at 0.25 is drawn 50 wide.
  if (image.type == ui::Image::Type::Filled) {
    if (image.fillMethod == M::Horizontal)
      r.size.x *= fill;
    else
      r.size.y *= fill;
  }
  mesh.Quad(r, c);
}

// Plain text becomes a single run in the tinted colour. Rich runs keep the colours they come with
// and take only the alpha of the tinted colour. The glyph list is a member so that its memory is
// reused from one text to the next.
void UiRenderer::DrawText(const ui::Text& text, const ui::Rect& rect, float scale, UiMesh& mesh) {
  const float size = static_cast<float>(text.fontSize) * scale;
  glyphs_.clear();
  const Color base = Tinted(text);
  std::vector<ui::ColourRun> runs =
      text.richText ? text.ColourRuns() : std::vector<ui::ColourRun>{{text.text, base}};
  if (text.richText)
    for (ui::ColourRun& run : runs)
      run.color.a *= base.a;
  font_.Layout(runs, FaceOf(text), size, text.alignment, text.lineSpacing, rect, glyphs_);
  for (const PlacedGlyph& g : glyphs_)
    mesh.Quad(g.quad, g.u0, g.v0, g.u1, g.v1, g.color);
}

void UiRenderer::DrawDropdown(const ui::Dropdown& dropdown, UiMesh& mesh) {
  const ui::Rect r = ui::ScreenRectOf(dropdown.gameObject());
  const float scale = ui::RootCanvasOf(dropdown.gameObject())->ScaleFactor();
  const ui::Text* caption = dropdown.captionText.Get();
  ui::Text row;
  row.fontSize = caption ? caption->fontSize : 24;
  row.alignment = ui::Text::Alignment::MiddleLeft;
  for (size_t i = 0; i < dropdown.options.size(); ++i) {
    // Rows hang below the control, each as large as the control itself: with its lower edge at 500
    // and a height of 40, the first row starts at 460 and the second at 420.
    const ui::Rect box{{r.min.x, r.min.y - r.size.y * static_cast<float>(i + 1)}, r.size};
    const bool chosen = static_cast<int>(i) == dropdown.value();
    mesh.Quad(box, chosen ? Color{0.25f, 0.25f, 0.3f, 0.97f} : Color{0.12f, 0.12f, 0.14f, 0.97f});
    mesh.Frame(box, 1, {0.4f, 0.4f, 0.45f, 1});
    row.text = dropdown.options[i].text;
    // Option text is shown literally, markup included.
    row.richText = false;
    DrawText(row, {{box.min.x + 12 * scale, box.min.y}, {box.size.x - 24 * scale, box.size.y}},
             scale, mesh);
    // Records the very box just drawn, with the option's index, so a press is matched against what
    // is on the screen.
    rows_.push_back(
        {Ref<ui::Dropdown>(const_cast<ui::Dropdown*>(&dropdown)), static_cast<int>(i), box});
  }
}

void UiRenderer::DrawWorldCanvases(App& app, const Camera& camera, Vector2 screen, UiMesh& mesh) {
  const float tanHalf = std::tan(camera.fieldOfView * 0.5f * mathf::Deg2Rad);
  for (ui::Canvas* canvas : app.FindObjectsOfType<ui::Canvas>()) {
    if (canvas->IsScreenSpace() || !canvas->isActiveAndEnabled()) continue;
    const Vector3 at = canvas->transform().position();
    const Vector3 v = camera.WorldToViewportPoint(at);
    // This also drops canvases behind the camera and keeps the division by the distance below away
    // from zero.
    if (v.z < TagNearest || v.z > TagFarthest) continue;
    // Screen pixels per canvas unit at that distance.
    const float perUnit =
        canvas->scaleFactor * canvas->transform().lossyScale().y * screen.y / (2 * v.z * tanHalf);
    const ui::Rect local = canvas->CanvasRect();
    const Vector2 centre{v.x * screen.x, v.y * screen.y};
    // The fade covers the last 5 metres before the limit: full at 25, half at 27.5, gone at 30.
    const float fade = std::clamp((TagFarthest - v.z) / 5.0f, 0.0f, 1.0f);
    // Places a canvas rectangle by its offset from the canvas centre, so a tag stays upright and
    // faces the screen however its canvas is turned.
    auto place = [&](const ui::Rect& inCanvas) {
      const Vector2 offset = (inCanvas.center() - local.center()) * perUnit;
      const Vector2 size = inCanvas.size * perUnit;
      return ui::Rect{centre + offset - size * 0.5f, size};
    };
    for (ui::Image* image : canvas->gameObject().GetComponentsInChildren<ui::Image>()) {
      if (!image->IsVisible()) continue;
      Color c = image->color;
      c.a *= fade;
      mesh.Quad(place(ui::CanvasRectOf(image->gameObject())), c);
    }
    for (ui::Text* text : canvas->gameObject().GetComponentsInChildren<ui::Text>()) {
      if (!text->IsVisible()) continue;
      // The fade goes into a copy, since changing the text itself would alter the UI and add up
      // frame after frame.
      ui::Text shown;
      shown.text = text->text;
      shown.color = text->color;
      shown.color.a *= fade;
      shown.fontSize = text->fontSize;
      shown.alignment = text->alignment;
      DrawText(shown, place(ui::CanvasRectOf(text->gameObject())), perUnit, mesh);
    }
  }
}

void UiRenderer::DrawKeyboard(App& app, Vector2 screen, UiMesh& mesh) {
  auto* keyboard = app.FindService<ui::ScreenKeyboard>();
  if (!keyboard || !keyboard->current()) return;
  const ui::KeyboardSession& session = *keyboard->current();
  // The panel takes 12% of the screen's height but at least 60 pixels: 1080 gives 129.6, while 400
  // would give 48 and gets 60.
  const float h = std::max(60.0f, screen.y * 0.12f);
  const ui::Rect panel{{0, 0}, {screen.x, h}};
  mesh.Quad(panel, {0.1f, 0.1f, 0.12f, 0.95f});
  ui::Text line;
  line.fontSize = static_cast<int>(h * 0.4f);
  line.alignment = ui::Text::Alignment::MiddleLeft;
  line.richText = false;
  const bool empty = session.text().empty();
  // Secure input shows one star per byte of the text; the placeholder is never masked.
  line.text =
      empty ? session.request().placeholder
            : (session.request().secure ? std::string(session.text().size(), '*') : session.text());
  line.color = empty ? Color{0.6f, 0.6f, 0.6f, 1} : Color::White();
  DrawText(line, {{h * 0.3f, 0}, {screen.x - h * 0.6f, h}}, 1, mesh);
}

}  // namespace egress::client
