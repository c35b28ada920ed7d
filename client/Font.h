#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Color.h"
#include "platform/ui/Rect.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"

namespace egress::client {

// One glyph of a laid-out text: where it goes (pixels, y up) and where its picture lies
// in the atlas (0..1, v down).
struct PlacedGlyph {
  ui::Rect quad;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  Color color;
};

enum class FontFace { Regular, Bold };

// The fonts of the UI, read from TrueType files (DejaVu Sans and its bold face) and
// packed once into one single-channel atlas at a fixed size; texts of any size are that
// atlas scaled. The atlas also holds a white block for flat shapes. No GL here: the
// picture goes to whoever uploads it.
class FontAtlas {
 public:
  static constexpr int AtlasSize = 2048;   // pixels square
  static constexpr float BakePixels = 44;  // glyph height the atlas is packed at
  // The Latin-1 letters and punctuation, and the signs past them that the game's texts use
  // (dashes, quotes, the ellipsis, the euro, and the infinity of the HUD's stone counter),
  // in ascending order. Any other code point draws as '?'.
  static constexpr uint32_t FirstCodepoint = 32, LastCodepoint = 255;
  static constexpr uint32_t Signs[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C,
                                       0x201D, 0x2022, 0x2026, 0x20AC, 0x221E};

  FontAtlas();
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // Reads DejaVuSans.ttf and DejaVuSans-Bold.ttf from a folder; false with the reason.
  bool Load(const std::filesystem::path& folder, std::string& error);
  bool loaded() const { return loaded_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // The centre of the white block, for flat shapes drawn with the text's shader.
  float whiteU() const { return whiteU_; }
  float whiteV() const { return whiteV_; }

  // Pixels a line of text takes at a size (pixels per em-height as the UI counts them).
  float LineWidth(std::string_view utf8, FontFace face, float size) const;
  float LineHeight(float size) const;

  // Lays runs out inside a rectangle (y up): words wrap at its width, lines break at
  // '\n', the block is placed as the alignment says and may overflow the rectangle's
  // height. Appends the glyphs to out.
  void Layout(const std::vector<ui::ColourRun>& runs, FontFace face, float size,
              ui::Text::Alignment alignment, float lineSpacing, const ui::Rect& rect,
              std::vector<PlacedGlyph>& out) const;

 private:
  struct Glyph;
  const Glyph* Find(FontFace face, uint32_t codepoint) const;
  float Advance(FontFace face, uint32_t codepoint, float size) const;

  bool loaded_ = false;
  std::vector<uint8_t> pixels_;
  std::vector<Glyph> glyphs_;              // per face: FirstCodepoint..LastCodepoint, Signs
  float ascent_ = 0.8f, descent_ = -0.2f;  // of the regular face, per BakePixels
  float whiteU_ = 0, whiteV_ = 0;
};

// The UTF-8 text as code points; a malformed byte becomes '?'.
std::vector<uint32_t> Codepoints(std::string_view utf8);

}  // namespace egress::client
