// FontCache: glyphs of the UI's two faces (regular and bold) rasterised at
// the pixel sizes text is drawn at and stored in the UiAtlas. FreeType stays
// inside FontCache.cpp. A face that cannot be loaded logs one line and is
// replaced: bold by the regular face made heavier, a missing regular face by
// built-in box glyphs, so text never breaks the game.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace engine {

class UiAtlas;

struct GlyphInfo {
  float advance = 0;      // pixels
  int left = 0, top = 0;  // bitmap offset from the pen (top: above the baseline)
  int width = 0, height = 0;
  int atlasX = 0, atlasY = 0;
  bool inAtlas = false;  // false: no bitmap (a space) or the atlas was full
};

struct FontMetrics {
  float ascender = 0, descender = 0, lineHeight = 0;  // pixels; descender is negative
};

class FontCache {
 public:
  static constexpr const char* kRegularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

  explicit FontCache(UiAtlas& atlas);
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // Loads the faces (the default paths when empty); false when either fell back.
  bool Load(const std::string& regularPath = kRegularPath, const std::string& boldPath = kBoldPath);
  bool HasRegularFace() const;
  bool HasBoldFace() const;

  const GlyphInfo& Glyph(bool bold, int pixelSize, char32_t codepoint);
  FontMetrics Metrics(bool bold, int pixelSize);
  // Kerning between two characters, in pixels.
  float Kerning(bool bold, int pixelSize, char32_t left, char32_t right);
  // True once since the atlas had to be emptied: laid-out text is stale.
  bool atlasOverflowed = false;
  // Called by the root at the start of a frame: empties a full atlas.
  void BeginFrame();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  UiAtlas& atlas_;
  std::map<std::tuple<bool, int, char32_t>, GlyphInfo> glyphs_;
  bool resetPending_ = false;
};

}  // namespace engine
