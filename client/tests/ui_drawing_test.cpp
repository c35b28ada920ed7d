/*
 * Checks how text becomes placed glyphs and how the UI model becomes coloured triangles. The first
 * fixture loads a font, lays text out in a rectangle and measures the resulting quads; a plain
 * test covers the UTF-8 decoding. The second fixture builds widgets on a canvas, turns them into a
 * mesh for a 1000 x 500 screen and asks which triangles lie inside a given rectangle. The mesh is
 * a snapshot, so a test must build again after it changes a widget. Y points up throughout, so
 * upper means larger y.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "client/Font.h"
#include "client/UiRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Text.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace egress::client {
namespace {

constexpr const char* FontFolder = "/usr/share/fonts/truetype/dejavu";

// The glyphs of a text, laid out in a rectangle.
class Fonts : public ::testing::Test {
 protected:
  // A missing font skips the test, while a font that is there but does not load fails it.
  void SetUp() override {
    std::string error;
    if (!std::filesystem::exists(std::string(FontFolder) + "/DejaVuSans.ttf"))
      GTEST_SKIP() << "no DejaVu fonts (scripts/setup installs fonts-dejavu-core)";
    ASSERT_TRUE(font.Load(FontFolder, error)) << error;
  }
  std::vector<PlacedGlyph> Lay(const std::string& text, ui::Text::Alignment a, ui::Rect r,
                               float size = 20) {
    std::vector<PlacedGlyph> out;
    font.Layout({{text, Color::White()}}, FontFace::Regular, size, a, 1, r, out);
    return out;
  }
  static ui::Rect Extent(const std::vector<PlacedGlyph>& g) {
    // Starts inside out so that the first quad sets both corners. With no glyphs the size stays
    // negative, so a caller needs at least one.
    Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (const PlacedGlyph& p : g) {
      lo = {std::min(lo.x, p.quad.min.x), std::min(lo.y, p.quad.min.y)};
      hi = {std::max(hi.x, p.quad.max().x), std::max(hi.y, p.quad.max().y)};
    }
    return {lo, hi - lo};
  }
  FontAtlas font;
};

TEST_F(Fonts, PlacesTheBlockAsTheAlignmentSays) {
  using A = ui::Text::Alignment;
  const ui::Rect box{{100, 100}, {400, 100}};
  struct Case {
    A alignment;
    // Choose which edge or centre is compared. For UpperLeft these are the text's left edge
    // against x 100 and its top against y 200.
    int column, row;  // 0 left/upper, 1 centre, 2 right/lower
  };
  for (Case c : {Case{A::UpperLeft, 0, 0}, Case{A::MiddleCenter, 1, 1}, Case{A::LowerRight, 2, 2},
                 Case{A::MiddleLeft, 0, 1}, Case{A::UpperRight, 2, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.alignment));
    const ui::Rect e = Extent(Lay("Play", c.alignment, box));
    const float x = c.column == 0   ? e.min.x - box.min.x
                    : c.column == 1 ? e.center().x - box.center().x
                                    : box.max().x - e.max().x;
    // Some slack, as a letter's quad need not begin exactly at the edge of its line.
    EXPECT_NEAR(x, 0, 3);
    const float y = c.row == 0   ? box.max().y - e.max().y
                    : c.row == 1 ? e.center().y - box.center().y
                                 : e.min.y - box.min.y;
    EXPECT_NEAR(y, 0, c.row == 1 ? 4 : 8);  // lines carry room above and below the letters
  }
}

TEST_F(Fonts, WrapsWordsAtTheWidthAndBreaksLines) {
  const ui::Rect narrow{{0, 0}, {120, 400}};
  const auto oneLine = Lay("Stay together", ui::Text::Alignment::UpperLeft, {{0, 0}, {1000, 400}});
  const auto wrapped = Lay("Stay together. Throw stones", ui::Text::Alignment::UpperLeft, narrow);
  const auto broken = Lay("Stay\ntogether", ui::Text::Alignment::UpperLeft, {{0, 0}, {1000, 400}});
  // Quads cover the letters and not the full line, so one line measures less than a line height.
  EXPECT_LT(Extent(oneLine).size.y, font.LineHeight(20));
  EXPECT_LE(Extent(wrapped).max().x, narrow.max().x + 1);
  // Two lines span one line height plus the letters, which is less than two line heights; more
  // than two therefore means at least three lines.
  EXPECT_GT(Extent(wrapped).size.y, 2 * font.LineHeight(20));
  EXPECT_GT(Extent(broken).size.y, font.LineHeight(20));
  // Spaces draw nothing: 12 letters and a full stop of the wrapped text... every glyph is one.
  EXPECT_EQ(wrapped.size(), std::string("Staytogether.Throwstones").size());
}

TEST_F(Fonts, ScalesWithTheSizeAndKeepsEachRunsColour) {
  // Size 60 is three times 20, so the width should be too, give or take rounding.
  EXPECT_NEAR(font.LineWidth("EGRESS", FontFace::Regular, 60),
              3 * font.LineWidth("EGRESS", FontFace::Regular, 20), 0.5);
  EXPECT_GT(font.LineWidth("EGRESS", FontFace::Bold, 20),
            font.LineWidth("EGRESS", FontFace::Regular, 20));
  std::vector<PlacedGlyph> out;
  const Color red{1, 0, 0, 1}, white = Color::White();
  font.Layout({{"ab", white}, {"cd", red}}, FontFace::Regular, 20, ui::Text::Alignment::UpperLeft,
              1, {{0, 0}, {500, 50}}, out);
  // Glyphs come out in text order: 0 and 1 are "ab", 2 and 3 are "cd". The checks look at the two
  // on either side of the change of colour.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[1].color, white);
  EXPECT_EQ(out[2].color, red);
  // The second run goes on along the line instead of starting again at the left edge.
  EXPECT_LT(out[1].quad.min.x, out[2].quad.min.x);
}

// The HUD shows unlimited stones as the infinity sign, and texts use dashes and quotes past
// Latin-1: each draws its own glyph, not the '?' of a code point the atlas lacks.
TEST_F(Fonts, SignsPastLatin1HaveTheirOwnGlyphs) {
  const ui::Rect box{{0, 0}, {500, 50}};
  // The fallback glyph serves as the reference: a sign with the same u0 would be drawn from the
  // same place in the atlas.
  const auto unknown = Lay("?", ui::Text::Alignment::UpperLeft, box);
  ASSERT_EQ(unknown.size(), 1u);
  for (const char* sign : {"\u221E", "\u2014", "\u201C", "\u2026", "\u20AC"}) {
    SCOPED_TRACE(sign);
    const auto drawn = Lay(sign, ui::Text::Alignment::UpperLeft, box);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NE(drawn[0].u0, unknown[0].u0);
    // A texture width above zero shows that the sign has a picture and not just an entry.
    EXPECT_GT(drawn[0].u1, drawn[0].u0);
  }
  // Past the signs the atlas has, '?' again.
  const auto missing = Lay("\u2603", ui::Text::Alignment::UpperLeft, box);
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].u0, unknown[0].u0);
}

TEST(Codepoints, DecodesUtf8AndMarksBrokenBytes) {
  // C3 A9 joins the low bits of both bytes: 3 * 64 + 0x29 = 0xE9.
  EXPECT_EQ(Codepoints("a\xC3\xA9z"), (std::vector<uint32_t>{'a', 0xE9, 'z'}));
  EXPECT_EQ(Codepoints("\xE2\x82\xAC"), (std::vector<uint32_t>{0x20AC}));
  // A lead byte with nothing after it gives one '?' and must not read past the end.
  EXPECT_EQ(Codepoints("a\xC3"), (std::vector<uint32_t>{'a', '?'}));
  // The literal is split because a hex escape takes every hex digit that follows, and b is one.
  EXPECT_EQ(Codepoints("\xFF"
                       "b"),
            (std::vector<uint32_t>{'?', 'b'}));
  // The byte after a broken lead is kept: '(' is no continuation byte, so it is decoded on its
  // own.
  EXPECT_EQ(Codepoints("\xC3(x"), (std::vector<uint32_t>{'?', '(', 'x'}));
}

// The UI drawn from the retained model: what lands where on the screen.
class UiDrawing : public ui::testing::UiFixture {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::string(FontFolder) + "/DejaVuSans.ttf"))
      GTEST_SKIP() << "no DejaVu fonts (scripts/setup installs fonts-dejavu-core)";
    std::string error;
    ASSERT_TRUE(font.Load(FontFolder, error)) << error;
    canvas = CanvasObject("Canvas");
  }
  // Triangles whose corners all lie inside a rectangle, and their colours.
  std::vector<Color> ColoursInside(const ui::Rect& r) const {
    // Holds one colour per triangle, in mesh order, so front() is the one drawn first. A triangle
    // partly outside the rectangle is left out.
    std::vector<Color> out;
    const auto& v = mesh.vertices();
    // The mesh is a plain triangle list, three vertices each, with no shared corners.
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
      bool inside = true;
      for (size_t k = i; k < i + 3; ++k)
        inside = inside && r.Contains({v[k].x, v[k].y});
      // The first corner's colour stands for the whole triangle.
      if (inside) out.push_back({v[i].r, v[i].g, v[i].b, v[i].a});
    }
    return out;
  }
  void Build() {
    // Without this, triangles of an earlier build could be counted along with the new ones.
    mesh.Clear();
    UiRenderer renderer(font);
    renderer.Build(*app, {1000, 500}, nullptr, 0, mesh);
    // Kept in the fixture because the renderer ends with this function.
    rows = renderer.dropdownRows();
  }
  FontAtlas font;
  UiMesh mesh{0.5f, 0.999f};
  GameObject* canvas = nullptr;
  std::vector<DropdownRow> rows;
};

TEST_F(UiDrawing, DrawsImagesAndTextsWhereTheLayoutPutsThem) {
  auto* button = Widget<ui::Button>("Play", canvas, {100, 100}, {300, 80});
  button->gameObject().GetComponent<ui::Image>()->color = {0.2f, 0.2f, 0.2f, 1};
  GameObject* label = Object("Label", &button->gameObject());
  // Placed relative to its parent, so {0, 0} covers the button from its own corner at 100, 100.
  Placed(label, {0, 0}, {300, 80});
  auto* text = label->AddComponent<ui::Text>();
  // The tag must colour the word without being drawn; the exact glyph counts below would show any
  // stray character.
  text->text = "Play <color=#FF0000>offline</color>";
  text->fontSize = 30;
  text->alignment = ui::Text::Alignment::MiddleCenter;
  GameObject* hidden = Object("Hidden", canvas);
  Placed(hidden, {600, 300}, {100, 100});
  hidden->AddComponent<ui::Image>();
  hidden->SetActive(false);
  Build();
  const ui::Rect r{{100, 100}, {300, 80}};
  const auto inside = ColoursInside(r);
  ASSERT_FALSE(inside.empty());
  EXPECT_EQ(inside.front(), (Color{0.2f, 0.2f, 0.2f, 1})) << "the image first, under its label";
  const size_t white = std::count(inside.begin(), inside.end(), Color::White());
  const size_t red = std::count(inside.begin(), inside.end(), Color{1, 0, 0, 1});
  // Four letters at two triangles each make 8; the grey image does not match white and stays out
  // of the count.
  EXPECT_EQ(white, 2u * 4) << "two triangles for each of \"Play\"";
  EXPECT_EQ(red, 2u * 7) << "and each of \"offline\", in the tag's colour";
  EXPECT_TRUE(ColoursInside({{600, 300}, {100, 100}}).empty()) << "inactive objects are not drawn";
}

TEST_F(UiDrawing, TintsAPressedButtonAndScalesWithTheCanvas) {
  auto* c = canvas->GetComponent<ui::Canvas>();
  c->scaleMode = ui::Canvas::ScaleMode::ScaleWithScreenSize;
  c->referenceResolution = {500, 250};  // twice as large on a 1000 x 500 screen
  auto* button = Widget<ui::Button>("Play", canvas, {50, 50}, {100, 40});
  button->pressedColor = {0.5f, 0.5f, 0.5f, 1};
  // In screen pixels: the button's 50..150 by 50..90 on the canvas becomes 100..300 by 100..180,
  // which holds the point. No release follows, so the button is still pressed when the mesh is
  // built.
  ui.PointerDown(1, {200, 140});
  Build();
  const auto inside = ColoursInside({{100, 100}, {200, 80}});
  // One quad is two triangles. Left unscaled, it would start at 50, 50, outside this rectangle,
  // and none would be found.
  ASSERT_EQ(inside.size(), 2u) << "the image at twice its canvas size";
  EXPECT_EQ(inside.front(), (Color{0.5f, 0.5f, 0.5f, 1}));
}

TEST_F(UiDrawing, AnOpenDropdownListsItsOptionsBelowIt) {
  auto* dropdown = Widget<ui::Dropdown>("Region", canvas, {100, 300}, {200, 50});
  dropdown->AddOptions({"recommended", "asia", "eu"});
  Build();
  // A closed dropdown reports no rows; Show takes effect in the next build.
  EXPECT_TRUE(rows.empty());
  dropdown->Show();
  Build();
  ASSERT_EQ(rows.size(), 3u);
  // Each row has the dropdown's size and hangs below the one before: bottoms at 300 - 50 = 250,
  // then 200, then 150.
  EXPECT_EQ(rows[0].rect, (ui::Rect{{100, 250}, {200, 50}}));
  EXPECT_EQ(rows[2].rect, (ui::Rect{{100, 150}, {200, 50}}));
  EXPECT_EQ(rows[2].index, 2);
  // The last row must be drawn as well as reported.
  EXPECT_FALSE(ColoursInside(rows[2].rect).empty());
}

}  // namespace
}  // namespace egress::client
