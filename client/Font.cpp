/*
 * Packs two TrueType faces into one atlas and turns coloured text into placed, textured quads.
 * Load has to succeed first: until then Find returns null, widths measure 0 and Layout appends
 * nothing. Measuring and layout both decode through Codepoints and look glyphs up through Find, so
 * they agree on every width. Glyph metrics are stored at BakePixels and scaled linearly to the
 * size asked for.
 */
#include "client/Font.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace egress::client {

namespace {

// 255 - 32 + 1 = 224 Latin slots and 10 signs make 234 glyphs per face; glyphs_ holds the regular
// face's 234 first, then the bold ones.
constexpr uint32_t LatinCount = FontAtlas::LastCodepoint - FontAtlas::FirstCodepoint + 1;
constexpr uint32_t SignCount = std::size(FontAtlas::Signs);
constexpr uint32_t GlyphCount = LatinCount + SignCount;
// Rows at the bottom of the atlas kept white for flat shapes.
constexpr int WhiteRows = 4;
constexpr const char* FaceFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};

bool ReadFile(const std::filesystem::path& file, std::vector<unsigned char>& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !out.empty();
}

struct CharOf {
  uint32_t codepoint;
  Color color;
};

struct Line {
  std::vector<CharOf> chars;
  float width = 0;
};

}  // namespace

struct FontAtlas::Glyph {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  float xoff = 0, yoff = 0, xoff2 = 0, yoff2 = 0;  // pixels at BakePixels, y down
  float advance = 0;
};

std::vector<uint32_t> Codepoints(std::string_view s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the count of continuation bytes; a stray continuation byte
    // gives -1. For E2 82 AC, extra is 2, the mask 0x0F keeps 2, and the two shifts below yield
    // 0x82 and then 0x20AC, the euro.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    // A sequence cut off by the end of the text is treated like a bad lead byte, which keeps the
    // reads below inside s.
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
      out.push_back('?');
      ++i;
      continue;
    }
    uint32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    out.push_back(ok ? cp : '?');
    // After a bad sequence only the lead byte is skipped, so C3 41 42 becomes '?', 'A', 'B' and no
    // good letter is swallowed.
    i += ok ? static_cast<size_t>(extra) + 1 : 1;
  }
  return out;
}

FontAtlas::FontAtlas() = default;
FontAtlas::~FontAtlas() = default;

