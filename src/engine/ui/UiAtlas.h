// UiAtlas: the one texture every UI draw samples. The top band holds the
// sprites the code paints at start-up (rounded panels, buttons, circles,
// rings, arrows, stars, the emoticon icons); the rest is filled with glyphs
// as text needs them. Keeping both in one texture lets a whole screen draw
// in a handful of commands. The CPU copy is uploaded to the renderer when it
// changed; when the glyph area is full it is emptied and `Generation()`
// moves on, which tells labels to lay out their text again.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/render/Material.h"

namespace engine {

class OverlaySink;

struct AtlasRegion {
  int x = 0, y = 0, width = 0, height = 0;  // texels, y down from the top row
  int border = 0;                           // texels of each edge kept unscaled when the sprite is sliced
};

class UiAtlas {
 public:
  static constexpr int kSize = 1024;
  static constexpr int kSpriteBand = 320;  // rows reserved for sprites

  UiAtlas();

  // Sprites (painted by the constructor). False when the name is unknown.
  bool FindSprite(const std::string& name, AtlasRegion& out) const;
  std::vector<std::string> SpriteNames() const;
  // Texel coordinates (x, y from the top) to texture coordinates.
  static float U(float x) { return x / kSize; }
  static float V(float y) { return y / kSize; }
  // The solid white texel's texture coordinates (for untextured quads).
  float WhiteU() const { return U(white_.x + 0.5f * white_.width); }
  float WhiteV() const { return V(white_.y + 0.5f * white_.height); }

  // Reserves room for a glyph bitmap of w x h texels (plus padding).
  // False when the glyph area is full: call ResetGlyphs() and lay out again.
  bool AllocateGlyph(int w, int h, int& x, int& y);
  // Writes coverage (0..255) as white with that alpha.
  void WriteCoverage(int x, int y, int w, int h, const uint8_t* coverage, int pitch);
  void ResetGlyphs();
  long Generation() const { return generation_; }

  // For painting sprites: the RGBA texels.
  uint8_t* Pixels() { return pixels_.data(); }
  const uint8_t* Pixels() const { return pixels_.data(); }
  void AddSprite(const std::string& name, const AtlasRegion& region) { sprites_[name] = region; }

  // Creates or refreshes the renderer's texture; 0 without a sink.
  TextureId Upload(OverlaySink* sink);
  // The sink's texture went away with it (a new renderer): make a new one.
  void ForgetTexture() { texture_ = 0; }

 private:
  struct Blank {};
  explicit UiAtlas(Blank);
  std::vector<uint8_t> pixels_;
  std::map<std::string, AtlasRegion> sprites_;
  AtlasRegion white_;
  int shelfX_ = 0, shelfY_ = kSpriteBand, shelfHeight_ = 0;
  long generation_ = 0;
  bool dirty_ = true;
  TextureId texture_ = 0;
};

// Paints the built-in sprites into the sprite band (SpriteArt.cpp).
void PaintBuiltInSprites(UiAtlas& atlas);

}  // namespace engine
