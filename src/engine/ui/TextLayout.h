// TextLayout: turns parsed markup into positioned glyph and icon quads —
// line breaks, word wrapping at a width, alignment of each line. Works in
// pixels at one pixel size (the size glyphs are rasterised at), with y down
// from the top of the text block; Label maps the result into its rectangle.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Markup.h"

namespace engine {

class FontCache;
class UiAtlas;

enum class TextAlignment { Left, Center, Right };

struct TextQuad {
  float x0, y0, x1, y1;      // pixels, y down from the block top
  float tx0, ty0, tx1, ty1;  // atlas texels
  bool hasColor = false;     // false: the label's colour
  Color color;
  bool icon = false;  // icons keep their own colours
  int link = -1;      // index into TextLayoutResult::links
};

struct TextLayoutResult {
  std::vector<TextQuad> quads;
  std::vector<std::string> links;
  float width = 0, height = 0;  // pixels: the widest line and all lines
  int lineCount = 0;
  bool missingGlyphs = false;  // the atlas was full; lay out again next frame
};

// Text is rasterised at most this many pixels high; larger sizes draw at this size.
inline constexpr int kMaxPixelSize = 256;

struct TextLayoutSettings {
  int pixelSize = 24;
  bool bold = false;      // the whole text bold
  float maxWidth = 0;     // pixels; 0 = no wrapping
  float lineSpacing = 0;  // extra pixels between lines
  TextAlignment alignment = TextAlignment::Left;
  float alignWidth = 0;  // pixels the lines align within (0 = widest line)
};

TextLayoutResult LayoutText(const std::vector<MarkupSpan>& spans, const TextLayoutSettings& settings, FontCache& fonts,
                            const UiAtlas& atlas);

}  // namespace engine