bool FontAtlas::Load(const std::filesystem::path& folder, std::string& error) {
  pixels_.assign(static_cast<size_t>(AtlasSize) * AtlasSize, 0);
  glyphs_.assign(static_cast<size_t>(GlyphCount) * 2, Glyph{});
  stbtt_pack_context pack;
  // The packer is given a height short by WhiteRows but the full row stride, so no glyph can land
  // in the rows filled with white below.
  if (!stbtt_PackBegin(&pack, pixels_.data(), AtlasSize, AtlasSize - WhiteRows, AtlasSize, 4,
                       nullptr)) {
    error = "cannot pack the font atlas";
    return false;
  }
  // Glyph pictures take twice the pixels each way in the atlas, while the offsets stay in
  // BakePixels units. Quads must therefore be sized from the offsets, not from the texture extent.
  stbtt_PackSetOversampling(&pack, 2, 2);
  for (int face = 0; face < 2; ++face) {
    std::vector<unsigned char> data;
    const std::filesystem::path file = folder / FaceFiles[face];
    if (!ReadFile(file, data)) {
      stbtt_PackEnd(&pack);
      error =
          "cannot read the font " + file.string() + " (scripts/setup installs fonts-dejavu-core)";
      return false;
    }
    std::vector<stbtt_packedchar> chars(GlyphCount);
    int signs[SignCount];
    std::copy(std::begin(Signs), std::end(Signs), signs);
    stbtt_pack_range ranges[2] = {};
    // STBTT_POINT_SIZE scales by the em rather than by ascent minus descent, matching the em-based
    // metrics taken below.
    ranges[0].font_size = ranges[1].font_size = STBTT_POINT_SIZE(BakePixels);
    ranges[0].first_unicode_codepoint_in_range = static_cast<int>(FirstCodepoint);
    ranges[0].num_chars = static_cast<int>(LatinCount);
    ranges[0].chardata_for_range = chars.data();
    ranges[1].array_of_unicode_codepoints = signs;
    ranges[1].num_chars = static_cast<int>(SignCount);
    // The signs follow the Latin glyphs in the same array, the order Find counts on.
    ranges[1].chardata_for_range = chars.data() + LatinCount;
    if (!stbtt_PackFontRanges(&pack, data.data(), 0, ranges, 2)) {
      stbtt_PackEnd(&pack);
      error = "the font atlas is too small for " + file.string();
      return false;
    }
    for (uint32_t i = 0; i < GlyphCount; ++i) {
      const stbtt_packedchar& c = chars[i];
      Glyph& g = glyphs_[face * GlyphCount + i];
      g.u0 = c.x0 / static_cast<float>(AtlasSize);
      g.v0 = c.y0 / static_cast<float>(AtlasSize);
      g.u1 = c.x1 / static_cast<float>(AtlasSize);
      g.v1 = c.y1 / static_cast<float>(AtlasSize);
      g.xoff = c.xoff;
      g.yoff = c.yoff;
      g.xoff2 = c.xoff2;
      g.yoff2 = c.yoff2;
      g.advance = c.xadvance;
    }
    if (face == 0) {
      stbtt_fontinfo info;
      stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0));
      int ascent = 0, descent = 0, gap = 0;
      stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
      // Scaling to a one-pixel em turns the metrics into fractions of the em, so they are
      // multiplied by a text size directly. The descent is negative below the baseline, hence
      // ascent_ - descent_ for the full height.
      const float em = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
      ascent_ = static_cast<float>(ascent) * em;
      descent_ = static_cast<float>(descent) * em;
    }
  }
  stbtt_PackEnd(&pack);
  // Done after packing, as stbtt_PackBegin clears the area it is given. The sampling point lies at
  // row 2046 of 2048, between two white rows, so linear filtering also reads pure white.
  std::fill(pixels_.end() - static_cast<long>(AtlasSize) * WhiteRows, pixels_.end(), 255);
  whiteU_ = 0.5f;
  whiteV_ = (AtlasSize - WhiteRows / 2.0f) / AtlasSize;
  loaded_ = true;
  return true;
}

const FontAtlas::Glyph* FontAtlas::Find(FontFace face, uint32_t codepoint) const {
  if (!loaded_) return nullptr;
  // The fallback is slot 63 - 32 = 31, the question mark, kept unless one of the tests below finds
  // a better one.
  uint32_t index = '?' - FirstCodepoint;
  if (codepoint >= FirstCodepoint && codepoint <= LastCodepoint) {
    index = codepoint - FirstCodepoint;
  } else if (const uint32_t* sign = std::lower_bound(std::begin(Signs), std::end(Signs), codepoint);
             sign != std::end(Signs) && *sign == codepoint) {
    // The binary search needs Signs in ascending order. The euro is Signs[8], so its slot is 224 +
    // 8 = 232 within the face.
    index = LatinCount + static_cast<uint32_t>(sign - std::begin(Signs));
  }
  return &glyphs_[static_cast<size_t>(face) * GlyphCount + index];
}

float FontAtlas::Advance(FontFace face, uint32_t codepoint, float size) const {
  const Glyph* g = Find(face, codepoint);
  return g ? g->advance * size / BakePixels : 0;
}

// Expects a single line: '\n' does not break here and would be measured as '?'.
float FontAtlas::LineWidth(std::string_view utf8, FontFace face, float size) const {
  float w = 0;
  for (uint32_t cp : Codepoints(utf8))
    w += Advance(face, cp, size);
  return w;
}

float FontAtlas::LineHeight(float size) const {
  return (ascent_ - descent_) * size * 1.1f;
}

// Works in two passes: the first splits the runs into lines and measures them, the second places
// the glyphs, since alignment needs the final line widths and line count.
void FontAtlas::Layout(const std::vector<ui::ColourRun>& runs, FontFace face, float size,
                       ui::Text::Alignment alignment, float lineSpacing, const ui::Rect& rect,
                       std::vector<PlacedGlyph>& out) const {
  if (!loaded_ || size <= 0) return;
  // Lines, wrapped at spaces where a word would cross the right edge.
  std::vector<Line> lines(1);
  // Index of the last space within the current line, SIZE_MAX for none; it must be reset whenever
  // a new line starts.
  size_t lastSpace = SIZE_MAX;
  for (const ui::ColourRun& run : runs) {
    for (uint32_t cp : Codepoints(run.text)) {
      Line& line = lines.back();
      if (cp == '\n') {
        lines.emplace_back();
        lastSpace = SIZE_MAX;
        continue;
      }
      const float advance = Advance(face, cp, size);
      // Half a pixel of slack keeps text that just fits from wrapping through rounding. Spaces may
      // hang over the edge, a line takes at least one character however narrow the rectangle, and
      // a width of 0 turns wrapping off.
      if (rect.size.x > 0 && line.width + advance > rect.size.x + 0.5f && cp != ' ' &&
          !line.chars.empty()) {
        Line next;
        // For "ab cd" overflowing at 'd', lastSpace is 2: 'c' moves to the next line, the first is
        // cut to "ab" and the space is dropped. Without a space the word itself is split before
        // this character.
        if (lastSpace != SIZE_MAX) {
          next.chars.assign(line.chars.begin() + static_cast<long>(lastSpace) + 1,
                            line.chars.end());
          line.chars.resize(lastSpace);
        }
        line.width = 0;
        for (const CharOf& c : line.chars)
          line.width += Advance(face, c.codepoint, size);
        for (const CharOf& c : next.chars)
          next.width += Advance(face, c.codepoint, size);
        lines.push_back(std::move(next));
        lastSpace = SIZE_MAX;
      }
      // Fetched again because adding a line may have reallocated the vector and left the earlier
      // reference dangling.
      Line& current = lines.back();
      if (cp == ' ') lastSpace = current.chars.size();
      current.chars.push_back({cp, run.color});
      current.width += advance;
    }
  }
  const float lineHeight = LineHeight(size) * lineSpacing;
  const float blockHeight = lineHeight * static_cast<float>(lines.size());
  const int a = static_cast<int>(alignment);
  // The nine alignments are read as a 3 by 3 grid in row order: value 5 gives column 2, row 1,
  // which is right and middle.
  const int column = a % 3, row = a / 3;  // left/centre/right; upper/middle/lower
  float top = row == 0   ? rect.max().y
              : row == 1 ? rect.center().y + blockHeight / 2
                         : rect.min.y + blockHeight;
  const float scale = size / BakePixels;
  // The spare line height is split evenly above and below the letters; at a spacing of 1 each half
  // is 5% of ascent minus descent.
  const float lead = (lineHeight - (ascent_ - descent_) * size) / 2;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    float x = column == 0   ? rect.min.x
              : column == 1 ? rect.center().x - line.width / 2
                            : rect.max().x - line.width;
    const float baseline = top - lead - ascent_ * size - lineHeight * static_cast<float>(i);
    for (const CharOf& c : line.chars) {
      const Glyph* g = Find(face, c.codepoint);
      // A glyph without a picture still moves the pen. Find cannot return null here, as loaded_
      // was checked on entry.
      if (c.codepoint != ' ' && g->u1 > g->u0) {
        PlacedGlyph p;
        // Offsets count y down and the quad y up, so the bottom edge comes from yoff2: with yoff
        // -30 and yoff2 5 at scale 1, the quad starts 5 below the baseline and is 35 high.
        p.quad.min = {x + g->xoff * scale, baseline - g->yoff2 * scale};
        p.quad.size = {(g->xoff2 - g->xoff) * scale, (g->yoff2 - g->yoff) * scale};
        p.u0 = g->u0;
        p.v0 = g->v0;
        p.u1 = g->u1;
        p.v1 = g->v1;
        p.color = c.color;
        out.push_back(p);
      }
      x += g->advance * scale;
    }
  }
}

}  // namespace egress::client
